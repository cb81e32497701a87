// The IM kit's store and its road through the stand-in, each beside an anchor:
//   - 100,000 messages stored in one conversation: the first page (the 20 newest) and a page
//     pulled from the middle, read through the kit's store into messages, against plain SQLite
//     stepping the same 20 rows of the same file with a prepared statement, and against plain
//     SQLite and nlohmann::json making those rows into values (every column, the bodies parsed);
//   - one text's round trip between two IM clients through the stand-in's IM service (sent by
//     one, received by the other), median and 99th percentile, against plain libcurl doing the
//     same exchanges (the send, then the other side's events poll), and against plain libcurl
//     and plain SQLite doing the same exchanges and keeping what the kit keeps: the sender
//     stores the message before it goes and its state after the reply, the receiver stores
//     what arrives, each commit flushed to the disk as the kit's store does.
// Run a Release build: build/rel/bench/im_bench.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <fmt/format.h>

#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/IMStore.h"
#include "standin/StandinService.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::kits;
using Clock = std::chrono::steady_clock;

constexpr int kStored = 100'000;
constexpr int kPage = 20;
constexpr int kReads = 2'000;
constexpr int kRoundTrips = 300;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Spread {
    double median, p99;
};

// Takes the samples by value because it sorts them, and needs at least one. The median is the
// upper of the two middle values when the count is even: 2,000 samples give index 1,000 for the
// median and 1,980 for p99, so the 19 slowest lie above it; 300 samples give 150 and 297.
Spread spread(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 99 / 100)]};
}

// Calls work with the index 0 to times - 1 and times each call by itself, so one slow call shows
// in the p99 instead of being averaged away. The second clock reading is taken before push_back
// runs, so growth of the vector is not counted.
template <typename Work>
Spread timeEach(int times, Work&& work) {
    std::vector<double> samples;
    for (int i = 0; i < times; ++i) {
        const auto start = Clock::now();
        work(i);
        samples.push_back(micros(Clock::now() - start));
    }
    return spread(std::move(samples));
}

