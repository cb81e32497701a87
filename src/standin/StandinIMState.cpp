// The IM service's store in the stand-in's state file (standin/StandinIM.h): every account's
// events and seqs, the files uploaded and the block list, on connections of the IM service's
// own, so that IM traffic never waits for the lock of the rest of the stand-in. Also the state's
// look-up of an IM password by IM id, through an index.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "platform/core/Database.h"
#include "platform/core/Log.h"
#include "standin/PasswordHash.h"
#include "standin/StandinIM.h"
#include "standin/StandinState.h"

namespace muyou::standin {

namespace {

using platform::DatabaseValue;

// The events are rows of a table with row numbers, found through the index of their keys: a
// table without them keeps each row whole as its own key, and a search that passes a row of
// several MiB (another account's long text) reads it whole to compare it.
constexpr const char* kImStoreSchema = R"(
CREATE TABLE IF NOT EXISTS im_events(
    account TEXT NOT NULL,           -- the receiving IM id
    seq INTEGER NOT NULL,            -- the account's number of the event, only growing
    event TEXT NOT NULL,             -- the event as it travels (JSON), without its seq
    is_message INTEGER NOT NULL,
    bytes INTEGER NOT NULL,          -- the event's size in bytes
    PRIMARY KEY(account, seq));
-- What a read of an account's events takes is known before it, from this index alone (the
-- events themselves are not read).
CREATE INDEX IF NOT EXISTS im_event_sizes ON im_events(account, seq, bytes);
CREATE TABLE IF NOT EXISTS im_cursors(
    account TEXT PRIMARY KEY,
    last_seq INTEGER NOT NULL,       -- the seq given last when events were last confirmed
    confirmed INTEGER NOT NULL       -- every event up to here was confirmed and deleted
    ) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS im_files(
    path TEXT PRIMARY KEY,           -- the remote path the service gave it
    bytes BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS im_blocks(
    owner TEXT NOT NULL,             -- the IM id that blocks
    other TEXT NOT NULL,             -- the IM id blocked
    way INTEGER NOT NULL,            -- 1 its messages are refused, 2 both ways
    PRIMARY KEY(owner, other));
-- Of the sessions, only each account's last login generation and the device that login came
-- from: a session token carries its own.
CREATE TABLE IF NOT EXISTS im_generations(
    account TEXT PRIMARY KEY,
    generation INTEGER NOT NULL,
    device TEXT NOT NULL DEFAULT ''  -- empty: the login named none
    ) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS im_keys(
    name TEXT PRIMARY KEY,           -- "session": what session tokens are signed with
    secret TEXT NOT NULL);
)";

// The events of an older state, kept without their sizes, are given them.
constexpr const char* kImEventSizes = R"(
BEGIN IMMEDIATE;
ALTER TABLE im_events ADD COLUMN bytes INTEGER NOT NULL DEFAULT 0;
UPDATE im_events SET bytes = length(CAST(event AS BLOB));
COMMIT;
)";

// The login generations of an older state, kept without their devices: each came from none.
constexpr const char* kImGenerationDevices = "ALTER TABLE im_generations ADD COLUMN device TEXT NOT NULL DEFAULT ''";

// The events of an older state, kept in a table without row numbers, move to one with them
// (the rest of the schema made on the way, as kImStoreSchema makes it).
constexpr const char* kImEventRows = R"(
BEGIN IMMEDIATE;
DROP INDEX IF EXISTS im_event_sizes;
ALTER TABLE im_events RENAME TO im_events_without_rows;
{}
INSERT INTO im_events(account, seq, event, is_message, bytes)
    SELECT account, seq, event, is_message, bytes FROM im_events_without_rows ORDER BY account, seq;
DROP TABLE im_events_without_rows;
COMMIT;
)";

// The IM password look-up of the state: by the IM id in the account's record.
constexpr const char* kImIdIndex =
    "CREATE INDEX IF NOT EXISTS accounts_by_im_id ON accounts(json_extract(record, '$.personChatId'))";

// What a read connection is set to: it never writes, and it keeps few pages of its own (the
// system keeps the file's), so the connections kept idle cost little however much they read.
constexpr const char* kReaderSettings = "PRAGMA query_only = 1; PRAGMA cache_size = -256;";

