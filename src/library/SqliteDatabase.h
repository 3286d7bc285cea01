#pragma once
// The song database connection: SQLite in the build that takes a database key (SQLCipher), bound at
// run time from the library file the caller names ("\lib\SQLibrary.dll" under the program folder) and
// never linked. Texts crossing this interface are code page 936: SQL, file names and values go to SQLite
// as UTF-8, and everything SQLite returns comes back in code page 936. Failures are values (false, 0,
// -1, empty); no operation shows anything.
// Threads: the UI thread, the group-loading thread and the folder scan share SongDatabase. The
// connection runs in SQLite's serialized mode and waits up to kSqliteBusyTimeoutMs for a lock held
// elsewhere. Our members (the connection, the bound library) are guarded by one lock of the object:
// every operation holds it shared for its length; Open, AdoptHandle, Close, Rekey and the destructor
// hold it alone. So Close at exit waits until a worker's call in progress has returned, and a call
// after Close gets its failure value (the error text "no database is open"; the first such call of a
// closed connection leaves one line in the log) instead of touching a closed connection. A statement
// held across Close stays usable until it is finalized. Nested calls on one thread (a builder's Exec,
// an SQL function of our own reading its values inside Step) do not lock again; Open, AdoptHandle,
// Close and Rekey called from inside an operation of the same object (a Backup progress callback, an
// SQL function) would wait for themselves: they fail at once instead, with a log line.

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kernel/WinTypes.h"

// SQLite's opaque records, declared as the library declares them (its value record is struct Mem).
struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct Mem;
using sqlite3_value = Mem;

// Type codes of ColumnDef::type (SqliteDatabase::TypeName gives the words); 9 and others have none.
enum class SqliteColumnType : int32_t {
    Byte = 1,
    Smallint = 2,
    Integer = 3,
    BigInt = 4,
    Decimal = 5,
    Double = 6,
    Bit = 7,
    DateTime = 8,
    VarChar = 10,
    Blob = 11,
    Text = 12,
};

// Bits of ColumnDef::attributes. kColumnHasDefault is read by AddColumn only.
enum SqliteColumnAttribute : int32_t {
    kColumnPrimaryKey = 1,
    kColumnAutoIncrement = 2,
    kColumnNotNull = 4,
    kColumnHasDefault = 8,
};

// One column for SqliteDatabase::CreateTable and AddColumn. The name, the default and the type word go
// into the SQL as written: they come from the program, never from outside.
struct ColumnDef {
    std::string name;
    SqliteColumnType type{};
    int32_t size = 0;  // 0 for none, else "(size)" after the type word
    int32_t attributes = 0;
    std::string default_value;  // an SQL literal or expression; empty for none
};

inline constexpr int kSqliteBusyTimeoutMs = 5000;

class SqliteDatabase {
  public:
    using Statement = sqlite3_stmt*;  // nullptr for no statement
    using Bytes = std::vector<uint8_t>;
    using ByteView = std::span<const uint8_t>;
    using FunctionProc = void (*)(sqlite3_context*, int, sqlite3_value**);
    using FinalProc = void (*)(sqlite3_context*);
    using BackupProgress = std::function<void(int remaining_pages, int page_count)>;

