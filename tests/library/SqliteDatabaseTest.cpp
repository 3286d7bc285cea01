/*
 * Exercises SqliteDatabase against the SQLCipher library it binds at Open. The tests cover opening
 * and failing to open, keyed files, Exec and its error text, statements and column readers,
 * GetTable, attach, backup and SQL functions written in C++. Most tests use the open in-memory
 * connection of MemoryDatabaseTest and its Value helper; the file and key tests open their own
 * connections inside a TempFolder. Text crosses the API in the GBK code page, built here with Gbk,
 * while SQLite holds UTF-8. The C++ functions reach the connection through s_function_db, which
 * FunctionsOfOurOwn sets before registering them and clears at its end.
 */
#include "library/SqliteDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "LibraryTestSupport.h"

namespace {

using orvo::test::Gbk;
using orvo::test::MemoryDatabaseTest;
using orvo::test::ReadFile;
using orvo::test::SqliteLibraryPath;
using orvo::test::TempFolder;
using orvo::test::WriteFile;

// kKey is the key the keyed-file tests write under. The numbers below are SQLite's own result code
// SQLITE_ERROR and its fundamental type codes for integer, text, blob and null.
constexpr char kKey[] = "plorvex";
constexpr int kSqliteError = 1;
constexpr int kSqliteInteger = 1;
constexpr int kSqliteText = 3;
constexpr int kSqliteBlob = 4;
constexpr int kSqliteNull = 5;

// ---- binding and opening --------------------------------------------------------------------

TEST(SqliteDatabaseOpen, BindsSqlCipherAloneFromTheLibFolder) {
    SqliteDatabase db;
    // Open's arguments, as used here, are the path and whether to use a file (false gives an
    // in-memory database). Then come the key, whether to apply it, whether a missing file may be
    // created, and the library to bind.
    ASSERT_TRUE(db.Open("", false, "", false, true, SqliteLibraryPath()));
    ScopedStatement version(db, db.Prepare("PRAGMA cipher_version"));
    ASSERT_TRUE(db.Step(version.get()));
    EXPECT_FALSE(db.ColumnText(version.get(), 0).empty());
    EXPECT_FALSE(db.LibVersion().empty());
    // The plain SQLite exports the same names; had it been loaded, either could serve a call.
    const std::string maps = ReadFile("/proc/self/maps");
    // /proc/self/maps lists every file mapped into the process, so these names show which
    // libraries were loaded.
    EXPECT_NE(maps.find("SQLibrary.so"), std::string::npos);
    EXPECT_EQ(maps.find("libsqlite3"), std::string::npos);
}

TEST(SqliteDatabaseOpen, UseFileFalseOpensMemoryWhateverThePath) {
    TempFolder folder;
    SqliteDatabase db;
    ASSERT_TRUE(db.Open(folder.File("songs.db"), false, "", false, true, SqliteLibraryPath()));
    ScopedStatement list(db, db.Prepare("pragma database_list"));
    ASSERT_TRUE(db.Step(list.get()));
    EXPECT_EQ(db.ColumnText(list.get(), 2), "");  // no file behind "main"
    EXPECT_FALSE(std::filesystem::exists(folder.File("songs.db")));
}

TEST(SqliteDatabaseOpen, FailuresLeaveNoConnectionAndNoCrash) {
    TempFolder folder;
    SqliteDatabase db;
    // With a library path that does not exist, Open fails before any connection is made, and Close
    // then has nothing to close.
    EXPECT_FALSE(db.Open("", false, "", false, true, orvo::path::ProgramFolder() + "\\lib\\Missing.dll"));
    EXPECT_FALSE(db.Close());

    // A folder that does not exist, a folder in place of a file, a file that may not be created.
    for (const std::string& path :
         {folder.File("no/such/folder/songs.db"), folder.File(""), folder.File("absent.db")}) {
        // The create flag is false only for absent.db, so that open fails too, and the later
        // exists check shows no file was left behind.
        EXPECT_FALSE(db.Open(path, true, kKey, true, path != folder.File("absent.db"), SqliteLibraryPath())) << path;
        EXPECT_EQ(db.Handle(), nullptr);
        // Exec overwrites the old text even with no connection.
        std::string error = "old";
        EXPECT_FALSE(db.Exec("create table t (a)", &error));
        EXPECT_EQ(error, "no database is open");
        EXPECT_EQ(db.Prepare("select 1"), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File("absent.db")));
    // Close when not open fails and keeps the library bound.
    EXPECT_FALSE(db.Close());
    EXPECT_FALSE(db.LibVersion().empty());
}

TEST(SqliteDatabaseOpen, OpeningAgainReplacesTheConnection) {
    SqliteDatabase db;
    ASSERT_TRUE(db.Open("", false, "", false, true, SqliteLibraryPath()));
    ASSERT_TRUE(db.Exec("create table t (a)"));
    // The second Open replaces the first in-memory database, so t is gone.
    ASSERT_TRUE(db.Open("", false, "", false, true, SqliteLibraryPath()));
    EXPECT_FALSE(db.TableExists("t"));
    EXPECT_TRUE(db.Close());
    EXPECT_EQ(db.Handle(), nullptr);
}

// The one on-disk database: keyed, written, read back, refused without its key or with another.
TEST(SqliteDatabaseOpen, AStatementHeldAcrossCloseStaysValidAndItsFinalizeFreesTheConnection) {
    TempFolder folder;
    const std::string file = folder.File("held.db");
    SqliteDatabase db;
    ASSERT_TRUE(db.Open(file, true, "", false, true, SqliteLibraryPath()));
    ASSERT_TRUE(db.Exec("create table t (a); insert into t values (1); insert into t values (2)"));
    SqliteDatabase::Statement held = db.Prepare("select a from t");
    ASSERT_TRUE(db.Step(held));  // a read lock on the file while the statement is mid-way
    db.Close();

    SqliteDatabase other;
    ASSERT_TRUE(other.Open(file, true, "", false, false, SqliteLibraryPath()));
    // With a 10 ms busy timeout, the exclusive lock attempt fails quickly instead of waiting on
    // the held read lock.
    ASSERT_TRUE(other.BusyTimeout(10));
    EXPECT_FALSE(other.Exec("BEGIN EXCLUSIVE"));  // the closed connection still reads
    EXPECT_TRUE(db.Step(held));                   // and its statement still works
    EXPECT_EQ(db.ColumnInt(held, 0), 2);
    EXPECT_TRUE(db.Finalize(held));
    // The last Finalize really freed the connection: its lock is gone.
    EXPECT_TRUE(other.Exec("BEGIN EXCLUSIVE"));
    EXPECT_TRUE(other.Exec("COMMIT"));
    // Opening again works as before.
    ASSERT_TRUE(db.Open(file, true, "", false, false, SqliteLibraryPath()));
    EXPECT_TRUE(db.Exec("select * from t"));
}

TEST(SqliteDatabaseKeyedFile, RoundTripAndKeyChecks) {
    TempFolder folder;
    // Uses a non-ASCII file name, and a title holding both kinds of quote that ExecWithParams must
    // store as given.
    const std::string file = folder.File(Gbk("歌曲") + ".db");
    const std::string title = Gbk("晴天 'live' \"2003\"");
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(file, true, kKey, true, true, SqliteLibraryPath()));
        ASSERT_TRUE(db.Exec("create table t (a)"));
        ASSERT_TRUE(db.ExecWithParams("insert into t values (?1)", {title}));
        EXPECT_TRUE(db.Close());
    }
    const std::string stored = ReadFile(orvo::path::ToNativePath(file));
    ASSERT_GT(stored.size(), 16u);
    EXPECT_NE(stored.substr(0, 15), "SQLite format 3");  // enciphered from the first page on
    // The schema text is not readable in the file either.
    EXPECT_EQ(stored.find("create table"), std::string::npos);

    SqliteDatabase db;
    ASSERT_TRUE(db.Open(file, true, kKey, true, false, SqliteLibraryPath()));
    {
        ScopedStatement rows(db, db.Prepare("select a from t"));
        ASSERT_TRUE(db.Step(rows.get()));
        EXPECT_EQ(db.ColumnText(rows.get(), 0), title);
    }

    // Without the key, or with another, the open succeeds and the first read fails.
    for (const auto& [key, apply] : {std::pair{"", false}, std::pair{"plorvey", true}}) {
        ASSERT_TRUE(db.Open(file, true, key, apply, false, SqliteLibraryPath())) << key;
        std::string error;
        EXPECT_FALSE(db.Exec("select count(*) from sqlite_master", &error));
        EXPECT_EQ(error, "file is encrypted or is not a database");
        // Prepare fails too, because compiling a statement reads the schema through the wrong key.
        EXPECT_EQ(db.Prepare("select a from t"), nullptr);
        EXPECT_FALSE(db.Exec("create table u (b)", &error));
    }
    // None of the refused writes changed a byte of the file.
    EXPECT_EQ(ReadFile(orvo::path::ToNativePath(file)), stored);

    // A new key replaces the old one.
    ASSERT_TRUE(db.Open(file, true, kKey, true, false, SqliteLibraryPath()));
    EXPECT_TRUE(db.Rekey("new key"));
    ASSERT_TRUE(db.Open(file, true, "new key", true, false, SqliteLibraryPath()));
    EXPECT_TRUE(db.TableExists("t"));
    ASSERT_TRUE(db.Open(file, true, kKey, true, false, SqliteLibraryPath()));
    // The old key no longer reads the file, so TableExists reports false.
    EXPECT_FALSE(db.TableExists("t"));
}

