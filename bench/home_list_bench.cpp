// The home list's rows: one page of ten people from the reply's text to drawn rows, and a list of
// 100 rows scrolled from top to bottom (laid out, and laid out and drawn). Each row reads the city
// file from disk as it is filled, as the app's rows do. The "per row" figure is the time per row.
//
// Then the drawing alone, a screen a frame from the top of a list of 10, 100 or 1,000 rows to its
// bottom: the window drawn by the view tree (as the app draws it), against the anchor, the same
// rows drawn by hand: each row's fills, texts and icons straight into one surface with cairo and
// the same text engine, over one white page. Only the drawing is timed; "per frame" is the time
// a frame. Before timing, the two pictures are checked to be the same. Run them with repetitions
// (--benchmark_repetitions=10 --benchmark_enable_random_interleaving=true) and compare the "min"
// rows.

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "home/HomeViewCell.h"
#include "home/HomeViewModel.h"
#include "platform/core/Json.h"
#include "platform/core/PlistFile.h"
#include "platform/core/Sandbox.h"
#include "platform/views/core/Screen.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Window.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/ViewController.h"
#include "platform/views/text/TextLayout.h"

using namespace platform;
using muyou::HomeViewCell;
using muyou::HomeViewModel;

namespace {

// A reply of `count` people, as "user/homepage" sends it (no head images: nothing to download).
std::string reply(int count) {
    std::string data = "[";
    for (int i = 0; i < count; ++i) {
        data += fmt::format(R"({}{{"id":{},"nickname":"第{}位","gender":{},"age":{},"area":{},"type":{},"star":0}})",
                            i ? "," : "", i + 1, i + 1, i % 2 + 1, 20 + i % 15, i % 3 ? 110100 : 310100, i % 4 ? 0 : 2);
    }
    return R"({"errorCode":0,"data":)" + data + "]}";
}

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfRows(TableView&, int) override { return static_cast<int>(people.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        auto cell = std::static_pointer_cast<HomeViewCell>(table.dequeueReusableCell(HomeViewCell::reuseIdentifier, p));
        cell->setModel(people.at(static_cast<std::size_t>(p.row)));
        return cell;
    }
    double heightForRow(TableView&, IndexPath) override { return HomeViewCell::heightForHeight(); }

    std::vector<std::shared_ptr<HomeViewModel>> people;
};

struct Scene {
    // (A folder of this process's own: two runs at once must not remove each other's city file.)
    std::filesystem::path home = std::filesystem::temp_directory_path() / fmt::format("muyou-home-bench-{}", getpid());
    std::shared_ptr<Window> window = View::make<Window>();
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<TableView> table;

    Scene() {
        Sandbox::setHome(home);
        writePlistFile(Sandbox::documents() / "city.plist", Json{{"110100", "北京市"}, {"310100", "上海市"}});
        window->setBackgroundColor(Color::whiteColor());
        auto screen = ViewController::make();
        table = View::make<TableView>(screen->view()->bounds());
        table->registerClass<HomeViewCell>(HomeViewCell::reuseIdentifier);
        table->setDataSource(rows);
        table->setDelegate(rows);
        screen->view()->addSubview(table);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    ~Scene() {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

    // The reply's text to rows on the table.
    void take(const std::string& body) {
        const Json parsed = Json::parse(body);
        rows->people.clear();
        for (const Json& element : parsed["data"]) rows->people.push_back(HomeViewModel::fromReply(element));
        table->reloadData();
        table->setContentOffset({0, 0});
        window->layoutIfNeeded();
    }

    // One pass from the top to the bottom, a screen a frame; `draw` renders every frame.
    void scroll(bool draw) {
        table->setContentOffset({0, 0});
        window->layoutIfNeeded();
        const double end = table->maximumContentOffset().y;
        const double step = table->bounds().height();
        for (double y = 0;; y = std::min(y + step, end)) {
            table->setContentOffset({0, y});
            window->layoutIfNeeded();
            if (draw) benchmark::DoNotOptimize(renderToImage(*window));
            if (y >= end) break;
        }
    }
};

// The offsets of a pass from the top to the bottom, a screen a frame.
std::vector<double> frameOffsets(Scene& scene) {
    scene.table->setContentOffset({0, 0});
    scene.window->layoutIfNeeded();
    const double end = scene.table->maximumContentOffset().y;
    const double step = scene.table->bounds().height();
    std::vector<double> offsets;
    for (double y = 0;; y = std::min(y + step, end)) {
        offsets.push_back(y);
        if (y >= end) break;
    }
    return offsets;
}

// The rows drawn by hand: what each row shows, taken once from a row filled for it, then drawn
// with cairo calls a frame at a time.
class HandDrawnRows {
public:
    HandDrawnRows(Scene& scene, double scale) : scale_(scale) {
        const Size size = scene.window->bounds().size;
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(size.width * scale)),
                                              int(std::ceil(size.height * scale)));
        size_ = size;
        origin_ = scene.table->superview()->convertPointTo(scene.table->frame().origin, nullptr);
        height_ = HomeViewCell::heightForHeight();
        // Each row as the table shows it, scrolled into view.
        rows_.resize(scene.rows->people.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const IndexPath path{0, int(i)};
            scene.table->scrollToRow(path, TableViewScrollPosition::Top, false);
            scene.window->layoutIfNeeded();
            record(*scene.table->cellForRow(path), {0, 0}, rows_[i]);
        }
        scene.table->setContentOffset({0, 0});
        scene.window->layoutIfNeeded();
    }
    ~HandDrawnRows() { cairo_surface_destroy(surface_); }
    HandDrawnRows(const HandDrawnRows&) = delete;
    HandDrawnRows& operator=(const HandDrawnRows&) = delete;