    SqliteDatabase() = default;
    ~SqliteDatabase();  // closes the connection and frees the library; waits for a call in progress
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // --- connection ---
    // The connection as it is now; nullptr when not open. Only for telling whether it is open: using
    // the handle itself bypasses the lock.
    sqlite3* Handle() const;
    // Takes over a connection made with the same library: false for nullptr or a library that does not
    // load. An open connection of this object is closed first.
    [[nodiscard]] bool AdoptHandle(sqlite3* connection, std::string_view library_path);
    // Loads the library, opens path (":memory:" when !use_file; created when create) and applies the key
    // (its code page 936 bytes) when apply_key and the library offers sqlite3_key. A wrong key does not
    // fail here: the first read does. A failed open closes what SQLite opened and keeps why
    // (LastOpenFailure). An open connection of this object is closed first.
    [[nodiscard]] bool Open(std::string_view path, bool use_file, std::string_view key, bool apply_key, bool create,
                            std::string_view library_path);
    // Why the last Open failed, kept when it closed what SQLite had opened.
    struct OpenFailure {
        int code = 0;          // SQLite's result code; 0 when the library or its open function was not had
        int system_error = 0;  // the errno behind it as SQLite saw it (sqlite3_system_errno); 0 when none
        std::string message;   // SQLite's words (code page 936), or ours when SQLite was not reached
    };
    OpenFailure LastOpenFailure() const;
    // Waits until the calls in progress on other threads have returned; then false when not open (the
    // library stays loaded), else closes. Later calls that need the connection fail. A statement not
    // finalized yet (a worker's) stays valid and usable: SQLite frees the connection at its last
    // Finalize, and the library stays bound until then.
    bool Close();
    [[nodiscard]] bool Rekey(std::string_view key);
    int ErrorCode() const;
    // "no database is open" when not open.
    std::string ErrorMessage() const;
    std::string LibVersion() const;
    bool BusyTimeout(int milliseconds);

    // --- statements ---
    [[nodiscard]] Statement Prepare(std::string_view sql);
    std::string StatementSql(Statement statement) const;
    // Parameters are numbered from 1. The bytes and texts are copied.
    bool BindBlob(Statement statement, int parameter, ByteView bytes);
    bool BindText(Statement statement, int parameter, std::string_view text);
    bool ClearBindings(Statement statement);
    // SQLite's code; 1 (SQLITE_ERROR) for no statement.
    int StepCode(Statement statement);
    // The error text, when given, is always overwritten: empty on success, SQLite's message on failure.
    // An empty SQL text is an error.
    [[nodiscard]] bool Exec(std::string_view sql, std::string* error = nullptr);
    // One statement whose values are bound as texts to ?1, ?2, ... (SQLite's type affinity turns
    // numeric texts into numbers, as literals would). Stepped to its end; error text as Exec's.
    [[nodiscard]] bool ExecWithParams(std::string_view sql, const std::vector<std::string>& params,
                                      std::string* error = nullptr);
    // Prepares, binds the blobs to ?1, ?2, ..., steps once and returns the statement for the caller to
    // read and finalize, also when the step failed; when a bind fails, unstepped. nullptr when the text
    // does not prepare.
    [[nodiscard]] Statement QueryWithBlobs(std::string_view sql, std::initializer_list<ByteView> blobs = {});
    // The result rows without the row of column names: cells[row][column]. True when SQLite succeeded
    // and the result has cells.
    bool GetTable(std::string_view sql, std::vector<std::vector<std::string>>& cells, int& rows, int& columns,
                  std::string* error = nullptr);
    bool Finalize(Statement statement);
    bool Reset(Statement statement);
    // True while SQLite delivers a row; false at the end, on an error and for no statement.
    bool Step(Statement statement);
    int DataCount(Statement statement) const;
    int ColumnCount(Statement statement) const;
    int ColumnBytes(Statement statement, int column) const;
    std::string ColumnName(Statement statement, int column) const;
    std::string ColumnTableName(Statement statement, int column) const;
    std::string ColumnDatabaseName(Statement statement, int column) const;
    // Exact, case-sensitive comparison; -1 when no column has the name.
    int ColumnIndex(Statement statement, std::string_view name) const;
    std::string ColumnDeclType(Statement statement, int column) const;
    int ColumnType(Statement statement, int column) const;
    // Empty for NULL; ends at the first zero byte.
    std::string ColumnText(Statement statement, int column) const;
    int32_t ColumnInt(Statement statement, int column) const;
    float ColumnFloat(Statement statement, int column) const;
    double ColumnDouble(Statement statement, int column) const;
    int64_t ColumnInt64(Statement statement, int column) const;
    Bytes ColumnBlob(Statement statement, int column) const;

