// The web view stand-in against pages the loopback server serves: what it records, its load
// states, the delegate's calls, and the title read from the HTML.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/render/Render.h"
#include "platform/views/text/TextLayout.h"
#include "platform/views/web/WebView.h"

using namespace platform;
using platform::test::LoopbackServer;
using platform::test::Reply;

namespace {

using Log = std::vector<std::string>;

// Each callback becomes one string in call order, so a test can compare the whole conversation
// with a single vector.
class LoggingDelegate : public WebViewDelegate {
public:
    Log calls;
    std::vector<std::string> refused;
    bool shouldStartLoad(WebView&, const std::string& url) override {
        // The match is on the complete URL string, so an entry in refused must be spelled exactly
        // as it is passed to loadURL.
        const bool refuse = std::find(refused.begin(), refused.end(), url) != refused.end();
        calls.push_back((refuse ? "refuse " : "should ") + url);
        return !refuse;
    }
    void didStartLoad(WebView&) override { calls.push_back("start"); }
    // The title is read during the callback itself, so an expected "finish X" entry also proves
    // that the title is already set when the delegate hears of the end.
    void didFinishLoad(WebView& web) override { calls.push_back("finish " + web.title()); }
    void didFailLoad(WebView&, const std::string& error) override { calls.push_back("fail " + error); }
};

class WebViewTest : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        web = View::make<WebView>(window().bounds());
        web->setScalesPageToFit(true);
        // The delegate is attached before any test loads a page, so even the first shouldStartLoad
        // lands in the log.
        web->setDelegate(delegate);
        window().addSubview(web);
    }
    std::string url(const std::string& path) const { return server.baseUrl() + path; }
    bool settled() {
        // This waits only for loading to end and says nothing about how it ended: Loaded, Failed
        // and Idle all satisfy it. Callers therefore check loadState() afterwards.
        return runUntil([&] { return !web->isLoading(); });
    }

    LoopbackServer server;
    std::shared_ptr<LoggingDelegate> delegate = std::make_shared<LoggingDelegate>();
    std::shared_ptr<WebView> web;
};

TEST_F(WebViewTest, recordsTheLoadAndReadsTheTitleOfTheServedPage) {
    // The title mixes what the reader must cope with: an upper-case tag with an attribute, line
    // breaks, and named, hexadecimal and decimal references. The outer whitespace goes, the
    // newline and space after "&amp;" become one space, and &#x653F; and &#31574; decode to 政 and
    // 策.
    server.route("porweb.html", Reply::text("<!DOCTYPE html><html><head><meta charset=\"utf-8\">\n"
                                            "<TITLE lang=\"zh\">\n  用户使用协议 &amp;\n 隐私 &#x653F;&#31574;</TITLE>"
                                            "</head><body><h1>协议</h1></body></html>",
                                            "text/html; charset=utf-8"));
    EXPECT_EQ(web->loadState(), WebView::LoadState::Idle);
    web->loadURL(url("porweb.html"));
    // The loop has not turned since loadURL(), so the state must change inside that call.
    // settled() depends on this, as it would otherwise return before the load began.
    EXPECT_EQ(web->loadState(), WebView::LoadState::Loading);
    EXPECT_EQ(web->url(), url("porweb.html"));
    ASSERT_TRUE(settled());

    EXPECT_EQ(web->loadState(), WebView::LoadState::Loaded);
    EXPECT_EQ(web->title(), "用户使用协议 & 隐私 政策");
    EXPECT_EQ(web->statusCode(), 200);
    EXPECT_EQ(web->requestedURLs(), (std::vector<std::string>{url("porweb.html")}));
    EXPECT_EQ(delegate->calls, (Log{"should " + url("porweb.html"), "start", "finish 用户使用协议 & 隐私 政策"}));
    // This is an ASSERT because last() on the next line needs a recorded request to read.
    ASSERT_EQ(server.requestsTo("porweb.html").size(), 1u);
    EXPECT_EQ(server.last("porweb.html").method, "GET");
    EXPECT_TRUE(web->scalesPageToFit());

    // Loading it again asks the server again and keeps the record.
    web->reload();
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.requestsTo("porweb.html").size(), 2u);
    EXPECT_EQ(web->requestedURLs().size(), 1u) << "a reload is no new address";
}

