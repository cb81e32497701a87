// The chat's first page: the 20 newest messages of a conversation of 1,000, 10,000 or 100,000
// stored messages, read through the IM kit's store into messages (IMStore::page, what the chat
// screen's worker asks its conversation for), beside the anchor: plain SQLite on the same file
// running the same query with a prepared statement, every column of the 20 rows copied into a
// plain struct and the bodies' JSON parsed with nlohmann's JSON, oldest first.
//
// Each iteration reads the page both ways, one after the other, so both meet the same load; the
// counters give microseconds a page for each and "ratio" (the store's time over the anchor's).
// Run with repetitions (--benchmark_repetitions=5) and compare the medians.

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/kits/IMStore.h"

using namespace platform::kits;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPage = 20;
constexpr std::int64_t kStart = 1'700'000'000'000;

// A store of `stored` messages in one conversation, half of them mine, with a few other
// conversations' messages between them; made once per size.
struct PageScene {
    std::filesystem::path folder;
    std::shared_ptr<IMStore> store;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;

    explicit PageScene(int stored)
        : folder(std::filesystem::temp_directory_path() / fmt::format("muyou-chat-page-bench-{}-{}", getpid(), stored)) {
        std::filesystem::remove_all(folder);
        store = IMStore::open(folder);
        if (!store) throw std::runtime_error("no store");
        store->saveConversation("peer", IMConversationType::Chat);
        store->inTransaction([&] {
            for (int i = 0; i < stored; ++i) {
                const bool mine = i % 2 == 1;
                const std::string chatter = i % 10 == 9 ? fmt::format("other{}", i % 7) : "peer";
                IMMessage m(mine ? chatter : "me",
                            {std::make_shared<IMTextMessageBody>(IMChatText{fmt::format("第{}条消息 今天下午有空吗？[):]", i)})});
                m.messageId = fmt::format("{:032x}", i);
                m.conversationChatter = chatter;
                m.from = mine ? "me" : chatter;
                m.timestamp = kStart + std::int64_t(i) * 7000;
                m.deliveryState = IMDeliveryState::Delivered;
                m.isRead = m.isReadAcked = true;
                if (!store->insert(m)) return false;
            }
            return true;
        });
        sqlite3_open_v2((folder / "messages.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT id, chatter, sender, receiver, group_sender, chat_type, timestamp, state, is_read, "
                           "read_acked, delivered_acked, offline, encrypted, bodies, ext FROM messages WHERE chatter = ? "
                           "AND timestamp < ? ORDER BY timestamp DESC, seq DESC LIMIT ?",
                           -1, &stmt, nullptr);
        if (!stmt) throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~PageScene() {
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // The anchor's message: the fields the store's message holds, the bodies as parsed JSON.
    struct Row {
        std::string id, chatter, sender, receiver, groupSender;
        std::int64_t chatType = 0, timestamp = 0, state = 0;
        bool read = false, readAcked = false, deliveredAcked = false, offline = false, encrypted = false;
        nlohmann::json bodies;
        std::optional<nlohmann::json> ext;
    };

    std::string text(int column) const {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return chars ? std::string(chars, std::size_t(sqlite3_column_bytes(stmt, column))) : std::string();
    }

    std::vector<Row> plainPage(std::int64_t before) {
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, "peer", -1, SQLITE_STATIC);
        sqlite3_bind_int64(stmt, 2, before);
        sqlite3_bind_int(stmt, 3, kPage);
        std::vector<Row> rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            Row& r = rows.emplace_back();
            r.id = text(0);
            r.chatter = text(1);
            r.sender = text(2);
            r.receiver = text(3);
            r.groupSender = text(4);
            r.chatType = sqlite3_column_int64(stmt, 5);
            r.timestamp = sqlite3_column_int64(stmt, 6);
            r.state = sqlite3_column_int64(stmt, 7);
            r.read = sqlite3_column_int64(stmt, 8) != 0;
            r.readAcked = sqlite3_column_int64(stmt, 9) != 0;
            r.deliveredAcked = sqlite3_column_int64(stmt, 10) != 0;
            r.offline = sqlite3_column_int64(stmt, 11) != 0;
            r.encrypted = sqlite3_column_int64(stmt, 12) != 0;
            const auto* bodies = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 13));
            r.bodies = nlohmann::json::parse(bodies, bodies + sqlite3_column_bytes(stmt, 13), nullptr, false);
            if (sqlite3_column_type(stmt, 14) != SQLITE_NULL) {
                const auto* ext = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 14));
                r.ext = nlohmann::json::parse(ext, ext + sqlite3_column_bytes(stmt, 14), nullptr, false);
            }
        }
        std::reverse(rows.begin(), rows.end());
        return rows;
    }
};

void BM_FirstPageOf20(benchmark::State& state) {
    PageScene scene(int(state.range(0)));
    const std::int64_t newest = std::numeric_limits<std::int64_t>::max();   // as the chat asks for it
    if (scene.store->page("peer", newest, kPage).size() != kPage || scene.plainPage(newest).size() != kPage) {
        state.SkipWithError("the page is not 20 messages");
        return;
    }
    Clock::duration storeTime{}, plainTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(scene.store->page("peer", newest, kPage));
        auto middle = Clock::now();
        benchmark::DoNotOptimize(scene.plainPage(newest));
        auto end = Clock::now();
        storeTime += middle - start;
        plainTime += end - middle;
    }
    const auto micros = [&](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / double(state.iterations());
    };
    state.counters["store us"] = micros(storeTime);
    state.counters["sqlite us"] = micros(plainTime);
    state.counters["ratio"] = micros(storeTime) / micros(plainTime);
}
BENCHMARK(BM_FirstPageOf20)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