    // --- schema (builders quote every identifier they are given; see QuoteIdentifier) ---
    // Statements over sqlite_master, columns (name, sql); the caller finalizes them.
    [[nodiscard]] Statement ListTables();
    [[nodiscard]] Statement ListIndexes(std::string_view table);
    [[nodiscard]] Statement ListViews();
    [[nodiscard]] Statement ListTriggers(std::string_view table);
    bool TableExists(std::string_view table);
    static std::string TypeName(SqliteColumnType type);
    static std::string ConstraintText(int32_t attributes);
    [[nodiscard]] bool CreateTable(std::string_view table, std::span<const ColumnDef> columns,
                                   std::string* error = nullptr);
    [[nodiscard]] bool DeleteAll(std::string_view table, std::string* error = nullptr);
    [[nodiscard]] bool DropTable(std::string_view table, std::string* error = nullptr);
    [[nodiscard]] bool RenameTable(std::string_view old_name, std::string_view new_name, std::string* error = nullptr);
    bool AddColumn(std::string_view table, const ColumnDef& column, std::string* error = nullptr);
    // columns is a column list in SQL ("a, b desc").
    bool CreateIndex(std::string_view index, std::string_view table, std::string_view columns,
                     std::string* error = nullptr);
    bool DropIndex(std::string_view index, std::string* error = nullptr);
    // select is SQL text.
    bool CreateView(std::string_view name, std::string_view select, bool temporary, std::string* error = nullptr);
    bool DropView(std::string_view name, std::string* error = nullptr);
    // event: 0 insert, 1 delete, 2 update, 3 update of columns; timing: 1 before, 2 after, else none.
    // body is SQL text.
    bool CreateTrigger(std::string_view table, std::string_view name, std::string_view body, int event,
                       std::string_view columns, int timing, bool temporary, std::string* error = nullptr);
    bool DropTrigger(std::string_view name, std::string* error = nullptr);
    // The texts of the builders above, as they are executed.
    static std::string CreateTableSql(std::string_view table, std::span<const ColumnDef> columns);
    static std::string DeleteAllSql(std::string_view table);
    static std::string DropTableSql(std::string_view table);
    static std::string RenameTableSql(std::string_view old_name, std::string_view new_name);
    static std::string AddColumnSql(std::string_view table, const ColumnDef& column);
    static std::string CreateIndexSql(std::string_view index, std::string_view table, std::string_view columns);
    static std::string DropIndexSql(std::string_view index);
    static std::string CreateViewSql(std::string_view name, std::string_view select, bool temporary);
    static std::string DropViewSql(std::string_view name);
    static std::string CreateTriggerSql(std::string_view table, std::string_view name, std::string_view body, int event,
                                        std::string_view columns, int timing, bool temporary);
    static std::string DropTriggerSql(std::string_view name);

    // --- transactions and maintenance (Begin, Commit and Rollback discard the error text) ---
    bool Begin();
    bool Commit();
    bool Rollback();
    void Interrupt();
    bool Vacuum(std::string* error = nullptr);
    int Changes() const;
    // The rowid of the last row this connection inserted (the ID of an AUTOINCREMENT key); 0 when none
    // or not open. Read it on the thread that inserted, before that thread inserts again.
    int64_t LastInsertRowid() const;
    // The file name is bound as a value, the alias quoted.
    bool Attach(std::string_view file, std::string_view alias, std::string* error = nullptr);
    bool Detach(std::string_view alias, std::string* error = nullptr);
    // Copies the database, 5 pages a step, into destination (replacing what it held). A keyed database
    // is copied under its key, never in the clear. Waits 250 ms at a time while the source is busy.
    bool Backup(std::string_view destination, const BackupProgress& progress = {},
                std::string_view source_schema = "main");

