// Every image name written in the app's sources has its artwork: the names are read from the
// string literals of the calls that take image names (the table below), and each must load as a
// picture (not the grey placeholder), at 2x and 3x.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/media/Image.h"
#include "platform/views/core/Bundle.h"

namespace {

// Where an image name is written: `opener` is the text just before it, as tokens that may have
// white space between them ("<id>" is any identifier, "<id:k>" one starting with "k", "<()>" a
// bracketed group). An argument list follows an opener that ends with "(" or "{", and `args`
// picks its arguments (none: all of them); any other opener is followed by one expression, up to
// the first ";", "," or closing bracket. In an expression with a top-level "?", only the two
// branches are names (not the condition).
struct Site {
    std::vector<std::string> opener;
    std::vector<int> args;
};

const std::vector<Site>& sites() {
    static const std::vector<Site> table{
        {{"Image", "::", "named", "("}, {}},
        {{"imageNamed", "("}, {}},
        {{"original", "("}, {}},                             // the tab bar's images in their own colours
        {{"wrap", "("}, {2, 3}},                             // a tab: controller, title, image, selected image
        {{"inputRow", "("}, {3}},                            // a form row: width, y, placeholder, icon, ...
        {{"icon", "("}, {0}},                                // the settings row's social marks
        {{"buildTargets", "("}, {1}},                        // the share sheet's QQ image
        {{"{", "<id:kShare>", ","}, {0}},                    // a share target: kind, image, label, ...
        {{".", "icon", "="}, {}},                            // a side menu row
        {{"imageArray", "=", "{"}, {}},
        {{"iconArray", "=", "{"}, {}},
        {{"PictureSet", "<id:k>", "{"}, {}},                 // the guide's pages for one display size
        {{"placeholderImageName", "="}, {}},
        {{"moreKeyButton", "("}, {1, 2}},                    // the chat's more panel: frame, image, highlighted, ...
        {{"return", "show", "("}, {1}},                      // the HUD with an icon
        {{"figureImageName", "<()>", "{", "return"}, {}},
        {{"reportRadioImageName", "<()>", "{", "return"}, {}},
    };
    return table;
}

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Where `opener` ends when it starts at `at` in `text`, if it does.
std::optional<std::size_t> matchOpener(const std::string& text, std::size_t at, const std::vector<std::string>& opener) {
    if (at > 0 && isIdentifierChar(opener.front().front()) && isIdentifierChar(text[at - 1])) return std::nullopt;
    std::size_t i = at;
    for (std::size_t t = 0; t < opener.size(); ++t) {
        const std::string& token = opener[t];
        if (t > 0)
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (token == "<()>") {
            if (i >= text.size() || text[i] != '(') return std::nullopt;
            int depth = 0;
            for (; i < text.size(); ++i) {
                if (text[i] == '(') ++depth;
                if (text[i] == ')' && --depth == 0) break;
            }
            if (i++ >= text.size()) return std::nullopt;
        } else if (token.starts_with("<id")) {
            const std::string prefix = token.size() > 4 ? token.substr(4, token.size() - 5) : "";
            const std::size_t from = i;
            while (i < text.size() && isIdentifierChar(text[i])) ++i;
            if (i == from || text.compare(from, prefix.size(), prefix) != 0) return std::nullopt;
        } else {
            if (text.compare(i, token.size(), token) != 0) return std::nullopt;
            i += token.size();
            // A word ends there ("icon" is not "iconArray"); "=" is not "==".
            if (isIdentifierChar(token.back()) && i < text.size() && isIdentifierChar(text[i])) return std::nullopt;
            if (token == "=" && i < text.size() && text[i] == '=') return std::nullopt;
        }
    }
    return i;
}

// The text with its comments blanked out (string and character literals kept).
std::string withoutComments(const std::string& text) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '"' || out[i] == '\'') {
            const char quote = out[i];
            for (++i; i < out.size() && out[i] != quote; ++i)
                if (out[i] == '\\') ++i;
        } else if (out.compare(i, 2, "//") == 0) {
            for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            const std::size_t end = std::min(out.find("*/", i + 2), out.size() - 2) + 2;
            for (; i < end; ++i)
                if (out[i] != '\n') out[i] = ' ';
            --i;
        }
    }
    return out;
}

