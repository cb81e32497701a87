/*
 * Exercises the SQLite wrapper on real files in the sandbox: opening and reopening, binding and
 * reading values, reuse of kept statements, failures, and several connections to one file. Calls
 * that can fail hand back an optional error, so EXPECT_FALSE on a call means it succeeded. Most
 * tests start from `openFresh`, which makes the table `t`, and then open the same path again when
 * they need a second connection. The tests with threads collect results in local variables and
 * judge them after the join.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/core/Database.h"
#include "platform/core/Sandbox.h"
#include "platform/testing/Fixture.h"

using namespace platform;

namespace {

class DatabaseTest : public test::Fixture {
protected:
    std::filesystem::path file() const { return Sandbox::caches() / "test.sqlite"; }

    // Expects the file to be new, so a test can call it once for its path. The checks are EXPECT
    // and not ASSERT because ASSERT returns without a value, which a function with a result cannot
    // do.
    std::unique_ptr<Database> openFresh() {
        auto opening = Database::open(file());
        EXPECT_FALSE(opening.error) << opening.error->message;
        EXPECT_TRUE(opening.created);
        EXPECT_FALSE(opening.database->executeScript(
            "CREATE TABLE t (k TEXT PRIMARY KEY, v BLOB, n INTEGER);\n"
            "CREATE INDEX t_n ON t (n);"));
        return std::move(opening.database);
    }

    // Bytes 18 and 19 of the file's header: 2 and 2 when it is in write-ahead-log mode.
    static std::pair<int, int> formatVersions(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        // The zeroed buffer makes a missing or short file read as {0, 0}, which cannot pass for
        // write-ahead-log mode.
        char header[20] = {};
        in.read(header, sizeof header);
        return {header[18], header[19]};
    }
};

TEST_F(DatabaseTest, createsThenReopensTheFileWithItsRows) {
    {
        // The inner block destroys this connection before the file is opened again, so the rows
        // checked below come from the file and not from a connection still open.
        auto db = openFresh();
        ASSERT_FALSE(db->execute("INSERT INTO t VALUES (?, ?, ?)", {"a", DatabaseBlob{1, 0, 2}, std::int64_t{7}}));
        EXPECT_EQ(db->changes(), 1);
    }
    auto opening = Database::open(file(), Database::Mode::openExisting);
    ASSERT_FALSE(opening.error);
    EXPECT_FALSE(opening.created);
    auto result = opening.database->query("SELECT * FROM t WHERE k = ?", {"a"});
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].blob("v"), (DatabaseBlob{1, 0, 2}));  // bytes after a zero survive
    EXPECT_EQ(result.rows[0].integer("n"), 7);
    // The column holds an integer, and reading it as text converts it.
    EXPECT_EQ(result.rows[0].text("n"), "7");
    EXPECT_FALSE(result.rows[0].has("missing"));
    // A column the result does not have counts as null, so `isNull` alone cannot tell a misspelt
    // name from a NULL value; `has` can.
    EXPECT_TRUE(result.rows[0].isNull("missing"));
}

TEST_F(DatabaseTest, boundValuesAreNeverReadAsSql) {
    auto db = openFresh();
    // The last key is built with its length of 5, because a plain literal would end at the zero
    // byte and test only "nul".
    const std::vector<std::string> keys = {"it's", "'; DROP TABLE t; --", "\"quoted\"", "a?b", "沐柚", std::string("nul\0x", 5)};
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        ASSERT_FALSE(db->execute("INSERT INTO t (k, v) VALUES (?, ?)", {key, nullptr}));
        auto result = db->query("SELECT k, v FROM t WHERE k = ?", {key});
        ASSERT_TRUE(result.ok());
        ASSERT_EQ(result.rows.size(), 1u);
        EXPECT_EQ(result.rows[0].text("k"), key);
        EXPECT_TRUE(result.rows[0].isNull("v"));
        EXPECT_FALSE(result.rows[0].blob("v"));
    }
    // A count of six shows that the table outlived the key containing DROP TABLE and that no two
    // keys were merged.
    EXPECT_EQ(db->query("SELECT count(*) AS c FROM t").rows.at(0).integer("c"), std::int64_t(keys.size()));
}

TEST_F(DatabaseTest, emptyBlobStaysABlobNotNull) {
    auto db = openFresh();
    // SQLite binds NULL when it is given a null blob pointer, and an empty container may have just
    // that, so the empty blob is a case of its own.
    ASSERT_FALSE(db->execute("INSERT INTO t (k, v) VALUES ('e', ?)", {DatabaseBlob{}}));
    auto row = db->query("SELECT v FROM t").rows.at(0);
    EXPECT_FALSE(row.isNull("v"));
    EXPECT_EQ(row.blob("v"), DatabaseBlob{});
}

TEST_F(DatabaseTest, statementFailuresComeBackAsValues) {
    auto db = openFresh();
    // This row makes the "constraint" case fail on its primary key, and it is the one row counted
    // at the end.
    ASSERT_FALSE(db->execute("INSERT INTO t (k) VALUES ('dup')"));
    struct Case {
        const char* name;
        std::string sql;
        std::vector<DatabaseValue> values;
    };
    const std::vector<Case> cases = {
        {"syntax", "SELEC * FROM t", {}},
        {"no such table", "SELECT * FROM nothing", {}},
        {"too few values", "INSERT INTO t (k, v) VALUES (?, ?)", {"x"}},
        {"too many values", "SELECT * FROM t", {"x"}},
        {"two statements", "DELETE FROM t; DROP TABLE t", {}},
        {"empty", "  ", {}},
        {"constraint", "INSERT INTO t (k) VALUES (?)", {"dup"}},
    };
    // All seven cases give the kind `statement` and do not count as file damage, so a caller can
    // tell a bad statement from a file that is beyond use.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = db->query(c.sql, c.values);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind, DatabaseError::Kind::statement);
        EXPECT_FALSE(result.error->message.empty());
        EXPECT_FALSE(result.error->fileIsDamaged());
    }
    // The table and its row survived the attempted second statement.
    EXPECT_EQ(db->query("SELECT count(*) AS c FROM t").rows.at(0).integer("c"), 1);
}

// A statement run before is run again without being prepared anew: its values, rows and
// failures are those of that run alone, it follows the table's changes, and it keeps nothing
// locked between runs.
TEST_F(DatabaseTest, statementRunAgainStartsAfresh) {
    auto db = openFresh();
    const std::string insert = "INSERT INTO t (k, n) VALUES (?, ?)";
    const std::string select = "SELECT * FROM t WHERE n >= ? ORDER BY k";
    ASSERT_FALSE(db->execute(insert, {"a", std::int64_t{1}}));
    ASSERT_FALSE(db->execute(insert, {"b", std::int64_t{2}}));
    // A failed run (a constraint, a wrong count of values) leaves the next one sound.
    EXPECT_TRUE(db->execute(insert, {"a", std::int64_t{3}}));
    EXPECT_TRUE(db->execute(insert, {"c"}));
    // The key "c" is free because the run before it failed for want of a second value. Its n is
    // NULL, which no `n >= ?` matches, so this row stays out of the selects below.
    ASSERT_FALSE(db->execute(insert, {"c", nullptr}));
    // A reading left before its last row (one row asked of many) holds no read lock: another
    // connection's write and checkpoint go through, and the next run sees the new row.
    EXPECT_EQ(db->query(select, {std::int64_t{0}}).rows.size(), 2u);  // c's n is NULL
    auto other = Database::open(file());
    ASSERT_FALSE(other.error);
    ASSERT_FALSE(other.database->execute(insert, {"d", std::int64_t{4}}));
    EXPECT_FALSE(other.database->executeScript("PRAGMA wal_checkpoint(TRUNCATE)"));
    // With the limit 2, "b" (2) and "d" (4) match. "a" still has 1, since the failed insert with 3
    // changed nothing.
    const auto rows = db->query(select, {std::int64_t{2}}).rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text("k"), "b");
    EXPECT_EQ(rows[1].text("k"), "d");
    // A column added since is in the same statement's rows.
    ASSERT_FALSE(db->executeScript("ALTER TABLE t ADD COLUMN extra TEXT DEFAULT 'x'"));
    // The text of `select` is unchanged, but its `*` now has to cover one more column. Only "d"
    // has an n of 4 or more, and it takes the default 'x'.
    EXPECT_EQ(db->query(select, {std::int64_t{4}}).rows.at(0).text("extra"), "x");
    // Many different statements (more than are kept) each run right, and the first again.
    for (int i = 0; i < 200; ++i) {
        // The number is written into the SQL text, so each pass is a different statement. With 1
        // bound, pass 41 gives 1 + 41 = 42.
        const auto got = db->query(fmt::format("SELECT ? + {} AS s", i), {std::int64_t{1}});
        ASSERT_EQ(got.rows.at(0).integer("s"), i + 1) << i;
    }
    // Rows "a", "b" and "d" match with 1, 2 and 4.
    EXPECT_EQ(db->query(select, {std::int64_t{1}}).rows.size(), 3u);
    // A table dropped while statements on it are kept, then made again.
    ASSERT_FALSE(db->executeScript("DROP TABLE t; CREATE TABLE t (k TEXT PRIMARY KEY, n INTEGER)"));
    // The new table has neither `v` nor `extra`, so a kept statement that relied on the old
    // columns would go wrong here.
    EXPECT_EQ(db->query(select, {std::int64_t{0}}).rows.size(), 0u);
    ASSERT_FALSE(db->execute(insert, {"z", std::int64_t{9}}));
    EXPECT_EQ(db->query(select, {std::int64_t{0}}).rows.at(0).text("k"), "z");
}

TEST_F(DatabaseTest, rowsReadInPlaceGiveEveryColumnByItsPlace) {
    auto db = openFresh();
    ASSERT_FALSE(db->execute("INSERT INTO t VALUES (?, ?, ?)", {std::string("a\0b", 3), DatabaseBlob{1, 0, 2}, std::int64_t{7}}));
    ASSERT_FALSE(db->execute("INSERT INTO t VALUES (?, ?, ?)", {"c", nullptr, nullptr}));
    struct Seen {
        std::string k, v;
        std::int64_t n;
        bool vNull, nNull;
    };
    // Text is copied into strings inside the callback, since SQLite's column pointers hold only
    // until the statement steps on.
    std::vector<Seen> seen;
    // No key equals "x", so both rows pass, and the order by k puts the one starting with "a"
    // first.
    const auto error = db->forEachRow("SELECT k, v, n FROM t WHERE k <> ? ORDER BY k", {"x"}, [&](const DatabaseCursor& row) {
        seen.push_back({std::string(row.text(0)), std::string(row.text(1)), row.integer(2), row.isNull(1), row.isNull(2)});
    });
    ASSERT_FALSE(error);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].k, std::string("a\0b", 3)) << "bytes after a zero survive";
    // Reading a blob as text gives its raw bytes, here 1, 0 and 2, without any conversion.
    EXPECT_EQ(seen[0].v, std::string("\1\0\2", 3));
    EXPECT_EQ(seen[0].n, 7);
    EXPECT_FALSE(seen[0].vNull || seen[0].nNull);
    // NULL reads as empty text and as 0, so only `isNull` tells it from a stored empty value or
    // zero.
    EXPECT_EQ(seen[1].v, "");
    EXPECT_EQ(seen[1].n, 0);
    EXPECT_TRUE(seen[1].vNull && seen[1].nNull);
    // A failure is a value, as for query(); the kept statement runs again afresh.
    EXPECT_TRUE(db->forEachRow("SELECT k FROM missing", {}, [](const DatabaseCursor&) {}));
    // The statement has one placeholder and gets no value, which is refused and not taken as NULL.
    EXPECT_TRUE(db->forEachRow("SELECT k FROM t WHERE k = ?", {}, [](const DatabaseCursor&) {}));
    int rows = 0;
    // The stored key is three bytes long, "a", zero, "b", so it differs from "a" and both rows are
    // visited.
    ASSERT_FALSE(db->forEachRow("SELECT k, v, n FROM t WHERE k <> ? ORDER BY k", {"a"}, [&](const DatabaseCursor&) { ++rows; }));
    EXPECT_EQ(rows, 2);
}

TEST_F(DatabaseTest, scriptStopsAtItsFirstFailure) {
    auto db = openFresh();
    auto error = db->executeScript("INSERT INTO t (k) VALUES ('1'); INSERT INTO nope VALUES (1); INSERT INTO t (k) VALUES ('2');");
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find("nope"), std::string::npos);
    // The insert before the failure stays, because the script opened no transaction, and the one
    // after it did not run: that leaves one row.
    EXPECT_EQ(db->query("SELECT count(*) AS c FROM t").rows.at(0).integer("c"), 1);
}

TEST_F(DatabaseTest, damagedOrUnreachableFilesAreReportedAtOpen) {
    struct Case {
        const char* name;
        // The file is prepared by a function, so it is made just before its own case opens it.
        std::function<std::filesystem::path()> prepare;
        Database::Mode mode;
        DatabaseError::Kind kind;
    };
    const auto dir = Sandbox::caches();
    const std::vector<Case> cases = {
        {"garbage",
         [&] {
             // The stream is a temporary and closes at the end of the statement, so the 4096 bytes
             // are written out before the file is opened.
             std::ofstream(dir / "garbage.sqlite", std::ios::binary) << std::string(4096, 'x');
             return dir / "garbage.sqlite";
         },
         Database::Mode::openOrCreate, DatabaseError::Kind::corrupt},
        {"missing, not to be created", [&] { return dir / "absent.sqlite"; }, Database::Mode::openExisting,
         DatabaseError::Kind::cannotOpen},
        {"folder missing", [&] { return dir / "no/such/folder/x.sqlite"; }, Database::Mode::openOrCreate,
         DatabaseError::Kind::cannotOpen},
        {"a folder in its place",
         [&] {
             std::filesystem::create_directory(dir / "folder.sqlite");
             return dir / "folder.sqlite";
         },
         Database::Mode::openOrCreate, DatabaseError::Kind::cannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto opening = Database::open(c.prepare(), c.mode);
        EXPECT_FALSE(opening.database);
        ASSERT_TRUE(opening.error);
        EXPECT_EQ(opening.error->kind, c.kind) << opening.error->message;
        // A file that cannot be opened counts as damaged just as a corrupt one does; the kind is
        // what separates them.
        EXPECT_TRUE(opening.error->fileIsDamaged());
    }
}

TEST_F(DatabaseTest, unreadableFileIsReported) {
    // Permission bits do not stop root from reading, so the open would succeed and the test would
    // fail for no fault of the wrapper.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    openFresh().reset();
    ASSERT_EQ(chmod(file().c_str(), 0), 0);
    auto opening = Database::open(file());
    // The permissions are put back before the first ASSERT, so a failure there cannot leave an
    // unreadable file behind.
    chmod(file().c_str(), 0600);
    ASSERT_TRUE(opening.error);
    EXPECT_EQ(opening.error->kind, DatabaseError::Kind::cannotOpen);
}

TEST_F(DatabaseTest, closedConnectionFailsEveryCall) {
    auto db = openFresh();
    // The object outlives its connection: later calls report the kind `closed`.
    db->close();
    EXPECT_FALSE(db->isOpen());
    EXPECT_EQ(db->execute("SELECT 1")->kind, DatabaseError::Kind::closed);
    EXPECT_EQ(db->executeScript("SELECT 1")->kind, DatabaseError::Kind::closed);
    EXPECT_EQ(db->query("SELECT 1").error->kind, DatabaseError::Kind::closed);
}

// Two connections to one file, each from its own thread, both writing: the busy time-out makes
// the later writer wait for the lock, so every row arrives.
TEST_F(DatabaseTest, twoConnectionsWritingAtOnceLoseNothing) {
    // The table is made and this connection closed before the threads start, so neither writer has
    // to create anything.
    openFresh().reset();
    constexpr int perWriter = 200;
    // Each thread writes to its own element, chosen by its id, so the vectors need no lock. They
    // are read only after both joins.
    std::vector<std::string> failures[2];
    auto writer = [&](int id) {
        auto opening = Database::open(file());
        if (opening.error) {
            failures[id].push_back(opening.error->message);
            return;
        }
        for (int i = 0; i < perWriter; ++i) {
            // The writer's id leads the key, as in "0-17" and "1-17", so the two threads cannot
            // collide on the primary key and a failure here points to locking.
            if (auto error = opening.database->execute("INSERT INTO t (k, n) VALUES (?, ?)",
                                                       {std::to_string(id) + "-" + std::to_string(i), std::int64_t{i}})) {
                failures[id].push_back(error->message);
            }
        }
    };
    std::thread a(writer, 0), b(writer, 1);
    a.join();
    b.join();
    // The message is evaluated only when the check fails, and then at least one of the vectors has
    // a first element.
    EXPECT_TRUE(failures[0].empty() && failures[1].empty()) << (failures[0].empty() ? failures[1] : failures[0]).front();
    auto opening = Database::open(file());
    EXPECT_EQ(opening.database->query("SELECT count(*) AS c FROM t").rows.at(0).integer("c"), 2 * perWriter);
}

TEST_F(DatabaseTest, opensInWriteAheadLogModeAndFlushesCommitsAsAsked) {
    struct Case {
        const char* name;
        DatabaseOptions::Sync sync;
        std::int64_t synchronous;  // SQLite's number for it
    };
    const Case cases[] = {
        {"full", DatabaseOptions::Sync::full, 2},
        {"normal", DatabaseOptions::Sync::normal, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a file of its own, so the second does not open one that is already in
        // write-ahead-log mode.
        const auto path = Sandbox::caches() / (std::string(c.name) + ".sqlite");
        auto opening = Database::open(path, Database::Mode::openOrCreate, {.sync = c.sync});
        ASSERT_FALSE(opening.error) << opening.error->message;
        EXPECT_EQ(opening.database->query("PRAGMA journal_mode").rows.at(0).text("journal_mode"), "wal");
        // `synchronous` belongs to the connection and is not stored in the file, so it has to be
        // asked of the connection opened with the option.
        EXPECT_EQ(opening.database->query("PRAGMA synchronous").rows.at(0).integer("synchronous"), c.synchronous);
        EXPECT_EQ(formatVersions(path), std::make_pair(2, 2));
    }
}

// A writer that asks while another connection holds the lock writes before that connection's
// next transaction, however quickly the next one follows its commit.
TEST_F(DatabaseTest, waitingWriterGoesBeforeTheHoldersNextTransaction) {
    auto holder = openFresh();
    // BEGIN IMMEDIATE takes the write lock at once, so the lock is held before the waiter starts.
    ASSERT_FALSE(holder->executeScript("BEGIN IMMEDIATE; INSERT INTO t (k) VALUES ('first');"));
    std::optional<DatabaseError> waiterError;
    // The flag is atomic because the loop below polls it while the thread runs. It also ends that
    // loop if the waiter fails to open or does not wait, which would otherwise spin for ever.
    // `waiterError` is plain, as it is read only after the join.
    std::atomic<bool> waiterDone = false;
    std::thread waiter([&] {
        auto opening = Database::open(file(), Database::Mode::openExisting, {.busyTimeout = Duration(30)});
        waiterError = opening.error ? opening.error : opening.database->execute("INSERT INTO t (k) VALUES ('waiter')");
        waiterDone = true;
    });
    while (holder->writersWaiting() == 0 && !waiterDone) std::this_thread::yield();
    EXPECT_FALSE(waiterDone) << "the waiter did not wait";
    // Both statements go in one script, so the holder asks for the lock again right after its
    // commit. The waiter's insert has to fit between the two.
    EXPECT_FALSE(holder->executeScript("COMMIT; BEGIN IMMEDIATE;"));
    // This reads inside the holder's second transaction. By rowid the rows must be "first" and
    // then "waiter", which shows that the insert was committed before this transaction began.
    const auto seen = holder->query("SELECT k FROM t ORDER BY rowid");
    EXPECT_FALSE(holder->executeScript("COMMIT"));
    // The join comes before the ASSERTs: leaving the test early with a thread still joinable would
    // end the whole process.
    waiter.join();
    EXPECT_FALSE(waiterError) << waiterError->message;
    ASSERT_TRUE(seen.ok());
    ASSERT_EQ(seen.rows.size(), 2u);
    EXPECT_EQ(seen.rows[1].text("k"), "waiter");
    EXPECT_EQ(holder->writersWaiting(), 0u);
}

TEST_F(DatabaseTest, writerGivesUpAtItsTimeOutAndReadersNeverWait) {
    auto holder = openFresh();
    // The time-out is short because one insert below is meant to run into it.
    auto opening = Database::open(file(), Database::Mode::openExisting, {.busyTimeout = Duration(0.05)});
    ASSERT_FALSE(opening.error);
    auto& other = *opening.database;

    // A transaction that only reads holds no one up.
    ASSERT_FALSE(holder->executeScript("BEGIN; SELECT count(*) FROM t;"));
    // A plain BEGIN takes no write lock, and in write-ahead-log mode a reader does not block a
    // writer, so this insert goes through while the holder's transaction is open.
    EXPECT_FALSE(other.execute("INSERT INTO t (k) VALUES ('while reading')"));
    EXPECT_TRUE(other.query("SELECT count(*) AS c FROM t").ok());
    ASSERT_FALSE(holder->executeScript("COMMIT"));

    // A writing one holds every other writer of the file until it ends, and no longer.
    ASSERT_FALSE(holder->executeScript("BEGIN IMMEDIATE"));
    auto error = other.execute("INSERT INTO t (k) VALUES ('late')");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, DatabaseError::Kind::busy) << error->message;
    // Busy is a passing state, so it must not be taken as a reason to give up the file.
    EXPECT_FALSE(error->fileIsDamaged());
    EXPECT_EQ(holder->writersWaiting(), 0u);  // it left the line
    // Reading still works while the holder has the write lock.
    EXPECT_TRUE(other.query("SELECT count(*) AS c FROM t").ok());
    ASSERT_FALSE(holder->executeScript("ROLLBACK"));
    // The same key goes in now, which shows that the insert that timed out left nothing behind.
    // With 'while reading' that makes two rows, and the holder's connection sees both.
    EXPECT_FALSE(other.execute("INSERT INTO t (k) VALUES ('late')"));
    EXPECT_EQ(holder->query("SELECT count(*) AS c FROM t").rows.at(0).integer("c"), 2);
}

}  // namespace
