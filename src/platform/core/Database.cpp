#include "platform/core/Database.h"

#include <sqlite3.h>

#include <cmath>
#include <fmt/format.h>

namespace platform {

namespace {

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

// --- Database

Database::Database(std::filesystem::path path, sqlite3* handle) : path_(std::move(path)), db_(handle) {}

Database::~Database() { close(); }

DatabaseOpening Database::open(const std::filesystem::path& file, Mode mode, Duration busyTimeout) {
    DatabaseOpening result;
    std::error_code ec;
    const bool existed = std::filesystem::exists(file, ec);
    if (!existed && mode == Mode::openExisting) {
        result.error = DatabaseError{DatabaseError::Kind::cannotOpen, SQLITE_CANTOPEN,
                                     fmt::format("no database file at {}", file.string())};
        return result;
    }
    sqlite3* handle = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX |
                      (mode == Mode::openOrCreate ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(file.c_str(), &handle, flags, nullptr);
    auto fail = [&](int code) {
        DatabaseError error{kindOf(code), code, handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code)};
        if (error.kind == DatabaseError::Kind::statement) error.kind = DatabaseError::Kind::cannotOpen;
        error.message = fmt::format("{}: {}", file.string(), error.message);
        sqlite3_close_v2(handle);
        result.error = std::move(error);
        return std::move(result);
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, static_cast<int>(busyTimeout.count() * 1000));
    // SQLite reads the file lazily: read the schema now, so that a file that is no database
    // (or a damaged one) is reported here. The schema count also makes an empty new file real.
    rc = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(sqlite3_extended_errcode(handle));
    result.database.reset(new Database(file, handle));
    result.created = !existed;
    return result;
}

void Database::close() {
    std::lock_guard lock(mutex_);
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool Database::isOpen() {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

DatabaseError Database::errorFrom(int code) const {
    const int extended = db_ ? sqlite3_extended_errcode(db_) : code;
    return DatabaseError{kindOf(extended ? extended : code), extended ? extended : code,
                         db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code)};
}

std::optional<DatabaseError> Database::executeScript(std::string_view script) {
    std::lock_guard lock(mutex_);
    if (!db_) return closedError();
    const std::string text(script);
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return std::nullopt;
    DatabaseError error = errorFrom(rc);
    if (message) error.message = message;
    sqlite3_free(message);
    return error;
}

std::optional<DatabaseError> Database::execute(std::string_view sql, const std::vector<DatabaseValue>& values) {
    return run(sql, values, false).error;
}

DatabaseQuery Database::query(std::string_view sql, const std::vector<DatabaseValue>& values) {
    return run(sql, values, true);
}

std::int64_t Database::changes() {
    std::lock_guard lock(mutex_);
    return db_ ? sqlite3_changes64(db_) : 0;
}

DatabaseQuery Database::run(std::string_view sql, const std::vector<DatabaseValue>& values, bool keepRows) {
    DatabaseQuery result;
    std::lock_guard lock(mutex_);
    if (!db_) {
        result.error = closedError();
        return result;
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        result.error = errorFrom(rc);
        return result;
    }
    struct Finalize {
        sqlite3_stmt* s;
        ~Finalize() { sqlite3_finalize(s); }
    } finalize{stmt};
    const std::string rest = tail ? std::string(tail, sql.data() + sql.size() - tail) : std::string();
    if (!stmt || !onlyTrailing(rest.c_str())) {
        result.error = DatabaseError{DatabaseError::Kind::statement, SQLITE_MISUSE,
                                     stmt ? "more than one statement" : "no statement"};
        return result;
    }
    if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(values.size())) {
        result.error = DatabaseError{DatabaseError::Kind::statement, SQLITE_RANGE,
                                     fmt::format("the statement takes {} values, {} given",
                                                 sqlite3_bind_parameter_count(stmt), values.size())};
        return result;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        const auto& v = values[i];
        if (std::holds_alternative<std::nullptr_t>(v)) {
            rc = sqlite3_bind_null(stmt, index);
        } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
            rc = sqlite3_bind_int64(stmt, index, *n);
        } else if (const auto* d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(stmt, index, *d);
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            rc = sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            const auto& b = std::get<DatabaseBlob>(v);
            // An empty blob is bound as a zero-length blob, not as NULL.
            rc = sqlite3_bind_blob64(stmt, index, b.empty() ? "" : static_cast<const void*>(b.data()), b.size(),
                                     SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            result.error = errorFrom(rc);
            return result;
        }
    }
    const int columns = sqlite3_column_count(stmt);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!keepRows) continue;
        DatabaseRow row;
        for (int c = 0; c < columns; ++c) {
            const char* name = sqlite3_column_name(stmt, c);
            DatabaseValue value;
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                value = static_cast<std::int64_t>(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                value = sqlite3_column_double(stmt, c);
                break;
            case SQLITE_TEXT: {
                const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                value = std::string(chars ? chars : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
                break;
            }
            case SQLITE_BLOB: {
                const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, c));
                const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
                value = bytes ? DatabaseBlob(bytes, bytes + size) : DatabaseBlob();
                break;
            }
            default:
                value = nullptr;
            }
            row.append(name ? name : "", std::move(value));
        }
        result.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        result.rows.clear();
        result.error = errorFrom(rc);
    }
    return result;
}

}  // namespace platform