// The string literals of `text`, in order.
std::vector<std::string> literals(const std::string& text) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'') {
            for (++i; i < text.size() && text[i] != '\''; ++i)
                if (text[i] == '\\') ++i;
        } else if (text[i] == '"') {
            std::string value;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                value += text[i];
            }
            found.push_back(value);
        }
    }
    return found;
}

// From `from`, the text up to (not including) the first of `stops` outside brackets and literals,
// or up to the bracket that closes an enclosing one; the top-level commas' offsets go to `commas`.
std::size_t scanTo(const std::string& text, std::size_t from, const std::string& stops, std::vector<std::size_t>* commas) {
    int depth = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if (c == ')' || c == '}' || c == ']') {
            if (depth-- == 0) return i;
        } else if (depth == 0 && stops.find(c) != std::string::npos) {
            if (c == ',' && commas) {
                commas->push_back(i);
                continue;
            }
            return i;
        }
    }
    return text.size();
}

// The names an expression gives: the literals of its branches when it chooses, else all of them.
void namesOfExpression(const std::string& expression, std::set<std::string>& names) {
    std::size_t question = std::string::npos;
    int depth = 0;
    for (std::size_t i = 0; i < expression.size() && question == std::string::npos; ++i) {
        const char c = expression[i];
        if (c == '"' || c == '\'') {
            for (++i; i < expression.size() && expression[i] != c; ++i)
                if (expression[i] == '\\') ++i;
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if (c == ')' || c == '}' || c == ']') {
            --depth;
        } else if (c == '?' && depth == 0) {
            question = i;
        }
    }
    for (const std::string& name : literals(question == std::string::npos ? expression : expression.substr(question + 1)))
        names.insert(name);
}

// The image names written in one source text.
std::set<std::string> imageNamesIn(const std::string& source) {
    const std::string text = withoutComments(source);
    std::set<std::string> names;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '"' || text[at] == '\'') {  // no opener inside a literal
            const char quote = text[at];
            for (++at; at < text.size() && text[at] != quote; ++at)
                if (text[at] == '\\') ++at;
            continue;
        }
        for (const Site& site : sites()) {
            const auto opened = matchOpener(text, at, site.opener);
            if (!opened) continue;
            const std::size_t start = *opened;
            const char last = site.opener.back().back();
            if (last != '(' && last != '{' && last != ',') {
                const std::size_t end = scanTo(text, start, ";,", nullptr);
                namesOfExpression(text.substr(start, end - start), names);
                continue;
            }
            std::vector<std::size_t> commas;
            const std::size_t end = scanTo(text, start, ",", &commas);
            std::vector<std::string> args;
            std::size_t from = start;
            for (std::size_t comma : commas) {
                args.push_back(text.substr(from, comma - from));
                from = comma + 1;
            }
            args.push_back(text.substr(from, end - from));
            for (std::size_t i = 0; i < args.size(); ++i) {
                const bool wanted = site.args.empty() ||
                                    std::find(site.args.begin(), site.args.end(), int(i)) != site.args.end();
                if (wanted) namesOfExpression(args[i], names);
            }
        }
    }
    return names;
}

// The image names written in the C++ sources under `folder`, each with the first file using it.
std::map<std::string, std::filesystem::path> imageNamesUnder(const std::filesystem::path& folder) {
    std::map<std::string, std::filesystem::path> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        for (const std::string& name : imageNamesIn(text.str())) names.emplace(name, entry.path());
    }
    return names;
}

// The guide's pages are drawn for one display size each (the 1242 x 2208 set at 3x, the others
// at 2x), so they have one scale only.
bool drawnForOneDisplay(const std::string& name) {
    const std::size_t dashes = name.find("--");
    return name.ends_with(".jpg") && dashes != std::string::npos && name.find('x') < dashes &&
           std::isdigit(static_cast<unsigned char>(name.front()));
}

std::string withoutExtension(const std::string& name) {
    for (const std::string ext : {".png", ".jpg", ".jpeg"})
        if (name.size() > ext.size() && name.ends_with(ext)) return name.substr(0, name.size() - ext.size());
    return name;
}