// Connections that read the state file beside its writer: in write-ahead-log mode, a read sees
// the last commit and waits neither for the writer nor for another read. Each read has one of
// its own, kept idle from an earlier read or opened for it, so no read ever waits for a
// connection, however many others are under way; up to kIdle (about as many as are under way at
// once in a busy moment) are kept for the next reads.
class ReadConnections {
public:
    explicit ReadConnections(std::filesystem::path file) : file_(std::move(file)) {}

    // Runs `use` on a connection of its own and answers what it answers, or why no connection
    // could be opened.
    using Use = std::function<std::optional<platform::DatabaseError>(platform::Database&)>;
    std::optional<platform::DatabaseError> read(const Use& use) {
        auto db = takeIdle();
        if (!db) {
            auto opening = platform::Database::open(file_, platform::Database::Mode::openExisting);
            if (opening.error) return opening.error;
            if (auto error = opening.database->executeScript(kReaderSettings)) return error;
            db = std::move(opening.database);
        }
        auto error = use(*db);
        giveBack(std::move(db));
        return error;
    }

private:
    static constexpr std::size_t kIdle = 16;

    std::unique_ptr<platform::Database> takeIdle() {
        std::lock_guard lock(mutex_);
        if (idle_.empty()) return nullptr;
        auto db = std::move(idle_.back());
        idle_.pop_back();
        return db;
    }

    void giveBack(std::unique_ptr<platform::Database> db) {
        std::unique_lock lock(mutex_);
        if (idle_.size() < kIdle) idle_.push_back(std::move(db));
        lock.unlock();   // one past the idle ones closes here, without the lock
    }

    const std::filesystem::path file_;
    std::mutex mutex_;   // the idle ones: held to take or give back one, never across a read
    std::vector<std::unique_ptr<platform::Database>> idle_;
};

// The store's writes (events, confirmations, files, blocks, generations) go through one connection, one at a
// time as SQLite writes; its reads each through a connection of their own (ReadConnections), so
// a long read of one account's events or a file holds up no other account's read, and no write.
// The accounts' cursors are kept in memory under a lock of their own, held only to look one up
// or change it: a commit publishes the seqs it gave once they are committed, so a read that
// finds a cursor never finds a seq it cannot read.
class SqliteIMStore final : public StandinIMStore {
public:
    SqliteIMStore(std::unique_ptr<platform::Database> db, std::function<void(const std::string&)> whileReading,
                  std::function<void(std::size_t)> whileCommitting)
        : db_(std::move(db)), readers_(db_->path()), whileReading_(std::move(whileReading)),
          whileCommitting_(std::move(whileCommitting)) {
        const bool unmeasured =
            !db_->query("SELECT event FROM im_events LIMIT 0").error && db_->query("SELECT bytes FROM im_events LIMIT 0").error;
        if (unmeasured) {
            if (auto error = db_->executeScript(kImEventSizes)) throw std::runtime_error(error->message);
        }
        const bool withoutDevices = !db_->query("SELECT generation FROM im_generations LIMIT 0").error &&
                                    db_->query("SELECT device FROM im_generations LIMIT 0").error;
        if (withoutDevices) {
            if (auto error = db_->execute(kImGenerationDevices)) throw std::runtime_error(error->message);
        }
        const auto withoutRows =
            db_->query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'im_events' AND sql LIKE '%WITHOUT ROWID%'");
        const auto schema = !withoutRows.error && !withoutRows.rows.empty() ? fmt::format(kImEventRows, kImStoreSchema)
                                                                            : std::string(kImStoreSchema);
        if (auto error = db_->executeScript(schema)) throw std::runtime_error(error->message);
        adoptWaitingMessages();
        // Made once, with the tables; a state of an earlier version gets one now.
        if (auto error = db_->execute("INSERT OR IGNORE INTO im_keys(name, secret) VALUES('session', ?)", {randomHex(32)}))
            throw std::runtime_error(error->message);
        auto key = db_->query("SELECT secret FROM im_keys WHERE name = 'session'");
        if (key.error || key.rows.empty() || key.rows[0].text("secret").value_or("").empty())
            throw std::runtime_error("the IM session key cannot be read");
        sessionKey_ = *key.rows[0].text("secret");
        auto blocks = db_->query("SELECT owner, other, way FROM im_blocks");
        if (blocks.error) throw std::runtime_error(blocks.error->message);
        for (const auto& row : blocks.rows) {
            blocks_.set(row.text("owner").value_or(""), row.text("other").value_or(""),
                        static_cast<platform::kits::IMBlockWay>(row.integer("way").value_or(0)));
        }
        writer_ = std::thread([this] { writeHandedOn(); });
    }

