// The mood diary: a page of ten posts with nine photos each, from the reply (served by a
// loopback server) to the rows laid out and the window drawn; scrolling through 100 posts a row
// at a time, each step laid out and drawn; and the drawing alone, a screen a frame from the top
// of a diary of 10, 100 or 1,000 posts to its bottom. "per row" is the time of one row, "per
// frame" the time of one frame.
//
// Each beside its anchor, the same rows drawn by hand with cairo and the text engine
// (HandDrawnFrames.h): the first frame of the filled page; the same 100 steps, the rows drawn at
// each; the same frames. Before timing, the two pictures are checked to be the same. Run with
// repetitions (--benchmark_repetitions=5) and compare the medians.
//
// `diary_bench --long-entry BYTES KIND` opens a friend's diary whose one entry is a line "hello"
// and BYTES of KIND (a name test::namedText knows: letters or digits, a run with no place to
// break between words; latin, words), and prints how long it takes from opening the list to the
// entry shown: the reply taken, the row measured and laid out, the window drawn.

#include <benchmark/benchmark.h>

#include "SignedInStack.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "diary/MoodDiaryCell1.h"
#include "diary/MoodDiaryCellLayout.h"
#include "diary/MoodDiaryViewController1.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/media/Image.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/TestTexts.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/screens/ViewController.h"
#include "platform/views/web/ImageDownloader.h"
#include "platform/views/text/Font.h"
#include "platform/views/text/TextLayout.h"

using namespace platform;

namespace {

constexpr int kPhotosPerPost = 9;

std::string postText(int i) {
    return fmt::format("第{}篇日记：周末和朋友去公园跑步，拍了几张照片，晚上一起吃了火锅，天气真好，心情也很好。", i);
}

std::string postsReply(const std::string& photoBase, int count) {
    Json data = Json::array();
    for (int i = 0; i < count; ++i) {
        std::string images;
        for (int p = 0; p < kPhotosPerPost; ++p) images += fmt::format("{}photos/p{}.png,", photoBase, p);
        data.push_back(Json{{"_id", i + 1}, {"dyname", postText(i)}, {"images", images}, {"createTime", 1700000000000.0},
                            {"readCount", i}, {"praiseCount", 2 * i}, {"isPraise", i % 2}});
    }
    return Json{{"errorCode", 0}, {"data", data}}.dump();
}

struct DiaryScene : bench::SignedInScene {
    explicit DiaryScene(int posts) : SignedInScene("diary", test::LoopbackServer::Connections::KeepAlive) {
        for (int p = 0; p < kPhotosPerPost; ++p) {
            const auto png = Image::solid(Color::rgb(40 + 20 * p, 120, 200), {200, 200})->pngData();
            api.route(fmt::format("photos/p{}.png", p), test::Reply::text(std::string(png.begin(), png.end()), "image/png"));
        }
        api.route("photo/findPhotoList", test::Reply::json(postsReply(api.baseUrl(), posts)));
    }