void storeBench(const fs::path& home) {
    auto store = IMStore::open(home / "store");
    store->saveConversation("peer", IMConversationType::Chat);
    // One transaction holds all the inserts. With a commit for each message, filling the store
    // would cost a flush to the disk 100,000 times over.
    store->inTransaction([&] {
        for (int i = 0; i < kStored; ++i) {
            IMMessage m("peer", {std::make_shared<IMTextMessageBody>(IMChatText{fmt::format("message {}", i)})});
            m.messageId = fmt::format("m{}", i);
            m.from = i % 2 ? "me" : "peer";
            // Timestamps are in milliseconds and rise by one second a message, so time order
            // equals insertion order: message 0 is at 1,700,000,000,000 and message 99,999 at
            // 1,700,099,999,000. No two are equal, so the seq in the queries' ORDER BY never has
            // to decide here.
            m.timestamp = 1'700'000'000'000 + std::int64_t(i) * 1000;
            store->insert(m);
        }
        return true;
    });
    // The queries below ask for timestamps strictly less than the bound. This one lies a second
    // after the last message, so the last message is still on the first page.
    const std::int64_t newest = 1'700'000'000'000 + std::int64_t(kStored) * 1000;
    // This is the timestamp of message 50,000 itself, which the strict comparison leaves out: the
    // pulled page is messages 49,999 down to 49,980.
    const std::int64_t middle = 1'700'000'000'000 + std::int64_t(kStored / 2) * 1000;

    const auto first = timeEach(kReads, [&](int) { store->page("peer", newest, kPage); });
    const auto pulled = timeEach(kReads, [&](int) { store->page("peer", middle, kPage); });

    // A second, read-only connection to the file the kit's store has just filled, so both sides
    // read the same rows.
    sqlite3* db = nullptr;
    sqlite3_open_v2((home / "store" / "messages.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, sender, timestamp, state, bodies, ext FROM messages WHERE chatter = ? AND "
                       "timestamp < ? ORDER BY timestamp DESC, seq DESC LIMIT ?",
                       -1, &stmt, nullptr);
    // Steps through one page without building anything from it. The reset must come before the
    // binds, since SQLite refuses to bind to a statement that has been stepped and not reset.
    // SQLITE_STATIC suits the chatter because a string literal outlives the statement.
    auto plain = [&](std::int64_t before) {
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, "peer", -1, SQLITE_STATIC);
        sqlite3_bind_int64(stmt, 2, before);
        sqlite3_bind_int(stmt, 3, kPage);
        std::size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) bytes += std::size_t(sqlite3_column_bytes(stmt, 4));
        return bytes;
    };
    const auto plainFirst = timeEach(kReads, [&](int) { plain(newest); });
    const auto plainPulled = timeEach(kReads, [&](int) { plain(middle); });

    // The same rows made into values as the kit makes messages: every column read, texts
    // copied, the bodies' JSON parsed.
    struct Row {
        std::string id, chatter, sender, receiver, groupSender;
        // The five flags take columns 8 to 12 of the query below, is_read to encrypted, in that
        // order.
        std::int64_t chatType, timestamp, state, flags[5];
        nlohmann::json bodies, ext;
    };
    sqlite3_stmt* all = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, chatter, sender, receiver, group_sender, chat_type, timestamp, state, is_read, "
                       "read_acked, delivered_acked, offline, encrypted, bodies, ext FROM messages WHERE chatter = ? "
                       "AND timestamp < ? ORDER BY timestamp DESC, seq DESC LIMIT ?",
                       -1, &all, nullptr);
    // Copies a column out, because SQLite's pointer is good only until the next step or reset. The
    // text is asked for before its length, so that the length is that of the converted text. An
    // SQL NULL comes back as a null pointer and becomes an empty string.
    auto text = [&](int column) {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(all, column));
        return chars ? std::string(chars, std::size_t(sqlite3_column_bytes(all, column))) : std::string();
    };
    auto built = [&](std::int64_t before) {
        sqlite3_reset(all);
        sqlite3_bind_text(all, 1, "peer", -1, SQLITE_STATIC);
        sqlite3_bind_int64(all, 2, before);
        sqlite3_bind_int(all, 3, kPage);
        std::vector<Row> rows;
        while (sqlite3_step(all) == SQLITE_ROW) {
            // The initialisers follow the order of Row's fields and of the first eight columns, so
            // a change to the SELECT list must be matched here and in the column numbers below.
            // The flags and the two JSON values start empty and are filled next.
            Row r{text(0), text(1), text(2), text(3), text(4), sqlite3_column_int64(all, 5),
                  sqlite3_column_int64(all, 6), sqlite3_column_int64(all, 7), {}, {}, {}};
            for (int f = 0; f < 5; ++f) r.flags[f] = sqlite3_column_int64(all, 8 + f);
            // With the last argument false, malformed JSON gives a discarded value instead of an
            // exception.
            r.bodies = nlohmann::json::parse(text(13), nullptr, false);
            // A NULL ext leaves the field a JSON null; parsing the empty string that text()
            // returns for it would give a discarded value instead.
            if (sqlite3_column_type(all, 14) != SQLITE_NULL) r.ext = nlohmann::json::parse(text(14), nullptr, false);
            rows.push_back(std::move(r));
        }
        // The query has to run newest first for LIMIT to keep the newest 20; the reversal puts the
        // page in reading order, so the first page ends with message 99,999.
        std::reverse(rows.begin(), rows.end());
        return rows;
    };
    const auto builtFirst = timeEach(kReads, [&](int) { built(newest); });
    const auto builtPulled = timeEach(kReads, [&](int) { built(middle); });
    // Statements go before their connection: sqlite3_close refuses to close one that still has
    // unfinalised statements.
    sqlite3_finalize(all);
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    std::printf("store of %d messages, a page of %d (median / p99, us):\n", kStored, kPage);
    std::printf("  first page   kit %8.1f / %8.1f   plain SQLite %8.1f / %8.1f   plain SQLite + JSON into values %8.1f / %8.1f\n",
                first.median, first.p99, plainFirst.median, plainFirst.p99, builtFirst.median, builtFirst.p99);
    std::printf("  pulled page  kit %8.1f / %8.1f   plain SQLite %8.1f / %8.1f   plain SQLite + JSON into values %8.1f / %8.1f\n",
                pulled.median, pulled.p99, plainPulled.median, plainPulled.p99, builtPulled.median, builtPulled.p99);
}