    ~SqliteIMStore() override {
        {
            std::lock_guard lock(queueMutex_);
            closing_ = true;
        }
        handedOn_.notify_one();
        writer_.join();
    }
    SqliteIMStore(const SqliteIMStore&) = delete;
    SqliteIMStore& operator=(const SqliteIMStore&) = delete;

    // Group commit: the event is queued with the changes of other sends and logins arriving
    // meanwhile, and a commit takes the whole queue as one transaction, so concurrent changes
    // share one write of the log (and one flush to the disk when durable) instead of taking turns
    // for one each. A send that finds no commit running commits the queue itself; one that finds
    // one running waits for the commit after it, which the store's writer thread makes (see
    // writeQueued()). Each send is answered only after the commit that holds its row.
    std::optional<std::int64_t> append(const std::string& account, const std::string& event, bool isMessage) override {
        PendingEvent mine{account, event, isMessage};
        std::unique_lock lock(queueMutex_);
        events_.push_back(&mine);
        if (writing_) {
            if (gathering_) handedOn_.notify_one();
            mine.woken.wait(lock, [&] { return mine.done; });
        } else {
            writing_ = true;
            writeQueued(lock);
        }
        return mine.seq;
    }
    std::optional<std::vector<StoredIMEvent>> eventsAfter(const std::string& account, std::int64_t after, std::size_t limit,
                                                          std::size_t bytes) override {
        // Rows past the budget are stepped over unread.
        std::vector<StoredIMEvent> events;
        std::size_t taken = 0;
        const auto error = readers_.read([&](platform::Database& db) {
            return db.forEachRow("SELECT seq, event FROM im_events WHERE account = ? AND seq > ? ORDER BY seq LIMIT ?",
                                 {account, after, std::int64_t(limit)}, [&](const platform::DatabaseCursor& row) {
                                     if (!events.empty() && taken >= bytes) return;
                                     if (events.empty() && whileReading_) whileReading_(account);
                                     const auto text = row.text(1);
                                     events.push_back({row.integer(0), std::string(text)});
                                     taken += text.size();
                                 });
        });
        if (error) {
            platform::logError("standin IM: the events of an account cannot be read: {}", error->message);
            return std::nullopt;
        }
        return events;
    }

    std::optional<std::size_t> eventsBytes(const std::string& account, std::int64_t after, std::size_t limit,
                                            std::size_t bytes) override {
        std::size_t taken = 0, count = 0;
        const auto error = readers_.read([&](platform::Database& db) {
            return db.forEachRow(
                "SELECT bytes FROM im_events INDEXED BY im_event_sizes WHERE account = ? AND seq > ? ORDER BY seq LIMIT ?",
                {account, after, std::int64_t(limit)}, [&](const platform::DatabaseCursor& row) {
                    if (count > 0 && taken >= bytes) return;
                    taken += std::size_t(row.integer(0));
                    ++count;
                });
        });
        if (error) {
            platform::logError("standin IM: the events of an account cannot be measured: {}", error->message);
            return std::nullopt;
        }
        return taken;
    }

    bool confirm(const std::string& account, std::int64_t seq) override {
        // A poll that confirms nothing new waits for no write.
        if (const auto known = knownCursor(account); known && std::min(seq, known->last) <= known->confirmed) return true;
        std::lock_guard lock(writerMutex_);
        const auto cursor = writersCursor(account);
        if (!cursor) return false;
        seq = std::min(seq, cursor->last);
        if (seq <= cursor->confirmed) return true;
        const bool ok = transaction([&] {
            return !db_->execute("DELETE FROM im_events WHERE account = ? AND seq <= ?", {account, seq}) &&
                   !db_->execute("INSERT INTO im_cursors(account, last_seq, confirmed) VALUES(?, ?, ?) "
                                 "ON CONFLICT(account) DO UPDATE SET last_seq = excluded.last_seq, confirmed = excluded.confirmed",
                                 {account, cursor->last, seq});
        });
        if (ok) {
            std::lock_guard cursorsLock(cursorsMutex_);
            cursors_.at(account).confirmed = seq;
        }
        return ok;
    }

