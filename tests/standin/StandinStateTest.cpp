// The stand-in's state apart from HTTP: kept in its SQLite file change by change, a change that
// cannot be stored undone without harm to the next ones, and sessions that expire.

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <map>
#include <thread>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinHome.h"
#include "standin/StandinIM.h"
#include "standin/StandinState.h"

namespace muyou::standin {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kCode = "135246";
// What the store is asked for when the bytes of the events read do not matter.
constexpr std::size_t kAnyBytes = std::numeric_limits<std::size_t>::max();

json seedUsers() {
    return json::array({{{"_id", 1}, {"phone", 13800000001}, {"nickname", "小柚"}},
                        {{"_id", 2}, {"phone", "13800000002"}, {"nickname", "阿杰"}, {"star", 1}}});
}

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

class StandinStateTest : public platform::test::Fixture {
protected:
    std::unique_ptr<StandinState> open(platform::Duration sessionLifetime = 30 * 24h) {
        return StandinState::open({.dataDir = home() / "data", .sessionLifetime = sessionLifetime}, seedUsers());
    }

    Outcome signUp(StandinState& state, const std::string& phone, const std::string& password) {
        const auto code = state.requestCode(phone, true, kCode, now, now + 5min);
        if (code != Outcome::Ok) return code;
        return state.signUp(phone, password, kCode, now, nullptr);
    }

    std::string login(StandinState& state, const std::string& phone, const std::string& password) {
        json record;
        EXPECT_EQ(state.login(phone, password, now, &record), Outcome::Ok) << phone;
        return record.value("token", std::string());
    }

    // A state file of an earlier version, beside the state in use (open() first), made by `script`.
    std::filesystem::path olderState(const char* script) {
        const auto file = home() / "data" / "older.db";
        auto older = platform::Database::open(file, platform::Database::Mode::openOrCreate);
        EXPECT_FALSE(older.error);
        if (!older.error) {
            EXPECT_FALSE(older.database->executeScript(script));
        }
        return file;
    }

    static std::vector<std::int64_t> idsOf(const std::vector<AccountView>& accounts) {
        std::vector<std::int64_t> ids;
        for (const auto& account : accounts) ids.push_back(account.id);
        return ids;
    }

