// The chat screen on the in-process IM service: the first page of a conversation of 100,000
// stored messages from the store to drawn rows, a pulled page in front of it, and a burst of 100
// texts arriving on the open chat until every row is on the table and the window is drawn.
//
// And 20 texts arriving one by one, each shown and drawn, in a chat holding a 6 MB text from the
// peer (anyone can send one), beside the anchor: the same chat with a short text in its place.
// The counters give milliseconds for the 20 arrivals in each and "ratio" (the long text's over
// the anchor's).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "chat/chatViewController.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/SerialQueue.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/IMStore.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/NavigationController.h"

using namespace platform;
namespace kits = platform::kits;

namespace {

struct Scene {
    std::filesystem::path home = std::filesystem::temp_directory_path() / fmt::format("muyou-chat-bench-{}", getpid());
    std::shared_ptr<Window> window = View::make<Window>();
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<muyou::chatViewController> chat;

    // `stored` texts, then `last` if given (the newest, from the peer).
    explicit Scene(int stored, const std::string& last = {}) {
        Sandbox::setHome(home);
        auto& service = *kits::IMService::shared();
        service.registerAccount("me", "pm");
        service.registerAccount("peer", "pp");
        bool done = false;
        kits::IMClient::shared().asyncLogin("me", "pm", [&](const auto&, const auto&) { done = true; });
        RunLoop::main().runUntil([&] { return done; });
        Application::shared().becomeActive();
        kits::IMClient::shared().conversationForChatter("peer");
        auto store = kits::IMClient::shared().store();
        const long long now = RunLoop::main().clock().nowMillis();
        store->inTransaction([&] {
            for (int i = 0; i < stored; ++i) {
                kits::IMMessage message("me", {std::make_shared<kits::IMTextMessageBody>(
                                                   kits::IMChatText{fmt::format("第{}条消息 今天下午有空吗", i)})});
                message.messageId = fmt::format("m{}", i);
                message.from = "peer";
                message.conversationChatter = "peer";
                message.timestamp = now - (stored - i) * 7000LL;
                message.deliveryState = kits::IMDeliveryState::Delivered;
                message.isRead = message.isReadAcked = true;
                store->insert(message);
            }
            if (!last.empty()) {
                kits::IMMessage message("me", {std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{last})});
                message.messageId = "last";
                message.from = "peer";
                message.conversationChatter = "peer";
                message.timestamp = now - 1000;
                message.deliveryState = kits::IMDeliveryState::Delivered;
                message.isRead = message.isReadAcked = true;
                store->insert(message);
            }
            return true;
        });
        window->setBackgroundColor(Color::whiteColor());
        nav = std::make_shared<NavigationController>(ViewController::make());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    ~Scene() {
        chat.reset();
        nav.reset();
        kits::IMClient::shared().reset();
        kits::IMService::shared()->reset();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

    void settle() {
        RunLoop::main().runUntil([&] { return chat->messageQueue().idle(); });
        RunLoop::main().runUntilIdle();
        window->layoutIfNeeded();
    }

    void open() {
        chat = muyou::chatViewController::initWithChatter("peer", 0);
        chat->setName("小雨");
        nav->pushViewController(chat, false);
        window->layoutIfNeeded();
        settle();
    }
    void close() {
        nav->popViewController(false);
        settle();
        chat.reset();
        RunLoop::main().runUntilIdle();
    }
};

void BM_FirstPageToDrawnRows(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    for (auto _ : state) {
        scene.open();
        benchmark::DoNotOptimize(renderToImage(*scene.window));
        state.PauseTiming();
        scene.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPageToDrawnRows)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PulledPage(benchmark::State& state) {
    Scene scene(100000);
    for (auto _ : state) {
        state.PauseTiming();
        scene.open();
        state.ResumeTiming();
        scene.chat->dragRefreshControlDidBeginRefreshing(scene.chat->refreshControl());
        scene.settle();
        benchmark::DoNotOptimize(renderToImage(*scene.window));
        state.PauseTiming();
        scene.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PulledPage)->Unit(benchmark::kMillisecond);

void BM_BurstOf100Texts(benchmark::State& state) {
    Scene scene(20);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.open();
        const std::size_t before = scene.chat->dataSource().size();
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) {
            kits::IMMessage message("me", {std::make_shared<kits::IMTextMessageBody>(
                                               kits::IMChatText{fmt::format("突然来了第{}条", i)})});
            message.from = "peer";
            message.messageId = fmt::format("burst{}-{}", round, i);
            kits::IMService::shared()->deliver(message);
        }
        RunLoop::main().runUntil([&] { return scene.chat->dataSource().size() >= before + 100; });
        scene.settle();
        benchmark::DoNotOptimize(renderToImage(*scene.window));
        state.PauseTiming();
        scene.close();
        ++round;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BurstOf100Texts)->Unit(benchmark::kMillisecond);

void BM_ArrivalsBesideALongText(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kArrivals = 20;
    // The 20 arrivals in a chat whose newest stored text is `last`, each arrival shown and drawn.
    const auto arrivals = [](const std::string& last) {
        Scene scene(20, last);
        scene.open();
        benchmark::DoNotOptimize(renderToImage(*scene.window));
        const auto start = Clock::now();
        for (int i = 0; i < kArrivals; ++i) {
            const std::size_t before = scene.chat->dataSource().size();
            kits::IMMessage message("me", {std::make_shared<kits::IMTextMessageBody>(
                                               kits::IMChatText{fmt::format("又来了第{}条", i)})});
            message.from = "peer";
            message.messageId = fmt::format("arrival{}", i);
            kits::IMService::shared()->deliver(message);
            RunLoop::main().runUntil([&] { return scene.chat->dataSource().size() > before; });
            scene.settle();
            benchmark::DoNotOptimize(renderToImage(*scene.window));
        }
        const auto took = Clock::now() - start;
        scene.close();
        return took;
    };
    Clock::duration longTime{}, anchorTime{};
    for (auto _ : state) {
        longTime += arrivals(std::string(6'000'000, 'x'));
        anchorTime += arrivals("一句短短的话");
    }
    const auto millis = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / double(state.iterations());
    };
    state.counters["6 MB text ms"] = millis(longTime);
    state.counters["short text ms"] = millis(anchorTime);
    state.counters["ratio"] = millis(longTime) / millis(anchorTime);
}
BENCHMARK(BM_ArrivalsBesideALongText)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
