// The conversation list's refresh with 10, 100, 500 and 1,000 conversations: the conversations
// sorted newest first, their IM ids looked up at a loopback server whose reply names them all,
// the rows replaced and the window drawn with the rows that show. "per row" is the refresh's time
// over the rows.
//
// Beside it, the anchor: the same work done by the plain libraries without the screen and the
// kits: as many (time, id) pairs sorted with std::sort, the same look-up posted (the sorted ids
// joined, the form encoded by libcurl) with one plain libcurl easy handle on a kept-alive
// connection to the same loopback server, which makes its reply as it does for the refresh, that
// reply parsed with nlohmann's JSON, and the rows that show drawn by hand with cairo and the text
// engine (HandDrawnFrames.h), with the nicknames that reply gave (every reply names the peers
// anew, so both sides lay the names that show out again). Both sides pay the loopback round
// trip, so the ratio compares the work around it. The ratios of the refresh to its anchor are
// printed at the end. On a shared machine go by BM_RefreshAndAnchorInTurn: the two in turn in
// every iteration on one scene, each timed on its own, the ratio of their medians; e.g.
//   conversation_list_bench --benchmark_filter=InTurn --benchmark_repetitions=5
//
// Then the drawing alone, a screen a frame from the top of a list of 10, 100 or 1,000
// conversations to its bottom: the window drawn by the view tree, against the same frames drawn
// by hand. Only the drawing is timed; "per frame" is the time a frame. Before timing, the two
// pictures are checked to be the same. Run with repetitions (--benchmark_repetitions=5) and
// compare the medians.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <curl/curl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "HandDrawnFrames.h"
#include "LoopbackBench.h"
#include "ScreenFrames.h"

#include "chat/chatListViewController.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/kits/IMKit.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/views/core/Window.h"
#include "platform/views/core/Screen.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/NavigationController.h"

using namespace platform;

