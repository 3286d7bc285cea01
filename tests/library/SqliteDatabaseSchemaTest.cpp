/*
 * Checks the SQL text that SqliteDatabase's static builders produce, character for character, then
 * runs the matching schema calls on the in-memory connection of MemoryDatabaseTest. The builder
 * tests need no connection and only compare strings. The connection tests show two things. Table,
 * index, view and trigger names are double-quoted whole, so keywords and names holding quotes or
 * semicolons stay single names. The List calls give statements whose column 0 is the object's
 * name, read from sqlite_master.
 */
#include "library/SqliteDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibraryTestSupport.h"

namespace {

using orvo::library::QuoteIdentifier;
using orvo::test::Gbk;
using orvo::test::MemoryDatabaseTest;
using S = SqliteDatabase;

// Codes 1 to 12 each have a fixed word. Code 9 gives an empty name, and so do the values outside
// that range, which are cast straight into SqliteColumnType.
TEST(SqliteDatabaseSchema, TypeNamesAndConstraints) {
    const std::vector<std::pair<int, const char*>> types = {
        {1, "Byte"},   {2, "Smallint"}, {3, "Integer"},  {4, "BigInt"}, {5, "Decimal"},
        {6, "Double"}, {7, "Bit"},      {8, "DateTime"}, {9, ""},       {10, "VarChar"},
        {11, "Blob"},  {12, "Text"},    {0, ""},         {13, ""},      {-1, ""},
    };
    for (auto [code, word] : types) EXPECT_EQ(S::TypeName(static_cast<SqliteColumnType>(code)), word) << code;
    // ConstraintText joins bit 1 (Primary Key), bit 2 (AutoIncrement) and bit 4 (Not Null),
    // putting a space before every word but Primary Key. So 2 alone starts with a space, and 7
    // reads Primary Key AutoIncrement Not Null. Bit 8 alone adds no text.
    const std::vector<std::pair<int, const char*>> constraints = {
        {0, ""},
        {1, "Primary Key"},
        {2, " AutoIncrement"},
        {3, "Primary Key AutoIncrement"},
        {4, " Not Null"},
        {7, "Primary Key AutoIncrement Not Null"},
        {8, ""},
    };
    for (auto [bits, text] : constraints) EXPECT_EQ(S::ConstraintText(bits), text) << bits;
}

// Wraps the name in double quotes and doubles each inner one, so a"b becomes "a""b".
TEST(SqliteDatabaseSchema, QuoteIdentifier) {
    EXPECT_EQ(QuoteIdentifier("ABDF"), "\"ABDF\"");
    EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(QuoteIdentifier(""), "\"\"");
}

// Column names go in unquoted. CreateTableSql writes Default before any non-empty default text,
// flag or not (e Integer Default 5). AddColumnSql adds the default only under kColumnHasDefault
// and without the keyword (d Text  Not Null 'x'), and it keeps the size for VarChar but drops it
// for Integer.
TEST(SqliteDatabaseSchema, BuiltTexts) {
    const ColumnDef id{"ID", SqliteColumnType::Integer, 0, kColumnPrimaryKey | kColumnAutoIncrement, ""};
    const ColumnDef title{Gbk("歌曲名称"), SqliteColumnType::VarChar, 50, 0, ""};
    const ColumnDef sized_int{"n", SqliteColumnType::Integer, 8, 0, ""};
    const ColumnDef zero_varchar{"v", SqliteColumnType::VarChar, 0, 0, ""};
    const ColumnDef with_default{"d", SqliteColumnType::Text, 0, kColumnNotNull | kColumnHasDefault, "'x'"};
    const ColumnDef default_only{"e", SqliteColumnType::Integer, 0, 0, "5"};
    const ColumnDef bits_only{"f", SqliteColumnType::Bit, 0, kColumnHasDefault, "1"};
    const std::vector<ColumnDef> group = {id, title};

    struct Case {
        std::string built;
        std::string expected;
    };
    // In CreateTriggerSql the fourth argument picks INSERT, DELETE, UPDATE or UPDATE OF the given
    // columns (0 to 3). The sixth picks no timing, BEFORE or AFTER (0 to 2), and the last makes
    // the trigger TEMPORARY. An empty column list leaves a bare create table, which SQLite rejects
    // in the connection test below.
    const Case cases[] = {
        {S::CreateTableSql("T", group),
         "create table \"T\" (ID Integer Primary Key AutoIncrement," + Gbk("歌曲名称") + " VarChar(50))"},
        {S::CreateTableSql("T", {}), "create table \"T\""},
        {S::CreateTableSql("T", std::vector<ColumnDef>{sized_int, zero_varchar}),
         "create table \"T\" (n Integer(8),v VarChar)"},
        {S::CreateTableSql("T", std::vector<ColumnDef>{with_default, default_only}),
         "create table \"T\" (d Text  Not Null Default 'x',e Integer Default 5)"},
        {S::CreateTableSql("DROP", {}), "create table \"DROP\""},
        {S::CreateTableSql("a\"b", {}), "create table \"a\"\"b\""},
        {S::DeleteAllSql("T"), "delete from \"T\""},
        {S::DropTableSql("T"), "drop table if exists \"T\""},
        {S::RenameTableSql("OLD", "WHEN"), "alter table \"OLD\" rename to \"WHEN\""},
        {S::AddColumnSql("T", sized_int), "alter table \"T\" add column n Integer"},
        {S::AddColumnSql("T", title), "alter table \"T\" add column " + Gbk("歌曲名称") + " VarChar(50)"},
        {S::AddColumnSql("T", with_default), "alter table \"T\" add column d Text  Not Null 'x'"},
        {S::AddColumnSql("T", default_only), "alter table \"T\" add column e Integer"},
        {S::AddColumnSql("T", bits_only), "alter table \"T\" add column f Bit  1"},
        {S::CreateIndexSql("ix", "T", "a, b desc"), "create index if not exists \"ix\" on \"T\"(a, b desc)"},
        {S::DropIndexSql("ix"), "drop index if exists \"ix\""},
        {S::CreateViewSql("v", "select 1", false), "CREATE VIEW \"v\" AS select 1"},
        {S::CreateViewSql("v", "select 1", true), "CREATE TEMPORARY VIEW \"v\" AS select 1"},
        {S::DropViewSql("v"), "DROP VIEW \"v\""},
        {S::CreateTriggerSql("T", "tr", "select 1;", 0, "", 1, false),
         "CREATE TRIGGER \"tr\" BEFORE INSERT ON \"T\" BEGIN select 1; END"},
        {S::CreateTriggerSql("T", "tr", "select 1;", 1, "", 2, true),
         "CREATE TEMPORARY TRIGGER \"tr\" AFTER DELETE ON \"T\" BEGIN select 1; END"},
        {S::CreateTriggerSql("T", "tr", "select 1;", 2, "", 0, false),
         "CREATE TRIGGER \"tr\" UPDATE ON \"T\" BEGIN select 1; END"},
        {S::CreateTriggerSql("T", "tr", "select 1;", 3, "a, b", 2, false),
         "CREATE TRIGGER \"tr\" AFTER UPDATE OF a, b ON \"T\" BEGIN select 1; END"},
        {S::DropTriggerSql("tr"), "DROP TRIGGER \"tr\""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST_F(MemoryDatabaseTest, SchemaOperationsRunAndNamesStayNames) {
    const std::vector<ColumnDef> columns = {
        {"ID", SqliteColumnType::Integer, 0, kColumnPrimaryKey | kColumnAutoIncrement, ""},
        {"a", SqliteColumnType::VarChar, 50, 0, ""}};
    // Starts as old to show that a successful call clears it.
    std::string error = "old";
    // SQL keywords and a name that tries to end the statement are only names.
    for (const char* table : {"DROP", "WHEN", "x\"; drop table keep; --"}) {
        EXPECT_TRUE(m_db.CreateTable(table, columns, &error)) << error;
        EXPECT_EQ(error, "");
        EXPECT_TRUE(m_db.TableExists(table)) << table;
    }
    ASSERT_TRUE(m_db.CreateTable("keep", columns, &error));
    ASSERT_TRUE(m_db.Exec("insert into \"DROP\" (a) values ('x'), ('y')"));
    EXPECT_TRUE(m_db.DeleteAll("DROP", &error));
    EXPECT_EQ(Value("select count(*) from \"DROP\""), "0");
    EXPECT_TRUE(m_db.RenameTable("DROP", "THEN", &error));
    EXPECT_TRUE(m_db.TableExists("THEN"));
    EXPECT_FALSE(m_db.TableExists("DROP"));
    EXPECT_TRUE(m_db.DropTable("x\"; drop table keep; --", &error));
    EXPECT_TRUE(m_db.TableExists("keep"));
    EXPECT_TRUE(m_db.DropTable("never made", &error));  // if exists

    EXPECT_FALSE(m_db.CreateTable("THEN", columns, &error));
    EXPECT_EQ(error, "table \"THEN\" already exists");
    // An empty column list builds create table "bare" with nothing after it, which SQLite refuses
    // as a syntax error naming the quoted table.
    EXPECT_FALSE(m_db.CreateTable("bare", {}, &error));
    EXPECT_EQ(error, "near \"\"bare\"\": syntax error");

    // The default text carries its own Default keyword because AddColumnSql inserts it bare.
    const ColumnDef added{"b", SqliteColumnType::Integer, 0, kColumnNotNull | kColumnHasDefault, "Default 0"};
    EXPECT_TRUE(m_db.AddColumn("THEN", added, &error)) << error;
    ScopedStatement shape(m_db, m_db.Prepare("select * from \"THEN\""));
    EXPECT_EQ(m_db.ColumnIndex(shape.get(), "b"), 2);
}

TEST_F(MemoryDatabaseTest, ListsComeFromSqliteMaster) {
    ASSERT_TRUE(m_db.Exec("create table songs (ID Integer Primary Key AutoIncrement, a)"));
    ASSERT_TRUE(m_db.Exec("insert into songs (a) values (1)"));  // makes sqlite_sequence
    ASSERT_TRUE(m_db.CreateTable("other", std::vector<ColumnDef>{{"a", SqliteColumnType::Text, 0, 0, ""}}));
    ASSERT_TRUE(m_db.CreateIndex("by a", "songs", "a"));
    ASSERT_TRUE(m_db.CreateView("all songs", "select a from songs", false));
    ASSERT_TRUE(m_db.CreateTrigger("songs", "touch", "select 1;", 0, "", 2, false));

    // The ScopedStatement finalizes the listed statement when the lambda returns, after column 0
    // of every row has been collected.
    auto names = [&](SqliteDatabase::Statement statement) {
        ScopedStatement owner(m_db, statement);
        std::vector<std::string> found;
        while (m_db.Step(statement)) found.push_back(m_db.ColumnText(statement, 0));
        return found;
    };
    // The sqlite_sequence table that the AUTOINCREMENT insert made is not listed.
    EXPECT_EQ(names(m_db.ListTables()), (std::vector<std::string>{"songs", "other"}));
    {
        ScopedStatement tables(m_db, m_db.ListTables());
        ASSERT_TRUE(m_db.Step(tables.get()));
        EXPECT_EQ(m_db.ColumnText(tables.get(), 1), "CREATE TABLE songs (ID Integer Primary Key AutoIncrement, a)");
    }
    EXPECT_EQ(names(m_db.ListIndexes("songs")), std::vector<std::string>{"by a"});
    // A name carrying a quote and or '1'='1 matches nothing, because it is compared as one whole
    // name.
    EXPECT_EQ(names(m_db.ListIndexes("songs' or '1'='1")), std::vector<std::string>{});
    EXPECT_EQ(names(m_db.ListViews()), std::vector<std::string>{"all songs"});
    EXPECT_EQ(names(m_db.ListTriggers("songs")), std::vector<std::string>{"touch"});
    EXPECT_FALSE(m_db.TableExists("songs' or '1'='1"));
    EXPECT_FALSE(m_db.TableExists("sqlite_sequence' --"));

    EXPECT_TRUE(m_db.DropTrigger("touch"));
    EXPECT_TRUE(m_db.DropView("all songs"));
    EXPECT_TRUE(m_db.DropIndex("by a"));
    // DropViewSql has no if exists, so dropping the view a second time fails.
    EXPECT_FALSE(m_db.DropView("all songs"));
    EXPECT_EQ(names(m_db.ListIndexes("songs")), std::vector<std::string>{});
}

}  // namespace
