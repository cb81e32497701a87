/*
 * Stores HTTP replies in one SQLite table under a key, stamped with the time of storing.
 * Construction and moveTo() open the file and then drop old rows. Look-ups, stores and clean-ups
 * take mutex_ and give up at once while database_ is null. Their failures go to
 * noteFailureLocked(), which has a corrupt file deleted and made anew. Methods ending in Locked
 * expect the caller to hold mutex_.
 */
#include "JJCacheDataHelper.h"

#include <fmt/format.h>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/UnixTime.h"
#include "platform/views/core/Bundle.h"

namespace muyou {

using platform::Database;
using platform::DatabaseError;
using platform::WallTime;

namespace {

// Stamps and the clean-up's cut-off come from this same clock, so they can be compared.
WallTime now() { return platform::RunLoop::main().clock().now(); }

// The table's creation script from the app's resources; none when missing or unreadable.
std::optional<std::string> creationScript() {
    const auto path = platform::Bundle::main().pathForResource(JJCacheDataHelper::kCreateScript, "sql");
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The cache's file in write-ahead-log mode, its commits not flushed one by one: a reply lost to a
// power cut is fetched again, and the file stays whole.
platform::DatabaseOpening openCacheFile(const std::filesystem::path& file) {
    return Database::open(file, Database::Mode::openOrCreate, {.sync = platform::DatabaseOptions::Sync::normal});
}

// Takes SQLite's side files along with the main one, so that a new database does not meet the
// journals of the deleted one. A file that does not exist is no error, and failures are ignored.
void removeDatabaseFiles(const std::filesystem::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::filesystem::remove_all(file.string() + suffix, ec);
    }
}

// The values go by position: key, bytes and stamp are bound, and three empty texts fill the rest,
// so the table must have exactly six columns.
const std::string kStore = std::string("REPLACE INTO ") + JJCacheDataHelper::kTableName +
                           " VALUES ( ? , ? , ? , '' , '' , '' )";
const std::string kLookUp = std::string("SELECT * FROM ") + JJCacheDataHelper::kTableName + " WHERE url = ? LIMIT 1";
const std::string kClearAll = std::string("DELETE FROM ") + JJCacheDataHelper::kTableName;
// Strictly earlier rows go; one stamped at the cut-off stays. SQLite's datetime() gives null for
// text it cannot read, and the comparison then deletes nothing.
const std::string kClearOld = kClearAll + " WHERE updateTime < datetime( ? )";

}  // namespace

// The Caches path is worked out on each call, and the one object follows when it has changed. The
// lock covers both the creation and the move, so two first callers cannot make two objects.
JJCacheDataHelper& JJCacheDataHelper::sharedCacheDataHelper() {
    static std::mutex creation;
    std::lock_guard lock(creation);
    static JJCacheDataHelper* shared = nullptr;
    const auto file = platform::Sandbox::caches() / kFileName;
    if (!shared) {
        shared = new JJCacheDataHelper(file);  // lives to the end of the process
    } else if (shared->path() != file) {
        shared->moveTo(file);
    }
    return *shared;
}

JJCacheDataHelper::JJCacheDataHelper(std::filesystem::path file) : file_(std::move(file)) {
    setupDatabase();
    cacheClean();
}

JJCacheDataHelper::~JJCacheDataHelper() = default;

// The inner block ends the lock before cacheClean(), which takes mutex_ itself.
void JJCacheDataHelper::moveTo(std::filesystem::path file) {
    {
        std::lock_guard lock(mutex_);
        database_.reset();
        file_ = std::move(file);
        setupLocked();
    }
    cacheClean();
}

JJCacheDataHelper::Setup JJCacheDataHelper::setupDatabase() {
    std::lock_guard lock(mutex_);
    return setupLocked();
}

JJCacheDataHelper::Setup JJCacheDataHelper::lastSetup() const {
    std::lock_guard lock(mutex_);
    return setup_;
}

bool JJCacheDataHelper::isOpen() const {
    std::lock_guard lock(mutex_);
    return database_ != nullptr;
}

// Opens file_ and runs the creation script, recording the result in setup_. database_ is set just
// at the end, so a failure on the way leaves it null unless the rebuild succeeds.
JJCacheDataHelper::Setup JJCacheDataHelper::setupLocked() {
    database_.reset();
    auto opening = openCacheFile(file_);
    if (opening.error) {
        platform::logf("HTTP cache: cannot open {}: {}", file_.string(), opening.error->message);
        setup_ = rebuildLocked(*opening.error) ? Setup::rebuilt : Setup::unavailable;
        return setup_;
    }
    // The script only creates what is missing, so an existing file whose table went missing
    // (made but never finished) is completed too.
    const auto script = creationScript();
    std::optional<DatabaseError> failure;
    if (!script) {
        failure = DatabaseError{DatabaseError::Kind::statement, 0, fmt::format("no resource {}.sql", kCreateScript)};
    } else {
        failure = opening.database->executeScript(*script);
    }
    if (failure) {
        platform::logf("数据库建表失败 {}", failure->message);
        // Other failures, a missing script among them, are logged and the file stays in use, since
        // an existing file may already have its table.
        if (failure->fileIsDamaged()) {
            // rebuildLocked() resets the member, not this local connection, which has to be
            // dropped before the files are deleted.
            opening.database.reset();
            setup_ = rebuildLocked(*failure) ? Setup::rebuilt : Setup::unavailable;
            return setup_;
        }
    }
    database_ = std::move(opening.database);
    setup_ = opening.created ? Setup::created : Setup::opened;
    return setup_;
}

// Deletes data, so it acts on a damaged file alone; after any other error the file is left as it
// is. On false database_ stays null, and the cache then answers every look-up with a miss.
bool JJCacheDataHelper::rebuildLocked(const DatabaseError& why) {
    database_.reset();
    if (!why.fileIsDamaged()) return false;
    platform::logf("HTTP cache: {} is unusable; it is deleted and made anew", file_.string());
    removeDatabaseFiles(file_);
    auto opening = openCacheFile(file_);
    if (opening.error) {
        platform::logf("HTTP cache: cannot make {}: {}", file_.string(), opening.error->message);
        return false;
    }
    const auto script = creationScript();
    if (!script) {
        platform::logf("数据库建表失败 no resource {}.sql", kCreateScript);
        return false;
    }
    if (auto failure = opening.database->executeScript(*script)) {
        platform::logf("数据库建表失败 {}", failure->message);
        return false;
    }
    database_ = std::move(opening.database);
    return true;
}

// May replace or clear database_, so callers must test it again before using it.
void JJCacheDataHelper::noteFailureLocked(const char* what, const DatabaseError& error) {
    platform::logf("HTTP cache: {} failed: {}", what, error.message);
    if (error.kind == DatabaseError::Kind::corrupt) setup_ = rebuildLocked(error) ? Setup::rebuilt : Setup::unavailable;
}

bool JJCacheDataHelper::cacheClean() {
    return clearCacheBeforeDate(now() - std::chrono::seconds(static_cast<long long>(kKeepSeconds)));
}

// No date empties the whole table. False means that there was no open database or that the
// statement failed.
bool JJCacheDataHelper::clearCacheBeforeDate(std::optional<WallTime> date) {
    std::lock_guard lock(mutex_);
    if (!database_) return false;
    std::optional<DatabaseError> error;
    if (date) {
        // The cut-off is written in UTC like the stored moments: "yyyy-MM-dd HH:mm:ss".
        error = database_->execute(kClearOld, {cacheTimeText(*date).substr(0, 19)});
    } else {
        error = database_->execute(kClearAll);
    }
    if (error) noteFailureLocked("clean-up", *error);
    return !error;
}

// A miss, a failed look-up and a closed cache look alike to the caller: a model holding just the
// key. Age is not checked here; a stored reply comes back however old it is.
JJHttpCacheModel JJCacheDataHelper::queryCacheWithUrl(const std::string& key) {
    JJHttpCacheModel model;
    model.url = key;
    std::lock_guard lock(mutex_);
    if (!database_) return model;
    auto result = database_->query(kLookUp, {key});
    if (result.error) {
        noteFailureLocked("look-up", *result.error);
        return model;
    }
    if (result.rows.empty()) return model;
    return JJHttpCacheModel::fromRow(result.rows.front());
}

// The row gets the time of this call, whatever times the model carries. A model without data is
// stored with a null in place of the bytes.
bool JJCacheDataHelper::updateCacheWithModel(const JJHttpCacheModel& model) {
    platform::DatabaseValue bytes = nullptr;
    if (model.responseData) bytes = platform::DatabaseBlob(*model.responseData);
    const std::string stamp = cacheTimeText(now());
    std::lock_guard lock(mutex_);
    if (!database_) return false;
    auto error = database_->execute(kStore, {model.url, bytes, stamp});
    if (error) {
        // One retry at most, and its result becomes the return value. database_ is null here if
        // the rebuild failed.
        noteFailureLocked("store", *error);
        // A damaged file was just made anew: the reply goes into the new one.
        if (error->kind == DatabaseError::Kind::corrupt && database_) error = database_->execute(kStore, {model.url, bytes, stamp});
    }
    return !error;
}

// Afterwards look-ups miss and stores return false until a new set-up opens the file again.
void JJCacheDataHelper::close() {
    std::lock_guard lock(mutex_);
    database_.reset();
    setup_ = Setup::unavailable;
}

}  // namespace muyou
