// The mood diary: a page of ten posts with nine photos each, from the reply (served by a
// loopback server) to the rows laid out and the window drawn; and scrolling through 100 posts
// row by row, each row's height measured from its text. "per row" is the time of one row.
//
// Each beside its anchor: the filled diary's window drawn again (what is left once the reply and
// the rows are done), and the 100 post texts measured in the rows' font without a row (what the
// row heights cost at least).

#include <benchmark/benchmark.h>

#include "SignedInStack.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "diary/MoodDiaryCell1.h"
#include "diary/MoodDiaryCellLayout.h"
#include "diary/MoodDiaryViewController1.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/media/Image.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/screens/ViewController.h"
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

struct DiaryScene {
    std::filesystem::path home = std::filesystem::temp_directory_path() / fmt::format("muyou-diary-bench-{}", getpid());
    test::LoopbackServer api{test::LoopbackServer::Connections::KeepAlive};
    std::shared_ptr<Window> window = View::make<Window>();
    std::shared_ptr<NavigationController> stack;

    explicit DiaryScene(int posts) {
        Sandbox::setHome(home);
        Settings::set("APIBaseURL", api.baseUrl());
        for (int p = 0; p < kPhotosPerPost; ++p) {
            const auto png = Image::solid(Color::rgb(40 + 20 * p, 120, 200), {200, 200})->pngData();
            api.route(fmt::format("photos/p{}.png", p), test::Reply::text(std::string(png.begin(), png.end()), "image/png"));
        }
        api.route("photo/findPhotoList", test::Reply::json(postsReply(api.baseUrl(), posts)));
        stack = showSignedInStack(*window);
    }
    ~DiaryScene() {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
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

// The anchor: the filled diary's window drawn again.
void BM_DiaryDrawnAgain(benchmark::State& state) {
    DiaryScene scene(10);
    const auto diary = scene.open(10);
    for (auto _ : state) benchmark::DoNotOptimize(renderToImage(*scene.window));
}
BENCHMARK(BM_DiaryDrawnAgain)->Unit(benchmark::kMillisecond);

// 100 posts scrolled through from the top to the end, a row's height at a time.
void BM_DiaryScroll100Posts(benchmark::State& state) {
    DiaryScene scene(100);
    const auto diary = scene.open(100);
    auto& table = diary->mainTableView();
    const double rowHeight = muyou::diaryRowHeight(postText(0), diary->dataSource()[0]->images, Screen::main().points.width);
    for (auto _ : state) {
        table.setContentOffset({0, 0});
        scene.window->layoutIfNeeded();
        for (int row = 1; row < 100; ++row) {
            table.setContentOffset({0, row * rowHeight});
            scene.window->layoutIfNeeded();
        }
    }
    state.counters["per row"] = benchmark::Counter(100.0 * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DiaryScroll100Posts)->Unit(benchmark::kMillisecond);

// The anchor: the 100 texts measured in the rows' font at the rows' width, no row made.
void BM_DiaryTextsMeasuredAlone(benchmark::State& state) {
    std::vector<std::string> texts;
    for (int i = 0; i < 100; ++i) texts.push_back(postText(i));
    const double width = Screen::main().points.width - 30;
    for (auto _ : state) {
        for (const auto& text : texts) benchmark::DoNotOptimize(boundingRect(text, {width, 0}, Font::system(14)));
    }
    state.counters["per row"] = benchmark::Counter(100.0 * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DiaryTextsMeasuredAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
