/*
 * Exercises the SQLite file that caches replies, under a wall clock the tests set by hand. A reply
 * goes in through updateCacheWithModel and comes back from queryCacheWithUrl as a model, whose
 * judge turns its age into hitSuccess and cancelFetch. Where the file itself matters, a second
 * connection reads the table directly. Other tests damage the file, put it out of reach, close it
 * or store from several threads at once, and check that the helper reports its state through
 * lastSetup and goes on as far as it can. The text form of stored moments is tested by itself at
 * the end.
 */
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "net/engine/JJCacheDataHelper.h"
#include "platform/core/DateSettings.h"
#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/core/UnixTime.h"
#include "platform/testing/Fixture.h"

using namespace platform;
using namespace muyou;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

using platform::test::bytesOf;

class JJCacheDataHelperTest : public test::Fixture {
protected:
    // 2026-03-01 10:00:00 UTC, a whole second.
    static constexpr double kStart = 1772359200;

    void SetUp() override {
        Fixture::SetUp();
        setNow(kStart);
    }
    // Sets an absolute moment, so it can also turn the clock back, as one of the boundary cases
    // does.
    void setNow(double unix) { loop().clock().setManualWallTime(fromUnixSeconds(unix)); }
    WallTime now() { return loop().clock().now(); }

    // The shared helper uses this same path, so a helper built on it sees the same rows.
    std::filesystem::path file() const { return Sandbox::caches() / JJCacheDataHelper::kFileName; }

    // Leaves updateTime unset: the row is stamped with the wall time of the store, so a test sets
    // the clock first.
    bool store(JJCacheDataHelper& cache, const std::string& key, std::string_view reply) {
        JJHttpCacheModel model;
        model.url = key;
        model.responseData = bytesOf(reply);
        return cache.updateCacheWithModel(model);
    }

    // The rows of the table as the file holds them, read on a connection of its own.
    std::vector<DatabaseRow> rawRows() {
        auto opening = Database::open(file(), Database::Mode::openExisting);
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the next line leaves by hand.
        EXPECT_FALSE(opening.error);
        if (opening.error) return {};
        return opening.database->query("SELECT * FROM HTTPCache ORDER BY url").rows;
    }
};

TEST_F(JJCacheDataHelperTest, createsTheFileInCachesWithSixColumnsThenReopensIt) {
    {
        // The inner block ends this helper, and with it its use of the file, before the file is
        // looked at and opened again.
        JJCacheDataHelper cache(file());
        EXPECT_EQ(cache.lastSetup(), JJCacheDataHelper::Setup::created);
        EXPECT_TRUE(std::filesystem::exists(file()));
    }
    auto opening = Database::open(file(), Database::Mode::openExisting);
    ASSERT_FALSE(opening.error);
    auto columns = opening.database->query("PRAGMA table_info(HTTPCache)");
    ASSERT_EQ(columns.rows.size(), 6u);
    EXPECT_EQ(columns.rows[0].text("name"), "url");
    EXPECT_EQ(columns.rows[1].text("name"), "responseData");
    EXPECT_EQ(columns.rows[2].text("name"), "updateTime");
    // Closes the test's own connection, so that the second helper does not share the file with it.
    opening.database.reset();

    JJCacheDataHelper again(file());
    EXPECT_EQ(again.lastSetup(), JJCacheDataHelper::Setup::opened);
}

// Write-ahead-log mode: the file's header says so (bytes 18 and 19 are 2), and a store appends
// to the log beside it.
TEST_F(JJCacheDataHelperTest, keepsItsFileInWriteAheadLogMode) {
    JJCacheDataHelper cache(file());
    ASSERT_TRUE(store(cache, "k", "v"));
    std::ifstream in(file(), std::ios::binary);
    char header[20] = {};
    in.read(header, sizeof header);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
    EXPECT_TRUE(std::filesystem::exists(file().string() + "-wal"));
    // In this mode a new row may still sit in the log and not in the main file; a look-up has to
    // find it either way.
    EXPECT_EQ(cache.queryCacheWithUrl("k").responseData, bytesOf("v"));
}

