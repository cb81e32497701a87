#include "platform/core/Database.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/SqliteLibrary.h"

namespace platform {

namespace {

// SQLite's functions. Every connection is made by open(), which first makes sure the library is
// there, so the others find it loaded.
const detail::SqliteFunctions& sq() {
    return *sqliteFunctions();
}

DatabaseError::Kind kindOf(int code) {
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DatabaseError::Kind::corrupt;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
        return DatabaseError::Kind::cannotOpen;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseError::Kind::busy;
    default:
        return DatabaseError::Kind::statement;
    }
}

DatabaseError closedError() {
    return {DatabaseError::Kind::closed, 0, "the database is not open"};
}

// True when `rest` holds nothing but blanks, semicolons and comments.
bool onlyTrailing(const char* rest) {
    if (!rest) return true;
    for (; *rest; ++rest) {
        const char c = *rest;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';') continue;
        if (c == '-' && rest[1] == '-') {
            while (*rest && *rest != '\n') ++rest;
            if (!*rest) return true;
            continue;
        }
        return false;
    }
    return true;
}

// Skips blanks and comments ("-- to the line's end", "/* ... */").
const char* skipBlanks(const char* at, const char* end) {
    while (at < end) {
        if (std::isspace(static_cast<unsigned char>(*at))) {
            ++at;
        } else if (end - at >= 2 && at[0] == '-' && at[1] == '-') {
            while (at < end && *at != '\n') ++at;
        } else if (end - at >= 2 && at[0] == '/' && at[1] == '*') {
            constexpr std::string_view closing = "*/";
            const char* close = std::search(at + 2, end, closing.begin(), closing.end());
            at = close == end ? end : close + 2;
        } else {
            break;
        }
    }
    return at;
}

// Takes the word at `at` when it is `word` (any case).
bool takeWord(const char*& at, const char* end, std::string_view word) {
    at = skipBlanks(at, end);
    if (std::size_t(end - at) < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(at[i])) != word[i]) return false;
    }
    const char* after = at + word.size();
    if (after < end && (std::isalnum(static_cast<unsigned char>(*after)) || *after == '_')) return false;
    at = after;
    return true;
}

// Whether the statement writes, or opens a transaction that takes the write lock at its start
// ("BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"), which SQLite counts as not writing.
bool writes(sqlite3_stmt* stmt) {
    if (!sq().sqlite3_stmt_readonly(stmt)) return true;
    const char* sql = sq().sqlite3_sql(stmt);
    if (!sql) return false;
    const char* end = sql + std::char_traits<char>::length(sql);
    const char* at = sql;
    if (!takeWord(at, end, "BEGIN")) return false;
    const char* kind = at;
    return takeWord(at, end, "IMMEDIATE") || takeWord(kind, end, "EXCLUSIVE");
}

// A writer that finds the file's lock taken (by another process) tries again after this pause,
// as long as its time-out allows: even, short pauses rather than ever longer ones, so that it
// notices the lock free soon after a commit.
constexpr std::chrono::milliseconds kBusyRetry{1};

}  // namespace

// The time-out and when the present wait for the file's lock began.
struct Database::BusyWait {
    Duration budget;
    std::chrono::steady_clock::time_point since;
};

namespace {

int retryWhileBusy(void* context, int count) {
    auto* wait = static_cast<Database::BusyWait*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) wait->since = now;
    if (now - wait->since >= wait->budget) return 0;
    std::this_thread::sleep_for(kBusyRetry);
    return 1;
}

}  // namespace

// The turns at writing one file, for the connections of this process: first come, first served.
struct Database::WriteTurn {
    // Waits until `who` is first in line and no one writes; false when the deadline came first.
    bool take(const void* who, std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex);
        line.push_back(who);
        const bool got = changed.wait_until(lock, deadline, [&] { return !holder && line.front() == who; });
        line.erase(std::ranges::find(line, who));
        if (got) {
            holder = who;
        } else {
            changed.notify_all();  // the one behind may be first now
        }
        return got;
    }

    void give(const void* who) {
        {
            std::lock_guard lock(mutex);
            if (holder != who) return;
            holder = nullptr;
        }
        changed.notify_all();
    }

    std::size_t waiting(const void* except) {
        std::lock_guard lock(mutex);
        return line.size() - std::size_t(std::ranges::count(line, except));
    }

    std::mutex mutex;
    std::condition_variable changed;
    const void* holder = nullptr;
    std::deque<const void*> line;
};

