// A full window as a person sees it: a screen of ten rows and a button on a navigation stack
// under a four-tab bar, built, laid out and drawn to an image and to a PNG file.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/TabBarController.h"
#include "platform/views/core/Window.h"

using namespace platform;

namespace {

std::shared_ptr<Window> makeScene() {
    auto window = View::make<Window>();
    window->setBackgroundColor(Color::whiteColor());
    auto screen = ViewController::make();
    screen->setTitle("发现");
    screen->setEdgesForExtendedLayout(RectEdgeNone);
    for (int row = 0; row < 10; ++row) {
        auto label = View::make<Label>(Rect(15, 10 + row * 44, 345, 44));
        label->setText("第" + std::to_string(row + 1) + "行 · 身份未认证 1970年 00月00日 00:00");
        screen->view()->addSubview(label);
    }
    auto button = View::make<Button>(Rect(20, 460, 335, 44), ButtonType::System);
    button->setTitle("下单预约");
    button->setBackgroundColor(Color::rgb(126, 206, 244));
    screen->view()->addSubview(button);

    std::vector<ViewControllerRef> stacks{std::make_shared<NavigationController>(screen)};
    for (const char* title : {"我要出租", "租友", "我的"}) {
        auto other = std::make_shared<NavigationController>(ViewController::make());
        other->tabBarItem().setTitle(title);
        stacks.push_back(other);
    }
    stacks[0]->tabBarItem().setTitle("发现");
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers(stacks);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return window;
}

void BM_BuildScreen(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(makeScene());
}
BENCHMARK(BM_BuildScreen)->Unit(benchmark::kMillisecond);

void BM_SnapshotToImage(benchmark::State& state) {
    const auto window = makeScene();
    for (auto _ : state) benchmark::DoNotOptimize(renderToImage(*window));
    state.counters["pixels"] = 375 * 2 * 667 * 2;
}
BENCHMARK(BM_SnapshotToImage)->Unit(benchmark::kMillisecond);

void BM_SnapshotToPng(benchmark::State& state) {
    const auto window = makeScene();
    const auto file = std::filesystem::temp_directory_path() / "screen_bench@2x.png";
    for (auto _ : state) benchmark::DoNotOptimize(renderToPng(*window, file));
    state.counters["bytes"] = double(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_SnapshotToPng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
