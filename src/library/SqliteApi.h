#pragma once
// The SQLite entry points SqliteDatabase calls, looked up by name in the loaded library. Only the
// library's declarations are used here; nothing links against it, so the process holds exactly the
// one SQLite that LoadLibraryA bound. Included by the SqliteDatabase sources only.

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "library/SqliteDatabase.h"

// clang-format off
#define ORVO_SQLITE_ENTRIES(X)                                                                         \
    X(open_v2) X(open) X(key) X(rekey) X(close_v2) X(exec) X(free) X(errcode) X(errmsg) X(system_errno) \
    X(libversion) X(busy_timeout) X(prepare_v2) X(sql) X(bind_blob) X(bind_text) X(clear_bindings)     \
    X(step) X(finalize) X(reset) X(data_count) X(get_table) X(free_table)                              \
    X(column_count) X(column_bytes) X(column_name) X(column_table_name) X(column_database_name)        \
    X(column_decltype) X(column_type) X(column_text) X(column_int) X(column_double) X(column_int64)    \
    X(column_blob) X(interrupt) X(changes) X(last_insert_rowid)                                        \
    X(backup_init) X(backup_step) X(backup_remaining) X(backup_pagecount) X(backup_finish) X(sleep)    \
    X(create_function) X(user_data) X(value_type) X(value_bytes) X(value_text) X(value_blob)           \
    X(value_double) X(value_int) X(value_int64)                                                        \
    X(result_text) X(result_blob) X(result_int) X(result_int64) X(result_double) X(result_null)
// clang-format on

// nullptr for an entry the library lacks: the operations that need it give their failure value.
struct SqliteDatabase::Api {
#define ORVO_SQLITE_MEMBER(name) decltype(&::sqlite3_##name) name = nullptr;
    ORVO_SQLITE_ENTRIES(ORVO_SQLITE_MEMBER)
#undef ORVO_SQLITE_MEMBER
};

template <typename Fn>
Fn SqliteDatabase::Entry(Fn Api::*field) const {
    return m_api ? m_api->*field : nullptr;
}

namespace orvo::library::sqlite {

// Code page 936 -> UTF-8 (characters that cannot be converted are replaced, never dropped).
std::string ToUtf8(std::string_view ansi);
// UTF-8 -> code page 936, ending at the first zero byte.
std::string FromUtf8(const void* utf8, int bytes);
std::string FromUtf8(const char* utf8_zero_terminated);
// A database file name as SQLite takes it: ":memory:" and "" as they are, others native UTF-8 paths.
std::string DatabasePath(std::string_view ansi_path);
void SetError(std::string* error, std::string text);

}  // namespace orvo::library::sqlite