TEST_F(JJCacheDataHelperTest, sharedHelperLivesInTheCachesFolderOfTheCurrentHome) {
    auto& shared = JJCacheDataHelper::sharedCacheDataHelper();
    EXPECT_EQ(shared.path(), file());
    EXPECT_TRUE(shared.isOpen());
    ASSERT_TRUE(store(shared, "k", "v"));
    // The row is read through file(), not through the helper, which proves that the shared helper
    // really writes there.
    EXPECT_EQ(rawRows().size(), 1u);
}

TEST_F(JJCacheDataHelperTest, missHitAndReplace) {
    JJCacheDataHelper cache(file());
    auto miss = cache.queryCacheWithUrl("/api/x?a=1&");
    EXPECT_EQ(miss.url, "/api/x?a=1&");
    EXPECT_FALSE(miss.responseData);
    EXPECT_FALSE(miss.updateTime);
    // A miss has neither bytes nor a moment to judge, so it is not served and does not cancel the
    // fetch.
    EXPECT_FALSE(miss.judge(JJHttpCacheStrategyModel{}, now()));
    EXPECT_FALSE(miss.hitSuccess);
    EXPECT_FALSE(miss.cancelFetch);

    ASSERT_TRUE(store(cache, "/api/x?a=1&", "first"));
    auto hit = cache.queryCacheWithUrl("/api/x?a=1&");
    EXPECT_EQ(hit.responseData, bytesOf("first"));
    // The clock stands on a whole second, so the stored text loses nothing and the two moments are
    // equal.
    EXPECT_EQ(hit.updateTime, now());

    // Without this step a row that kept its old updateTime would pass as replaced.
    advance(60);
    ASSERT_TRUE(store(cache, "/api/x?a=1&", "second"));
    auto replaced = cache.queryCacheWithUrl("/api/x?a=1&");
    EXPECT_EQ(replaced.responseData, bytesOf("second"));
    EXPECT_EQ(replaced.updateTime, now());
    EXPECT_EQ(rawRows().size(), 1u);
}

TEST_F(JJCacheDataHelperTest, storesTheMomentInUtcWhateverTheDeviceZone) {
    // Shanghai is eight hours ahead of UTC, so a moment written in device time would read 18:00:00
    // instead of 10:00:00.
    DateSettings::setTimeZone("Asia/Shanghai");
    JJCacheDataHelper cache(file());
    ASSERT_TRUE(store(cache, "k", "v"));
    // The zone is a global setting, so it is put back before anything else reads it.
    DateSettings::setTimeZone("");
    auto rows = rawRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text("updateTime"), "2026-03-01 10:00:00 +0000");
    EXPECT_EQ(rows[0].text("reserved1"), "");
}

// The look-up's judgement: served up to dueDuration old, fresh (fetch cancelled) below
// cacheFreshDuration. Stored moments keep whole seconds, so ages count whole seconds.
TEST_F(JJCacheDataHelperTest, dueAndFreshBoundaries) {
    struct Case {
        double storedAt;  // offset from kStart: a fraction makes the stored second earlier than the moment
        double age;       // seconds from storing to looking up
        bool served, fresh;
    };
    // The stored moment loses its fraction and the age is counted in whole seconds. A reply stored
    // at +0.7 and looked up 299.3 s later has a stored moment of +0 and a look-up at +300: its age
    // is 300, so it is no longer fresh. Stored at +0, an age of 604800.9 counts as 604800 and is
    // still served.
    const std::vector<Case> cases = {
        {0, 0, true, true},
        {0, 299, true, true},
        {0, 299.9, true, true},
        {0, 300, true, false},
        {0, 604800, true, false},
        {0, 604800.9, true, false},
        {0, 604801, false, false},
        {0.7, 299, true, true},
        {0.7, 299.3, true, false},    // the looked-up second is 300 past the stored one
        {0.7, 604800, true, false},
        {0.7, 604800.3, false, false},
        {0, -3600, true, true},       // the clock was set back: counts as just stored
    };
    JJCacheDataHelper cache(file());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored at +" << c.storedAt << ", age " << c.age);
        setNow(kStart + c.storedAt);
        // Each case stores under the same key, which replaces the row and its moment, so no case
        // sees the age of the one before.
        ASSERT_TRUE(store(cache, "key", "reply"));
        setNow(kStart + c.storedAt + c.age);
        auto model = cache.queryCacheWithUrl("key");
        EXPECT_EQ(model.judge(JJHttpCacheStrategyModel{}, now()), c.served);
        EXPECT_EQ(model.hitSuccess, c.served);
        EXPECT_EQ(model.cancelFetch, c.fresh);
    }
}

