// The chat screen on the in-process IM service: the first page of a conversation of 100,000
// stored messages from the store to drawn rows, a pulled page in front of it, and a burst of 100
// texts arriving on the open chat until every row is on the table and the window is drawn.
//
// A text of megabytes (anyone can send one), mixed Chinese, Latin words and emoji that do not
// repeat (platform/testing/TestTexts.h), as the newest of a chat:
// - BM_FirstShowOfALongText: a process that opens the chat holding a 6 MB text and draws its first
//   frame (this program, run as `chat_bench --first-show BYTES`), against the anchor, a
//   process in which Pango lays the same text out once, 200 points wide (bench/pango_long_text).
//   Wall time and peak memory of each, exec to exit, and "ratio" (the chat's time over the
//   anchor's). `chat_bench --first-show BYTES arabic-lines` shows short lines of Arabic instead
//   (right to left, each line its own paragraph), to be timed alone: Pango takes minutes to lay
//   such a text of megabytes out as one layout, so it has no anchor. `chat_bench --first-show
//   BYTES arabic+empty` shows an Arabic word and blank lines after it (hebrew or latin first,
//   empty, numbers, emoji or punctuation lines: platform/testing/TestTexts.h, namedText), beside
//   the same with latin first and `pango_long_text BYTES KIND`, timed by hand; a kind's lines may
//   follow another break than a newline (arabic+numbers/ps: U+2029; namedBreak). `chat_bench
//   --screens BYTES KIND` then scrolls down that text's bubble and prints how long a screen of it
//   drawn for the first time takes.
// - BM_ArrivalsBesideALongText: 20 texts arriving one by one, each shown and drawn, in that chat,
//   beside the anchor: the same chat with a short text in its place. Milliseconds for the 20
//   arrivals in each and "ratio" (the long text's over the anchor's).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "chat/chatViewController.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/SerialQueue.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/IMStore.h"
#include "platform/testing/TestTexts.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "platform/views/lists/IndexPath.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/NavigationController.h"

#include "RunToEnd.h"

using namespace platform;
namespace kits = platform::kits;

namespace {

constexpr std::size_t kLongTextBytes = 6'000'000;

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
    const std::string longText = test::variedText(kLongTextBytes, test::TextKind::Mixed);
    Clock::duration longTime{}, anchorTime{};
    for (auto _ : state) {
        longTime += arrivals(longText);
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

std::string beside(const char* relative) {
    std::error_code ec;
    return (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / relative).string();
}

void BM_FirstShowOfALongText(benchmark::State& state) {
    const std::string bytes = std::to_string(kLongTextBytes);
    bench::Finished chat, anchor;
    for (auto _ : state) {
        const auto shown = bench::runToEnd({beside("bench/chat_bench"), "--first-show", bytes});
        const auto laidOut = bench::runToEnd({beside("bench/pango_long_text"), bytes});
        if (!shown || !laidOut) {
            state.SkipWithError("a process failed (is bench/pango_long_text built?)");
            return;
        }
        chat.milliseconds += shown->milliseconds;
        anchor.milliseconds += laidOut->milliseconds;
        chat.peakMegabytes = std::max(chat.peakMegabytes, shown->peakMegabytes);
        anchor.peakMegabytes = std::max(anchor.peakMegabytes, laidOut->peakMegabytes);
    }
    const double n = double(state.iterations());
    state.counters["chat ms"] = chat.milliseconds / n;
    state.counters["Pango once ms"] = anchor.milliseconds / n;
    state.counters["ratio"] = chat.milliseconds / anchor.milliseconds;
    state.counters["chat peak MB"] = chat.peakMegabytes;
    state.counters["Pango peak MB"] = anchor.peakMegabytes;
}
BENCHMARK(BM_FirstShowOfALongText)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The chat holding a text of `bytes` of `kind` (a name test::namedText knows) opened and its
// first frame drawn, in this process.
int firstShow(std::size_t bytes, const std::string& kind) {
    const std::optional<std::string> text = test::namedText(kind, bytes);
    if (!text) return 2;
    Scene scene(20, *text);
    scene.open();
    const auto frame = renderToImage(*scene.window);
    scene.close();
    return frame ? 0 : 1;
}

// The chat holding a text of `bytes` of `kind` opened, then scrolled to 40 screens spread down the
// text's bubble, each drawn for the first time (its blocks laid out anew): prints the median and
// the slowest of those draws.
int screensDrawn(std::size_t bytes, const std::string& kind) {
    const std::optional<std::string> text = test::namedText(kind, bytes);
    if (!text) return 2;
    Scene scene(20, *text);
    scene.open();
    if (!renderToImage(*scene.window)) return 1;
    auto& table = scene.chat->tableView();
    const std::size_t row = scene.chat->dataSource().size() - 1;
    const Rect bubble = table.rectForRow(IndexPath(0, int(row)));
    constexpr int kScreens = 40;
    std::vector<double> millis;
    for (int i = 0; i < kScreens; ++i) {
        table.setContentOffset({0, bubble.minY() + bubble.height() * (i + 0.5) / kScreens});
        scene.window->layoutIfNeeded();
        const auto start = std::chrono::steady_clock::now();
        if (!renderToImage(*scene.window)) return 1;
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    scene.close();
    std::sort(millis.begin(), millis.end());
    std::printf("a screen of the text drawn for the first time: median %.1f ms, slowest %.1f ms (%d screens)\n",
                millis[millis.size() / 2], millis.back(), kScreens);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--first-show") {
        return firstShow(std::size_t(std::atol(argv[2])), argc == 4 ? argv[3] : "mixed");
    }
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--screens") {
        return screensDrawn(std::size_t(std::atol(argv[2])), argc == 4 ? argv[3] : "mixed");
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
