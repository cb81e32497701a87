#pragma once
// The HTTP response cache: one SQLite file, "HTTPRequestCache.sqlite" in Library/Caches, with
// one table "HTTPCache" created by the app resource "JJHTTPCacheCreateSQL.sql". Rows are keyed
// by the cache key; a store replaces the row of the same key and stamps it with the present
// moment of the main run loop's clock, in UTC; the clean-up deletes rows stored before a moment,
// compared in UTC too. Every value reaches SQLite as a bound parameter, so any key works.
//
// Opening makes the file and its table when missing. A file that is damaged or cannot be opened
// is reported in the log and built anew, empty; damage found later by a statement does the same.
// When even a new file cannot be made, the cache stays without a database: look-ups miss and
// stores and clean-ups return false. Nothing here crashes on a bad file.
//
// The file is in write-ahead-log mode and a commit is not flushed to the disk on its own (a power
// cut may lose the last replies stored, never the file). Thread-safe: one connection per helper,
// used under a lock; two helpers (or processes) on one file take turns at writing rather than
// fail, so concurrent stores are all kept.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "JJHttpCacheModel.h"
#include "JJHttpCacheStrategyModel.h"
#include "platform/core/Clock.h"
#include "platform/core/Database.h"

namespace muyou {

class JJCacheDataHelper {
public:
    static constexpr const char* kFileName = "HTTPRequestCache.sqlite";
    static constexpr const char* kTableName = "HTTPCache";
    static constexpr const char* kCreateScript = "JJHTTPCacheCreateSQL";  // resource name, type "sql"
    static constexpr double kKeepSeconds = 2592000;  // 30 days: older rows go at first use

    // How the last setupDatabase() went.
    enum class Setup {
        opened,       // the file existed and was opened
        created,      // the file was made with its table
        rebuilt,      // the file was damaged or unopenable, was deleted and made anew
        unavailable,  // no database: every statement fails
    };

    // The shared cache on Library/Caches of the current home, set up and cleaned on first use.
    // When the home changes (tests), the next call moves it to the new home's file.
    static JJCacheDataHelper& sharedCacheDataHelper();

    // A cache on `file`: setupDatabase() then cacheClean().
    explicit JJCacheDataHelper(std::filesystem::path file);
    ~JJCacheDataHelper();
    JJCacheDataHelper(const JJCacheDataHelper&) = delete;
    JJCacheDataHelper& operator=(const JJCacheDataHelper&) = delete;

    // Opens the file, creating it and its table when missing, rebuilding it when damaged.
    Setup setupDatabase();
    Setup lastSetup() const;
    bool isOpen() const;
    const std::filesystem::path& path() const { return file_; }

    // Deletes the rows stored more than 30 days before now.
    bool cacheClean();
    // Deletes the rows stored before `date`; every row without one. The database's success.
    bool clearCacheBeforeDate(std::optional<platform::WallTime> date);
    // The row of `key` as a model; without one (or on failure) a model of that key and no reply.
    JJHttpCacheModel queryCacheWithUrl(const std::string& key);
    // Stores the model's reply under its `url` with the present moment, replacing an older row.
    bool updateCacheWithModel(const JJHttpCacheModel& model);
    // Closes the database; later statements fail until setupDatabase() runs again.
    void close();

private:
    Setup setupLocked();
    bool rebuildLocked(const platform::DatabaseError& why);
    // After a failed statement: rebuilds the file when the failure shows it damaged.
    void noteFailureLocked(const char* what, const platform::DatabaseError& error);
    void moveTo(std::filesystem::path file);

    std::filesystem::path file_;
    std::unique_ptr<platform::Database> database_;
    Setup setup_ = Setup::unavailable;
    mutable std::mutex mutex_;
};

}  // namespace muyou
