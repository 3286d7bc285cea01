/*
 * Drives one SQLCipher connection through a library loaded at run time. BindLibrary fills an Api
 * table with every entry point found by name, and each call reaches SQLite through Entry, falling
 * back to its failure value where the library or entry is missing. Texts go in and come out as
 * code page 936 and are converted to or from UTF-8 only when not pure ASCII. Public calls hold a
 * SharedUse, while Open, AdoptHandle, Close, Rekey and the destructor hold a SoleUse.
 * m_live_statements counts the prepared statements that are not yet finalized, and the library is
 * freed only when none remain, possibly at the last Finalize after Close.
 */
#include "library/SqliteDatabase.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "library/SqliteApi.h"
#include "library/SqliteDatabaseUse.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Paths.h"

// The one database object the library code reaches by name.
SqliteDatabase SongDatabase;

namespace orvo::library {

// Wraps the name in double quotes and doubles each quote inside it, so ab"c becomes "ab""c" and is
// read as one identifier, never as SQL.
std::string QuoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

namespace sqlite {

namespace {

// ASCII reads the same in code page 936 (GB18030) and UTF-8: most SQL and many values need no converter.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// ASCII text is copied as it is; anything else goes through the code page converter.
std::string ToUtf8(std::string_view ansi) {
    return IsAscii(ansi) ? std::string(ansi) : cp::AnsiToUtf8(ansi);
}

// A null pointer or a length of zero or less gives an empty text. After conversion the text is cut
// at its first zero byte, so the 5 bytes "ab\0cd" give "ab".
std::string FromUtf8(const void* utf8, int bytes) {
    if (!utf8 || bytes <= 0) return {};
    const std::string_view view(static_cast<const char*>(utf8), static_cast<size_t>(bytes));
    std::string text = IsAscii(view) ? std::string(view) : cp::Utf8ToAnsi(view);
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

// Measures the text with strlen, so the length stops at its terminating zero.
std::string FromUtf8(const char* utf8_zero_terminated) {
    if (!utf8_zero_terminated) return {};
    return FromUtf8(utf8_zero_terminated, static_cast<int>(std::strlen(utf8_zero_terminated)));
}

// SQLite reads ":memory:" as an in-memory database and "" as a private temporary one, so these two
// pass unchanged rather than becoming file paths.
std::string DatabasePath(std::string_view ansi_path) {
    if (ansi_path.empty() || ansi_path == ":memory:") return std::string(ansi_path);
    return path::ToNativePath(ansi_path);
}

// A null error pointer lets callers skip the message.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace sqlite
}  // namespace orvo::library

using namespace orvo::library::sqlite;

// ---- binding and the connection ---------------------------------------------------------------

SqliteDatabase::~SqliteDatabase() {
    // Sole use first, so no other thread is inside a call while the connection closes and the
    // library is unloaded.
    const SoleUse use(*this, "the destructor");
    CloseConnection();
    FreeBoundLibrary();
}

// May be null: before Open, after Close, or after a failed Open.
sqlite3* SqliteDatabase::Handle() const {
    const SharedUse use(*this);
    return m_connection;
}

// Logs a use after Close once per close: the flag is set here and rearmed only by CloseConnection.
// A database that was never opened logs nothing, since m_closed is still false.
bool SqliteDatabase::IsOpenFor(const char* operation) const {
    if (m_connection) return true;
    if (m_closed && !m_logged_use_after_close.exchange(true)) {
        OrvoLog("db", "%s after the connection was closed: no database is open", operation);
    }
    return false;
}

// Resolves each entry of ORVO_SQLITE_ENTRIES as "sqlite3_" plus its name. An entry the library
// lacks stays null. A library that fails to load returns false and leaves the previous binding
// untouched.
bool SqliteDatabase::BindLibrary(std::string_view library_path) {
    HMODULE module = LoadLibraryA(std::string(library_path).c_str());
    if (!module) return false;
    auto api = std::make_unique<Api>();
#define ORVO_SQLITE_RESOLVE(name) api->name = orvo::kernel::GetProc<decltype(api->name)>(module, "sqlite3_" #name);
    ORVO_SQLITE_ENTRIES(ORVO_SQLITE_RESOLVE)
#undef ORVO_SQLITE_RESOLVE
    if (m_live_statements > 0) {
        // Statements of the old connection still use the old binding: it stays loaded (the same
        // library file gives the same entry points, so they keep working through the new one).
        delete m_api;
    } else {
        FreeBoundLibrary();
    }
    // The pending release belonged to the old connection. The new binding is only freed by Close,
    // a later bind or the destructor.
    m_free_library_when_finalized = false;
    m_library = module;
    m_api = api.release();
    return true;
}

// Clears both members, so calling it again does nothing more.
void SqliteDatabase::FreeBoundLibrary() {
    delete m_api;
    m_api = nullptr;
    if (m_library) FreeLibrary(m_library);
    m_library = nullptr;
}

// Takes over a connection opened elsewhere. It is refused when null or when sole use cannot be
// had. The current connection is closed before the library is bound, so a failed bind leaves none
// open and the caller still owns connection.
bool SqliteDatabase::AdoptHandle(sqlite3* connection, std::string_view library_path) {
    if (!connection) return false;
    const SoleUse use(*this, "AdoptHandle");
    if (!use.Held()) return false;
    if (m_connection) CloseConnection();
    if (!BindLibrary(library_path)) return false;
    m_connection = connection;
    m_closed = false;
    m_key.clear();  // unknown: copies of an adopted connection are not keyed
    return true;
}

// Each failure leaves a reason in m_open_failure, which is reset at the start. A connection
// already open is closed before anything else is tried, so a failed Open leaves no database open.
bool SqliteDatabase::Open(std::string_view path, bool use_file, std::string_view key, bool apply_key, bool create,
                          std::string_view library_path) {
    const SoleUse use(*this, "Open");
    if (!use.Held()) return false;
    if (m_connection) CloseConnection();
    m_open_failure = {};
    if (!BindLibrary(library_path)) {
        m_open_failure.message = "the SQLite library does not load";
        return false;
    }
    const auto open = Entry(&Api::open_v2);
    if (!open) {
        m_open_failure.message = "the SQLite library has no sqlite3_open_v2";
        return false;
    }
    // Without use_file the path is ignored and the database lives in memory.
    const std::string file = use_file ? DatabasePath(path) : std::string(":memory:");
    // Serialized mode: the connection is shared by the UI thread, the group loader and the folder scan.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    sqlite3* connection = nullptr;
    // Even a failed open may hand back a connection. Its message and OS error are read from it
    // before it is closed, so LastOpenFailure can report them.
    if (const int code = open(file.c_str(), &connection, flags, nullptr); code != SQLITE_OK) {
        m_open_failure.code = code;
        if (connection) {
            const auto errmsg = Entry(&Api::errmsg);
            const auto system_errno = Entry(&Api::system_errno);
            m_open_failure.message = errmsg ? FromUtf8(errmsg(connection)) : std::string();
            m_open_failure.system_error = system_errno ? system_errno(connection) : 0;
        }
        if (const auto close = Entry(&Api::close_v2); close && connection) close(connection);
        return false;
    }
    m_connection = connection;
    m_closed = false;
    m_key.clear();
    // The key's result is not looked at: a wrong key shows at the first read, as "file is not a database".
    if (const auto apply = Entry(&Api::key); apply_key && apply) {
        // The key goes as raw bytes with an explicit length. m_key keeps the key last applied
        // until Rekey, AdoptHandle or Close.
        apply(connection, key.data(), static_cast<int>(key.size()));
        m_key = key;
    }
    // Other connections holding a lock make calls wait up to this long before they fail as busy.
    if (const auto busy = Entry(&Api::busy_timeout)) busy(connection, kSqliteBusyTimeoutMs);
    return true;
}

// Returns a copy, so the caller can read it while another Open runs.
SqliteDatabase::OpenFailure SqliteDatabase::LastOpenFailure() const {
    const SharedUse use(*this);
    return m_open_failure;
}

// Gives false when sole use was not had, when nothing is open, or when the close fails.
bool SqliteDatabase::Close() {
    // Waits here until every call in progress on other threads has returned.
    const SoleUse use(*this, "Close");
    return use.Held() && CloseConnection();
}

// The caller holds sole use. Without close_v2 the connection stays open and false is returned.
bool SqliteDatabase::CloseConnection() {
    if (!m_connection) return false;
    const auto close = Entry(&Api::close_v2);
    if (!close) return false;
    // close_v2 leaves a connection with unfinished statements to be freed by their last Finalize.
    const int result = close(m_connection);
    m_connection = nullptr;
    m_closed = true;
    m_logged_use_after_close = false;
    // The key bytes are zeroed first, because clear alone would leave them in the string's buffer.
    std::fill(m_key.begin(), m_key.end(), '\0');
    m_key.clear();
    // Live statements still need this library's sqlite3_finalize, so the last Finalize frees it
    // instead.
    if (m_live_statements > 0) {
        m_free_library_when_finalized = true;
    } else {
        FreeBoundLibrary();
    }
    return result == SQLITE_OK;
}

// Re-encrypts the open database under the new key. m_key changes only when SQLite reports success.
bool SqliteDatabase::Rekey(std::string_view key) {
    const SoleUse use(*this, "Rekey");
    const auto rekey = Entry(&Api::rekey);
    if (!use.Held() || !rekey || !IsOpenFor("Rekey")) return false;
    if (rekey(m_connection, key.data(), static_cast<int>(key.size())) != SQLITE_OK) return false;
    m_key = key;
    return true;
}

// Gives 0 when the library has no errcode.
int SqliteDatabase::ErrorCode() const {
    const SharedUse use(*this);
    const auto errcode = Entry(&Api::errcode);
    return errcode ? errcode(m_connection) : 0;
}

// Calls ConnectionMessage only when no connection exists. ConnectionMessage then returns its fixed
// text, so the two never call each other in a loop.
std::string SqliteDatabase::ErrorMessage() const {
    const SharedUse use(*this);
    if (!m_connection) return ConnectionMessage();
    const auto errmsg = Entry(&Api::errmsg);
    return errmsg ? FromUtf8(errmsg(m_connection)) : std::string();
}

// With a connection open it defers to ErrorMessage, nesting a SharedUse inside the caller's.
std::string SqliteDatabase::ConnectionMessage() const {
    if (!m_connection) return "no database is open";
    return ErrorMessage();
}

// Needs only the bound library, not an open connection.
std::string SqliteDatabase::LibVersion() const {
    const SharedUse use(*this);
    const auto version = Entry(&Api::libversion);
    return version ? FromUtf8(version()) : std::string();
}

// Changes the wait set by Open for the open connection only.
bool SqliteDatabase::BusyTimeout(int milliseconds) {
    const SharedUse use(*this);
    const auto busy = Entry(&Api::busy_timeout);
    if (!busy || !IsOpenFor("BusyTimeout")) return false;
    return busy(m_connection, milliseconds) == SQLITE_OK;
}

// ---- statements -------------------------------------------------------------------------------

SqliteDatabase::Statement SqliteDatabase::PrepareUtf8(const std::string& utf8_sql) {
    const auto prepare = Entry(&Api::prepare_v2);
    if (!prepare || !IsOpenFor("Prepare")) return nullptr;
    sqlite3_stmt* statement = nullptr;
    // The length includes the terminating zero, which spares SQLite a copy.
    if (prepare(m_connection, utf8_sql.c_str(), static_cast<int>(utf8_sql.size() + 1), &statement, nullptr) !=
        SQLITE_OK) {
        // A failed prepare may still leave a partial statement. It is finalized here and never
        // counted.
        if (const auto finalize = Entry(&Api::finalize); finalize && statement) finalize(statement);
        return nullptr;
    }
    if (statement) ++m_live_statements;
    return statement;
}

// Converts the SQL to UTF-8, then prepares it under a shared use.
SqliteDatabase::Statement SqliteDatabase::Prepare(std::string_view sql) {
    const SharedUse use(*this);
    return PrepareUtf8(ToUtf8(sql));
}

// Gives the statement's SQL back in code page 936.
std::string SqliteDatabase::StatementSql(Statement statement) const {
    const SharedUse use(*this);
    const auto sql = Entry(&Api::sql);
    if (!sql || !statement) return {};
    return FromUtf8(sql(statement));
}

// Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer
// may go once this returns.
bool SqliteDatabase::BindBlob(Statement statement, int parameter, ByteView bytes) {
    const SharedUse use(*this);
    const auto bind = Entry(&Api::bind_blob);
    if (!bind || !statement) return false;
    // A null address would bind NULL; an empty buffer is a zero-length blob.
    static const uint8_t kEmpty = 0;
    const void* data = bytes.empty() ? &kEmpty : bytes.data();
    return bind(statement, parameter, data, static_cast<int>(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

// The UTF-8 copy is local and dies on return, which is why SQLite is told to copy it.
bool SqliteDatabase::BindText(Statement statement, int parameter, std::string_view text) {
    const SharedUse use(*this);
    const auto bind = Entry(&Api::bind_text);
    if (!bind || !statement) return false;
    const std::string utf8 = ToUtf8(text);
    return bind(statement, parameter, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqliteDatabase::ClearBindings(Statement statement) {
    const SharedUse use(*this);
    const auto clear = Entry(&Api::clear_bindings);
    if (!clear || !statement) return false;
    return clear(statement) == SQLITE_OK;
}

// SQLITE_ERROR stands in when the entry or the statement is missing.
int SqliteDatabase::StepCode(Statement statement) {
    const SharedUse use(*this);
    const auto step = Entry(&Api::step);
    if (!step || !statement) return SQLITE_ERROR;
    return step(statement);
}

// True only for a row. SQLITE_DONE and errors both give false, so callers that must tell them
// apart use StepCode.
bool SqliteDatabase::Step(Statement statement) {
    return StepCode(statement) == SQLITE_ROW;
}

// Runs one or more statements with no parameters and no results read. The message SQLite allocates
// is converted, then freed with sqlite3_free.
bool SqliteDatabase::Exec(std::string_view sql, std::string* error) {
    const SharedUse use(*this);
    if (!IsOpenFor("Exec")) {
        SetError(error, ConnectionMessage());
        return false;
    }
    const auto exec = Entry(&Api::exec);
    const auto free_message = Entry(&Api::free);
    if (!exec || !free_message) return false;
    // sqlite3_exec runs nothing for an empty text and says OK; a statement that was lost must not.
    if (sql.empty()) {
        SetError(error, "empty SQL statement");
        return false;
    }
    const std::string utf8 = ToUtf8(sql);
    char* message = nullptr;
    const int result = exec(m_connection, utf8.c_str(), nullptr, nullptr, &message);
    std::string text = FromUtf8(message);
    free_message(message);
    // Some failures come without a message from exec, so the connection's message is used instead.
    if (result != SQLITE_OK && text.empty()) text = ErrorMessage();
    SetError(error, result == SQLITE_OK ? std::string() : std::move(text));
    return result == SQLITE_OK;
}

// The caller holds a use. The texts are already UTF-8 and bind in order to parameters 1..n, so
// {"a","b"} fills ?1 and ?2. Binding stops at the first failure, and any rows a query yields are
// stepped past and discarded. Only SQLITE_DONE counts as success.
bool SqliteDatabase::RunWithParams(const std::string& utf8_sql, const std::vector<std::string>& utf8_params,
                                   std::string* error) {
    if (!IsOpenFor("ExecWithParams")) {
        SetError(error, ConnectionMessage());
        return false;
    }
    const auto bind = Entry(&Api::bind_text);
    if (!bind || !Entry(&Api::step) || !Entry(&Api::finalize)) return false;
    if (utf8_sql.empty()) {
        SetError(error, "empty SQL statement");
        return false;
    }
    Statement statement = PrepareUtf8(utf8_sql);
    if (!statement) {
        SetError(error, ErrorMessage());
        return false;
    }
    int result = SQLITE_OK;
    for (size_t i = 0; i < utf8_params.size() && result == SQLITE_OK; ++i) {
        const std::string& value = utf8_params[i];
        result =
            bind(statement, static_cast<int>(i + 1), value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    if (result == SQLITE_OK) {
        do {
            result = StepCode(statement);
        } while (result == SQLITE_ROW);
    }
    // The connection's message describes the failed bind or step; finalizing would reset it.
    SetError(error, result == SQLITE_DONE ? std::string() : ErrorMessage());
    Finalize(statement);
    return result == SQLITE_DONE;
}

// Converts the SQL and each parameter to UTF-8, then runs them under one shared use.
bool SqliteDatabase::ExecWithParams(std::string_view sql, const std::vector<std::string>& params, std::string* error) {
    const SharedUse use(*this);
    std::vector<std::string> utf8_params;
    utf8_params.reserve(params.size());
    for (const std::string& param : params) utf8_params.push_back(ToUtf8(param));
    return RunWithParams(ToUtf8(sql), utf8_params, error);
}

// Binds the blobs to parameters 1.., steps once and returns the statement positioned on its first
// row, or done. After a failed bind it comes back unstepped. The caller reads it and must Finalize
// anything not null.
SqliteDatabase::Statement SqliteDatabase::QueryWithBlobs(std::string_view sql, std::initializer_list<ByteView> blobs) {
    Statement statement = Prepare(sql);
    if (!statement) return nullptr;
    int parameter = 1;
    for (ByteView blob : blobs) {
        if (!BindBlob(statement, parameter++, blob)) return statement;
    }
    StepCode(statement);
    return statement;
}

// cells holds only data rows. The error is always overwritten, with an empty text when SQLite
// gives no message. A query that succeeds with no rows still sets rows to 0 and returns false, so
// callers tell that apart from a failure by the error text.
bool SqliteDatabase::GetTable(std::string_view sql, std::vector<std::vector<std::string>>& cells, int& rows,
                              int& columns, std::string* error) {
    const SharedUse use(*this);
    if (!IsOpenFor("GetTable") || sql.empty()) {
        SetError(error, m_connection ? "empty SQL statement" : ConnectionMessage());
        return false;
    }
    const auto get_table = Entry(&Api::get_table);
    const auto free_table = Entry(&Api::free_table);
    const auto free_message = Entry(&Api::free);
    if (!get_table || !free_table || !free_message) return false;
    const std::string utf8 = ToUtf8(sql);
    char** result = nullptr;
    int result_rows = 0;
    int result_columns = 0;
    char* message = nullptr;
    const int code = get_table(m_connection, utf8.c_str(), &result, &result_rows, &result_columns, &message);
    SetError(error, FromUtf8(message));
    free_message(message);
    if (code != SQLITE_OK) {
        free_table(result);
        return false;
    }
    // The first result_columns cells are the column names.
    cells.assign(static_cast<size_t>(result_rows), std::vector<std::string>(static_cast<size_t>(result_columns)));
    for (int row = 0; row < result_rows; ++row) {
        for (int column = 0; column < result_columns; ++column) {
            // SQLite's array is (rows + 1) * columns long, with names in the first row. With 3
            // columns, data row 0, column 1 sits at index 4.
            cells[row][column] = FromUtf8(result[(row + 1) * result_columns + column]);
        }
    }
    rows = result_rows;
    columns = result_columns;
    free_table(result);
    return result_rows > 0 && result_columns > 0;
}

// The count drops only when finalize was reached, so a statement given back without the entry
// stays counted.
bool SqliteDatabase::Finalize(Statement statement) {
    bool ok = false;
    bool release_library = false;
    {
        const SharedUse use(*this);
        const auto finalize = Entry(&Api::finalize);
        if (!finalize || !statement) return false;
        ok = finalize(statement) == SQLITE_OK;
        // The last statement of a closed connection: SQLite has freed it; the library may go, once
        // no other call uses it. A nested Finalize leaves that to the next Open, Close or destructor.
        release_library = --m_live_statements == 0 && m_free_library_when_finalized && use.Outermost();
    }
    // The shared use has ended at the closing brace. Freeing needs sole use and would wait forever
    // on this thread's own shared use.
    if (release_library) FreeLibraryAfterLastFinalize();
    return ok;
}

void SqliteDatabase::FreeLibraryAfterLastFinalize() {
    const SoleUse use(*this, "Finalize");
    // Looked at again: an Open or a Prepare may have come between.
    if (use.Held() && m_live_statements == 0 && m_free_library_when_finalized && !m_connection) FreeBoundLibrary();
}

// Rewinds the statement so it can be stepped again. Its bindings stay as they were.
bool SqliteDatabase::Reset(Statement statement) {
    const SharedUse use(*this);
    const auto reset = Entry(&Api::reset);
    if (!reset || !statement) return false;
    return reset(statement) == SQLITE_OK;
}

// ---- columns ----------------------------------------------------------------------------------

int SqliteDatabase::DataCount(Statement statement) const {
    const SharedUse use(*this);
    const auto count = Entry(&Api::data_count);
    return count && statement ? count(statement) : 0;
}

// Known right after prepare, before any step.
int SqliteDatabase::ColumnCount(Statement statement) const {
    const SharedUse use(*this);
    const auto count = Entry(&Api::column_count);
    return count && statement ? count(statement) : 0;
}

int SqliteDatabase::ColumnBytes(Statement statement, int column) const {
    const SharedUse use(*this);
    const auto bytes = Entry(&Api::column_bytes);
    return bytes && statement ? bytes(statement, column) : 0;
}

std::string SqliteDatabase::ColumnName(Statement statement, int column) const {
    const SharedUse use(*this);
    const auto name = Entry(&Api::column_name);
    return name && statement ? FromUtf8(name(statement, column)) : std::string();
}

std::string SqliteDatabase::ColumnTableName(Statement statement, int column) const {
    const SharedUse use(*this);
    const auto name = Entry(&Api::column_table_name);
    return name && statement ? FromUtf8(name(statement, column)) : std::string();
}

std::string SqliteDatabase::ColumnDatabaseName(Statement statement, int column) const {
    const SharedUse use(*this);
    const auto name = Entry(&Api::column_database_name);
    return name && statement ? FromUtf8(name(statement, column)) : std::string();
}

// Compares the converted names exactly, case included, and returns the first match, or -1 when
// none matches.
int SqliteDatabase::ColumnIndex(Statement statement, std::string_view name) const {
    const int count = ColumnCount(statement);
    for (int column = 0; column < count; ++column) {
        if (ColumnName(statement, column) == name) return column;
    }
    return -1;
}

std::string SqliteDatabase::ColumnDeclType(Statement statement, int column) const {
    const SharedUse use(*this);
    const auto decltype_ = Entry(&Api::column_decltype);
    return decltype_ && statement ? FromUtf8(decltype_(statement, column)) : std::string();
}

int SqliteDatabase::ColumnType(Statement statement, int column) const {
    const SharedUse use(*this);
    const auto type = Entry(&Api::column_type);
    return type && statement ? type(statement, column) : 0;
}

std::string SqliteDatabase::ColumnText(Statement statement, int column) const {
    const SharedUse use(*this);
    const auto text = Entry(&Api::column_text);
    const auto bytes = Entry(&Api::column_bytes);
    if (!text || !bytes || !statement) return {};
    // The text first, then its length: asking for the length first could measure another encoding.
    const unsigned char* utf8 = text(statement, column);
    if (!utf8) return {};
    return FromUtf8(utf8, bytes(statement, column));
}

int32_t SqliteDatabase::ColumnInt(Statement statement, int column) const {
    const SharedUse use(*this);
    const auto value = Entry(&Api::column_int);
    return value && statement ? value(statement, column) : 0;
}

// Reads the value as a double, then narrows it.
float SqliteDatabase::ColumnFloat(Statement statement, int column) const {
    return static_cast<float>(ColumnDouble(statement, column));
}

double SqliteDatabase::ColumnDouble(Statement statement, int column) const {
    const SharedUse use(*this);
    const auto value = Entry(&Api::column_double);
    return value && statement ? value(statement, column) : 0.0;
}

int64_t SqliteDatabase::ColumnInt64(Statement statement, int column) const {
    const SharedUse use(*this);
    const auto value = Entry(&Api::column_int64);
    return value && statement ? value(statement, column) : 0;
}

// Copies the bytes, because SQLite's pointer holds only until the next step, reset or finalize. An
// empty blob comes back as a null pointer and gives an empty result.
SqliteDatabase::Bytes SqliteDatabase::ColumnBlob(Statement statement, int column) const {
    const SharedUse use(*this);
    const auto blob = Entry(&Api::column_blob);
    const auto bytes = Entry(&Api::column_bytes);
    if (!blob || !bytes || !statement) return {};
    const auto* data = static_cast<const uint8_t*>(blob(statement, column));
    if (!data) return {};
    return Bytes(data, data + bytes(statement, column));
}

// ---- transactions and maintenance -------------------------------------------------------------

bool SqliteDatabase::Begin() {
    return Exec("BEGIN");
}
bool SqliteDatabase::Commit() {
    return Exec("COMMIT");
}
bool SqliteDatabase::Rollback() {
    return Exec("ROLLBACK");
}

// Makes a statement running on this connection stop with SQLITE_INTERRUPT.
void SqliteDatabase::Interrupt() {
    const SharedUse use(*this);
    if (const auto interrupt = Entry(&Api::interrupt); interrupt && IsOpenFor("Interrupt")) interrupt(m_connection);
}

// SQLite refuses VACUUM inside an open transaction.
bool SqliteDatabase::Vacuum(std::string* error) {
    return Exec("VACUUM", error);
}

// Counts the rows changed by the most recent INSERT, UPDATE or DELETE on this connection, from any
// thread that shares it.
int SqliteDatabase::Changes() const {
    const SharedUse use(*this);
    const auto changes = Entry(&Api::changes);
    return changes && IsOpenFor("Changes") ? changes(m_connection) : 0;
}

// The rowid of the latest successful insert on the connection. Since threads share it, a read long
// after the insert may see another thread's row.
int64_t SqliteDatabase::LastInsertRowid() const {
    const SharedUse use(*this);
    const auto last = Entry(&Api::last_insert_rowid);
    return last && IsOpenFor("LastInsertRowid") ? last(m_connection) : 0;
}