TEST(SqliteDatabaseKeyedFile, ForeignAndDamagedFilesAreNeverOverwritten) {
    TempFolder folder;
    const std::string damaged = folder.File("damaged.db");
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(damaged, true, kKey, true, true, SqliteLibraryPath()));
        ASSERT_TRUE(db.Exec("create table t (a); insert into t values ('x')"));
    }
    std::string bytes = ReadFile(damaged);
    // Flips bits in bytes 100 to 199 of the keyed file, stopping at its end if it is shorter.
    for (size_t i = 100; i < 200 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    WriteFile(damaged, bytes);
    const std::string text = folder.File("notes.db");
    // A plain text file of 4096 bytes, no database at all.
    WriteFile(text, std::string(4096, 'n'));

    for (const std::string& file : {damaged, text}) {
        const std::string before = ReadFile(file);
        SqliteDatabase db;
        // Open with create allowed still succeeds on both files. The failures come at the first
        // statement, and Close leaves the bytes as they were.
        ASSERT_TRUE(db.Open(file, true, kKey, true, true, SqliteLibraryPath()));
        std::string error;
        EXPECT_FALSE(db.Exec("create table u (b)", &error)) << file;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(db.Exec("delete from t", &error));
        EXPECT_TRUE(db.Close());
        EXPECT_EQ(ReadFile(file), before) << file;
    }
}