    Cursor cursor(const std::string& account) override {
        if (const auto known = knownCursor(account)) return *known;
        // Read beside the writer: until the account has a cursor here, no write of it begins (the
        // writer finds or reads its cursor first), so what this read finds is its latest.
        std::optional<Cursor> found;
        const auto error = readers_.read([&](platform::Database& db) {
            found = storedCursor(db, account);
            return std::optional<platform::DatabaseError>();
        });
        if (error) platform::logError("standin IM: the cursor of an account cannot be read: {}", error->message);
        if (!found) return {};
        return keepCursor(account, *found);
    }

    std::size_t waitingMessages(const std::string& account) override {
        std::size_t count = 0;
        readers_.read([&](platform::Database& db) {
            auto found = db.query("SELECT count(*) AS n FROM im_events WHERE account = ? AND is_message = 1", {account});
            if (!found.error && !found.rows.empty()) count = std::size_t(found.rows[0].integer("n").value_or(0));
            return found.error;
        });
        return count;
    }

    bool keepFile(const std::string& path, const std::string& bytes) override {
        std::lock_guard lock(writerMutex_);
        return !db_->execute("INSERT OR REPLACE INTO im_files(path, bytes) VALUES(?, ?)",
                             {path, platform::DatabaseBlob(bytes.begin(), bytes.end())});
    }

    std::optional<std::string> file(const std::string& path) override {
        // Read in place: the file's bytes are copied once, into what is answered.
        std::optional<std::string> bytes;
        const auto error = readers_.read([&](platform::Database& db) {
            return db.forEachRow("SELECT bytes FROM im_files WHERE path = ? AND bytes IS NOT NULL", {path},
                                 [&](const platform::DatabaseCursor& row) { bytes.emplace(row.text(0)); });
        });
        if (error) return std::nullopt;
        return bytes;
    }

    std::optional<std::size_t> fileBytes(const std::string& path) override {
        // The length of a blob is known without reading it (none for no bytes).
        std::optional<std::size_t> size;
        readers_.read([&](platform::Database& db) {
            auto found = db.query("SELECT length(bytes) AS n FROM im_files WHERE path = ?", {path});
            if (found.error || found.rows.empty()) return found.error;
            if (const auto n = found.rows[0].integer("n")) size = std::size_t(*n);
            return found.error;
        });
        return size;
    }

    platform::kits::IMBlockWay blockWay(const std::string& owner, const std::string& other) override {
        std::lock_guard lock(blocksMutex_);   // not the writer's: a send asks while others commit
        return blocks_.way(owner, other);
    }

    bool keepBlock(const std::string& owner, const std::string& other, platform::kits::IMBlockWay way) override {
        std::lock_guard lock(writerMutex_);
        if (way == platform::kits::IMBlockWay::None) {
            if (db_->execute("DELETE FROM im_blocks WHERE owner = ? AND other = ?", {owner, other})) return false;
        } else if (db_->execute("INSERT OR REPLACE INTO im_blocks(owner, other, way) VALUES(?, ?, ?)",
                                {owner, other, std::int64_t(static_cast<int>(way))})) {
            return false;
        }
        std::lock_guard blocksLock(blocksMutex_);
        blocks_.set(owner, other, way);
        return true;
    }

    std::optional<Generation> generation(const std::string& account) override {
        // Read beside the writer: a generation is kept before its session opens.
        std::optional<Generation> found;
        const auto error = readers_.read([&](platform::Database& db) {
            auto rows = db.query("SELECT generation, device FROM im_generations WHERE account = ?", {account});
            if (!rows.error && rows.rows.empty()) found = Generation{};
            if (!rows.error && !rows.rows.empty())
                found = Generation{rows.rows[0].integer("generation").value_or(0), rows.rows[0].text("device").value_or("")};
            return rows.error;
        });
        if (error) {
            platform::logError("standin IM: the login generation of an account cannot be read: {}", error->message);
            return std::nullopt;
        }
        return found;
    }

    // In the group commit with the sends' events (see append()); a login that finds a commit
    // running leaves its generation queued and is told from the commit that carries it.
    // A login that finds the store idle just after a commit that carried more changes than are
    // queued leaves its generation to the writer thread, which gathers the rest (see gathering()).
    void keepGeneration(const std::string& account, std::int64_t generation, const std::string& device,
                        std::function<void(bool)> kept) override {
        std::unique_lock lock(queueMutex_);
        generations_.push_back({.record = {.account = account, .generation = generation, .device = device}, .kept = std::move(kept)});
        if (writing_) {
            if (gathering_) handedOn_.notify_one();
            return;
        }
        writing_ = true;
        if (!gathering()) return writeQueued(lock);
        handOn_ = true;
        handedOn_.notify_one();
    }

