#pragma once
// A small SQLite connection: open or create a file, run a script of several statements, run one
// statement with bound values, read result rows by column name. Values only ever reach SQLite as
// bound parameters, never pasted into the statement text. Every failure comes back as a value
// (DatabaseError) with its kind, so that a caller can tell a corrupt or unreadable file (which it
// may delete and build anew) from a statement that is simply wrong.
//
// Opening checks that the file really is a database (reads its schema), so a file of garbage is
// reported at open rather than at the first statement, and puts the file in write-ahead-log mode:
// readers and one writer work at once, and a commit appends to the log instead of rewriting the
// file through a journal.
//
// Writers take turns. The connections of this process to one file write one after the other in
// the order they asked, so a connection that commits back to back cannot keep another waiting
// until it fails: SQLite's lock has no queue of its own, and the one that just let it go takes it
// again before a waiting one, which only polls, ever sees it free. A connection waits up to
// busyTimeout for its turn and for the file's lock (another process's writer), polling the lock
// at short, even intervals, and serialises its own use, so it may be shared between threads.
//
// A connection keeps the statements it has run, prepared, and runs the same text again without
// parsing it anew (a store that reads a page or adds a message many times pays SQLite's parser
// once); a kept statement holds no lock between runs.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/Clock.h"

struct sqlite3;
struct sqlite3_stmt;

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

// The current row of a statement run by Database::forEachRow, read in place by column index (0
// first, in the order the statement selects them): nothing is copied but what the reader takes.
// Valid only while it is handed over; the texts it gives last until the next row.
class DatabaseCursor {
public:
    bool isNull(int column) const;
    // The column as an integer (a real cut, anything else 0).
    std::int64_t integer(int column) const;
    // The column's bytes as text (an integer or a real printed), empty when NULL.
    std::string_view text(int column) const;

private:
    friend class Database;
    explicit DatabaseCursor(sqlite3_stmt* stmt) : stmt_(stmt) {}
    sqlite3_stmt* stmt_;
};

struct DatabaseQuery {
    std::vector<DatabaseRow> rows;
    std::optional<DatabaseError> error;
    bool ok() const { return !error; }
};

class Database;

struct DatabaseOptions {
    // How long a statement waits for other writers before it fails as busy.
    Duration busyTimeout = Duration(5);
    // full: a commit returns once it is on the disk. normal: commits reach the disk at the next
    // checkpoint of the log, so a power cut may lose the last of them, never the file's
    // consistency; for data that can be fetched again (a cache).
    enum class Sync { full, normal } sync = Sync::full;
};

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
                                DatabaseOptions options = {});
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
    // Runs one statement with bound values and hands each of its rows to `row` as it is read,
    // without making rows of them (for readers that make their own values of many rows). `row`
    // runs while the connection is held: it must not use this connection. On a failure, what the
    // rows handed over made is to be dropped.
    using RowReader = std::function<void(const DatabaseCursor& row)>;
    std::optional<DatabaseError> forEachRow(std::string_view sql, const std::vector<DatabaseValue>& values,
                                            const RowReader& row);
    // Rows changed by the last successful execute() of this connection.
    std::int64_t changes();
    // How many other connections of this process wait for their turn to write this file: a
    // long run of writes may let them in between its transactions.
    std::size_t writersWaiting();

    // Closes the connection; every later call fails with Kind::closed.
    void close();
    bool isOpen();

    // How the connection waits for other writers; defined beside the code.
    struct BusyWait;
    struct WriteTurn;

private:

    Database(std::filesystem::path path, sqlite3* handle, Duration busyTimeout);
    DatabaseError errorFrom(int code) const;
    // Runs a statement, keeping its rows in the result when `keepRows`, else handing them to
    // `reader` when given.
    DatabaseQuery run(std::string_view sql, const std::vector<DatabaseValue>& values, bool keepRows,
                      const RowReader* reader = nullptr);
    // Runs a prepared statement to its end, keeping its rows in `rows` when given (else handing
    // them to `reader` when given), in this connection's turn when it writes.
    std::optional<DatabaseError> step(sqlite3_stmt* stmt, std::vector<DatabaseRow>* rows, const RowReader* reader);
    void giveTurnBack();
    // The kept statement of `sql`, prepared and kept now when it is new; null with `error` set
    // when the text does not prepare or is not exactly one statement.
    sqlite3_stmt* statement(std::string_view sql, std::optional<DatabaseError>& error);
    void dropStatements();

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::unique_ptr<BusyWait> busy_;  // the busy handler's state; its address stays put
    std::shared_ptr<WriteTurn> turn_;  // the file's turns; none when not in write-ahead-log mode
    bool holdsTurn_ = false;
    std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> statements_;
};

}  // namespace platform