// ---- Exec and its error text ------------------------------------------------------------------

TEST_F(MemoryDatabaseTest, ExecOverwritesTheErrorTextInTheChineseCodePage) {
    std::string error = "old text";
    // The message names the table in GBK, the same code page as the SQL given.
    EXPECT_FALSE(m_db.Exec(Gbk("select * from 不存在的表"), &error));
    EXPECT_EQ(error, Gbk("no such table: 不存在的表"));
    // Success empties the error text.
    EXPECT_TRUE(m_db.Exec("create table t (a)", &error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(m_db.Exec("creat table", &error));
    EXPECT_EQ(error, "near \"creat\": syntax error");
    EXPECT_TRUE(m_db.Exec("insert into t values (1)"));  // the error text is optional
}

TEST_F(MemoryDatabaseTest, AnEmptySqlTextIsAnError) {
    std::string error;
    EXPECT_FALSE(m_db.Exec("", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(m_db.ExecWithParams("", {}, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(MemoryDatabaseTest, TransactionsDiscardTheirMessage) {
    // With no transaction open, Commit fails.
    EXPECT_FALSE(m_db.Commit());
    EXPECT_TRUE(m_db.Begin());
    ASSERT_TRUE(m_db.Exec("create table t (a)"));
    EXPECT_TRUE(m_db.Rollback());
    EXPECT_FALSE(m_db.TableExists("t"));
    EXPECT_TRUE(m_db.Begin());
    ASSERT_TRUE(m_db.Exec("create table t (a)"));
    EXPECT_TRUE(m_db.Commit());
    EXPECT_TRUE(m_db.TableExists("t"));
}

TEST_F(MemoryDatabaseTest, ExecWithParamsBindsValuesAsText) {
    ASSERT_TRUE(m_db.Exec("create table t (name VarChar(50), rating Integer)"));
    // The hostile text is bound as a parameter, so it is stored whole and t survives.
    const std::string hostile = Gbk("'); drop table t; -- 周杰伦");
    std::string error = "old";
    EXPECT_TRUE(m_db.ExecWithParams("insert into t values (?1, ?2)", {hostile, "5"}, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(Value("select name from t"), hostile);
    EXPECT_EQ(Value("select typeof(rating) from t"), "integer");  // affinity, as a literal would give
    EXPECT_TRUE(m_db.ExecWithParams("update t set rating = rating + 1 where rating = ?1", {"5"}));
    // Changes counts the rows the last statement changed: the one row whose rating was 5.
    EXPECT_EQ(m_db.Changes(), 1);
    EXPECT_FALSE(m_db.ExecWithParams("insert into missing values (?1)", {"x"}, &error));
    EXPECT_EQ(error, "no such table: missing");
    // Three values for two placeholders fail at the third bind with SQLite's range message.
    EXPECT_FALSE(m_db.ExecWithParams("insert into t values (?1, ?2)", {"a", "b", "c"}, &error));
    EXPECT_EQ(error, "bind or column index out of range");
}

// ---- statements and columns -------------------------------------------------------------------

TEST_F(MemoryDatabaseTest, NoStatementGivesTheFailureValues) {
    // Every call given a null statement returns its failure or empty value. A Prepare that fails
    // returns null and leaves SQLite's message and code on the connection.
    EXPECT_FALSE(m_db.Step(nullptr));
    EXPECT_EQ(m_db.StepCode(nullptr), kSqliteError);
    EXPECT_FALSE(m_db.Finalize(nullptr));
    EXPECT_FALSE(m_db.Reset(nullptr));
    EXPECT_FALSE(m_db.ClearBindings(nullptr));
    EXPECT_FALSE(m_db.BindBlob(nullptr, 1, {}));
    EXPECT_EQ(m_db.StatementSql(nullptr), "");
    EXPECT_EQ(m_db.DataCount(nullptr), 0);
    EXPECT_EQ(m_db.ColumnCount(nullptr), 0);
    EXPECT_EQ(m_db.ColumnName(nullptr, 0), "");
    EXPECT_EQ(m_db.ColumnIndex(nullptr, "a"), -1);
    EXPECT_EQ(m_db.ColumnText(nullptr, 0), "");
    EXPECT_EQ(m_db.ColumnInt(nullptr, 0), 0);
    EXPECT_EQ(m_db.ColumnInt64(nullptr, 0), 0);
    EXPECT_EQ(m_db.ColumnDouble(nullptr, 0), 0.0);
    EXPECT_TRUE(m_db.ColumnBlob(nullptr, 0).empty());
    EXPECT_EQ(m_db.Prepare("select * from nowhere"), nullptr);
    EXPECT_EQ(m_db.ErrorMessage(), "no such table: nowhere");
    EXPECT_EQ(m_db.ErrorCode(), kSqliteError);
}

TEST_F(MemoryDatabaseTest, ColumnsReadBackEveryType) {
    ASSERT_TRUE(m_db.Exec("create table t (n Integer, big BigInt, x Double, s VarChar(50), b Blob, z)"));
    // 8589934592 is 2 to the 33rd, too large for 32 bits, so it is read with ColumnInt64.
    ASSERT_TRUE(m_db.Exec(Gbk("insert into t values (42, 8589934592, 2.5, '歌手', x'00FF10', NULL)")));
    ScopedStatement rows(m_db, m_db.Prepare("select n, big, x, s, b, z from t"));
    const auto st = rows.get();
    EXPECT_EQ(m_db.StatementSql(st), "select n, big, x, s, b, z from t");
    EXPECT_EQ(m_db.DataCount(st), 0);  // before the first step
    ASSERT_TRUE(m_db.Step(st));
    EXPECT_EQ(m_db.DataCount(st), 6);
    EXPECT_EQ(m_db.ColumnCount(st), 6);
    EXPECT_EQ(m_db.ColumnInt(st, 0), 42);
    EXPECT_EQ(m_db.ColumnInt64(st, 1), 8589934592);
    EXPECT_EQ(m_db.ColumnDouble(st, 2), 2.5);
    // ColumnFloat reads the same value; 2.5 is exact as a float.
    EXPECT_EQ(m_db.ColumnFloat(st, 2), 2.5f);
    // ColumnText gives the text converted to GBK, two bytes per character here, while SQLite holds
    // it as UTF-8.
    EXPECT_EQ(m_db.ColumnText(st, 3), Gbk("歌手"));
    EXPECT_EQ(m_db.ColumnBytes(st, 3), 6);  // UTF-8 inside SQLite
    EXPECT_EQ(m_db.ColumnBlob(st, 4), (SqliteDatabase::Bytes{0x00, 0xFF, 0x10}));
    // NULL reads as empty text and as an empty blob.
    EXPECT_EQ(m_db.ColumnText(st, 5), "");
    EXPECT_TRUE(m_db.ColumnBlob(st, 5).empty());
    EXPECT_EQ(m_db.ColumnType(st, 0), kSqliteInteger);
    EXPECT_EQ(m_db.ColumnType(st, 3), kSqliteText);
    EXPECT_EQ(m_db.ColumnType(st, 4), kSqliteBlob);
    EXPECT_EQ(m_db.ColumnType(st, 5), kSqliteNull);
    EXPECT_EQ(m_db.ColumnDeclType(st, 3), "VarChar(50)");
    EXPECT_EQ(m_db.ColumnName(st, 1), "big");
    EXPECT_EQ(m_db.ColumnIndex(st, "s"), 3);
    EXPECT_EQ(m_db.ColumnIndex(st, "S"), -1);  // case-sensitive
    EXPECT_EQ(m_db.ColumnIndex(st, "missing"), -1);
    EXPECT_FALSE(m_db.Step(st));  // the end
    // Reset rewinds the statement, so the first row comes again.
    EXPECT_TRUE(m_db.Reset(st));
    EXPECT_TRUE(m_db.Step(st));
}

TEST_F(MemoryDatabaseTest, ColumnMetadataNamesTheSource) {
    ASSERT_TRUE(m_db.Exec("create table songs (title)"));
    ASSERT_TRUE(m_db.Exec("insert into songs values ('a')"));
    ScopedStatement rows(m_db, m_db.Prepare("select title as t from songs"));
    ASSERT_TRUE(m_db.Step(rows.get()));
    EXPECT_EQ(m_db.ColumnName(rows.get(), 0), "t");
    // The alias t still leads back to its table and schema.
    EXPECT_EQ(m_db.ColumnTableName(rows.get(), 0), "songs");
    EXPECT_EQ(m_db.ColumnDatabaseName(rows.get(), 0), "main");
}

TEST_F(MemoryDatabaseTest, ColumnTextConvertsAndEndsAtAZeroByte) {
    struct Case {
        const char* sql;
        std::string text;
    };
    // 127925 is U+1F3B5, and 38899 and 20048 are the code points of the two characters expected. A
    // char(0) inside a text ends what ColumnText gives.
    const Case cases[] = {
        {"select 'abc'", "abc"},
        {"select 'ab' || char(0) || 'cd'", "ab"},
        // Outside code page 936 proper: GB18030 keeps the character in four bytes.
        {"select char(127925)", Gbk("\U0001F3B5")},
        {"select char(38899, 20048)", Gbk("音乐")},
        {"select ''", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Value(c.sql), c.text) << c.sql;
    // The four-byte form is checked directly, as GB18030 writes characters beyond the code page.
    EXPECT_EQ(Gbk("\U0001F3B5").size(), 4u);
}

TEST_F(MemoryDatabaseTest, QueryWithBlobsBindsStepsOnceAndReturnsTheStatement) {
    ASSERT_TRUE(m_db.Exec("create table t (a Blob, b Blob)"));
    const SqliteDatabase::Bytes first{1, 2, 3};
    const SqliteDatabase::Bytes empty;
    // QueryWithBlobs binds the blobs to ?1 and ?2 in order, steps once and returns the statement
    // unfinalized, so the caller must Finalize it. The empty blob is stored as a zero-length blob,
    // not NULL.
    auto st = m_db.QueryWithBlobs("insert into t values (?1, ?2)", {first, empty});
    ASSERT_NE(st, nullptr);
    EXPECT_TRUE(m_db.Finalize(st));
    EXPECT_EQ(Value("select count(*) from t where a = x'010203' and typeof(b) = 'blob' and length(b) = 0"), "1");

    // A failing bind returns the statement unstepped.
    st = m_db.QueryWithBlobs("insert into t values (?1, ?2)", {first, first, first});
    ASSERT_NE(st, nullptr);
    EXPECT_TRUE(m_db.Finalize(st));
    EXPECT_EQ(Value("select count(*) from t"), "1");

    // The step's result is the caller's to read; the statement comes back even when it failed.
    st = m_db.QueryWithBlobs("select count(*) from t");
    EXPECT_EQ(m_db.ColumnInt(st, 0), 1);
    EXPECT_TRUE(m_db.Finalize(st));
    ASSERT_TRUE(m_db.Exec("create table u (a unique)"));
    ASSERT_TRUE(m_db.Exec("insert into u values (1)"));
    st = m_db.QueryWithBlobs("insert into u values (1)");
    ASSERT_NE(st, nullptr);
    m_db.Finalize(st);
    // SQL that fails to prepare gives a null statement.
    EXPECT_EQ(m_db.QueryWithBlobs("select from"), nullptr);
}

TEST_F(MemoryDatabaseTest, BindingsCanBeClearedAndReused) {
    ASSERT_TRUE(m_db.Exec("create table t (a)"));
    ScopedStatement insert(m_db, m_db.Prepare("insert into t values (?1)"));
    ASSERT_TRUE(m_db.BindText(insert.get(), 1, Gbk("一")));
    EXPECT_FALSE(m_db.Step(insert.get()));  // done, no row
    EXPECT_TRUE(m_db.Reset(insert.get()));
    EXPECT_TRUE(m_db.ClearBindings(insert.get()));
    // With the binding cleared, ?1 is NULL, so this second run inserts a NULL row.
    m_db.Step(insert.get());
    EXPECT_EQ(Value("select count(*) from t where a is null"), "1");
    EXPECT_EQ(Value("select count(*) from t"), "2");
}

TEST_F(MemoryDatabaseTest, GetTableGivesTheRowsWithoutTheirNames) {
    ASSERT_TRUE(m_db.Exec(Gbk("create table t (a, b); insert into t values (1, '甲'), (2, NULL)")));
    std::vector<std::vector<std::string>> cells;
    int rows = 0;
    int columns = 0;
    std::string error = "old";
    ASSERT_TRUE(m_db.GetTable("select a, b from t order by a", cells, rows, columns, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(columns, 2);
    // The NULL in b comes back as an empty cell.
    EXPECT_EQ(cells, (std::vector<std::vector<std::string>>{{"1", Gbk("甲")}, {"2", ""}}));
    // A query that yields no rows counts as a failure.
    EXPECT_FALSE(m_db.GetTable("select a from t where a > 5", cells, rows, columns, &error));
    EXPECT_FALSE(m_db.GetTable("select nothing from t", cells, rows, columns, &error));
    EXPECT_EQ(error, "no such column: nothing");
}

TEST_F(MemoryDatabaseTest, MaintenanceOperations) {
    ASSERT_TRUE(m_db.Exec("create table t (a); insert into t values (1), (2), (3)"));
    ASSERT_TRUE(m_db.Exec("update t set a = a + 1"));
    EXPECT_EQ(m_db.Changes(), 3);
    EXPECT_TRUE(m_db.Vacuum());
    EXPECT_TRUE(m_db.BusyTimeout(100));
    m_db.Interrupt();  // nothing runs: no effect on the next statement
    // The update made the rows 2, 3 and 4, so the sum is 9.
    EXPECT_EQ(Value("select sum(a) from t"), "9");
}

// The three threads of the program share one connection.
TEST_F(MemoryDatabaseTest, OneConnectionServesSeveralThreads) {
    ASSERT_TRUE(m_db.Exec("create table t (worker, n)"));
    std::atomic<int> failures = 0;
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 3; ++worker) {
        // Each of the three threads makes 200 inserts, each followed by a count, all on m_db at
        // once, so 600 rows and no failure are expected.
        workers.emplace_back([&, worker] {
            for (int n = 0; n < 200; ++n) {
                if (!m_db.ExecWithParams("insert into t values (?1, ?2)",
                                         {std::to_string(worker), std::to_string(n)})) {
                    ++failures;
                }
                ScopedStatement count(m_db, m_db.Prepare("select count(*) from t"));
                if (!m_db.Step(count.get())) ++failures;
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Value("select count(*) from t"), "600");
}

// ---- attach, backup, functions ----------------------------------------------------------------

TEST_F(MemoryDatabaseTest, AttachTakesTheFileNameAsAValue) {
    TempFolder folder;
    // The file name holds both kinds of quote and the schema name a space. The later SQL quotes
    // the schema name itself.
    const std::string file = folder.File("it's \"odd\".db");
    std::string error = "old";
    ASSERT_TRUE(m_db.Attach(file, "other side", &error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(m_db.Exec("create table \"other side\".t (a)"));
    EXPECT_TRUE(m_db.Detach("other side", &error));
    EXPECT_TRUE(std::filesystem::exists(file));
    // Detaching a second time fails with SQLite's own message.
    EXPECT_FALSE(m_db.Detach("other side", &error));
    EXPECT_EQ(error, "no such database: other side");
}

TEST_F(MemoryDatabaseTest, BackupCopiesAnUnkeyedDatabase) {
    TempFolder folder;
    ASSERT_TRUE(m_db.Exec("create table t (a); insert into t values ('copied')"));
    int calls = 0;
    int last_remaining = -1;
    // The callback gets the pages still to copy and a page count greater than zero; the last call
    // reports none left.
    ASSERT_TRUE(m_db.Backup(folder.File("copy.db"), [&](int remaining, int pages) {
        ++calls;
        last_remaining = remaining;
        EXPECT_GT(pages, 0);
    }));
    EXPECT_GE(calls, 1);
    EXPECT_EQ(last_remaining, 0);
    SqliteDatabase copy;
    // The copy is an unkeyed file that a plain open reads.
    ASSERT_TRUE(copy.Open(folder.File("copy.db"), true, "", false, false, SqliteLibraryPath()));
    ScopedStatement rows(copy, copy.Prepare("select a from t"));
    ASSERT_TRUE(copy.Step(rows.get()));
    EXPECT_EQ(copy.ColumnText(rows.get(), 0), "copied");
}

TEST(SqliteDatabaseBackup, AKeyedDatabaseIsCopiedUnderItsKey) {
    TempFolder folder;
    SqliteDatabase db;
    ASSERT_TRUE(db.Open(folder.File("keyed.db"), true, kKey, true, true, SqliteLibraryPath()));
    ASSERT_TRUE(db.Exec("create table t (a); insert into t values ('secret')"));
    // The key is changed before the backup, so the copy must open under the new key, and its bytes
    // do not hold the plain text.
    ASSERT_TRUE(db.Rekey("changed"));
    ASSERT_TRUE(db.Backup(folder.File("copy.db")));
    EXPECT_EQ(ReadFile(folder.File("copy.db")).find("secret"), std::string::npos);
    SqliteDatabase copy;
    ASSERT_TRUE(copy.Open(folder.File("copy.db"), true, "changed", true, false, SqliteLibraryPath()));
    ScopedStatement rows(copy, copy.Prepare("select a from t"));
    ASSERT_TRUE(copy.Step(rows.get()));
    EXPECT_EQ(copy.ColumnText(rows.get(), 0), "secret");
}

// The SQL functions are plain callbacks, so they reach the wrapper's value and result calls
// through this pointer. It must point at the open connection while they run.
SqliteDatabase* s_function_db = nullptr;

// echo(x): x read as text and given back, with the user data's number appended.
void EchoFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    SqliteDatabase& db = *s_function_db;
    // Any other argument count yields NULL.
    if (argc != 1) return db.ResultNull(context);
    // UserData gives back the pointer passed to CreateFunction, here the test's suffix, so suffix
    // must live as long as the function can run.
    const int suffix = *static_cast<int*>(db.UserData(context));
    db.ResultText(context, db.ValueText(argv[0]) + std::to_string(suffix));
}

// describe(x): the type, byte count and numeric readings of x.
void DescribeFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    SqliteDatabase& db = *s_function_db;
    sqlite3_value* value = argv[0];
    const auto blob = db.ValueBlob(value);
    // Joins type, byte count, int, int64, double and blob size with slashes. 12 reads
    // 1/2/12/12/12.000000/2, its text form being two bytes, and x'0102' reads as a blob of two
    // bytes whose numeric readings are zero.
    db.ResultText(context, std::to_string(db.ValueType(value)) + "/" + std::to_string(db.ValueBytes(value)) + "/" +
                               std::to_string(db.ValueInt(value)) + "/" + std::to_string(db.ValueInt64(value)) + "/" +
                               std::to_string(db.ValueDouble(value)) + "/" + std::to_string(blob.size()));
}

void NumbersFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    SqliteDatabase& db = *s_function_db;
    // The argument picks the result type: 0 integer, 1 a 64-bit integer, 2 double, 3 blob,
    // anything else NULL.
    switch (db.ValueInt(argv[0])) {
        case 0:
            return db.ResultInt(context, 7);
        case 1:
            return db.ResultInt64(context, 1LL << 40);
        case 2:
            return db.ResultDouble(context, 0.25);
        case 3:
            return db.ResultBlob(context, SqliteDatabase::Bytes{9, 8});
        default:
            return db.ResultNull(context);
    }
}

TEST_F(MemoryDatabaseTest, FunctionsOfOurOwn) {
    s_function_db = &m_db;
    int suffix = 7;
    ASSERT_TRUE(m_db.CreateFunction("echo", 1, &suffix, EchoFunction));
    // The function name is given in GBK, like all SQL text here.
    ASSERT_TRUE(m_db.CreateFunction(Gbk("描述"), 1, nullptr, DescribeFunction));
    ASSERT_TRUE(m_db.CreateFunction("numbers", 1, nullptr, NumbersFunction));
    EXPECT_EQ(Value(Gbk("select echo('歌')")), Gbk("歌7"));
    // The result's length has no terminating zero inside it.
    EXPECT_EQ(Value("select length(echo('abc'))"), "4");
    EXPECT_EQ(Value(Gbk("select 描述(12)")), "1/2/12/12/12.000000/2");
    EXPECT_EQ(Value(Gbk("select 描述(x'0102')")), "4/2/0/0/0.000000/2");
    EXPECT_EQ(Value("select typeof(numbers(0)) || numbers(0)"), "integer7");
    // numbers(1) is 1 << 40 written out.
    EXPECT_EQ(Value("select numbers(1)"), "1099511627776");
    EXPECT_EQ(Value("select numbers(2)"), "0.25");
    // hex shows the blob bytes 9 and 8.
    EXPECT_EQ(Value("select hex(numbers(3))"), "0908");
    EXPECT_EQ(Value("select typeof(numbers(4))"), "null");
    s_function_db = nullptr;
}

}  // namespace