// --- The round trip ---

struct Inbox : IMClientDelegate {
    // Only the number of arrivals is kept; the round trip waits for it to rise.
    int received = 0;
    void didReceiveMessage(const IMMessageRef&) override { ++received; }
};

// libcurl may deliver one reply in several pieces, so each is appended. Returning anything but the
// full byte count would make libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The handle is reused from call to call, which lets libcurl keep its connection open. Every
// option that points at this call's data is set anew, as the reply string is local. libcurl does
// not copy the POST body, so it must live until the transfer ends, which the blocking perform
// ensures.
std::string curlPost(CURL* curl, const std::string& url, const std::string& body) {
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_perform(curl);
    return reply;
}

// A message table in a file of its own, written as the kit's store writes: write-ahead log,
// every commit flushed to the disk, one statement prepared for each write.
struct PlainStore {
    sqlite3* db = nullptr;
    sqlite3_stmt* insertStmt = nullptr;
    sqlite3_stmt* stateStmt = nullptr;

    // The folder must exist already, as SQLite creates the file but not its directory. The table
    // is created before the statements are prepared, since preparing compiles against the schema.
    // In write-ahead mode it is synchronous = FULL that makes each commit wait for the log to be
    // flushed.
    explicit PlainStore(const fs::path& file) {
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                     "CREATE TABLE IF NOT EXISTS messages (seq INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE,"
                     " state INTEGER NOT NULL, bodies TEXT NOT NULL)",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO messages (id, state, bodies) VALUES (?, ?, ?)", -1, &insertStmt, nullptr);
        sqlite3_prepare_v2(db, "UPDATE messages SET state = ? WHERE id = ?", -1, &stateStmt, nullptr);
    }
    ~PlainStore() {
        sqlite3_finalize(insertStmt);
        sqlite3_finalize(stateStmt);
        sqlite3_close(db);
    }
    // With no transaction open, each call is a commit of its own. An id already in the table is
    // ignored and its first row stays. The reset ends the statement and readies it for the next
    // binds.
    void insert(const std::string& id, const std::string& bodies, int state) {
        sqlite3_bind_text(insertStmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insertStmt, 2, state);
        sqlite3_bind_text(insertStmt, 3, bodies.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insertStmt);
        sqlite3_reset(insertStmt);
    }
    // Also a commit of its own; an id that is not in the table changes no row.
    void setState(const std::string& id, int state) {
        sqlite3_bind_int(stateStmt, 1, state);
        sqlite3_bind_text(stateStmt, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(stateStmt);
        sqlite3_reset(stateStmt);
    }
};

void roundTripBench() {
    muyou::standin::StandinService service;
    service.start();
    // Chat id and password of each account that has a chat id. The first logs in as sender and the
    // second as receiver, so the service must offer at least two.
    std::vector<std::pair<std::string, std::string>> accounts;
    for (const auto& a : service.accounts())
        if (!a.personChatId.empty()) accounts.emplace_back(a.personChatId, a.chatpwd);
    auto& loop = RunLoop::main();

    auto sender = IMClient::makeRemote(service.imBaseURL());
    auto receiver = IMClient::makeRemote(service.imBaseURL());
    auto inbox = std::make_shared<Inbox>();
    receiver->addDelegate(inbox);
    // Counts login answers, whatever their outcome, as the callbacks ignore their arguments. The
    // counter must outlive both callbacks, which hold it by reference.
    int logins = 0;
    sender->asyncLogin(accounts[0].first, accounts[0].second, [&](auto&, auto&) { ++logins; });
    receiver->asyncLogin(accounts[1].first, accounts[1].second, [&](auto&, auto&) { ++logins; });
    loop.runUntil([&] { return logins == 2; }, Duration(10));

    const auto kit = timeEach(kRoundTrips, [&](int i) {
        // Read before the send, so that the wait is for this message's arrival and not for an
        // earlier one.
        const int before = inbox->received;
        sender->asyncSendMessage(std::make_shared<IMMessage>(
            accounts[1].first, IMMessageBodies{std::make_shared<IMTextMessageBody>(IMChatText{"ping " + std::to_string(i)})}));
        loop.runUntil([&] { return inbox->received > before; }, Duration(10));
    });
    sender->logoff(false);
    receiver->logoff(false);
    // The condition is never true, so the loop simply runs for the given time, letting work left
    // by the logoffs finish before the same accounts log in through libcurl.
    loop.runUntil([] { return false; }, Duration(0.2));

    // The same exchanges with plain libcurl: log both in, then send and poll by turns.
    CURL* a = curl_easy_init();
    CURL* b = curl_easy_init();
    const auto base = service.imBaseURL();
    auto session = [&](CURL* curl, const std::pair<std::string, std::string>& account) {
        auto reply = curlPost(curl, base + "login",
                              nlohmann::json{{"username", account.first}, {"password", account.second}}.dump());
        return nlohmann::json::parse(reply)["session"].get<std::string>();
    };
    const auto sa = session(a, accounts[0]);
    const auto sb = session(b, accounts[1]);
    // The highest event number seen so far, sent with each poll. Both libcurl runs share it, so
    // the second goes on from where the first ended.
    std::int64_t after = 0;
    // One exchange: send as the first account, then poll as the second. With null stores only the
    // network work is done; with stores, the sender's row is written with state 1 before the send
    // and set to 2 after the reply, and the receiver's row is written from the polled event.
    // Bodies is an array of one object, hence its extra pair of braces.
    auto exchange = [&](const std::string& id, PlainStore* sending, PlainStore* receiving) {
        nlohmann::json message = {{"id", id}, {"from", accounts[0].first}, {"to", accounts[1].first},
                                  {"chatType", 0}, {"timestamp", 0}, {"bodies", {{{"type", "txt"}, {"text", "ping"}}}}};
        if (sending) sending->insert(id, message["bodies"].dump(), 1);
        curlPost(a, base + "send", nlohmann::json{{"session", sa}, {"message", message}}.dump());
        if (sending) sending->setState(id, 2);
        auto events = nlohmann::json::parse(curlPost(b, base + "events", nlohmann::json{{"session", sb}, {"after", after}}.dump()));
        for (const auto& e : events["events"]) {
            // Taking the maximum makes the order of events irrelevant: from 5, events 7 and 6
            // leave 7. An event without a number counts as 0 and changes nothing.
            after = std::max(after, e.value("seq", std::int64_t(0)));
            // Events that carry no message still move the number on but store nothing.
            if (receiving && e.contains("message"))
                receiving->insert(e["message"].value("id", ""), e["message"].value("bodies", nlohmann::json()).dump(), 2);
        }
    };
    const auto plain = timeEach(kRoundTrips, [&](int i) { exchange("plain" + std::to_string(i), nullptr, nullptr); });
    // The same folder that main creates, built again from the process id. Each side has its own
    // file, so the sender's and the receiver's commits are flushed separately. The ids start with
    // "stored" rather than "plain", so the two runs never repeat one.
    PlainStore sending(fs::temp_directory_path() / ("muyou-im-bench-" + std::to_string(::getpid())) / "plain-a.sqlite");
    PlainStore receiving(fs::temp_directory_path() / ("muyou-im-bench-" + std::to_string(::getpid())) / "plain-b.sqlite");
    const auto stored = timeEach(kRoundTrips, [&](int i) { exchange("stored" + std::to_string(i), &sending, &receiving); });
    curl_easy_cleanup(a);
    curl_easy_cleanup(b);

    std::printf("round trip of one text between two clients through the stand-in (median / p99, us):\n");
    std::printf("  kit %8.1f / %8.1f   plain libcurl %8.1f / %8.1f   plain libcurl + SQLite keeping it %8.1f / %8.1f\n",
                kit.median, kit.p99, plain.median, plain.p99, stored.median, stored.p99);
}

}  // namespace

// The folder is named by process id, so runs at the same time do not share files. It is created
// and set as the sandbox's home before either part opens a file in it, and removed only after both
// have returned and their local stores are gone.
int main() {
    const auto home = fs::temp_directory_path() / ("muyou-im-bench-" + std::to_string(::getpid()));
    fs::create_directories(home);
    Sandbox::setHome(home);
    storeBench(home);
    roundTripBench();
    std::error_code ec;
    // The overload with an error code does not throw for a file that cannot be removed, so
    // leftovers do not change the exit status.
    fs::remove_all(home, ec);
    return 0;
}
