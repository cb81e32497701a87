// The IM service's store in the stand-in's state file (standin/StandinIM.h): every account's
// events and seqs, the files uploaded and the block list, on a connection of the IM service's
// own, so that IM traffic never waits for the lock of the rest of the stand-in. Also the state's
// look-up of an IM password by IM id, through an index.

#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/core/Database.h"
#include "platform/core/Log.h"
#include "standin/StandinIM.h"
#include "standin/StandinState.h"

namespace muyou::standin {

namespace {

using platform::DatabaseValue;

constexpr const char* kImStoreSchema = R"(
CREATE TABLE IF NOT EXISTS im_events(
    account TEXT NOT NULL,           -- the receiving IM id
    seq INTEGER NOT NULL,            -- the account's number of the event, only growing
    event TEXT NOT NULL,             -- the event as it travels (JSON), without its seq
    is_message INTEGER NOT NULL,
    PRIMARY KEY(account, seq)) WITHOUT ROWID;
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
)";

// The IM password look-up of the state: by the IM id in the account's record.
constexpr const char* kImIdIndex =
    "CREATE INDEX IF NOT EXISTS accounts_by_im_id ON accounts(json_extract(record, '$.personChatId'))";

class SqliteIMStore final : public StandinIMStore {
public:
    explicit SqliteIMStore(std::unique_ptr<platform::Database> db) : db_(std::move(db)) {
        if (auto error = db_->executeScript(kImStoreSchema)) throw std::runtime_error(error->message);
        adoptWaitingMessages();
        auto blocks = db_->query("SELECT owner, other, way FROM im_blocks");
        if (blocks.error) throw std::runtime_error(blocks.error->message);
        for (const auto& row : blocks.rows) {
            blocks_.set(row.text("owner").value_or(""), row.text("other").value_or(""),
                        static_cast<platform::kits::IMBlockWay>(row.integer("way").value_or(0)));
        }
    }

    // One statement, atomic on its own: the seq given last is the larger of the cursor's row
    // (written when events are confirmed) and the account's newest event.
    std::optional<std::int64_t> append(const std::string& account, const std::string& event, bool isMessage) override {
        std::lock_guard lock(mutex_);
        auto& cursor = cursorOf(account);
        const auto seq = cursor.last + 1;
        if (auto error = db_->execute("INSERT INTO im_events(account, seq, event, is_message) VALUES(?, ?, ?, ?)",
                                      {account, seq, event, std::int64_t(isMessage ? 1 : 0)})) {
            platform::logError("standin IM: an event cannot be stored: {}", error->message);
            return std::nullopt;
        }
        cursor.last = seq;
        return seq;
    }

    std::optional<std::vector<StoredIMEvent>> eventsAfter(const std::string& account, std::int64_t after,
                                                          std::size_t limit) override {
        std::lock_guard lock(mutex_);
        auto found = db_->query("SELECT seq, event FROM im_events WHERE account = ? AND seq > ? ORDER BY seq LIMIT ?",
                                {account, after, std::int64_t(limit)});
        if (found.error) {
            platform::logError("standin IM: the events of an account cannot be read: {}", found.error->message);
            return std::nullopt;
        }
        std::vector<StoredIMEvent> events;
        for (const auto& row : found.rows)
            events.push_back({row.integer("seq").value_or(0), row.text("event").value_or("")});
        return events;
    }

    bool confirm(const std::string& account, std::int64_t seq) override {
        std::lock_guard lock(mutex_);
        auto& cursor = cursorOf(account);
        seq = std::min(seq, cursor.last);
        if (seq <= cursor.confirmed) return true;
        const bool ok = transaction([&] {
            return !db_->execute("DELETE FROM im_events WHERE account = ? AND seq <= ?", {account, seq}) &&
                   !db_->execute("INSERT INTO im_cursors(account, last_seq, confirmed) VALUES(?, ?, ?) "
                                 "ON CONFLICT(account) DO UPDATE SET last_seq = excluded.last_seq, confirmed = excluded.confirmed",
                                 {account, cursor.last, seq});
        });
        if (ok) cursor.confirmed = seq;
        return ok;
    }

    Cursor cursor(const std::string& account) override {
        std::lock_guard lock(mutex_);
        return cursorOf(account);
    }

    std::size_t waitingMessages(const std::string& account) override {
        std::lock_guard lock(mutex_);
        auto found = db_->query("SELECT count(*) AS n FROM im_events WHERE account = ? AND is_message = 1", {account});
        return found.error || found.rows.empty() ? 0 : std::size_t(found.rows[0].integer("n").value_or(0));
    }

