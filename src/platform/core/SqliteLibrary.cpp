/*
 * Opens SQLite on the first call of either function and keeps the outcome in one shared static, so
 * a failed load is not tried again in this process.
 */
#include "platform/core/SqliteLibrary.h"

namespace platform {

namespace {

constexpr const char* kSqliteLibrary = "libsqlite3.so.0";

struct LoadedSqlite {
    // Runs after the member initialisers, so `ok = false` below cannot overwrite the result.
    LoadedSqlite() { ok = MUYOU_LOAD_LAZY_FUNCTIONS(MUYOU_SQLITE_FUNCTIONS, kSqliteLibrary, functions, error); }
    detail::SqliteFunctions functions;
    std::string error;
    bool ok = false;
};

const LoadedSqlite& loadedSqlite() {
    static const LoadedSqlite loaded;  // opened once, by whichever thread asks first
    return loaded;
}

}  // namespace

const detail::SqliteFunctions* sqliteFunctions() {
    const LoadedSqlite& loaded = loadedSqlite();
    return loaded.ok ? &loaded.functions : nullptr;
}

const std::string& sqliteError() {
    return loadedSqlite().error;
}

}  // namespace platform