namespace {

// The turns of the file, shared by every connection of this process to it (the same device and
// inode, whatever path names it).
std::shared_ptr<Database::WriteTurn> writeTurnOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return nullptr;
    static std::mutex mutex;
    static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<Database::WriteTurn>> turns;
    std::lock_guard lock(mutex);
    std::erase_if(turns, [](const auto& entry) { return entry.second.expired(); });
    auto& known = turns[{info.st_dev, info.st_ino}];
    auto turn = known.lock();
    if (!turn) {
        turn = std::make_shared<Database::WriteTurn>();
        known = turn;
    }
    return turn;
}

}  // namespace

// --- DatabaseRow

void DatabaseRow::append(std::string name, DatabaseValue value) {
    columns_.emplace_back(std::move(name), std::move(value));
}

const DatabaseValue* DatabaseRow::value(std::string_view column) const {
    for (const auto& [name, value] : columns_) {
        if (name == column) return &value;
    }
    return nullptr;
}

bool DatabaseRow::has(std::string_view column) const { return value(column) != nullptr; }

bool DatabaseRow::isNull(std::string_view column) const {
    const auto* v = value(column);
    return !v || std::holds_alternative<std::nullptr_t>(*v);
}

std::optional<std::string> DatabaseRow::text(std::string_view column) const {
    const auto* v = value(column);
    if (!v) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(v)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(v)) return fmt::format("{}", *d);
    if (const auto* b = std::get_if<DatabaseBlob>(v)) return std::string(b->begin(), b->end());
    return std::nullopt;
}

std::optional<std::int64_t> DatabaseRow::integer(std::string_view column) const {
    const auto* v = value(column);
    if (!v) return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(v)) return *i;
    if (const auto* d = std::get_if<double>(v); d && std::isfinite(*d)) return static_cast<std::int64_t>(*d);
    return std::nullopt;
}

std::optional<DatabaseBlob> DatabaseRow::blob(std::string_view column) const {
    const auto* v = value(column);
    if (!v) return std::nullopt;
    if (const auto* b = std::get_if<DatabaseBlob>(v)) return *b;
    if (const auto* s = std::get_if<std::string>(v)) return DatabaseBlob(s->begin(), s->end());
    return std::nullopt;
}

// --- DatabaseCursor