    bool keepFile(const std::string& path, const std::string& bytes) override {
        std::lock_guard lock(mutex_);
        return !db_->execute("INSERT OR REPLACE INTO im_files(path, bytes) VALUES(?, ?)",
                             {path, platform::DatabaseBlob(bytes.begin(), bytes.end())});
    }

    std::optional<std::string> file(const std::string& path) override {
        std::lock_guard lock(mutex_);
        auto found = db_->query("SELECT bytes FROM im_files WHERE path = ?", {path});
        if (found.error || found.rows.empty()) return std::nullopt;
        const auto bytes = found.rows[0].blob("bytes");
        if (!bytes) return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    }

    platform::kits::IMBlockWay blockWay(const std::string& owner, const std::string& other) override {
        std::lock_guard lock(mutex_);
        return blocks_.way(owner, other);
    }

    bool keepBlock(const std::string& owner, const std::string& other, platform::kits::IMBlockWay way) override {
        std::lock_guard lock(mutex_);
        if (way == platform::kits::IMBlockWay::None) {
            if (db_->execute("DELETE FROM im_blocks WHERE owner = ? AND other = ?", {owner, other})) return false;
            blocks_.set(owner, other, way);
            return true;
        }
        if (db_->execute("INSERT OR REPLACE INTO im_blocks(owner, other, way) VALUES(?, ?, ?)",
                         {owner, other, std::int64_t(static_cast<int>(way))})) {
            return false;
        }
        blocks_.set(owner, other, way);
        return true;
    }

private:
    // Runs `change` (true: done) as one transaction; holds the mutex.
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

    // The account's cursor, read once and then kept here (this connection is its only writer).
    // Holds the mutex.
    Cursor& cursorOf(const std::string& account) {
        auto it = cursors_.find(account);
        if (it != cursors_.end()) return it->second;
        Cursor cursor;
        auto found = db_->query("SELECT max(ifnull((SELECT last_seq FROM im_cursors WHERE account = ?1), 0), "
                                "ifnull((SELECT max(seq) FROM im_events WHERE account = ?1), 0)) AS last, "
                                "ifnull((SELECT confirmed FROM im_cursors WHERE account = ?1), 0) AS confirmed",
                                {account});
        if (!found.error && !found.rows.empty()) {
            cursor.last = found.rows[0].integer("last").value_or(0);
            cursor.confirmed = found.rows[0].integer("confirmed").value_or(0);
        }
        if (!found.error && cursor.last == 0 && cursor.confirmed == 0) cursor = firstCursor();
        if (found.error) return scratch_ = cursor;   // not kept: read again next time
        return cursors_.emplace(account, cursor).first->second;
    }

    // Messages an older state kept for an account's next login become that account's events.
    void adoptWaitingMessages() {
        auto table = db_->query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'im_waiting'");
        if (table.error || table.rows.empty()) return;
        auto waiting = db_->query("SELECT account, message FROM im_waiting ORDER BY id");
        if (waiting.error) throw std::runtime_error(waiting.error->message);
        if (waiting.rows.empty()) return;
        const bool ok = transaction([&] {
            for (const auto& row : waiting.rows) {
                const auto account = row.text("account").value_or("");
                auto& cursor = cursorOf(account);
                const auto event = fmt::format(R"({{"kind":"message","message":{}}})", row.text("message").value_or("{}"));
                if (db_->execute("INSERT INTO im_events(account, seq, event, is_message) VALUES(?, ?, ?, 1)",
                                 {account, cursor.last + 1, event})) {
                    return false;
                }
                ++cursor.last;
            }
            return !db_->execute("DELETE FROM im_waiting");
        });
        cursors_.clear();   // read again: a rolled-back adoption gave no seqs
        if (!ok) throw std::runtime_error("the waiting IM messages cannot become events");
    }

    std::mutex mutex_;
    std::unique_ptr<platform::Database> db_;
    std::unordered_map<std::string, Cursor> cursors_;
    Cursor scratch_;
    StandinIMBlocks blocks_;   // the table, read once
};

}  // namespace

std::shared_ptr<StandinIMStore> StandinIMStore::inFile(const std::filesystem::path& file, bool durable) {
    using Sync = platform::DatabaseOptions::Sync;
    auto opening = platform::Database::open(file, platform::Database::Mode::openOrCreate,
                                            {.sync = durable ? Sync::full : Sync::normal});
    if (opening.error) throw std::runtime_error(fmt::format("cannot open the IM store: {}", opening.error->message));
    return std::make_shared<SqliteIMStore>(std::move(opening.database));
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
