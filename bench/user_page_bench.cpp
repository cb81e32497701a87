// The user page: from its two replies (the page data with an offer of 30 skill tags, and the
// friend list), served by a loopback server, to the rows laid out and the window drawn; the
// drawing alone, a screen a frame from the top of a page whose offer has 10, 100 or 1,000 tags
// (the tag cloud's rows grow with them) to its bottom; and the tag cloud's layout of 30 tags
// alone. "per frame" is the time of one frame, "per layout" the time of one cloud layout.
//
// Each beside its anchor: the filled page's first frame, and the same frames, drawn by hand with
// cairo and the text engine (HandDrawnFrames.h; the two pictures are checked to be the same
// before timing), and the 30 tags measured in the cloud's font without placing them (what any
// layout of them costs at least). Run with repetitions (--benchmark_repetitions=5) and compare
// the medians.

#include <benchmark/benchmark.h>

#include "SignedInStack.h"

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "home/HomeUserCells.h"
#include "home/UserPageRules.h"
#include "home/UserViewController.h"
#include "net/ReferenceLists.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Json.h"
#include "platform/core/PlistFile.h"
#include "platform/core/RunLoop.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/screens/ViewController.h"
#include "platform/views/text/TextLayout.h"

using namespace platform;

namespace {

constexpr int kTags = 30;

std::vector<std::string> thirtyTags() {
    std::vector<std::string> tags;
    const char* names[] = {"跑步", "看电影", "唱歌", "摄影", "桌游", "逛街", "陪聊", "导游"};
    for (int i = 0; i < kTags; ++i) tags.push_back(fmt::format("{}{}", names[i % 8], i));
    return tags;
}

// The page data: ids 1..tags/2 named by the list file, then as many custom tags.
std::string pageReply(int tags = kTags) {
    std::string ids, custom;
    for (int i = 1; i <= tags / 2; ++i) ids += fmt::format("{}{}", i > 1 ? "," : "", i);
    for (int i = 1; i <= tags - tags / 2; ++i) custom += fmt::format("{}自定{}", i > 1 ? "," : "", i);
    return fmt::format(
        R"({{"errorCode":0,"data":{{"photos":[],"userinfo":{{"_id":6,"nickname":"小满","height":165,"vocation":3,"horoscope":"5","introduction":"喜欢跑步和看电影"}},"rentinfo":{{"_id":31,"userId":6,"price":6050,"starttime":540,"endtime":1305,"rentalrange":"{}","skill":"{}","ask":"提前一天预约"}}}}}})",
        ids, custom);
}

struct PageScene : bench::SignedInScene {
    const int tags;

    explicit PageScene(int offered = kTags) : SignedInScene("user-page"), tags(offered) {
        Json names = Json::object();
        for (int i = 1; i <= tags / 2; ++i) names[std::to_string(i)] = fmt::format("标准标签{}", i);
        writePlistFile(muyou::ReferenceLists::path(muyou::ReferenceLists::kRentalrangeFile), names);
        writePlistFile(muyou::ReferenceLists::path(muyou::ReferenceLists::kVocationFile), Json{{"3", "摄影师"}});
        api.route("letoneself/getRentoutUserInfo", test::Reply::json(pageReply(tags)));
        api.route("friendlist/friendList", test::Reply::json(R"({"errorCode":0,"data":[{"_id":2}]})"));
    }

    // A page pushed, its two replies taken and its rows laid out.
    std::shared_ptr<muyou::UserViewController> open() {
        auto page = std::make_shared<muyou::UserViewController>();
        page->setUserId("6");
        stack->pushViewController(page, false);
        window->layoutIfNeeded();
        RunLoop::main().runUntil([&] { return !page->bottomButtons().empty(); }, Duration(10));
        window->layoutIfNeeded();
        if (page->tagNames().size() != std::size_t(tags)) throw std::runtime_error("the page did not show its tags");
        return page;
    }
    // The same, the window drawn, and the page popped again.
    void openAndDraw() {
        open();
        benchmark::DoNotOptimize(renderToImage(*window));
        stack->popViewController(false);
        window->layoutIfNeeded();
    }
};

void BM_PageFromRepliesToDrawnRows(benchmark::State& state) {
    PageScene scene;
    for (auto _ : state) scene.openAndDraw();
}
BENCHMARK(BM_PageFromRepliesToDrawnRows)->Unit(benchmark::kMillisecond);

// The anchor: the filled page's first frame drawn by hand.
void BM_PageDrawnByHand(benchmark::State& state) {
    PageScene scene;
    const auto page = scene.open();
    bench::firstFrameDrawnByHand(state, *scene.window, *page->mainTabkeView(), "user-page");
}
BENCHMARK(BM_PageDrawnByHand)->Unit(benchmark::kMillisecond);

// A page whose offer has `tags` tags drawn a frame at a time by the view tree.
void BM_FramesDrawnByViews(benchmark::State& state) {
    PageScene scene(int(state.range(0)));
    const auto page = scene.open();
    bench::framesDrawnByViews(state, *scene.window, *page->mainTabkeView());
}
BENCHMARK(BM_FramesDrawnByViews)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same frames drawn by hand: the anchor.
void BM_FramesDrawnByHand(benchmark::State& state) {
    PageScene scene(int(state.range(0)));
    const auto page = scene.open();
    bench::framesDrawnByHand(state, *scene.window, *page->mainTabkeView(), fmt::format("user-page-{}", state.range(0)));
}
BENCHMARK(BM_FramesDrawnByHand)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The two in turn on one scene, each pass timed on its own (ScreenFrames.h); on a shared machine
// go by this one:
//   user_page_bench --benchmark_filter=InTurn --benchmark_repetitions=5
void BM_FramesInTurn(benchmark::State& state) {
    PageScene scene(int(state.range(0)));
    const auto page = scene.open();
    bench::framesInTurn(state, *scene.window, *page->mainTabkeView(), fmt::format("user-page-{}", state.range(0)));
}
BENCHMARK(BM_FramesInTurn)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TagCloudLayout(benchmark::State& state) {
    const auto tags = thirtyTags();
    for (auto _ : state) benchmark::DoNotOptimize(muyou::layoutTagCloud(tags, 20, Screen::main().points.width));
    state.counters["per layout"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TagCloudLayout)->Unit(benchmark::kMicrosecond);

// The anchor: the 30 tags measured in the cloud's font, nothing placed.
void BM_TagsMeasuredAlone(benchmark::State& state) {
    const auto tags = thirtyTags();
    const auto font = Font::system(20);
    for (auto _ : state) {
        for (const auto& tag : tags) benchmark::DoNotOptimize(textSize(tag, font));
    }
    state.counters["per layout"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TagsMeasuredAlone)->Unit(benchmark::kMicrosecond);

void BM_TagCloudViewLayout(benchmark::State& state) {
    const auto tags = thirtyTags();
    auto cloud = View::make<muyou::SetLabelView>(Rect(0, 0, Screen::main().points.width, 100));
    for (auto _ : state) cloud->setLabelArray(tags);
    state.counters["per layout"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TagCloudViewLayout)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::runThenPrintFrameRatios(argc, argv, 1.1); }