TEST_F(WebViewTest, anErrorPageIsALoadedPageAndOnlyHTMLHasATitle) {
    // The body contains title markup but is served as text/plain, so the expected empty title
    // shows that the content type decides, not the bytes.
    server.route("text", Reply::text("<title>not a page</title>", "text/plain"));
    // "missing" has no route, so the server's own 404 page answers. An HTTP error still counts as
    // Loaded, with its status and title kept. The "text" case follows it, so its empty title also
    // shows that the earlier page's title is not carried over.
    const struct {
        std::string path;
        long status;
        std::string title;
    } cases[] = {
        {"missing", 404, "404 Not Found"},
        {"text", 200, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        web->loadURL(url(c.path));
        ASSERT_TRUE(settled());
        EXPECT_EQ(web->loadState(), WebView::LoadState::Loaded);
        EXPECT_EQ(web->statusCode(), c.status);
        EXPECT_EQ(web->title(), c.title);
    }
}

TEST_F(WebViewTest, addressesThatCannotLoadFailAndAreStillRecorded) {
    // In order: no address, a relative path with no base, a scheme that is not a web page, and a
    // well-formed address whose port must have no listener.
    const std::string cases[] = {"", "porweb.html", "tel:13800138000", "http://127.0.0.1:1/nobody"};
    for (const auto& address : cases) {
        SCOPED_TRACE(address);
        // Only the delegate's log is cleared for each address, so the indexes below belong to this
        // round. The view's own record keeps growing, which is why it is counted once after the
        // loop.
        delegate->calls.clear();
        web->loadURL(address);
        ASSERT_TRUE(settled());
        EXPECT_EQ(web->loadState(), WebView::LoadState::Failed);
        EXPECT_FALSE(web->error().empty());
        EXPECT_EQ(web->title(), "");
        // Even an address that can never load goes through all three calls, and the size must hold
        // before the entries are indexed.
        ASSERT_EQ(delegate->calls.size(), 3u);
        EXPECT_EQ(delegate->calls[1], "start");
        EXPECT_TRUE(delegate->calls[2].starts_with("fail ")) << delegate->calls[2];
    }
    EXPECT_EQ(web->requestedURLs().size(), std::size(cases));
    EXPECT_EQ(web->backgroundColor(), Color::whiteColor()) << "a failed page stays white";
}

TEST_F(WebViewTest, aRefusedLoadIsRecordedButNotSent) {
    delegate->refused = {url("blocked")};
    web->loadURL(url("blocked"));
    // The state is checked before the loop runs, because the refusal takes effect within loadURL()
    // and Loading is never left behind.
    EXPECT_EQ(web->loadState(), WebView::LoadState::Idle);
    // Running the loop gives a wrongly queued request the chance to reach the server before the
    // count of zero is checked.
    loop().runUntilIdle();
    EXPECT_EQ(delegate->calls, (Log{"refuse " + url("blocked")}));
    EXPECT_EQ(web->requestedURLs(), (std::vector<std::string>{url("blocked")}));
    // url() stays empty while requestedURLs() has the address: the record holds what was asked
    // for, url() only what was let through.
    EXPECT_EQ(web->url(), "");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(WebViewTest, aNewLoadReplacesTheOneUnderWay) {
    Reply slow = Reply::text("<title>旧页</title>", "text/html");
    // The delay keeps the old page unanswered long enough for the second load to overtake it.
    slow.delay = Duration(0.3);
    server.route("old", slow);
    server.route("new", Reply::text("<title>新页</title>", "text/html"));
    web->loadURL(url("old"));
    // Waiting until the server holds the request makes sure that a load really under way is
    // replaced, not one still unsent.
    ASSERT_TRUE(runUntil([&] { return server.inFlight() == 1; }));
    web->loadURL(url("new"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(web->title(), "新页");
    // The old load gets neither "finish" nor "fail"; its last trace is "start".
    EXPECT_EQ(delegate->calls, (Log{"should " + url("old"), "start", "should " + url("new"), "start", "finish 新页"}));

    web->loadURL(url("old"));
    // The stop comes before the loop turns. The log then ends at "should" without a "start", so
    // "start" is delivered from the loop and a stop in time prevents it.
    web->stopLoading();
    EXPECT_EQ(web->loadState(), WebView::LoadState::Idle);
    loop().runUntilIdle();
    EXPECT_EQ(delegate->calls.back(), "should " + url("old")) << "a stopped load tells nothing more";
}

// Where a drawn view is not white, drawn at one pixel a point: the box around that ink, how many
// pixels it covers, and whether every one of them is a shade of grey.
struct Ink {
    // The minimums start above and the maximums below any real pixel, so the first inked pixel
    // sets all four. With pixels at 0 the box means nothing.
    double minX = 1e9, minY = 1e9, maxX = -1, maxY = -1;
    std::size_t pixels = 0;
    bool grey = true;
    // The edges are inclusive pixel indexes, hence the + 1: ink in columns 10 to 19 covers 10 to
    // 20, and its middle is (10 + 19 + 1) / 2 = 15.
    double midX() const { return (minX + maxX + 1) / 2; }
    double midY() const { return (minY + maxY + 1) / 2; }
};

Ink inkOf(View& view) {
    Ink ink;
    const ImageRef image = renderToImage(view, 1);
    // Sampling runs through pixel centres, so a height of 3 gives 0.5, 1.5 and 2.5.
    for (double y = 0.5; y < view.bounds().height(); ++y) {
        for (double x = 0.5; x < view.bounds().width(); ++x) {
            const Color c = pixelAt(*image, {x, y});
            // A pixel is skipped only when all three channels are nearly full, so the soft edges
            // of glyphs still count as ink.
            if (c.r > 0.99 && c.g > 0.99 && c.b > 0.99) continue;
            ++ink.pixels;
            // One coloured pixel turns this false for good; the 0.02 leaves room for rounding
            // between channels.
            ink.grey = ink.grey && std::abs(c.r - c.g) < 0.02 && std::abs(c.g - c.b) < 0.02;
            // Taking 0.5 off turns the sampled centre back into the pixel's index.
            ink.minX = std::min(ink.minX, x - 0.5), ink.maxX = std::max(ink.maxX, x - 0.5);
            ink.minY = std::min(ink.minY, y - 0.5), ink.maxY = std::max(ink.maxY, y - 0.5);
        }
    }
    return ink;
}

TEST_F(WebViewTest, drawsTheLoadedPagesTitleInSmallGreyTextAtItsCentre) {
    const std::string longTitle = "沐柚用户使用协议与隐私政策的全文以及各项服务条款的详细说明和补充约定";
    server.route("short", Reply::text("<title>用户使用协议</title>", "text/html"));
    server.route("long", Reply::text("<title>" + longTitle + "</title>", "text/html"));
    EXPECT_EQ(inkOf(*web).pixels, 0u) << "nothing before a load";
    const struct {
        std::string path, title;
        int lines;
    } cases[] = {{"short", "用户使用协议", 1}, {"long", longTitle, 2}};
    const Font font = Font::system(WebView::titleFontSize);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        web->loadURL(url(c.path));
        // In the second round the short title was on screen just before, so this also shows that
        // starting a load removes it at once.
        EXPECT_EQ(inkOf(*web).pixels, 0u) << "nothing while loading";
        ASSERT_TRUE(settled());
        const Ink ink = inkOf(*web);
        ASSERT_GT(ink.pixels, 0u);
        EXPECT_TRUE(ink.grey);
        EXPECT_NEAR(ink.midX(), web->bounds().midX(), 2);
        EXPECT_NEAR(ink.midY(), web->bounds().midY(), 4);
        EXPECT_GE(ink.minX, WebView::titleMargin);
        EXPECT_LE(ink.maxX, web->bounds().width() - WebView::titleMargin);
        EXPECT_LE(ink.maxX - ink.minX, textSize(c.title, font).width + 1);
        // Together with the next check this counts the lines: one line must be between 0 and 1
        // line heights tall, two lines more than 1 and at most 2.
        EXPECT_LE(ink.maxY - ink.minY, c.lines * font.lineHeight());
        EXPECT_GT(ink.maxY - ink.minY, (c.lines - 1) * font.lineHeight());
    }

    // A page without a title and a failed load leave it white.
    server.route("untitled", Reply::text("<html><body>协议</body></html>", "text/html"));
    // The view still shows the long title when this loop starts, so the first address must clear
    // it and the failed one must not bring it back.
    for (const std::string& address : {url("untitled"), std::string("http://127.0.0.1:1/nobody")}) {
        SCOPED_TRACE(address);
        web->loadURL(address);
        ASSERT_TRUE(settled());
        EXPECT_EQ(inkOf(*web).pixels, 0u);
    }
}

TEST(HtmlTitle, readsTheFirstTitleElement) {
    // Besides plain titles, the cases fix the edges: inner tags are dropped but their text stays,
    // unknown or malformed references remain as written, "titles" is not taken for "title", and a
    // missing end tag lets the title run to the end of the input.
    const struct {
        const char* html;
        const char* title;
    } cases[] = {
        {"<html><head><title>关于我们</title></head></html>", "关于我们"},
        {"<TITLE>Upper</TITLE>", "Upper"},
        {"<title id=\"t\">\n\t with   blanks \r\n</title>", "with blanks"},
        {"<title>a <b>bold</b> word</title>", "a bold word"},
        {"<title>&lt;&gt;&quot;&apos;&amp;&#20320;&#x597D;</title>", "<>\"'&你好"},
        {"<title>a & b &unknown; &#xZZ;</title>", "a & b &unknown; &#xZZ;"},
        {"<title>first</title><title>second</title>", "first"},
        {"<titles>no</titles><title>yes</title>", "yes"},
        {"<title>unterminated", "unterminated"},
        {"<html><body>no title</body></html>", ""},
        {"<title></title>", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(htmlTitle(c.html), c.title);
    }
}

}  // namespace