TEST_F(JJCacheDataHelperTest, nothingIsServedWithTheCacheOffOrWithoutReplyBytes) {
    JJCacheDataHelper cache(file());
    ASSERT_TRUE(store(cache, "on", "reply"));
    // A row without reply bytes can be stored. It keeps its key and its moment, but there is
    // nothing to serve, so judge has to refuse it however new it is.
    JJHttpCacheModel noBytes;
    noBytes.url = "null";
    ASSERT_TRUE(cache.updateCacheWithModel(noBytes));

    JJHttpCacheStrategyModel off;
    // The row under "on" is brand new, so only this switch can be the reason it is not served.
    off.cacheEnable = false;
    auto disabled = cache.queryCacheWithUrl("on");
    EXPECT_FALSE(disabled.judge(off, now()));
    EXPECT_FALSE(disabled.cancelFetch);

    auto empty = cache.queryCacheWithUrl("null");
    EXPECT_EQ(empty.url, "null");
    EXPECT_TRUE(empty.updateTime);
    EXPECT_FALSE(empty.responseData);
    EXPECT_FALSE(empty.judge(JJHttpCacheStrategyModel{}, now()));
}

TEST_F(JJCacheDataHelperTest, keysWithQuotesAndSqlAreKeysLikeAnyOther) {
    JJCacheDataHelper cache(file());
    ASSERT_TRUE(store(cache, "plain", "kept"));
    // Pasted into the text of a statement, the quote in most of these keys would end the literal
    // early: the third would match every row and the fourth would empty the table. They have to
    // reach SQLite as plain values.
    const std::vector<std::string> keys = {
        "/api/search?q=it's&", "''", "x' OR '1'='1", "'; DELETE FROM HTTPCache; --", "\"double\"", "百分之百'",
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        // The reply names its key, so a look-up that hit another row would show in the bytes.
        ASSERT_TRUE(store(cache, key, "reply of " + key));
        auto model = cache.queryCacheWithUrl(key);
        EXPECT_EQ(model.url, key);
        EXPECT_EQ(model.responseData, bytesOf("reply of " + key));
    }
    // One row for each key plus the plain one: nothing was merged, and the key that reads like a
    // DELETE deleted nothing.
    EXPECT_EQ(rawRows().size(), keys.size() + 1);
    EXPECT_FALSE(cache.queryCacheWithUrl("x").responseData);  // the OR did not match everything
    EXPECT_EQ(cache.queryCacheWithUrl("plain").responseData, bytesOf("kept"));
}

// Rows stored more than 30 days ago go; the cut-off is compared in UTC like the stored moments,
// so a device zone far from UTC moves nothing by hours.
TEST_F(JJCacheDataHelperTest, cleanUpDeletesRowsOlderThanThirtyDays) {
    for (const char* zone : {"", "Asia/Shanghai", "America/Los_Angeles"}) {
        SCOPED_TRACE(zone);
        DateSettings::setTimeZone(zone);
        // Each zone starts with an empty cache; the helpers of the round before ended with the
        // loop body.
        std::filesystem::remove(file());
        {
            JJCacheDataHelper cache(file());
            setNow(kStart);
            ASSERT_TRUE(store(cache, "a: 30 days and 1 s", "1"));
            setNow(kStart + 1);
            ASSERT_TRUE(store(cache, "b: exactly 30 days", "2"));
            setNow(kStart + 3600);
            ASSERT_TRUE(store(cache, "c: 30 days less an hour", "3"));
            // The cut-off is now kStart + 1. The first row, stored at kStart, is one second older
            // and goes; the second lies exactly on it and stays, so only rows strictly before the
            // cut-off are deleted.
            setNow(kStart + 1 + JJCacheDataHelper::kKeepSeconds);
            ASSERT_TRUE(cache.cacheClean());
            auto rows = rawRows();
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[0].text("url"), "b: exactly 30 days");
            EXPECT_EQ(rows[1].text("url"), "c: 30 days less an hour");
        }
        // Opening the cache cleans it: an hour later the second row is over 30 days old, the
        // third exactly 30 days.
        setNow(kStart + 3600 + JJCacheDataHelper::kKeepSeconds);
        JJCacheDataHelper reopened(file());
        auto rows = rawRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].text("url"), "c: 30 days less an hour");
    }
    DateSettings::setTimeZone("");
}