    std::string sessionKey() override { return sessionKey_; }

private:
    // An event of a send waiting for its commit; the send waits on its own stack.
    struct PendingEvent {
        PendingEvent(const std::string& account, const std::string& event, bool isMessage)
            : account(account), event(event), isMessage(isMessage) {}
        const std::string& account;
        const std::string& event;
        const bool isMessage;
        std::optional<std::int64_t> seq;   // given when its commit succeeded
        bool done = false;                 // its commit is over
        std::condition_variable woken;
    };
    // A login's generation as a row of im_generations.
    struct GenerationRecord {
        std::string account;
        std::int64_t generation = 0;
        std::string device;   // the login's, empty when it named none
    };
    // A generation waiting for its commit, and whom to tell.
    struct PendingGeneration {
        GenerationRecord record;
        std::function<void(bool)> kept;
        bool ok = false;   // its commit succeeded
    };
    // What one commit carries.
    struct Batch {
        std::vector<PendingEvent*> events;
        std::vector<PendingGeneration> generations;
        std::size_t size() const { return events.size() + generations.size(); }
    };

    // The last seq each account was given by the writes under way, published once committed.
    using Lasts = std::unordered_map<std::string, std::int64_t>;

    // Commits what is queued, as its writer (writing_ set; `lock` holds the queue and is held
    // again on return), and tells each change of it. What was queued meanwhile is handed on to
    // the writer thread, not committed here: a send then waits for no commit but its own, and a
    // login's generation is committed with no thread of a request waiting for it.
    void writeQueued(std::unique_lock<std::mutex>& lock) {
        Batch batch{.events = std::exchange(events_, {}), .generations = std::exchange(generations_, {})};
        lock.unlock();
        const auto start = std::chrono::steady_clock::now();
        commit(batch);
        const auto end = std::chrono::steady_clock::now();
        // Without the queue's lock: a login told here may go on at once, on this thread.
        for (auto& pending : batch.generations) pending.kept(pending.ok);
        lock.lock();
        lastCommit_ = {.changes = batch.size(), .gatherUntil = end + std::min((end - start) / 2, kMostGathering)};
        // Under the lock: a send told it is done may return and take its wake-up with it.
        for (auto* pending : batch.events) {
            pending->done = true;
            pending->woken.notify_one();
        }
        if (events_.empty() && generations_.empty()) {
            writing_ = false;
        } else {
            handOn_ = true;
            handedOn_.notify_one();
        }
    }

    // The writer thread: commits what a commit left queued, until nothing is, and then waits to
    // be handed the next; ends once the store closes.
    void writeHandedOn() {
        std::unique_lock lock(queueMutex_);
        for (;;) {
            handedOn_.wait(lock, [&] { return handOn_ || closing_; });
            if (!handOn_) return;
            handOn_ = false;
            gathering_ = true;
            handedOn_.wait_until(lock, lastCommit_.gatherUntil, [&] { return !gathering() || closing_; });
            gathering_ = false;
            writeQueued(lock);
        }
    }

    // Whether the next commit waits a moment for more changes: the last one ended a moment ago
    // with more changes than are queued now. Its callers, answered, may be about to come back
    // with more (clients logging in again and again); a wait of a fraction of a commit's time
    // puts them all in the next commit, where they would otherwise split between two commits that
    // take turns, each flushed to the disk for half of them. Holds the queue's lock.
    bool gathering() const {
        return events_.size() + generations_.size() < lastCommit_.changes && std::chrono::steady_clock::now() < lastCommit_.gatherUntil;
    }