// Fails once for each name under `folder` with no picture.
void expectArtworkForEveryName(const std::filesystem::path& folder) {
    const std::filesystem::path images = platform::Bundle::main().resourcePath() / "images";
    for (const auto& [name, file] : imageNamesUnder(folder)) {
        if (platform::Image::named(name)->isPlaceholder()) {
            ADD_FAILURE() << "no artwork for \"" << name << "\" (" << file.string()
                          << "): add a row to resources/images/artwork.json and run muyou-artwork";
            continue;
        }
        if (drawnForOneDisplay(name)) continue;
        for (const char* scale : {"@2x.png", "@3x.png"})
            EXPECT_TRUE(std::filesystem::exists(images / (withoutExtension(name) + scale))) << name << scale << " (" << file.string() << ")";
    }
}

std::filesystem::path sourceFolder() { return platform::Bundle::main().resourcePath().parent_path() / "src"; }

TEST(ImageNames, areReadFromEachKindOfCallThatTakesOne) {
    const struct {
        const char* source;
        std::set<std::string> names;
    } cases[] = {
        {R"(view->setImage(Image::named("地址"));)", {"地址"}},
        {R"(platform::Image::named(before7 ? "back_button_before_7" : "back_button"))", {"back_button_before_7", "back_button"}},
        {R"(item.setImage(original("xaunzhong1"));)", {"xaunzhong1"}},
        {R"(wrap(homeVC, "发现", "首页--未选中", "首页--选中");)", {"首页--未选中", "首页--选中"}},
        {R"(inputRow(width, f(1, 2), "请输入手机号码", "user_phone_icon", KeyboardType::NumberPad, false))", {"user_phone_icon"}},
        {R"(qqimg = icon("qqhui", screenWidth - 40);)", {"qqhui"}},
        {R"({kShareQQ, qqImage, "腾讯QQ", &S::QQBtn}, {kShareCopyURL, "copy_url", "复制链接", &S::urlBtn})", {"copy_url"}},
        {R"({.title = "设置", .icon = "side_menu_setting"},)", {"side_menu_setting"}},
        {R"(imageArray = {"weixinbangding", "qqbangding"};)", {"weixinbangding", "qqbangding"}},
        {R"(constexpr PictureSet k640x960{"640x960--1.jpg", "640x960--2.jpg"};)", {"640x960--1.jpg", "640x960--2.jpg"}},
        {R"(static constexpr const char* placeholderImageName = "预览信息加载中";)", {"预览信息加载中"}},
        {R"(return show(text, "error.png", view);)", {"error.png"}},
        {R"(std::string figureImageName(const std::string& sex) { return sex == "男" ? "男1" : "女1"; })", {"男1", "女1"}},
        // Comments and other calls are not names.
        {"// Image::named(\"in_a_comment\")\n/* original(\"nor_here\") */ label->setText(\"Image::named\");", {}},
        {R"(url = "http://host/x"; Image::named("after_a_url");)", {"after_a_url"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(imageNamesIn(c.source), c.names);
    }
}

TEST(ImageNames, everyNameWrittenInTheSourcesHasItsArtwork) {
    const auto names = imageNamesUnder(sourceFolder());
    // The scan reaches the tab bar, the forms, the home list and the share sheet.
    for (const char* known : {"首页--选中", "我的--未选中", "user_phone_icon", "筛选-4", "icon_men", "copy_url", "error.png"})
        EXPECT_TRUE(names.contains(known)) << known;
    expectArtworkForEveryName(sourceFolder());
}

TEST(ImageNames, aNameAddedWithoutArtworkFailsTheCheck) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("image-names-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "home");
    std::ofstream(folder / "home/NewCell.cpp") << "void f() {\n    badge->setImage(platform::Image::named(\"新徽章\"));\n"
                                                  "    mark->setImage(platform::Image::named(\"地址\"));\n}\n";
    EXPECT_NONFATAL_FAILURE(expectArtworkForEveryName(folder), "no artwork for \"新徽章\"");
    std::filesystem::remove_all(folder);
}

}  // namespace