TEST_F(JJCacheDataHelperTest, clearWithoutADateEmptiesTheTable) {
    JJCacheDataHelper cache(file());
    ASSERT_TRUE(store(cache, "a", "1"));
    ASSERT_TRUE(store(cache, "b", "2"));
    // No date means no cut-off: rows stored this very second go as well.
    EXPECT_TRUE(cache.clearCacheBeforeDate(std::nullopt));
    EXPECT_TRUE(rawRows().empty());
}

// A cache file that cannot serve is reported in the log and made anew; the cache goes on working.
TEST_F(JJCacheDataHelperTest, damagedFileIsReportedAndRebuilt) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
        JJCacheDataHelper::Setup setup;
    };
    // The first two files cannot be read as a database, and the third is a folder with something
    // in it, so making room for a new file has to remove a whole tree. The last is a sound
    // database that merely has no table: it is kept and the table added, hence opened and not
    // rebuilt.
    const std::vector<Case> cases = {
        {"garbage", [](auto& f) { std::ofstream(f, std::ios::binary) << std::string(8192, '\x5a'); },
         JJCacheDataHelper::Setup::rebuilt},
        {"a header cut short",
         [](auto& f) { std::ofstream(f, std::ios::binary) << std::string("SQLite format 3\0\x10\x00", 18) << "xx"; },
         JJCacheDataHelper::Setup::rebuilt},
        {"a folder in its place", [](auto& f) { std::filesystem::create_directories(f / "inside"); },
         JJCacheDataHelper::Setup::rebuilt},
        {"a database without the table",
         [](auto& f) { Database::open(f).database->executeScript("CREATE TABLE other (x);"); },
         JJCacheDataHelper::Setup::opened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before leaves a working cache file, which has to go so that the damage is all
        // the helper finds.
        std::filesystem::remove_all(file());
        c.damage(file());
        // Capturing starts before the helper is built, because the report is written while it
        // opens the file.
        LogCapture log;
        JJCacheDataHelper cache(file());
        EXPECT_EQ(cache.lastSetup(), c.setup);
        EXPECT_EQ(log.contains("is unusable"), c.setup == JJCacheDataHelper::Setup::rebuilt);
        EXPECT_TRUE(store(cache, "k", "v"));
        EXPECT_EQ(cache.queryCacheWithUrl("k").responseData, bytesOf("v"));
    }
}

// Damage found by a statement after opening (the file, its write-ahead log and its index were overwritten
// under the open connection): the statement fails as a miss, the file is made anew, and the next
// store lands.
TEST_F(JJCacheDataHelperTest, damageFoundLaterIsRebuiltToo) {
    JJCacheDataHelper cache(file());
    ASSERT_TRUE(store(cache, "k", "v"));
    // SQLite keeps its write-ahead log and the index of that log beside the file under these
    // suffixes. Leaving them whole could let the look-up still answer from the log.
    for (const std::string suffix : {"", "-wal", "-shm"}) {
        const std::filesystem::path damaged = file().string() + suffix;
        if (!std::filesystem::exists(damaged)) continue;
        // At least 8192 bytes are written, so a file shorter than that is overwritten to its end
        // and beyond.
        const auto size = std::max<std::uintmax_t>(std::filesystem::file_size(damaged), 8192);
        // Opening for both reading and writing does not empty the file, so the bytes are replaced
        // in place, in the very file the open connection uses.
        std::fstream f(damaged, std::ios::binary | std::ios::in | std::ios::out);
        f << std::string(size, '\x5a');
    }
    LogCapture log;
    EXPECT_FALSE(cache.queryCacheWithUrl("k").responseData);
    EXPECT_EQ(cache.lastSetup(), JJCacheDataHelper::Setup::rebuilt);
    EXPECT_TRUE(log.contains("is unusable"));
    EXPECT_TRUE(store(cache, "k", "again"));
    EXPECT_EQ(cache.queryCacheWithUrl("k").responseData, bytesOf("again"));
}