    // Stores the changes of `batch` (events under their accounts' next seqs), in one transaction;
    // when it fails, each on its own, so one change that cannot be stored fails only its own send
    // or login.
    void commit(Batch& batch) {
        std::lock_guard lock(writerMutex_);
        if (batch.size() > 1) {
            Lasts lasts;
            const bool ok = transaction([&] {
                for (auto* pending : batch.events) {
                    if (!(pending->seq = insertNext(lasts, pending->account, pending->event, pending->isMessage))) return false;
                }
                for (auto& pending : batch.generations) {
                    if (!(pending.ok = keepRecord(pending.record))) return false;
                }
                if (whileCommitting_) whileCommitting_(batch.size());
                return true;
            });
            if (ok) return publish(lasts);
            for (auto* pending : batch.events) pending->seq.reset();
            for (auto& pending : batch.generations) pending.ok = false;
        }
        for (auto* pending : batch.events) {
            if (whileCommitting_) whileCommitting_(1);
            Lasts lasts;
            pending->seq = insertNext(lasts, pending->account, pending->event, pending->isMessage);
            publish(lasts);
        }
        for (auto& pending : batch.generations) {
            if (whileCommitting_) whileCommitting_(1);
            pending.ok = keepRecord(pending.record);
        }
    }

    // Keeps a generation unless its account has a later one already. Holds the writer's mutex.
    bool keepRecord(const GenerationRecord& record) {
        // SET reads the row as it was: the device changes with a later generation only.
        if (auto error = db_->execute("INSERT INTO im_generations(account, generation, device) VALUES(?, ?, ?) ON CONFLICT(account) "
                                      "DO UPDATE SET device = iif(excluded.generation > generation, excluded.device, device), "
                                      "generation = max(generation, excluded.generation)",
                                      {record.account, record.generation, record.device})) {
            platform::logError("standin IM: the login generation of an account cannot be kept: {}", error->message);
            return false;
        }
        return true;
    }

    // Stores `event` under the account's next seq after those `lasts` holds of the writes under
    // way (its cursor's last when none), and counts it there; none when it cannot be stored.
    // Holds the writer's mutex.
    std::optional<std::int64_t> insertNext(Lasts& lasts, const std::string& account, const std::string& event, bool isMessage) {
        auto last = lasts.find(account);
        if (last == lasts.end()) {
            const auto cursor = writersCursor(account);
            if (!cursor) return std::nullopt;
            last = lasts.emplace(account, cursor->last).first;
        }
        if (auto error = db_->execute("INSERT INTO im_events(account, seq, event, is_message, bytes) VALUES(?, ?, ?, ?, ?)",
                                      {account, last->second + 1, event, std::int64_t(isMessage ? 1 : 0),
                                       std::int64_t(event.size())})) {
            platform::logError("standin IM: an event cannot be stored: {}", error->message);
            return std::nullopt;
        }
        return ++last->second;
    }

    // Makes the seqs of committed writes known. Holds the writer's mutex, which read the cursors.
    void publish(const Lasts& lasts) {
        std::lock_guard lock(cursorsMutex_);
        for (const auto& [account, last] : lasts) cursors_.at(account).last = last;
    }

    // Runs `change` (true: done) as one transaction; holds the writer's mutex.
    bool transaction(const std::function<bool()>& change) {
        if (auto error = db_->execute("BEGIN IMMEDIATE")) {
            platform::logError("standin IM: a change cannot begin: {}", error->message);
            return false;
        }
        if (change()) {
            if (auto error = db_->execute("COMMIT"); !error) return true;
            else platform::logError("standin IM: a change cannot be stored: {}", error->message);
        }
        db_->execute("ROLLBACK");
        return false;
    }

    std::optional<Cursor> knownCursor(const std::string& account) {
        std::lock_guard lock(cursorsMutex_);
        auto it = cursors_.find(account);
        return it == cursors_.end() ? std::nullopt : std::optional(it->second);
    }

    // The account's cursor as first read, kept unless one was kept meanwhile (which is then as
    // new or newer); answers the one kept.
    Cursor keepCursor(const std::string& account, Cursor read) {
        std::lock_guard lock(cursorsMutex_);
        return cursors_.emplace(account, read).first->second;
    }

    // The account's cursor for a write: the one kept, or read now (the writer's connection is the
    // only one that writes, so after this no one else changes it). None when it cannot be read,
    // and then read again next time. Holds the writer's mutex.
    std::optional<Cursor> writersCursor(const std::string& account) {
        if (const auto known = knownCursor(account)) return known;
        const auto read = storedCursor(*db_, account);
        if (!read) return std::nullopt;
        return keepCursor(account, *read);
    }