bool DatabaseCursor::isNull(int column) const { return sq().sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t DatabaseCursor::integer(int column) const { return sq().sqlite3_column_int64(stmt_, column); }

std::string_view DatabaseCursor::text(int column) const {
    // The text first, then its length (SQLite's order: the length of the text form).
    const auto* chars = reinterpret_cast<const char*>(sq().sqlite3_column_text(stmt_, column));
    if (!chars) return {};
    return {chars, static_cast<std::size_t>(sq().sqlite3_column_bytes(stmt_, column))};
}

// --- Database

Database::Database(std::filesystem::path path, sqlite3* handle, Duration busyTimeout)
    : path_(std::move(path)), db_(handle), busy_(std::make_unique<BusyWait>()) {
    busy_->budget = busyTimeout;
    sq().sqlite3_extended_result_codes(db_, 1);
    sq().sqlite3_busy_handler(db_, retryWhileBusy, busy_.get());
}

Database::~Database() { close(); }

DatabaseOpening Database::open(const std::filesystem::path& file, Mode mode, DatabaseOptions options) {
    DatabaseOpening result;
    std::error_code ec;
    const bool existed = std::filesystem::exists(file, ec);
    if (!existed && mode == Mode::openExisting) {
        result.error = DatabaseError{DatabaseError::Kind::cannotOpen, SQLITE_CANTOPEN,
                                     fmt::format("no database file at {}", file.string())};
        return result;
    }
    if (!sqliteFunctions()) {
        result.error = DatabaseError{DatabaseError::Kind::cannotOpen, SQLITE_CANTOPEN, sqliteError()};
        return result;
    }
    sqlite3* handle = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX |
                      (mode == Mode::openOrCreate ? SQLITE_OPEN_CREATE : 0);
    const int rc = sq().sqlite3_open_v2(file.c_str(), &handle, flags, nullptr);
    auto fail = [&](DatabaseError error) {
        if (error.kind == DatabaseError::Kind::statement) error.kind = DatabaseError::Kind::cannotOpen;
        error.message = fmt::format("{}: {}", file.string(), error.message);
        result.database.reset();
        result.error = std::move(error);
        return std::move(result);
    };
    if (rc != SQLITE_OK) {
        DatabaseError error{kindOf(rc), rc, handle ? sq().sqlite3_errmsg(handle) : sq().sqlite3_errstr(rc)};
        sq().sqlite3_close_v2(handle);
        return fail(std::move(error));
    }
    result.database.reset(new Database(file, handle, options.busyTimeout));
    Database& db = *result.database;
    // SQLite reads the file lazily: read the schema now, so that a file that is no database
    // (or a damaged one) is reported here. The schema count also makes an empty new file real.
    if (auto error = db.executeScript("SELECT count(*) FROM sqlite_master")) return fail(std::move(*error));
    // The log mode stays with the file; switching waits for other connections' transactions.
    auto journal = db.query("PRAGMA journal_mode = WAL");
    if (journal.error && journal.error->fileIsDamaged()) return fail(std::move(*journal.error));
    const auto journalMode = journal.ok() && !journal.rows.empty() ? journal.rows[0].text("journal_mode") : std::nullopt;
    if (journalMode == "wal") {
        db.turn_ = writeTurnOf(file);
    } else {
        logWarning("database {} stays in journal mode {}: {}", file.string(), journalMode.value_or("?"),
             journal.error ? journal.error->message : std::string("no write-ahead log here"));
    }
    if (options.sync == DatabaseOptions::Sync::normal) {
        if (auto error = db.executeScript("PRAGMA synchronous = NORMAL")) return fail(std::move(*error));
    }
    result.created = !existed;
    return result;
}

void Database::close() {
    std::lock_guard lock(mutex_);
    dropStatements();
    if (db_) sq().sqlite3_close_v2(db_);
    db_ = nullptr;
    giveTurnBack();
}

void Database::giveTurnBack() {
    if (holdsTurn_) turn_->give(this);
    holdsTurn_ = false;
}

bool Database::isOpen() {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

std::size_t Database::writersWaiting() {
    std::lock_guard lock(mutex_);
    return turn_ ? turn_->waiting(this) : 0;
}

DatabaseError Database::errorFrom(int code) const {
    const int extended = db_ ? sq().sqlite3_extended_errcode(db_) : code;
    return DatabaseError{kindOf(extended ? extended : code), extended ? extended : code,
                         db_ ? sq().sqlite3_errmsg(db_) : sq().sqlite3_errstr(code)};
}

std::optional<DatabaseError> Database::executeScript(std::string_view script) {
    std::lock_guard lock(mutex_);
    if (!db_) return closedError();
    const char* at = script.data();
    const char* const end = at + script.size();
    while (at < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        const int rc = sq().sqlite3_prepare_v2(db_, at, static_cast<int>(end - at), &stmt, &tail);
        if (rc != SQLITE_OK) return errorFrom(rc);
        if (!stmt) break;  // nothing but blanks and comments left
        at = tail ? tail : end;
        struct Finalize {
            sqlite3_stmt* s;
            ~Finalize() { sq().sqlite3_finalize(s); }
        } finalize{stmt};
        if (auto error = step(stmt, nullptr, nullptr)) return error;
    }
    return std::nullopt;
}

std::optional<DatabaseError> Database::execute(std::string_view sql, const std::vector<DatabaseValue>& values) {
    return run(sql, values, false).error;
}

DatabaseQuery Database::query(std::string_view sql, const std::vector<DatabaseValue>& values) {
    return run(sql, values, true);
}

std::optional<DatabaseError> Database::forEachRow(std::string_view sql, const std::vector<DatabaseValue>& values,
                                                  const RowReader& row) {
    return run(sql, values, false, &row).error;
}

std::int64_t Database::changes() {
    std::lock_guard lock(mutex_);
    return db_ ? sq().sqlite3_changes64(db_) : 0;
}

sqlite3_stmt* Database::statement(std::string_view sql, std::optional<DatabaseError>& error) {
    if (const auto kept = statements_.find(sql); kept != statements_.end()) return kept->second;
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sq().sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        error = errorFrom(rc);
        return nullptr;
    }
    const std::string rest = tail ? std::string(tail, sql.data() + sql.size() - tail) : std::string();
    if (!stmt || !onlyTrailing(rest.c_str())) {
        sq().sqlite3_finalize(stmt);
        error = DatabaseError{DatabaseError::Kind::statement, SQLITE_MISUSE, stmt ? "more than one statement" : "no statement"};
        return nullptr;
    }
    // Statements made from varying text would pile up: past this many, the kept ones go.
    constexpr std::size_t kKeptStatements = 64;
    if (statements_.size() >= kKeptStatements) dropStatements();
    statements_.emplace(std::string(sql), stmt);
    return stmt;
}

void Database::dropStatements() {
    for (const auto& [sql, stmt] : statements_) sq().sqlite3_finalize(stmt);
    statements_.clear();
}

DatabaseQuery Database::run(std::string_view sql, const std::vector<DatabaseValue>& values, bool keepRows,
                            const RowReader* reader) {
    DatabaseQuery result;
    std::lock_guard lock(mutex_);
    if (!db_) {
        result.error = closedError();
        return result;
    }
    sqlite3_stmt* const stmt = statement(sql, result.error);
    if (!stmt) return result;
    // The statement is kept for the next run: reset (which ends its reading of the file) and its
    // values let go, however this run ends.
    struct Rewind {
        sqlite3_stmt* s;
        ~Rewind() {
            sq().sqlite3_reset(s);
            sq().sqlite3_clear_bindings(s);
        }
    } rewind{stmt};
    if (sq().sqlite3_bind_parameter_count(stmt) != static_cast<int>(values.size())) {
        result.error = DatabaseError{DatabaseError::Kind::statement, SQLITE_RANGE,
                                     fmt::format("the statement takes {} values, {} given",
                                                 sq().sqlite3_bind_parameter_count(stmt), values.size())};
        return result;
    }
    int rc = SQLITE_OK;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        const auto& v = values[i];
        if (std::holds_alternative<std::nullptr_t>(v)) {
            rc = sq().sqlite3_bind_null(stmt, index);
        } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
            rc = sq().sqlite3_bind_int64(stmt, index, *n);
        } else if (const auto* d = std::get_if<double>(&v)) {
            rc = sq().sqlite3_bind_double(stmt, index, *d);
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            rc = sq().sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            const auto& b = std::get<DatabaseBlob>(v);
            // An empty blob is bound as a zero-length blob, not as NULL.
            rc = sq().sqlite3_bind_blob64(stmt, index, b.empty() ? "" : static_cast<const void*>(b.data()), b.size(),
                                     SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            result.error = errorFrom(rc);
            return result;
        }
    }
    if (auto error = step(stmt, keepRows ? &result.rows : nullptr, reader)) result.error = std::move(error);
    return result;
}