    platform::WallTime now{std::chrono::seconds(1'800'000'000)};
};

TEST_F(StandinStateTest, aSignInThatCannotBeStoredIsUndoneAndEveryLaterChangeIsKeptAcrossARestart) {
    auto state = open();
    ASSERT_EQ(signUp(*state, "13900000001", "secret1"), Outcome::Ok);
    const auto accountsBefore = idsOf(state->accounts(now));
    const auto peopleBefore = state->people()->inOrder().size();

    // A QQ sign-in whose open id is not UTF-8: its account cannot be written down.
    json record;
    {
        platform::LogCapture log;
        EXPECT_EQ(state->socialSignIn("qqOpenid", "qq\xff\xfe", now, &record), Outcome::StoreFailed);
        EXPECT_TRUE(log.contains("could not be stored and was undone"));
    }
    EXPECT_TRUE(record.is_null()) << "nothing is answered of the undone account";
    EXPECT_EQ(idsOf(state->accounts(now)), accountsBefore);
    EXPECT_EQ(state->people()->inOrder().size(), peopleBefore) << "the list of people did not take it either";
    EXPECT_EQ(errorCode(Outcome::StoreFailed), 500);

    // Every change after it is stored and answered as before.
    EXPECT_FALSE(login(*state, "13900000001", "secret1").empty());
    ASSERT_EQ(signUp(*state, "13900000002", "secret2"), Outcome::Ok);
    ASSERT_EQ(state->socialSignIn("qqOpenid", "qq-1234", now, &record), Outcome::Ok);
    const auto qqAccount = record["_id"].get<std::int64_t>();
    const auto accountsAfter = idsOf(state->accounts(now));
    ASSERT_EQ(accountsAfter.size(), accountsBefore.size() + 2);
    EXPECT_EQ(state->people()->inOrder().size(), peopleBefore + 2);

    // A restart finds every account that was answered, and nothing of the undone one.
    state.reset();
    state = open();
    EXPECT_EQ(idsOf(state->accounts(now)), accountsAfter);
    EXPECT_FALSE(login(*state, "13900000002", "secret2").empty());
    ASSERT_EQ(state->socialSignIn("qqOpenid", "qq-1234", now, &record), Outcome::Ok);
    EXPECT_EQ(record["_id"], qqAccount) << "the open id finds its account again";
    EXPECT_EQ(state->people()->inOrder().size(), peopleBefore + 2);
}

TEST_F(StandinStateTest, theFileIsItsOwnersOnlyAndHoldsNoPasswordOrTokenInClear) {
    fs::create_directories(home() / "data");
    fs::permissions(home() / "data", fs::perms::all);  // a folder others may enter is narrowed
    auto state = open();
    ASSERT_EQ(signUp(*state, "13900000001", "secret-word"), Outcome::Ok);
    const auto token = login(*state, "13900000001", "secret-word");
    ASSERT_FALSE(token.empty());

    EXPECT_EQ(state->file(), home() / "data" / "standin.db");
    EXPECT_EQ(modeOf(home() / "data"), 0700u);
    for (const char* name : {"standin.db", "standin.db-wal", "standin.db-shm"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(home() / "data" / name));
        EXPECT_EQ(modeOf(home() / "data" / name), 0600u);
        const auto bytes = bytesOf(home() / "data" / name);
        EXPECT_EQ(bytes.find("secret-word"), std::string::npos);
        EXPECT_EQ(bytes.find(token), std::string::npos);
    }
}

TEST_F(StandinStateTest, withoutADataFolderTheFileLivesInATemporaryFolderRemovedWithTheState) {
    auto state = StandinState::open({}, seedUsers());
    const auto folder = state->file().parent_path();
    EXPECT_TRUE(fs::exists(state->file()));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(state->file()), 0600u);
    ASSERT_EQ(signUp(*state, "13900000001", "secret1"), Outcome::Ok);
    state.reset();
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(StandinStateTest, aSessionIsAcceptedForItsLifetimeAndThenRefusedAsAnUnknownToken) {
    auto state = open(7 * 24h);
    ASSERT_EQ(signUp(*state, "13900000001", "secret1"), Outcome::Ok);
    const auto token = login(*state, "13900000001", "secret1");
    const auto signedAt = now;

    const struct {
        platform::Duration elapsed;
        Outcome outcome;
    } rows[] = {
        {0s, Outcome::Ok},
        {7 * 24h - 1s, Outcome::Ok},
        {7 * 24h, Outcome::BadToken},
        {30 * 24h, Outcome::BadToken},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.elapsed.count());
        now = signedAt + std::chrono::duration_cast<platform::WallTime::duration>(row.elapsed);
        EXPECT_EQ(state->saveFeedback(token, "me", "hello", now), row.outcome);
        EXPECT_EQ(state->account("13900000001", now)->signedIn, row.outcome == Outcome::Ok);
    }
    EXPECT_EQ(state->changePassword(token, "secret1", "secret2", now), Outcome::BadToken);
    EXPECT_EQ(state->feedbacks().size(), 2u);
    EXPECT_FALSE(login(*state, "13900000001", "secret1").empty()) << "a new sign-in starts a new session";
}

TEST_F(StandinStateTest, aBrokenSeedOrDataFileStopsTheOpeningWithAReason) {
    const struct {
        const char* what;
        json seed;
        const char* dataFile;  // written as the state's file first, unless null
    } rows[] = {
        {"users that are not a list", json::object(), nullptr},
        {"a user without a phone", json::array({{{"_id", 1}}}), nullptr},
        {"an id that is not a number", json::array({{{"_id", "x"}, {"phone", 13800000001}}}), nullptr},
        {"two users with one phone",
         json::array({{{"_id", 1}, {"phone", 13800000001}}, {{"_id", 2}, {"phone", "13800000001"}}}), nullptr},
        {"a data file that is not a database", seedUsers(), "not a database, only words"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(home() / "data");
        if (row.dataFile != nullptr) {
            fs::create_directories(home() / "data");
            std::ofstream(home() / "data" / "standin.db") << row.dataFile << std::string(4096, '.');
        }
        EXPECT_THROW(StandinState::open({.dataDir = home() / "data"}, row.seed), std::runtime_error);
    }

    // A data folder that is a file.
    fs::remove_all(home() / "data");
    std::ofstream(home() / "data") << "a file";
    EXPECT_THROW(StandinState::open({.dataDir = home() / "data"}, seedUsers()), std::runtime_error);
}

TEST_F(StandinStateTest, theSnapshotOfPeopleFollowsStoredRecordsAndStaysWhatItWasForItsReaders) {
    auto state = open();
    const auto before = state->people();
    ASSERT_EQ(before->inOrder().size(), 2u);
    EXPECT_EQ(before->inOrder()[0].id, 2) << "the starred person first";

    ASSERT_EQ(signUp(*state, "13900000001", "secret1"), Outcome::Ok);
    const auto after = state->people();
    ASSERT_EQ(after->inOrder().size(), 3u);
    EXPECT_EQ(after->inOrder()[2].id, 3);
    EXPECT_EQ(before->inOrder().size(), 2u) << "a reader's snapshot does not change under it";
    EXPECT_EQ(after->inOrder()[0].element, before->inOrder()[0].element) << "unchanged people are shared";
}

}  // namespace
}  // namespace muyou::standin

namespace muyou::standin {
namespace {

// The IM service's events, seqs and files are kept in the state's file, each account's apart, and
// outlive a reopening: seqs go on where they were, confirmed events stay deleted. Messages that
// an older state kept for an account's next login become that account's first events.
TEST_F(StandinStateTest, imEventsSeqsAndFilesOutliveAReopeningAndOlderWaitingMessagesBecomeEvents) {
    // Bound values: quotes and SQL are kept as they came.
    const std::string sly = R"({"text":"'); DROP TABLE im_events; --"})";
    const auto file = home() / "data" / "standin.db";
    {
        auto state = open();
        ASSERT_EQ(signUp(*state, "13900000009", "secret1"), Outcome::Ok);
        state.reset();
        auto old = platform::Database::open(file);
        ASSERT_FALSE(old.error);
        ASSERT_FALSE(old.database->execute("INSERT INTO im_waiting(account, message) VALUES('b', ?), ('c', ?), ('b', ?)",
                                           {R"({"text":"one"})", R"({"text":"for c"})", sly}));
    }
    auto state = open();
    EXPECT_TRUE(state->account("13900000009", now).has_value());
    std::int64_t first = 0;
    {
        auto store = StandinIMStore::inFile(file, true);
        const auto b = store->eventsAfter("b", 0, 10, kAnyBytes);
        ASSERT_TRUE(b.has_value());
        ASSERT_EQ(b->size(), 2u);
        EXPECT_EQ((*b)[1].seq, (*b)[0].seq + 1);
        EXPECT_EQ(store->cursor("b").last, (*b)[1].seq);
        EXPECT_EQ(json::parse((*b)[0].text), json::parse(R"({"kind":"message","message":{"text":"one"}})"));
        EXPECT_EQ(json::parse((*b)[1].text)["message"], json::parse(sly));
        EXPECT_EQ(store->waitingMessages("c"), 1u);
        first = (*b)[0].seq;
        EXPECT_EQ(store->append("b", R"({"kind":"receipt","chatId":"m1","from":"c"})", false), first + 2);
        const auto c = store->eventsAfter("c", 0, 10, kAnyBytes);
        ASSERT_EQ(c->size(), 1u);
        EXPECT_EQ(store->append("c", R"({"kind":"receipt","chatId":"m2","from":"b"})", false), (*c)[0].seq + 1)
            << "seqs are per account";
        EXPECT_TRUE(store->keepFile("files/x", std::string("\0\xff\xd8 jpeg", 8)));
        EXPECT_TRUE(store->confirm("b", first + 1));
    }
    // Reopened, as after a restart (or a kill) of the service.
    auto store = StandinIMStore::inFile(file, true);
    EXPECT_EQ(store->waitingMessages("b"), 0u) << "confirmed messages stay deleted";
    const auto b = store->eventsAfter("b", 0, 10, kAnyBytes);
    ASSERT_TRUE(b.has_value());
    ASSERT_EQ(b->size(), 1u);
    EXPECT_EQ((*b)[0].seq, first + 2);
    EXPECT_EQ(store->cursor("b").last, first + 2);
    EXPECT_EQ(store->cursor("b").confirmed, first + 1);
    EXPECT_EQ(store->append("b", R"({"kind":"message","message":{}})", true), first + 3) << "seqs go on";
    EXPECT_TRUE(store->confirm("b", first + 99));
    EXPECT_EQ(store->cursor("b").confirmed, first + 3) << "no further than the last seq";
    EXPECT_EQ(store->append("b", R"({"kind":"message","message":{}})", true), first + 4);
    EXPECT_EQ(store->eventsAfter("b", 0, 10, kAnyBytes)->size(), 1u);
    EXPECT_EQ(store->file("files/x"), std::string("\0\xff\xd8 jpeg", 8));
    EXPECT_EQ(store->fileBytes("files/x"), 8u);
    EXPECT_EQ(store->file("files/y"), std::nullopt);
    EXPECT_EQ(store->fileBytes("files/y"), std::nullopt);
}

// Sends at once share commits: every event is in the file before its append answers (another
// connection reads it there), the seqs of each account run on without a gap or a repeat, and an
// event that cannot be stored (its seq was taken behind the store's back) fails only its own
// append, never those committed with it.
TEST_F(StandinStateTest, imEventsAppendedAtOnceAreEachOnTheDiskBeforeTheirAnswerWithSeqsInTurn) {
    auto state = open();
    const auto file = home() / "data" / "standin.db";
    auto store = StandinIMStore::inFile(file, true);
    const auto seqsOf = [&](const std::string& account) { return store->cursor(account).last; };
    const std::map<std::string, std::int64_t> first = {{"a", seqsOf("a")}, {"b", seqsOf("b")}, {"x", seqsOf("x")}};
    {
        auto other = platform::Database::open(file);
        ASSERT_FALSE(other.error);
        ASSERT_FALSE(other.database->execute("INSERT INTO im_events(account, seq, event, is_message, bytes) VALUES('x', ?, '{}', 1, 2)",
                                             {first.at("x") + 1}));
    }
    platform::LogCapture log;   // the refused event
    constexpr int kThreads = 4, kEach = 40;
    std::vector<std::vector<std::pair<std::string, std::int64_t>>> given(kThreads);
    std::vector<std::string> unseen(kThreads);
    std::atomic<int> xFailed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            auto reader = platform::Database::open(file);
            for (int i = 0; i < kEach; ++i) {
                if (t == 0 && i == kEach / 2) {
                    if (!store->append("x", R"({"kind":"message","message":{}})", true)) ++xFailed;
                }
                const std::string account = (t + i) % 2 ? "a" : "b";
                const auto text = fmt::format(R"({{"kind":"message","message":{{"n":"{}-{}"}}}})", t, i);
                const auto seq = store->append(account, text, true);
                if (!seq) {
                    unseen[std::size_t(t)] = "append failed: " + text;
                    return;
                }
                given[std::size_t(t)].emplace_back(account, *seq);
                const auto found = reader.database->query("SELECT event FROM im_events WHERE account = ? AND seq = ?",
                                                          {account, *seq});
                if (found.rows.empty() || found.rows[0].text("event") != text) {
                    unseen[std::size_t(t)] = "not in the file when answered: " + text;
                    return;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& why : unseen) EXPECT_EQ(why, "");
    EXPECT_EQ(xFailed, 1) << "the seq it would take is another row's";
    std::map<std::string, std::vector<std::int64_t>> seqs;
    for (const auto& of : given) {
        for (const auto& [account, seq] : of) seqs[account].push_back(seq);
    }
    for (auto& [account, list] : seqs) {
        SCOPED_TRACE(account);
        std::sort(list.begin(), list.end());
        ASSERT_EQ(list.size(), std::size_t(kThreads * kEach / 2));
        for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i], first.at(account) + 1 + std::int64_t(i));
        EXPECT_EQ(store->cursor(account).last, list.back());
        EXPECT_EQ(store->eventsAfter(account, 0, 1000, kAnyBytes)->size(), list.size());
    }
}

// An account's events are read oldest first up to the count asked for, and no further than the
// one that brings their bytes to the budget; one larger than the whole budget still comes. What a
// read takes is known before it, in bytes (not characters).
TEST_F(StandinStateTest, anImEventsReadStopsAtItsByteBudget) {
    auto state = open();
    for (auto store : {StandinIMStore::inMemory(), StandinIMStore::inFile(home() / "data" / "standin.db", true)}) {
        std::vector<std::int64_t> seqs;
        for (const char c : std::string("abcd")) {
            const auto size = c == 'd' ? 3000 : 600;
            seqs.push_back(store->append("x", R"({"kind":"message","message":")" + std::string(size, c) + R"(汉"})", true).value_or(0));
        }
        const auto seqsOf = [](const std::optional<std::vector<StoredIMEvent>>& events) {
            std::vector<std::int64_t> found;
            for (const auto& event : events.value_or(std::vector<StoredIMEvent>{})) found.push_back(event.seq);
            return found;
        };
        struct Read {
            std::int64_t after;
            std::size_t limit, bytes;
            std::vector<std::int64_t> seqs;
        };
        for (const auto& read : {Read{0, 10, 1000, {seqs[0], seqs[1]}}, Read{seqs[1], 10, 1000, {seqs[2], seqs[3]}},
                                 Read{seqs[2], 10, 1000, {seqs[3]}}, Read{0, 3, kAnyBytes, {seqs[0], seqs[1], seqs[2]}},
                                 Read{seqs[3], 10, 1000, {}}}) {
            SCOPED_TRACE(testing::Message() << "after " << read.after << ", " << read.limit << " events, " << read.bytes << " bytes");
            const auto events = store->eventsAfter("x", read.after, read.limit, read.bytes);
            EXPECT_EQ(seqsOf(events), read.seqs);
            std::size_t texts = 0;
            for (const auto& event : events.value_or(std::vector<StoredIMEvent>{})) texts += event.text.size();
            EXPECT_EQ(store->eventsBytes("x", read.after, read.limit, read.bytes), texts);
        }
    }
}

// A state whose events were kept before their sizes were is given them when opened.
TEST_F(StandinStateTest, anOlderStatesImEventsAreMeasuredWhenItIsOpened) {
    auto state = open();
    const auto file = olderState(R"(
            CREATE TABLE im_events(account TEXT NOT NULL, seq INTEGER NOT NULL, event TEXT NOT NULL, is_message INTEGER NOT NULL,
                                   PRIMARY KEY(account, seq)) WITHOUT ROWID;
            INSERT INTO im_events VALUES('x', 1, '{"kind":"message","message":"汉字"}', 1);)");
    ASSERT_FALSE(HasFailure());
    auto store = StandinIMStore::inFile(file, true);
    EXPECT_EQ(store->eventsBytes("x", 0, 10, kAnyBytes), std::string(R"({"kind":"message","message":"汉字"})").size());
    ASSERT_TRUE(store->append("x", R"({"kind":"receipt"})", false));
    EXPECT_EQ(store->eventsAfter("x", 0, 10, kAnyBytes)->size(), 2u);
}

// Keeps `generation` for `account` and waits until the store tells whether it was kept.
bool keptGeneration(StandinIMStore& store, const std::string& account, std::int64_t generation, const std::string& device = "") {
    std::promise<bool> kept;
    auto told = kept.get_future();
    store.keepGeneration(account, generation, device, [&kept](bool ok) { kept.set_value(ok); });
    return told.get();
}

// A state of a version that kept no login generations and no session key is given both when it
// is opened, and keeps them: an account's last generation only grows, and tokens signed before a
// restart are checked with the same key after it.
TEST_F(StandinStateTest, anOlderStateGetsLoginGenerationsAndASessionKeyThatOutliveItsStore) {
    auto state = open();
    const auto file = olderState(R"(
            CREATE TABLE im_events(account TEXT NOT NULL, seq INTEGER NOT NULL, event TEXT NOT NULL, is_message INTEGER NOT NULL,
                                   bytes INTEGER NOT NULL, PRIMARY KEY(account, seq));
            CREATE INDEX im_event_sizes ON im_events(account, seq, bytes);)");
    ASSERT_FALSE(HasFailure());
    std::string key;
    {
        auto store = StandinIMStore::inFile(file, true);
        EXPECT_EQ(store->generation("x")->number, 0);
        ASSERT_TRUE(keptGeneration(*store, "x", 3));
        ASSERT_TRUE(keptGeneration(*store, "x", 2));
        EXPECT_EQ(store->generation("x")->number, 3) << "never goes back";
        EXPECT_EQ(store->generation("y")->number, 0);
        key = store->sessionKey();
        EXPECT_GE(key.size(), 32u);
    }
    auto reopened = StandinIMStore::inFile(file, true);
    EXPECT_EQ(reopened->generation("x")->number, 3);
    EXPECT_EQ(reopened->sessionKey(), key);
    EXPECT_NE(StandinIMStore::inFile(home() / "data" / "other.db", true)->sessionKey(), key) << "each state its own";
}

// Each store keeps beside an account's last generation the device its login came from: a login
// that named none keeps none, and an earlier login kept late changes neither. A state whose
// generations were kept without their devices keeps them, each from no device, and the devices
// of later logins, also when it is opened again.
TEST_F(StandinStateTest, theDeviceOfAnAccountsLastLoginIsKeptBesideItsGeneration) {
    auto state = open();
    const auto file = olderState(R"(
            CREATE TABLE im_generations(account TEXT PRIMARY KEY, generation INTEGER NOT NULL) WITHOUT ROWID;
            INSERT INTO im_generations VALUES('x', 4);)");
    ASSERT_FALSE(HasFailure());
    using Generation = StandinIMStore::Generation;
    const auto kept = [](StandinIMStore& store, const std::string& account) {
        return store.generation(account).value_or(Generation{-1, "unreadable"});
    };
    const auto same = [](const Generation& a, const Generation& b) { return a.number == b.number && a.device == b.device; };
    struct Case {
        const char* what;
        std::shared_ptr<StandinIMStore> store;
        Generation before;
    };
    const std::vector<Case> cases = {
        {"in memory", StandinIMStore::inMemory(), {0, ""}},
        {"in this state", StandinIMStore::inFile(home() / "data" / "standin.db", true), {0, ""}},
        {"in an older state", StandinIMStore::inFile(file, true), {4, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& store = *c.store;
        EXPECT_TRUE(same(kept(store, "x"), c.before));
        ASSERT_TRUE(keptGeneration(store, "x", 5, "phone-1"));
        EXPECT_TRUE(same(kept(store, "x"), {5, "phone-1"}));
        ASSERT_TRUE(keptGeneration(store, "x", 3, "phone-2"));
        EXPECT_TRUE(same(kept(store, "x"), {5, "phone-1"})) << "an earlier login kept late changes nothing";
        ASSERT_TRUE(keptGeneration(store, "x", 6, ""));
        EXPECT_TRUE(same(kept(store, "x"), {6, ""})) << "a later login that named no device";
        ASSERT_TRUE(keptGeneration(store, "x", 7, "phone-2"));
        EXPECT_TRUE(same(kept(store, "x"), {7, "phone-2"}));
        EXPECT_TRUE(same(kept(store, "y"), {0, ""}));
    }
    EXPECT_TRUE(same(kept(*StandinIMStore::inFile(file, true), "x"), {7, "phone-2"})) << "opened again";
}

// A state whose events were kept in a table without row numbers (where each row is its own key,
// read whole by any search that passes it, another account's long text too) has them moved to a
// table with row numbers when it is opened: every event kept under its account and seq, with its
// size, and the seqs go on.
TEST_F(StandinStateTest, anOlderStatesImEventsMoveToATableWithRowNumbers) {
    auto state = open();
    const auto file = olderState(R"(
            CREATE TABLE im_events(account TEXT NOT NULL, seq INTEGER NOT NULL, event TEXT NOT NULL, is_message INTEGER NOT NULL,
                                   bytes INTEGER NOT NULL, PRIMARY KEY(account, seq)) WITHOUT ROWID;
            CREATE INDEX im_event_sizes ON im_events(account, seq, bytes);
            INSERT INTO im_events VALUES('x', 8, '{"kind":"receipt"}', 0, 18), ('y', 3, '{"kind":"message"}', 1, 18),
                                        ('x', 7, '{"kind":"message"}', 1, 18);)");
    ASSERT_FALSE(HasFailure());
    auto store = StandinIMStore::inFile(file, true);
    const auto x = store->eventsAfter("x", 0, 10, kAnyBytes);
    ASSERT_TRUE(x.has_value());
    ASSERT_EQ(x->size(), 2u);
    EXPECT_EQ((*x)[0].seq, 7);
    EXPECT_EQ((*x)[0].text, R"({"kind":"message"})");
    EXPECT_EQ((*x)[1].seq, 8);
    EXPECT_EQ(store->eventsBytes("x", 7, 10, kAnyBytes), 18u);
    EXPECT_EQ(store->waitingMessages("y"), 1u);
    EXPECT_EQ(store->append("x", R"({"kind":"receipt"})", false), 9);
    auto reader = platform::Database::open(file);
    ASSERT_FALSE(reader.error);
    const auto table = reader.database->query("SELECT sql FROM sqlite_master WHERE type = 'table' AND name LIKE 'im_events%'");
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].text("sql").value_or("").find("WITHOUT ROWID"), std::string::npos) << *table.rows[0].text("sql");
}

// An account's cursor that cannot be read gives no seq: counted from nothing, it would be one
// that a device's cursor already counts as confirmed, and the event would never be heard.
TEST_F(StandinStateTest, anImEventIsRefusedWhenItsAccountsCursorCannotBeRead) {
    auto state = open();
    const auto file = home() / "data" / "standin.db";
    auto store = StandinIMStore::inFile(file, true);
    auto other = platform::Database::open(file);
    ASSERT_FALSE(other.error);
    ASSERT_FALSE(other.database->execute("DROP TABLE im_cursors"));
    platform::LogCapture log;
    EXPECT_EQ(store->append("new", R"({"kind":"message","message":{}})", true), std::nullopt);
    EXPECT_EQ(store->eventsAfter("new", 0, 10, kAnyBytes)->size(), 0u);
}

// The IM password of an IM id is found by the id among many accounts, also for accounts made
// after the state was opened, and not for an id nobody has.
TEST_F(StandinStateTest, imPasswordsAreFoundByImIdAmongManyAccounts) {
    auto state = open();
    for (int i = 0; i < 40; ++i) ASSERT_EQ(signUp(*state, fmt::format("139{:08}", 10000 + i), "secret1"), Outcome::Ok);
    const auto accounts = state->accounts(now);
    ASSERT_GE(accounts.size(), 40u);
    for (const auto* account : {&accounts.front(), &accounts[accounts.size() / 2], &accounts.back()}) {
        SCOPED_TRACE(account->personChatId);
        EXPECT_EQ(state->imPasswordOf(account->personChatId), account->chatpwd);
    }
    EXPECT_EQ(state->imPasswordOf("muyou999999"), std::nullopt);
    EXPECT_EQ(state->imPasswordOf(""), std::nullopt);
}

}  // namespace
}  // namespace muyou::standin
