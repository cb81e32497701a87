#pragma once
// A small SQLite connection: open or create a file, run a script of several statements, run one
// statement with bound values, read result rows by column name. Values only ever reach SQLite as
// bound parameters, never pasted into the statement text. Every failure comes back as a value
// (DatabaseError) with its kind, so that a caller can tell a corrupt or unreadable file (which it
// may delete and build anew) from a statement that is simply wrong.
//
// Opening checks that the file really is a database (reads its schema), so a file of garbage is
// reported at open rather than at the first statement. A connection waits up to busyTimeout for
// another connection's write lock instead of failing at once, and serialises its own use, so it
// may be shared between threads.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Clock.h"

struct sqlite3;

namespace platform {

using DatabaseBlob = std::vector<std::uint8_t>;
// A column or parameter value: NULL, integer, real, text or blob.
using DatabaseValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, DatabaseBlob>;

struct DatabaseError {
    enum class Kind {
        cannotOpen,  // the file is missing (when not to be created), unreadable or its folder is
        corrupt,     // the file is not a database, or a damaged one
        busy,        // another connection held the lock beyond the busy time-out
        closed,      // the connection was closed or never opened
        statement,   // the statement failed: bad SQL, a constraint, a wrong parameter count
    };
    Kind kind = Kind::statement;
    int code = 0;          // SQLite's extended result code, 0 when none
    std::string message;   // SQLite's message, or ours

    // The file itself is at fault: the caller may delete it and create it anew.
    bool fileIsDamaged() const { return kind == Kind::corrupt || kind == Kind::cannotOpen; }
};

// One result row: its columns by name (the first column of a name wins).
class DatabaseRow {
public:
    bool has(std::string_view column) const;
    bool isNull(std::string_view column) const;  // also true for a missing column
    const DatabaseValue* value(std::string_view column) const;
    // The column as text (integers and reals printed, blobs as their bytes), none when NULL or missing.
    std::optional<std::string> text(std::string_view column) const;
    std::optional<std::int64_t> integer(std::string_view column) const;
    // The column's bytes (text or blob), none when NULL or missing.
    std::optional<DatabaseBlob> blob(std::string_view column) const;

    void append(std::string name, DatabaseValue value);

private:
    std::vector<std::pair<std::string, DatabaseValue>> columns_;
};

struct DatabaseQuery {
    std::vector<DatabaseRow> rows;
    std::optional<DatabaseError> error;
    bool ok() const { return !error; }
};

class Database;

struct DatabaseOpening {
    std::unique_ptr<Database> database;  // present exactly when error is absent
    std::optional<DatabaseError> error;
    bool created = false;                // the file did not exist and was made
};

class Database {
public:
    enum class Mode { openExisting, openOrCreate };

    // Opens the file; with openOrCreate a missing file (not its folder) is created empty.
    static DatabaseOpening open(const std::filesystem::path& file, Mode mode = Mode::openOrCreate,
                                Duration busyTimeout = Duration(5));
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Runs every statement of `script` in turn, stopping at the first failure. No parameters.
    std::optional<DatabaseError> executeScript(std::string_view script);
    // Runs one statement with `values` bound to its parameters ("?" in order); rows it may
    // return are dropped. Exactly one statement: trailing text other than blanks and ";" fails.
    std::optional<DatabaseError> execute(std::string_view sql, const std::vector<DatabaseValue>& values = {});
    // Runs one statement with bound values and returns all its rows.
    DatabaseQuery query(std::string_view sql, const std::vector<DatabaseValue>& values = {});
    // Rows changed by the last successful execute() of this connection.
    std::int64_t changes();

    // Closes the connection; every later call fails with Kind::closed.
    void close();
    bool isOpen();

private:
    Database(std::filesystem::path path, sqlite3* handle);
    DatabaseError errorFrom(int code) const;
    DatabaseQuery run(std::string_view sql, const std::vector<DatabaseValue>& values, bool keepRows);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

}  // namespace platform