    // The diary pushed, its reply taken and its rows laid out.
    std::shared_ptr<muyou::MoodDiaryViewController1> open(std::size_t posts) {
        auto diary = std::make_shared<muyou::MoodDiaryViewController1>();
        stack->pushViewController(diary, false);
        window->layoutIfNeeded();
        RunLoop::main().runUntil([&] { return diary->dataSource().size() == posts; }, Duration(10));
        window->layoutIfNeeded();
        if (diary->dataSource().size() != posts) throw std::runtime_error("the diary did not show its posts");
        return diary;
    }
};

// Until the photos asked for have arrived (untimed: what a scroll shows once they are in).
void settle() {
    RunLoop::main().runUntil([] { return ImageDownloader::shared().pendingCount() == 0; }, Duration(10));
}

void BM_DiaryPageFromReplyToDrawnRows(benchmark::State& state) {
    DiaryScene scene(10);
    for (auto _ : state) {
        scene.open(10);
        benchmark::DoNotOptimize(renderToImage(*scene.window));
        scene.stack->popViewController(false);
        scene.window->layoutIfNeeded();
    }
}
BENCHMARK(BM_DiaryPageFromReplyToDrawnRows)->Unit(benchmark::kMillisecond);

// The anchor: the filled page's first frame drawn by hand.
void BM_DiaryDrawnByHand(benchmark::State& state) {
    DiaryScene scene(10);
    const auto diary = scene.open(10);
    bench::firstFrameDrawnByHand(state, *scene.window, diary->mainTableView(), "diary-page", settle);
}
BENCHMARK(BM_DiaryDrawnByHand)->Unit(benchmark::kMillisecond);

// The offsets of 100 posts scrolled through from the top to the end, a row's height at a time.
std::vector<double> rowSteps(const muyou::MoodDiaryViewController1& diary) {
    const double rowHeight = muyou::diaryRowHeight(postText(0), diary.dataSource()[0]->images, Screen::main().points.width);
    const double end = diary.mainTableView().maximumContentOffset().y;
    std::vector<double> steps;
    for (int row = 0; row < 100; ++row) steps.push_back(std::min(row * rowHeight, end));
    return steps;
}

void perRow(benchmark::State& state, int rows) {
    state.counters["per row"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}

// 100 posts scrolled through a row's height at a time, each step laid out and drawn (the wait
// for photos between the two is not timed).
void BM_DiaryScroll100Posts(benchmark::State& state) {
    DiaryScene scene(100);
    const auto diary = scene.open(100);
    auto& table = diary->mainTableView();
    const std::vector<double> steps = rowSteps(*diary);
    for (auto _ : state) {
        for (double y : steps) {
            table.setContentOffset({0, y});
            scene.window->layoutIfNeeded();
            state.PauseTiming();
            settle();
            scene.window->layoutIfNeeded();
            state.ResumeTiming();
            benchmark::DoNotOptimize(renderToImage(*scene.window));
        }
    }
    perRow(state, 100);
}
BENCHMARK(BM_DiaryScroll100Posts)->Unit(benchmark::kMillisecond);

// The anchor: the same 100 steps drawn by hand.
void BM_DiaryScroll100PostsByHand(benchmark::State& state) {
    DiaryScene scene(100);
    const auto diary = scene.open(100);
    auto& table = diary->mainTableView();
    const std::vector<double> steps = rowSteps(*diary);
    bench::HandDrawnFrames hand(*scene.window, table, steps, Screen::main().scale, settle);
    if (!bench::sameFrames(*scene.window, table, hand, steps, "diary-scroll", settle)) {
        state.SkipWithError(bench::kHandDiffers);
        return;
    }
    for (auto _ : state) {
        for (double y : steps) hand.draw(y);
    }
    perRow(state, 100);
}
BENCHMARK(BM_DiaryScroll100PostsByHand)->Unit(benchmark::kMillisecond);

// A diary of `posts` drawn a frame at a time by the view tree, the photos in before each frame.
void BM_FramesDrawnByViews(benchmark::State& state) {
    DiaryScene scene(int(state.range(0)));
    const auto diary = scene.open(std::size_t(state.range(0)));
    bench::framesDrawnByViews(state, *scene.window, diary->mainTableView(), settle);
}
BENCHMARK(BM_FramesDrawnByViews)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same frames drawn by hand: the anchor.
void BM_FramesDrawnByHand(benchmark::State& state) {
    DiaryScene scene(int(state.range(0)));
    const auto diary = scene.open(std::size_t(state.range(0)));
    bench::framesDrawnByHand(state, *scene.window, diary->mainTableView(), fmt::format("diary-{}", state.range(0)), settle);
}
BENCHMARK(BM_FramesDrawnByHand)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The two in turn on one scene, each pass timed on its own (ScreenFrames.h); on a shared machine
// go by this one:
//   diary_bench --benchmark_filter=InTurn --benchmark_repetitions=5
void BM_FramesInTurn(benchmark::State& state) {
    DiaryScene scene(int(state.range(0)));
    const auto diary = scene.open(std::size_t(state.range(0)));
    bench::framesInTurn(state, *scene.window, diary->mainTableView(), fmt::format("diary-{}", state.range(0)), settle);
}
BENCHMARK(BM_FramesInTurn)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

int longEntryShown(std::size_t bytes, const std::string& kind) {
    const std::optional<std::string> run = test::namedText(kind, bytes);
    if (!run) return 2;
    bench::SignedInScene scene("diary-long-entry", test::LoopbackServer::Connections::KeepAlive);
    const Json post{{"_id", 1},          {"dyname", "hello\n" + *run}, {"images", ""}, {"createTime", 1700000000000.0},
                    {"readCount", 3},    {"praiseCount", 5},           {"isPraise", 0}};
    scene.api.route("photo/findPhotoList", test::Reply::json(Json{{"errorCode", 0}, {"data", Json::array({post})}}.dump()));
    const auto start = std::chrono::steady_clock::now();
    auto diary = std::make_shared<muyou::MoodDiaryViewController1>();
    diary->setUserID("2");
    scene.stack->pushViewController(diary, false);
    scene.window->layoutIfNeeded();
    RunLoop::main().runUntil([&] { return diary->dataSource().size() == 1; }, Duration(600));
    if (diary->dataSource().size() != 1) return 1;
    scene.window->layoutIfNeeded();
    if (!renderToImage(*scene.window)) return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("a friend's diary with an entry of %zu bytes of %s after a line \"hello\": shown in %.2f s\n",
                run->size(), kind.c_str(), seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--long-entry") return longEntryShown(std::size_t(std::atol(argv[2])), argv[3]);
    return bench::runThenPrintFrameRatios(argc, argv, 1.1);
}