namespace {

constexpr int kConversations = 500;

std::string peerId(int i) { return fmt::format("peer{:03}", i); }

// The look-up's reply naming `count` peers, their nicknames marked with `round`.
std::string lookUpReply(int round, int count = kConversations) {
    std::string entries;
    for (int i = 0; i < count; ++i) {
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
    const int count;

    // `newest`: the text of one more message, the newest of all, from the first peer.
    explicit ListScene(int conversations = kConversations, const std::string& newest = {}) : count(conversations) {
        Sandbox::setHome(home);
        Settings::set("APIBaseURL", api.baseUrl());
        api.route("friendlist/findfriendListcount", test::Reply::json(R"({"errorCode":0,"data":{"count":1}})"));
        api.routeHandler("friendlist/friendXX", [this](const test::RecordedRequest&) {
            return test::Reply::json(lookUpReply(++answered, count));
        });
        auto user = muyou::UserPersonalInfo::instance();
        user->token = "bench";
        user->personChatId = "me";
        auto& service = *kits::IMService::shared();
        service.registerAccount("me", "pw");
        for (int i = 0; i < count; ++i) service.registerAccount(peerId(i), "pw");
        // Times shuffled, so that the sort has work to do. The messages wait at the service and
        // come with the login as one batch: one write of the store, where each message alone
        // would wait for the disk once.
        std::vector<int> order(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        for (int i = 0; i < count; ++i) {
            kits::IMMessage message("me", {std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{"你好[):]"})});
            message.from = peerId(i);
            message.timestamp = 1'700'000'000'000 + order[static_cast<std::size_t>(i)] * 1000;
            service.deliver(message);
        }
        if (!newest.empty()) {
            kits::IMMessage message("me", {std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{newest})});
            message.from = peerId(0);
            message.timestamp = 1'700'000'000'000 + count * 1000;
            service.deliver(message);
        }
        bool loggedIn = false;
        kits::IMClient::shared().asyncLogin("me", "pw", [&](const auto&, const auto&) { loggedIn = true; });
        RunLoop::main().runUntil([&] { return loggedIn; }, Duration(10));
        RunLoop::main().runUntilIdle();
        if (kits::IMClient::shared().conversations().size() != static_cast<std::size_t>(count))
            throw std::runtime_error("the conversations did not arrive");
        stack = std::make_shared<NavigationController>(list);
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        // The screen's first look-ups (it may make more than one as it appears): until the rows
        // of the last one answered show.
        RunLoop::main().runUntil([&] { return answered.load() > 0 && showsRound(answered.load()); }, Duration(10));
        waitForRound(answered.load());
    }
    ~ListScene() {
        kits::IMClient::shared().reset();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

    // Whether the rows are those of the look-up of `round`.
    bool showsRound(int round) const {
        const auto& rows = list->conversationModels();
        return round > 0 && rows.size() == static_cast<std::size_t>(count) && rows.front().name == fmt::format("{}号0", round);
    }

    // Until the look-up of `round` has replaced the rows.
    void waitForRound(int round) {
        RunLoop::main().runUntil([&] { return showsRound(round); }, Duration(10));
        if (list->conversationModels().size() != static_cast<std::size_t>(count)) throw std::runtime_error("the rows did not come");
    }

    void refreshAndDraw() {
        const int round = answered.load() + 1;
        list->refreshDataSource();
        waitForRound(round);
        window->layoutIfNeeded();
        benchmark::DoNotOptimize(renderToImage(*window));
    }
};

void perRow(benchmark::State& state, int rows = kConversations) {
    state.counters["per row"] = benchmark::Counter(double(state.iterations()) * rows,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The mean time (ms) of each run and its iterations, by what the run was given, for the ratios
// printed at the end.
using RunTimes = std::map<std::int64_t, std::vector<std::pair<benchmark::IterationCount, double>>>;
RunTimes& refreshOfCountTimes() {
    static RunTimes times;
    return times;
}
RunTimes& anchorOfCountTimes() {
    static RunTimes times;
    return times;
}

// Runs `step` for the benchmark's iterations and keeps its mean time under `key` in `times`.
template <class Step>
void timed(benchmark::State& state, RunTimes& times, std::int64_t key, Step step) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) step();
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    times[key].emplace_back(state.iterations(), spent.count() / double(state.iterations()));
}

// The refresh of 10, 100, 500 or 1,000 conversations.
void BM_RefreshOfConversations(benchmark::State& state) {
    const int count = int(state.range(0));
    ListScene scene(count);
    timed(state, refreshOfCountTimes(), count, [&] { scene.refreshAndDraw(); });
    perRow(state, count);
}
BENCHMARK(BM_RefreshOfConversations)->Arg(10)->Arg(100)->Arg(kConversations)->Arg(1000)->Unit(benchmark::kMillisecond);

// The newest conversation's last message of state.range(0) bytes (Chinese, ASCII and emoji
// codes that change length).
std::string lastMessageOf(std::size_t bytes) {
    const std::string piece = "你好[:-o]hello[(D)] ";
    std::string text;
    while (text.size() + piece.size() <= bytes) text += piece;
    return text + std::string(bytes - text.size(), 'x');
}

// The mean refresh (ms) of each run and its iterations, by the newest message's length, for the
// ratio printed at the end.
std::map<std::int64_t, std::vector<std::pair<benchmark::IterationCount, double>>>& refreshTimes() {
    static std::map<std::int64_t, std::vector<std::pair<benchmark::IterationCount, double>>> times;
    return times;
}

void BM_RefreshWithANewestMessageOf(benchmark::State& state) {
    ListScene scene(kConversations, lastMessageOf(std::size_t(state.range(0))));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) scene.refreshAndDraw();
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    refreshTimes()[state.range(0)].emplace_back(state.iterations(), spent.count() / double(state.iterations()));
    state.SetLabel(fmt::format("{} bytes", state.range(0)));
}
BENCHMARK(BM_RefreshWithANewestMessageOf)->Arg(100)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// The median of the runs that were measured (those of the most iterations: the benchmark's
// first runs only find how many to make).
double medianOfMeasured(const std::vector<std::pair<benchmark::IterationCount, double>>& runs) {
    benchmark::IterationCount most = 0;
    for (const auto& [iterations, ms] : runs) most = std::max(most, iterations);
    std::vector<double> values;
    for (const auto& [iterations, ms] : runs) {
        if (iterations == most) values.push_back(ms);
    }
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The look-up as plain libcurl posts it: one easy handle kept for every request, so its
// connection stays open as the app's does.
class PlainLookUp {
public:
    explicit PlainLookUp(const std::string& url) : curl_(url, std::string()) {}

    // Posts "token" and "personChatId" (the ids joined by ","); the reply's body, empty on failure.
    const std::string& post(const std::string& token, const std::vector<std::string>& ids) {
        std::string joined;
        for (std::size_t i = 0; i < ids.size(); ++i) (joined += i ? "," : "") += ids[i];
        return curl_.post("token=" + escaped(token) + "&personChatId=" + escaped(joined));
    }

private:
    std::string escaped(const std::string& text) {
        char* out = curl_easy_escape(curl_.easy(), text.data(), int(text.size()));
        std::string copy(out ? out : "");
        curl_free(out);
        return copy;
    }

    muyou::bench::PlainCurl curl_;
};

// The anchor's work on a scene: sort, look up, parse and draw with the plain libraries, the rows
// drawn by hand. `problem` is set when it cannot stand beside the refresh.
class PlainRefresh {
public:
    explicit PlainRefresh(ListScene& scene)
        : count_(scene.count),
          lookUp_(scene.api.baseUrl() + "friendlist/friendXX"),
          // The rows that show, drawn by hand as the views draw them.
          hand_(*scene.window, scene.list->tableView(), {0}, Screen::main().scale) {
        for (const auto& conversation : kits::IMClient::shared().conversations()) {
            byTime_.emplace_back(conversation->latestMessage()->timestamp, conversation->chatter());
        }
        for (const auto& row : scene.list->conversationModels()) {
            if (row.pensonChatId && row.name && hand_.drawsText(*row.name)) shownNames_[*row.pensonChatId] = *row.name;
        }
        if (!bench::sameFrames(*scene.window, scene.list->tableView(), hand_, {0}, "conversations-refresh")) {
            problem = "the rows drawn by hand differ from the rows the views draw";
        } else if (shownNames_.empty()) {
            problem = "the hand draws none of the rows' names";
        } else if (lookUp_.post("bench", {}).empty()) {
            problem = "the plain look-up got no reply";
        }
    }

    void operator()() {
        auto sorted = byTime_;
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::string> ids;
        ids.reserve(sorted.size());
        for (const auto& [time, id] : sorted) ids.push_back(id);
        const auto reply = nlohmann::json::parse(lookUp_.post("bench", ids));
        const auto& peers = reply.at("data");
        if (peers.size() != static_cast<std::size_t>(count_)) throw std::runtime_error("the plain look-up named too few");
        // The rows that show take the nicknames the reply gives, as the screen's do.
        std::map<std::string, std::string> renamed;
        for (const auto& peer : peers) {
            const auto shown = shownNames_.find(peer.at("personChatId").get_ref<const std::string&>());
            if (shown == shownNames_.end()) continue;
            const auto& nickname = peer.at("nickname").get_ref<const std::string&>();
            if (nickname != shown->second) renamed[std::exchange(shown->second, nickname)] = nickname;
        }
        hand_.replaceTexts(renamed);
        hand_.draw(0);
    }

    const char* problem = nullptr;

private:
    int count_;
    std::vector<std::pair<std::int64_t, std::string>> byTime_;
    std::map<std::string, std::string> shownNames_;  // the names the hand draws, by IM id
    PlainLookUp lookUp_;
    bench::HandDrawnFrames hand_;
};

void BM_PlainSortParseAndDraw(benchmark::State& state) {
    const int count = int(state.range(0));
    ListScene scene(count);
    PlainRefresh plain(scene);
    if (plain.problem) {
        state.SkipWithError(plain.problem);
        return;
    }
    timed(state, anchorOfCountTimes(), count, [&] { plain(); });
    perRow(state, count);
}
BENCHMARK(BM_PlainSortParseAndDraw)->Arg(10)->Arg(100)->Arg(kConversations)->Arg(1000)->Unit(benchmark::kMillisecond);

// The refresh and its anchor in turn in every iteration on one scene (which goes first changes
// from one iteration to the next), each timed on its own, so that on a shared machine both meet
// the same load. Counters: refresh_ms and anchor_ms, the medians of the iterations' times, and
// their ratio; the median of the repetitions' ratios is printed at the end.
RunTimes& pairedRatios() {
    static RunTimes ratios;
    return ratios;
}

void BM_RefreshAndAnchorInTurn(benchmark::State& state) {
    const int count = int(state.range(0));
    ListScene scene(count);
    PlainRefresh plain(scene);
    if (plain.problem) {
        state.SkipWithError(plain.problem);
        return;
    }
    std::vector<double> refresh, anchor;
    const auto ms = [](auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    bool refreshFirst = true;
    for (auto _ : state) {
        if (refreshFirst) {
            refresh.push_back(ms([&] { scene.refreshAndDraw(); }));
            anchor.push_back(ms([&] { plain(); }));
        } else {
            anchor.push_back(ms([&] { plain(); }));
            refresh.push_back(ms([&] { scene.refreshAndDraw(); }));
        }
        refreshFirst = !refreshFirst;
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    };
    const double refreshMs = median(refresh), anchorMs = median(anchor);
    state.counters["refresh_ms"] = refreshMs;
    state.counters["anchor_ms"] = anchorMs;
    state.counters["ratio"] = anchorMs > 0 ? refreshMs / anchorMs : 0;
    if (anchorMs > 0) pairedRatios()[count].emplace_back(state.iterations(), refreshMs / anchorMs);
}
BENCHMARK(BM_RefreshAndAnchorInTurn)->Arg(10)->Arg(100)->Arg(kConversations)->Arg(1000)->Unit(benchmark::kMillisecond);

// The list of `rows` conversations drawn a frame at a time by the view tree; the scrolling and
// layout between frames is not timed.
void BM_FramesDrawnByViews(benchmark::State& state) {
    ListScene scene(int(state.range(0)));
    bench::framesDrawnByViews(state, *scene.window, scene.list->tableView());
}
BENCHMARK(BM_FramesDrawnByViews)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same frames drawn by hand: the anchor.
void BM_FramesDrawnByHand(benchmark::State& state) {
    ListScene scene(int(state.range(0)));
    bench::framesDrawnByHand(state, *scene.window, scene.list->tableView(), fmt::format("conversations-{}", state.range(0)));
}
BENCHMARK(BM_FramesDrawnByHand)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The two in turn on one scene, each pass timed on its own (ScreenFrames.h); on a shared machine
// go by this one:
//   conversation_list_bench --benchmark_filter=FramesInTurn --benchmark_repetitions=5
void BM_FramesInTurn(benchmark::State& state) {
    ListScene scene(int(state.range(0)));
    bench::framesInTurn(state, *scene.window, scene.list->tableView(), fmt::format("conversations-{}", state.range(0)));
}
BENCHMARK(BM_FramesInTurn)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::printFrameRatios(1.1);
    for (const auto& [count, runs] : refreshOfCountTimes()) {
        if (!anchorOfCountTimes().contains(count)) continue;
        const double refresh = medianOfMeasured(runs), anchor = medianOfMeasured(anchorOfCountTimes().at(count));
        std::printf("refresh of %lld conversations: %.2f ms, anchor %.2f ms, ratio %.2fx (goal: within 1.2x)\n",
                    static_cast<long long>(count), refresh, anchor, anchor > 0 ? refresh / anchor : 0.0);
    }
    for (const auto& [count, runs] : pairedRatios()) {
        std::printf("refresh of %lld conversations against its anchor in turn: ratio %.2fx (goal: within 1.2x)\n",
                    static_cast<long long>(count), medianOfMeasured(runs));
    }
    const auto& times = refreshTimes();
    if (times.contains(100) && times.contains(4 << 20)) {
        const double small = medianOfMeasured(times.at(100)), big = medianOfMeasured(times.at(4 << 20));
        std::printf("refresh with a 4 MB newest message: %.1f ms, with 100 bytes: %.1f ms, ratio %.2fx (goal: within 2x)\n",
                    big, small, small > 0 ? big / small : 0.0);
    }
}