    // The account's cursor as stored on `db`: its first (firstCursor()) when it has none yet; none
    // when it cannot be read.
    static std::optional<Cursor> storedCursor(platform::Database& db, const std::string& account) {
        auto found = db.query("SELECT max(ifnull((SELECT last_seq FROM im_cursors WHERE account = ?1), 0), "
                              "ifnull((SELECT max(seq) FROM im_events WHERE account = ?1), 0)) AS last, "
                              "ifnull((SELECT confirmed FROM im_cursors WHERE account = ?1), 0) AS confirmed",
                              {account});
        if (found.error) {
            platform::logError("standin IM: the cursor of an account cannot be read: {}", found.error->message);
            return std::nullopt;
        }
        Cursor cursor;
        if (!found.rows.empty()) {
            cursor.last = found.rows[0].integer("last").value_or(0);
            cursor.confirmed = found.rows[0].integer("confirmed").value_or(0);
        }
        if (cursor.last == 0 && cursor.confirmed == 0) cursor = firstCursor();
        return cursor;
    }

    // Messages an older state kept for an account's next login become that account's events.
    void adoptWaitingMessages() {
        auto table = db_->query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'im_waiting'");
        if (table.error || table.rows.empty()) return;
        auto waiting = db_->query("SELECT account, message FROM im_waiting ORDER BY id");
        if (waiting.error) throw std::runtime_error(waiting.error->message);
        if (waiting.rows.empty()) return;
        std::lock_guard lock(writerMutex_);
        Lasts lasts;
        const bool ok = transaction([&] {
            for (const auto& row : waiting.rows) {
                const auto event = fmt::format(R"({{"kind":"message","message":{}}})", row.text("message").value_or("{}"));
                if (!insertNext(lasts, row.text("account").value_or(""), event, true)) return false;
            }
            return !db_->execute("DELETE FROM im_waiting");
        });
        if (!ok) throw std::runtime_error("the waiting IM messages cannot become events");
        publish(lasts);
    }

    std::mutex writerMutex_;   // the writer's connection
    std::unique_ptr<platform::Database> db_;
    ReadConnections readers_;
    const std::function<void(const std::string&)> whileReading_;
    std::mutex cursorsMutex_;   // the cursors only, never held across the file
    std::unordered_map<std::string, Cursor> cursors_;
    const std::function<void(std::size_t)> whileCommitting_;
    // The changes waiting for a commit; whether one is being committed, whether what is queued is
    // handed on to the writer thread, and whether the store is closing.
    std::mutex queueMutex_;
    std::vector<PendingEvent*> events_;
    std::vector<PendingGeneration> generations_;
    bool writing_ = false, handOn_ = false, closing_ = false;
    std::condition_variable handedOn_;
    // The last commit's changes, and until when the writer thread gathers as many for the next.
    struct LastCommit {
        std::size_t changes = 0;
        std::chrono::steady_clock::time_point gatherUntil;
    } lastCommit_;
    static constexpr std::chrono::steady_clock::duration kMostGathering = std::chrono::milliseconds(2);
    bool gathering_ = false;   // the writer thread waits for more changes
    std::mutex blocksMutex_;
    StandinIMBlocks blocks_;   // the table, read once
    std::string sessionKey_;   // read once
    std::thread writer_;       // made last, once the rest is ready
};

}  // namespace

std::shared_ptr<StandinIMStore> StandinIMStore::inFile(const std::filesystem::path& file, bool durable,
                                                      std::function<void(const std::string& account)> whileReading,
                                                      std::function<void(std::size_t changes)> whileCommitting) {
    using Sync = platform::DatabaseOptions::Sync;
    auto opening = platform::Database::open(file, platform::Database::Mode::openOrCreate,
                                            {.sync = durable ? Sync::full : Sync::normal});
    if (opening.error) throw std::runtime_error(fmt::format("cannot open the IM store: {}", opening.error->message));
    return std::make_shared<SqliteIMStore>(std::move(opening.database), std::move(whileReading), std::move(whileCommitting));
}

void StandinState::createImIndex() { db_->executeScript(kImIdIndex); }

std::optional<std::string> StandinState::imPasswordOf(const std::string& imId) const {
    if (imId.empty()) return std::nullopt;
    try {
        const auto found = rows("SELECT json_extract(record, '$.chatpwd') AS pwd FROM accounts "
                                "WHERE json_extract(record, '$.personChatId') = ?",
                                {imId});
        if (found.empty()) return std::nullopt;
        return found[0].text("pwd");
    } catch (const std::exception& e) {
        platform::logError("standin: an IM password cannot be read: {}", e.what());
        return std::nullopt;
    }
}

}  // namespace muyou::standin