std::optional<DatabaseError> Database::step(sqlite3_stmt* stmt, std::vector<DatabaseRow>* rows, const RowReader* reader) {
    if (turn_ && !holdsTurn_ && writes(stmt)) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(busy_->budget);
        if (!turn_->take(this, deadline)) {
            return DatabaseError{DatabaseError::Kind::busy, SQLITE_BUSY,
                                 "database is locked: other writers of this process held it past the time-out"};
        }
        holdsTurn_ = true;
    }
    // The columns, asked once for all the rows at the first: a statement kept from an earlier
    // run is prepared again within its first step when the tables have changed since.
    int columns = -1;
    std::vector<std::string> names;
    int rc;
    while ((rc = sq().sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!rows) {
            if (reader) (*reader)(DatabaseCursor(stmt));
            continue;
        }
        if (columns < 0) {
            columns = sq().sqlite3_column_count(stmt);
            names.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                const char* name = sq().sqlite3_column_name(stmt, c);
                names.emplace_back(name ? name : "");
            }
        }
        DatabaseRow row;
        for (int c = 0; c < columns; ++c) {
            DatabaseValue value;
            switch (sq().sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                value = static_cast<std::int64_t>(sq().sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                value = sq().sqlite3_column_double(stmt, c);
                break;
            case SQLITE_TEXT: {
                const auto* chars = reinterpret_cast<const char*>(sq().sqlite3_column_text(stmt, c));
                value = std::string(chars ? chars : "", static_cast<std::size_t>(sq().sqlite3_column_bytes(stmt, c)));
                break;
            }
            case SQLITE_BLOB: {
                const auto* bytes = static_cast<const std::uint8_t*>(sq().sqlite3_column_blob(stmt, c));
                const auto size = static_cast<std::size_t>(sq().sqlite3_column_bytes(stmt, c));
                value = bytes ? DatabaseBlob(bytes, bytes + size) : DatabaseBlob();
                break;
            }
            default:
                value = nullptr;
            }
            row.append(names[static_cast<std::size_t>(c)], std::move(value));
        }
        rows->push_back(std::move(row));
    }
    std::optional<DatabaseError> error;
    if (rc != SQLITE_DONE) {
        if (rows) rows->clear();
        error = errorFrom(rc);
    }
    // The turn lasts while a transaction is open: to its commit or rollback.
    if (holdsTurn_ && sq().sqlite3_get_autocommit(db_)) giveTurnBack();
    return error;
}

}  // namespace platform
