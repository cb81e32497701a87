// The home list's rows: one page of ten people from the reply's text to drawn rows, and a list of
// 100 rows scrolled from top to bottom (laid out, and laid out and drawn). Each row reads the city
// file from disk as it is filled, as the app's rows do. The "per row" figure is the time per row.
//
// Then the drawing alone, a screen a frame from the top of a list of 10, 100 or 1,000 rows to its
// bottom: the window drawn by the view tree (as the app draws it), against the anchor, the same
// frames drawn by hand (HandDrawnFrames.h): each row's fills, texts and icons straight into one
// surface with cairo and the same text engine, over one white page. Only the drawing is timed;
// "per frame" is the time a frame. Before timing, the two pictures are checked to be the same. Run them with repetitions
// (--benchmark_repetitions=10 --benchmark_enable_random_interleaving=true) and compare the "min"
// rows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ScreenFrames.h"

#include "home/HomeViewCell.h"
#include "home/HomeViewModel.h"
#include "platform/core/Json.h"
#include "platform/core/PlistFile.h"
#include "platform/core/Sandbox.h"
#include "platform/views/core/Window.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/ViewController.h"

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
    bench::BenchHome home{"home"};
    std::shared_ptr<Window> window = View::make<Window>();
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<TableView> table;

    Scene() {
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

// The fastest of the repetitions as well: on a busy machine other work only ever adds time.
double fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

// The list of `rows` people drawn a frame at a time by the view tree.
void BM_FramesDrawnByViews(benchmark::State& state) {
    Scene scene;
    scene.take(reply(int(state.range(0))));
    bench::framesDrawnByViews(state, *scene.window, *scene.table);
}
BENCHMARK(BM_FramesDrawnByViews)
    ->Arg(10)->Arg(100)->Arg(1000)->ComputeStatistics("min", fastest)->Unit(benchmark::kMillisecond);

// The same frames drawn by hand: the anchor.
void BM_FramesDrawnByHand(benchmark::State& state) {
    Scene scene;
    scene.take(reply(int(state.range(0))));
    bench::framesDrawnByHand(state, *scene.window, *scene.table, fmt::format("home-list-{}", state.range(0)));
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

int main(int argc, char** argv) { return bench::runThenPrintFrameRatios(argc, argv); }