    // --- SQL functions of our own and their values ---
    bool CreateFunction(std::string_view name, int argument_count, void* user_data = nullptr,
                        FunctionProc function = nullptr, FunctionProc step = nullptr, FinalProc final = nullptr);
    void* UserData(sqlite3_context* context) const;
    int ValueType(sqlite3_value* value) const;
    int ValueBytes(sqlite3_value* value) const;
    std::string ValueText(sqlite3_value* value) const;
    Bytes ValueBlob(sqlite3_value* value) const;
    double ValueDouble(sqlite3_value* value) const;
    int32_t ValueInt(sqlite3_value* value) const;
    int64_t ValueInt64(sqlite3_value* value) const;
    // Results are copied by SQLite.
    void ResultText(sqlite3_context* context, std::string_view text) const;
    void ResultBlob(sqlite3_context* context, ByteView bytes) const;
    void ResultInt(sqlite3_context* context, int32_t value) const;
    void ResultInt64(sqlite3_context* context, int64_t value) const;
    void ResultDouble(sqlite3_context* context, double value) const;
    void ResultNull(sqlite3_context* context) const;

  private:
    struct Api;  // the SQLite entry points, resolved once per loaded library
    class SharedUse;
    class SoleUse;

    bool BindLibrary(std::string_view library_path);
    void FreeBoundLibrary();
    template <typename Fn>
    Fn Entry(Fn Api::*field) const;
    Statement PrepareUtf8(const std::string& utf8_sql);
    // Runs one statement with UTF-8 values bound to ?1, ?2, ...; the error text as Exec's.
    bool RunWithParams(const std::string& utf8_sql, const std::vector<std::string>& utf8_params, std::string* error);
    Statement PrepareWithText(std::string_view sql, std::string_view text);
    std::string ConnectionMessage() const;
    // Bodies of Close and of the library's release after the last Finalize; the caller holds the lock alone.
    bool CloseConnection();
    void FreeLibraryAfterLastFinalize();
    // False when not open; the first such call after Close leaves one log line naming the operation.
    bool IsOpenFor(const char* operation) const;

    // Shared by the operations, held alone by Open, AdoptHandle, Close, Rekey and the destructor.
    mutable std::shared_mutex m_lock;
    sqlite3* m_connection = nullptr;
    // Close ran and no Open since; a call that found no connection since then has been logged.
    bool m_closed = false;
    mutable std::atomic<bool> m_logged_use_after_close{false};
    // Statements prepared and not finalized yet; while any lives, the library stays bound.
    std::atomic<int> m_live_statements{0};
    bool m_free_library_when_finalized = false;  // Close ran while statements lived
    HMODULE m_library = nullptr;
    const Api* m_api = nullptr;  // owned; lives as long as m_library
    std::string m_key;           // the key applied to the connection, for copies of it; never shown
    OpenFailure m_open_failure;  // of the last Open; empty after one that succeeded
};

// Finalizes its statement when it goes out of scope.
class ScopedStatement {
  public:
    ScopedStatement(SqliteDatabase& database, SqliteDatabase::Statement statement)
        : m_database(&database), m_statement(statement) {}
    ~ScopedStatement() { m_database->Finalize(m_statement); }
    ScopedStatement(ScopedStatement&& other) noexcept
        : m_database(other.m_database), m_statement(std::exchange(other.m_statement, nullptr)) {}
    ScopedStatement(const ScopedStatement&) = delete;
    ScopedStatement& operator=(const ScopedStatement&) = delete;
    ScopedStatement& operator=(ScopedStatement&&) = delete;

    SqliteDatabase::Statement get() const { return m_statement; }
    explicit operator bool() const { return m_statement != nullptr; }

  private:
    SqliteDatabase* m_database;
    SqliteDatabase::Statement m_statement;
};

// The one connection to the song database "\Bin\List\data_music.db", opened by the main window's
// start-up and closed on the exit path.
extern SqliteDatabase SongDatabase;

namespace orvo::library {

// name in double quotes with inner quotes doubled: an SQL identifier whatever the name holds.
std::string QuoteIdentifier(std::string_view name);

}  // namespace orvo::library