    // One frame: the page, then every row that shows at `offset`.
    void draw(double offset) {
        cairo_t* cr = cairo_create(surface_);
        cairo_scale(cr, scale_, scale_);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        const auto first = std::size_t(std::max(0.0, std::floor(offset / height_)));
        for (std::size_t i = first; i < rows_.size(); ++i) {
            const double top = origin_.y + double(i) * height_ - offset;
            if (top >= size_.height) break;
            cairo_save(cr);
            cairo_translate(cr, origin_.x, top);
            for (const Fill& fill : rows_[i].fills) {
                cairo_set_source_rgba(cr, fill.color.r, fill.color.g, fill.color.b, fill.color.a);
                cairo_rectangle(cr, fill.rect.x(), fill.rect.y(), fill.rect.width(), fill.rect.height());
                cairo_fill(cr);
            }
            for (const Icon& icon : rows_[i].icons) icon.image->draw(cr, icon.rect, icon.options);
            for (const Text& text : rows_[i].texts) {
                const TextLayout layout(text.text, text.style, text.rect.size);
                layout.draw(cr, {text.rect.x(), text.rect.y() + (text.rect.height() - layout.size().height) / 2});
            }
            cairo_restore(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface_);
    }

    // Whether the last frame drawn is, pixel for pixel, `image`. A channel may differ by two: an
    // image drawn under the view tree's nested translations is sampled with matrices that differ
    // from the hand's single translation in their last bits, which moves a filtered edge pixel by
    // a step or two.
    bool matches(const Image& image) const {
        cairo_surface_t* other = image.surface();
        cairo_surface_flush(other);
        const int width = cairo_image_surface_get_width(surface_), height = cairo_image_surface_get_height(surface_);
        if (cairo_image_surface_get_width(other) != width || cairo_image_surface_get_height(other) != height) return false;
        for (int y = 0; y < height; ++y) {
            const unsigned char* a = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
            const unsigned char* b = cairo_image_surface_get_data(other) + y * cairo_image_surface_get_stride(other);
            if (std::memcmp(a, b, std::size_t(width) * 4) == 0) continue;
            for (std::size_t i = 0; i < std::size_t(width) * 4; ++i) {
                if (std::abs(int(a[i]) - int(b[i])) > 2) return false;
            }
        }
        return true;
    }

private:
    struct Fill {
        Rect rect;
        Color color;
    };
    struct Icon {
        Rect rect;
        ImageRef image;
        DrawOptions options;
    };
    struct Text {
        Rect rect;
        std::string text;
        TextStyle style;
    };
    struct Row {
        std::vector<Fill> fills;  // in drawing order, under the icons and texts (none overlap them)
        std::vector<Icon> icons;
        std::vector<Text> texts;
    };

    // What `view` and its subviews show, at `origin` in the row. The page is already white.
    void record(const View& view, Point origin, Row& row) {
        const Rect rect(origin, view.bounds().size);
        if (auto bg = view.backgroundColor(); bg && !bg->isClear() && *bg != Color::whiteColor()) {
            row.fills.push_back({rect, *bg});
        }
        if (auto* label = dynamic_cast<const Label*>(&view); label && !label->text().empty()) {
            TextStyle style;
            style.font = label->font();
            style.color = label->textColor();
            style.alignment = label->textAlignment();
            style.lineBreakMode = label->lineBreakMode();
            style.numberOfLines = label->numberOfLines();
            row.texts.push_back({rect, label->text(), style});
        }
        if (auto* imageView = dynamic_cast<const ImageView*>(&view); imageView && imageView->image()) {
            const ImageRef& image = imageView->image();
            DrawOptions options;
            options.tint = imageView->effectiveTintColor();
            row.icons.push_back({contentRect(imageView->contentMode(), image->size(), rect), image, options});
        }
        for (const ViewRef& sub : view.subviews()) {
            if (sub->isHidden() || sub->alpha() < 0.01) continue;
            const Rect frame = sub->frame();
            record(*sub, {origin.x + frame.x(), origin.y + frame.y()}, row);
        }
    }

    cairo_surface_t* surface_ = nullptr;
    double scale_ = 1;
    Size size_;
    Point origin_;
    double height_ = 0;
    std::vector<Row> rows_;
};

// The fastest of the repetitions as well: on a busy machine other work only ever adds time.
double fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

void perFrame(benchmark::State& state, std::size_t frames) {
    state.counters["per frame"] = benchmark::Counter(
        double(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The list of `rows` people drawn a frame at a time by the view tree; the scrolling and layout
// between frames is not timed.
void BM_FramesDrawnByViews(benchmark::State& state) {
    Scene scene;
    scene.take(reply(int(state.range(0))));
    const std::vector<double> offsets = frameOffsets(scene);
    for (auto _ : state) {
        for (double y : offsets) {
            state.PauseTiming();
            scene.table->setContentOffset({0, y});
            scene.window->layoutIfNeeded();
            state.ResumeTiming();
            benchmark::DoNotOptimize(renderToImage(*scene.window));
        }
    }
    perFrame(state, offsets.size());
}
BENCHMARK(BM_FramesDrawnByViews)
    ->Arg(10)->Arg(100)->Arg(1000)->ComputeStatistics("min", fastest)->Unit(benchmark::kMillisecond);

// The same frames drawn by hand: the anchor.
void BM_FramesDrawnByHand(benchmark::State& state) {
    Scene scene;
    scene.take(reply(int(state.range(0))));
    const std::vector<double> offsets = frameOffsets(scene);
    HandDrawnRows hand(scene, Screen::main().scale);
    for (double y : {offsets.front(), offsets[offsets.size() / 2], offsets.back()}) {
        scene.table->setContentOffset({0, y});
        scene.window->layoutIfNeeded();
        hand.draw(y);
        if (!hand.matches(*renderToImage(*scene.window))) {
            state.SkipWithError("the rows drawn by hand differ from the rows the views draw");
            return;
        }
    }
    for (auto _ : state) {
        for (double y : offsets) {
            // The list scrolls and lays out as for the views (untimed), so both draw after it.
            state.PauseTiming();
            scene.table->setContentOffset({0, y});
            scene.window->layoutIfNeeded();
            state.ResumeTiming();
            hand.draw(y);
        }
    }
    perFrame(state, offsets.size());
}
BENCHMARK(BM_FramesDrawnByHand)
    ->Arg(10)->Arg(100)->Arg(1000)->ComputeStatistics("min", fastest)->Unit(benchmark::kMillisecond);

void perRow(benchmark::State& state, int rows) {
    state.counters["per row"] =
        benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OnePageFromReplyToDrawnRows(benchmark::State& state) {
    Scene scene;
    const std::string body = reply(10);
    for (auto _ : state) {
        scene.take(body);
        scene.scroll(true);
    }
    perRow(state, 10);
}
BENCHMARK(BM_OnePageFromReplyToDrawnRows)->Unit(benchmark::kMillisecond);

void BM_Scroll100RowsLaidOut(benchmark::State& state) {
    Scene scene;
    scene.take(reply(100));
    for (auto _ : state) scene.scroll(false);
    perRow(state, 100);
}
BENCHMARK(BM_Scroll100RowsLaidOut)->Unit(benchmark::kMillisecond);

void BM_Scroll100RowsLaidOutAndDrawn(benchmark::State& state) {
    Scene scene;
    scene.take(reply(100));
    for (auto _ : state) scene.scroll(true);
    perRow(state, 100);
}
BENCHMARK(BM_Scroll100RowsLaidOutAndDrawn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