TEST_F(JJCacheDataHelperTest, withoutAFileEveryCallFailsQuietly) {
    // A plain file stands where the path needs a folder, so the cache file can be neither opened
    // nor made.
    std::ofstream(Sandbox::caches() / "plain-file") << "x";
    LogCapture log;
    JJCacheDataHelper cache(Sandbox::caches() / "plain-file" / JJCacheDataHelper::kFileName);
    EXPECT_EQ(cache.lastSetup(), JJCacheDataHelper::Setup::unavailable);
    EXPECT_FALSE(cache.isOpen());
    EXPECT_TRUE(log.contains("cannot make"));
    EXPECT_FALSE(store(cache, "k", "v"));
    auto model = cache.queryCacheWithUrl("k");
    // The model still names the key asked for, as with an ordinary miss.
    EXPECT_EQ(model.url, "k");
    EXPECT_FALSE(model.responseData);
    EXPECT_FALSE(cache.cacheClean());
    EXPECT_FALSE(cache.clearCacheBeforeDate(std::nullopt));
}

TEST_F(JJCacheDataHelperTest, closeEndsTheConnectionUntilSetUpAgain) {
    JJCacheDataHelper cache(file());
    ASSERT_TRUE(store(cache, "k", "v"));
    cache.close();
    // A closed helper does not reopen by itself: stores fail and look-ups miss until setupDatabase
    // is called. What was stored before the close is still in the file then.
    EXPECT_FALSE(store(cache, "k2", "v"));
    EXPECT_FALSE(cache.queryCacheWithUrl("k").responseData);
    EXPECT_EQ(cache.setupDatabase(), JJCacheDataHelper::Setup::opened);
    EXPECT_EQ(cache.queryCacheWithUrl("k").responseData, bytesOf("v"));
}

// Two engines storing at once, through the shared helper and through two helpers on one file
// (as two processes would): every reply is kept.
TEST_F(JJCacheDataHelperTest, concurrentStoresLoseNothing) {
    constexpr int perWriter = 150;
    auto& shared = JJCacheDataHelper::sharedCacheDataHelper();
    // The first two writers share one helper and the third has its own, so they compete both
    // inside a helper and between two connections to one file.
    JJCacheDataHelper other(file());
    // Failures are counted across the threads and checked once after the joins, so the count has
    // to be atomic.
    std::atomic<int> failures = 0;
    auto writer = [&](JJCacheDataHelper& cache, std::string prefix) {
        for (int i = 0; i < perWriter; ++i) {
            if (!store(cache, prefix + std::to_string(i), prefix)) ++failures;
        }
    };
    // std::thread copies its arguments, so the helpers are passed by std::ref to make the writers
    // use these very objects.
    std::thread a(writer, std::ref(shared), "a"), b(writer, std::ref(shared), "b"), c(writer, std::ref(other), "c");
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(failures.load(), 0);
    // Three writers with 150 keys each make 450 rows; the prefixes keep the keys apart, so a
    // smaller number means a lost store.
    EXPECT_EQ(rawRows().size(), 3u * perWriter);
    // The last row of the first writer went in through the shared helper and is read through the
    // other one.
    EXPECT_EQ(other.queryCacheWithUrl("a149").responseData, bytesOf("a"));
}

TEST(CacheTimeText, readsWhatItWritesAndRejectsOtherTexts) {
    // The fraction is cut off, not rounded: rounding .75 would give 10:00:01.
    const auto t = fromUnixSeconds(1772359200.75);
    EXPECT_EQ(cacheTimeText(t), "2026-03-01 10:00:00 +0000");
    EXPECT_EQ(cacheTimeFromText("2026-03-01 10:00:00 +0000"), fromUnixSeconds(1772359200));
    // An offset is taken into account, so 18:00 at +0800 is 10:00 UTC; the text below, without an
    // offset, is read as UTC.
    EXPECT_EQ(cacheTimeFromText("2026-03-01 18:00:00 +0800"), fromUnixSeconds(1772359200));
    EXPECT_EQ(cacheTimeFromText("2026-03-01 10:00:00"), fromUnixSeconds(1772359200));
    // The whole text has to fit the form. A missing time, a month 13, a zone given by name,
    // trailing words and a T between date and time are each refused with no value instead of being
    // read in part.
    for (const char* bad : {"", "2026-03-01", "2026-13-01 10:00:00 +0000", "2026-03-01 10:00:00 GMT",
                            "2026-03-01 10:00:00 +0000 extra", "2026-03-01T10:00:00"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(cacheTimeFromText(bad));
    }
}

}  // namespace
