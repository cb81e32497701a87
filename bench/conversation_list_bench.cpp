// The conversation list's refresh with 500 conversations: the conversations sorted newest
// first, their IM ids looked up at a loopback server whose reply names all 500, the rows
// replaced and the window drawn with the rows that show. "per row" is the refresh's time over
// the 500 rows.
//
// The same refresh with a newest last message of 100 bytes and of 4 MB: the row converts and
// lays out only the message's beginning, so the two should be within 2x of each other.
//
// Beside it, the anchor: the same work done by the plain libraries without the screen and the
// kits: 500 (time, id) pairs sorted with std::sort, the same reply text parsed with nlohmann's
// JSON, and the already filled window drawn again.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "chat/chatListViewController.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/kits/IMKit.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/views/core/Window.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/NavigationController.h"

using namespace platform;

namespace {

constexpr int kConversations = 500;

std::string peerId(int i) { return fmt::format("peer{:03}", i); }

// The look-up's reply naming every peer, its nicknames marked with `round`.
std::string lookUpReply(int round) {
    std::string entries;
    for (int i = 0; i < kConversations; ++i) {
        entries += fmt::format(R"({}{{"_id":{},"nickname":"{}号{}","personChatId":"{}","headPhotoUrl":""}})",
                               i ? "," : "", i + 1, round, i, peerId(i));
    }
    return R"({"errorCode":0,"errormsg":"","data":[)" + entries + "]}";
}

struct ListScene {
    std::filesystem::path home = std::filesystem::temp_directory_path() / fmt::format("muyou-chat-list-bench-{}", getpid());
    test::LoopbackServer api{test::LoopbackServer::Connections::KeepAlive};
    std::atomic<int> answered{0};
    std::shared_ptr<Window> window = View::make<Window>();
    std::shared_ptr<muyou::chatListViewController> list = std::make_shared<muyou::chatListViewController>();
    std::shared_ptr<NavigationController> stack;

    // `newest`: the text of one more message, the newest of all, from the first peer.
    explicit ListScene(const std::string& newest = {}) {
        Sandbox::setHome(home);
        Settings::set("APIBaseURL", api.baseUrl());
        api.route("friendlist/findfriendListcount", test::Reply::json(R"({"errorCode":0,"data":{"count":1}})"));
        api.routeHandler("friendlist/friendXX", [this](const test::RecordedRequest&) {
            return test::Reply::json(lookUpReply(++answered));
        });
        auto user = muyou::UserPersonalInfo::instance();
        user->token = "bench";
        user->personChatId = "me";
        auto& service = *kits::IMService::shared();
        service.registerAccount("me", "pw");
        for (int i = 0; i < kConversations; ++i) service.registerAccount(peerId(i), "pw");
        bool loggedIn = false;
        kits::IMClient::shared().asyncLogin("me", "pw", [&](const auto&, const auto&) { loggedIn = true; });
        RunLoop::main().runUntil([&] { return loggedIn; }, Duration(10));
        // Times shuffled, so that the sort has work to do.
        std::vector<int> order(kConversations);
        for (int i = 0; i < kConversations; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        for (int i = 0; i < kConversations; ++i) {
            kits::IMMessage message("me", {std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{"你好[):]"})});
            message.from = peerId(i);
            message.timestamp = 1'700'000'000'000 + order[i] * 1000;
            service.deliver(message);
        }
        if (!newest.empty()) {
            kits::IMMessage message("me", {std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{newest})});
            message.from = peerId(0);
            message.timestamp = 1'700'000'000'000 + kConversations * 1000;
            service.deliver(message);
        }
        RunLoop::main().runUntilIdle();
        if (kits::IMClient::shared().conversations().size() != kConversations)
            throw std::runtime_error("the conversations did not arrive");
        stack = std::make_shared<NavigationController>(list);
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        waitForRound(answered.load());
    }
    ~ListScene() {
        kits::IMClient::shared().reset();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

    // Until the look-up of `round` has replaced the rows.
    void waitForRound(int round) {
        const auto expected = fmt::format("{}号0", round);
        RunLoop::main().runUntil([&] {
            const auto& rows = list->conversationModels();
            return round > 0 && rows.size() == kConversations && rows.front().name == expected;
        }, Duration(10));
        if (list->conversationModels().size() != kConversations) throw std::runtime_error("the rows did not come");
    }

    void refreshAndDraw() {
        const int round = answered.load() + 1;
        list->refreshDataSource();
        waitForRound(round);
        window->layoutIfNeeded();
        benchmark::DoNotOptimize(renderToImage(*window));
    }
};

void perRow(benchmark::State& state) {
    state.counters["per row"] = benchmark::Counter(double(state.iterations()) * kConversations,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RefreshOf500Conversations(benchmark::State& state) {
    ListScene scene;
    for (auto _ : state) scene.refreshAndDraw();
    perRow(state);
}
BENCHMARK(BM_RefreshOf500Conversations)->Unit(benchmark::kMillisecond);

// The newest conversation's last message of state.range(0) bytes (Chinese, ASCII and emoji
// codes that change length): a 4 MB one should cost the refresh no more than a 100-byte one.
std::string lastMessageOf(std::size_t bytes) {
    const std::string piece = "你好[:-o]hello[(D)] ";
    std::string text;
    while (text.size() + piece.size() <= bytes) text += piece;
    return text + std::string(bytes - text.size(), 'x');
}

void BM_RefreshWithANewestMessageOf(benchmark::State& state) {
    ListScene scene(lastMessageOf(std::size_t(state.range(0))));
    for (auto _ : state) scene.refreshAndDraw();
    state.SetLabel(fmt::format("{} bytes", state.range(0)));
}
BENCHMARK(BM_RefreshWithANewestMessageOf)->Arg(100)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// The anchor: sort, parse and draw with the plain libraries.
void BM_PlainSortParseAndDraw(benchmark::State& state) {
    ListScene scene;
    std::vector<std::pair<std::int64_t, std::string>> timed;
    for (const auto& conversation : kits::IMClient::shared().conversations()) {
        timed.emplace_back(conversation->latestMessage()->timestamp, conversation->chatter());
    }
    const auto reply = lookUpReply(1);
    for (auto _ : state) {
        auto sorted = timed;
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        benchmark::DoNotOptimize(sorted);
        benchmark::DoNotOptimize(nlohmann::json::parse(reply));
        benchmark::DoNotOptimize(renderToImage(*scene.window));
    }
    perRow(state);
}
BENCHMARK(BM_PlainSortParseAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
