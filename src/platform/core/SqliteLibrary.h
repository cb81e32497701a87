#pragma once
// SQLite, opened when the first database is (platform/core/LazyLibrary.h): a start that draws its
// first screen before it reads or writes a store does not pay for mapping and relocating it.

#include <string>

#include <sqlite3.h>

#include "platform/core/LazyLibrary.h"

namespace platform {

namespace detail {

#define MUYOU_SQLITE_FUNCTIONS(X)                                                                   \
    X(sqlite3_bind_blob64) X(sqlite3_bind_double) X(sqlite3_bind_int64) X(sqlite3_bind_null)     \
    X(sqlite3_bind_parameter_count) X(sqlite3_bind_text64) X(sqlite3_busy_handler)               \
    X(sqlite3_clear_bindings) X(sqlite3_reset)                                                   \
    X(sqlite3_changes64) X(sqlite3_close_v2) X(sqlite3_column_blob) X(sqlite3_column_bytes)      \
    X(sqlite3_column_count) X(sqlite3_column_double) X(sqlite3_column_int64)                     \
    X(sqlite3_column_name) X(sqlite3_column_text) X(sqlite3_column_type) X(sqlite3_errmsg)       \
    X(sqlite3_errstr) X(sqlite3_extended_errcode) X(sqlite3_extended_result_codes)               \
    X(sqlite3_finalize) X(sqlite3_get_autocommit) X(sqlite3_open_v2) X(sqlite3_prepare_v2)       \
    X(sqlite3_sql) X(sqlite3_step) X(sqlite3_stmt_readonly)

struct SqliteFunctions {
    MUYOU_SQLITE_FUNCTIONS(MUYOU_LAZY_SLOT)
};

}  // namespace detail

// The functions, the library opened at the first call (thread-safe); null when it cannot be
// opened, sqliteError() then saying why.
const detail::SqliteFunctions* sqliteFunctions();
const std::string& sqliteError();

}  // namespace platform
