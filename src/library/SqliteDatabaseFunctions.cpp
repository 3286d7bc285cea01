// Backup, SQL functions of our own and the values and results they work with.
#include "library/SqliteDatabase.h"

#include "library/SqliteApi.h"
#include "library/SqliteDatabaseUse.h"

using namespace orvo::library::sqlite;

namespace {

// Pages copied per backup step; a 12-page database takes three steps of 5, 5 and 2 pages, with the
// progress callback running after each.
constexpr int kBackupPagesPerStep = 5;
// Milliseconds Backup sleeps after a step that found the source busy or locked, before stepping
// again.
constexpr int kBackupBusyWaitMs = 250;

}  // namespace

bool SqliteDatabase::Backup(std::string_view destination, const BackupProgress& progress,
                            std::string_view source_schema) {
    const SharedUse use(*this);
    const auto open = Entry(&Api::open);
    const auto close = Entry(&Api::close_v2);
    const auto init = Entry(&Api::backup_init);
    const auto step = Entry(&Api::backup_step);
    const auto remaining = Entry(&Api::backup_remaining);
    const auto page_count = Entry(&Api::backup_pagecount);
    const auto finish = Entry(&Api::backup_finish);
    const auto sleep = Entry(&Api::sleep);
    // If any SQLite entry the copy needs is missing, or the connection is not open, false comes
    // back before the destination file is touched.
    if (!open || !close || !init || !step || !remaining || !page_count || !finish || !sleep || !IsOpenFor("Backup")) {
        return false;
    }
    const std::string file = DatabasePath(destination);
    const std::string schema = ToUtf8(source_schema.empty() ? "main" : source_schema);
    sqlite3* target = nullptr;
    // SQLite can hand back a handle even when opening fails, so it is closed on this path as well.
    if (open(file.c_str(), &target) != SQLITE_OK) {
        close(target);
        return false;
    }
    // The copy of a keyed database is keyed alike, so that its songs are never written in the clear.
    if (const auto key = Entry(&Api::key); key && !m_key.empty()) {
        key(target, m_key.data(), static_cast<int>(m_key.size()));
    }
    sqlite3_backup* backup = init(target, "main", m_connection, schema.c_str());
    if (!backup) {
        close(target);
        return false;
    }
    int result = SQLITE_OK;
    do {
        result = step(backup, kBackupPagesPerStep);
        // The counts are read after the step, so with 12 pages the calls get (7, 12), (2, 12) and
        // (0, 12).
        if (progress) progress(remaining(backup), page_count(backup));
        if (result == SQLITE_BUSY || result == SQLITE_LOCKED) sleep(kBackupBusyWaitMs);
    } while (result == SQLITE_OK || result == SQLITE_BUSY || result == SQLITE_LOCKED);
    // finish gives SQLITE_OK only when no step failed, so a copy cut short by an error returns
    // false. The backup object is released either way.
    const int finished = finish(backup);
    close(target);
    return finished == SQLITE_OK;
}

bool SqliteDatabase::CreateFunction(std::string_view name, int argument_count, void* user_data, FunctionProc function,
                                    FunctionProc step, FinalProc final) {
    const SharedUse use(*this);
    const auto create = Entry(&Api::create_function);
    if (!create || !IsOpenFor("CreateFunction")) return false;
    const std::string utf8 = ToUtf8(name);
    // As with sqlite3_create_function, a scalar passes `function` with null `step` and `final`,
    // and an aggregate does the reverse. An argument_count of -1 accepts any number of arguments.
    return create(m_connection, utf8.c_str(), argument_count, SQLITE_ANY, user_data, function, step, final) ==
           SQLITE_OK;
}

void* SqliteDatabase::UserData(sqlite3_context* context) const {
    const SharedUse use(*this);
    const auto user_data = Entry(&Api::user_data);
    return user_data && context ? user_data(context) : nullptr;
}

int SqliteDatabase::ValueType(sqlite3_value* value) const {
    const SharedUse use(*this);
    const auto type = Entry(&Api::value_type);
    // 0 matches none of SQLite's type codes (1 to 5), so a missing entry or a null value is told
    // apart from an SQL NULL.
    return type && value ? type(value) : 0;
}

int SqliteDatabase::ValueBytes(sqlite3_value* value) const {
    const SharedUse use(*this);
    const auto bytes = Entry(&Api::value_bytes);
    return bytes && value ? bytes(value) : 0;
}

std::string SqliteDatabase::ValueText(sqlite3_value* value) const {
    const SharedUse use(*this);
    const auto text = Entry(&Api::value_text);
    if (!text || !value) return {};
    // The text is fetched before its length, so the byte count is that of the UTF-8 form just
    // produced. The nested ValueBytes use does not lock again.
    const unsigned char* utf8 = text(value);
    return utf8 ? FromUtf8(utf8, ValueBytes(value)) : std::string();
}

SqliteDatabase::Bytes SqliteDatabase::ValueBlob(sqlite3_value* value) const {
    const SharedUse use(*this);
    const auto blob = Entry(&Api::value_blob);
    if (!blob || !value) return {};
    // A zero-length blob can come back as a null pointer, which yields an empty Bytes.
    const auto* data = static_cast<const uint8_t*>(blob(value));
    return data ? Bytes(data, data + ValueBytes(value)) : Bytes();
}

double SqliteDatabase::ValueDouble(sqlite3_value* value) const {
    const SharedUse use(*this);
    const auto number = Entry(&Api::value_double);
    return number && value ? number(value) : 0.0;
}

int32_t SqliteDatabase::ValueInt(sqlite3_value* value) const {
    const SharedUse use(*this);
    const auto number = Entry(&Api::value_int);
    return number && value ? number(value) : 0;
}

int64_t SqliteDatabase::ValueInt64(sqlite3_value* value) const {
    const SharedUse use(*this);
    const auto number = Entry(&Api::value_int64);
    return number && value ? number(value) : 0;
}

void SqliteDatabase::ResultText(sqlite3_context* context, std::string_view text) const {
    const SharedUse use(*this);
    const auto result = Entry(&Api::result_text);
    if (!result || !context) return;
    // The length without a terminating zero: counting the zero would store it inside the text.
    const std::string utf8 = ToUtf8(text);
    // SQLITE_TRANSIENT makes SQLite copy the text, because utf8 is destroyed when this method
    // returns.
    result(context, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteDatabase::ResultBlob(sqlite3_context* context, ByteView bytes) const {
    const SharedUse use(*this);
    const auto result = Entry(&Api::result_blob);
    if (!result || !context) return;
    // SQLite reads a null data pointer as SQL NULL. An empty span points here instead, so the
    // result stays a zero-length blob.
    static const uint8_t kEmpty = 0;
    result(context, bytes.empty() ? &kEmpty : bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void SqliteDatabase::ResultInt(sqlite3_context* context, int32_t value) const {
    const SharedUse use(*this);
    if (const auto result = Entry(&Api::result_int); result && context) result(context, value);
}

void SqliteDatabase::ResultInt64(sqlite3_context* context, int64_t value) const {
    const SharedUse use(*this);
    if (const auto result = Entry(&Api::result_int64); result && context) result(context, value);
}

void SqliteDatabase::ResultDouble(sqlite3_context* context, double value) const {
    const SharedUse use(*this);
    if (const auto result = Entry(&Api::result_double); result && context) result(context, value);
}

void SqliteDatabase::ResultNull(sqlite3_context* context) const {
    const SharedUse use(*this);
    if (const auto result = Entry(&Api::result_null); result && context) result(context);
}
