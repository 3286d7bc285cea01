/*
 * Tests the group song tables in SongDatabase. CreateGroupTable accepts only names of the form
 * GroupTableName produces, builds every table with the same fixed column list, and rows are read
 * back by the kGroupSong column positions. The fixture opens SongDatabase with an empty name
 * before each test and closes it afterwards. A separate test follows the start-up path. There,
 * OpenSongDatabase opens the keyed database in the program folder, taking the key from the
 * environment first, then the settings file, then a built-in value.
 */
#include "library/GroupSongTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "LibraryTestSupport.h"
#include "library/GroupTableName.h"
#include "library/SongDatabase.h"
#include "platform/kernel/Ini.h"

namespace {

using orvo::test::Gbk;
using orvo::test::ReadFile;
using orvo::test::SqliteLibraryPath;
using orvo::test::TempFolder;

// The statement every group table is made with, for a table named T.
std::string GroupTableCreateText(const std::string& table) {
    // The column names are Chinese text passed through Gbk, so the expected statement matches the
    // stored bytes exactly. It lists 15 columns, the same count the insert below binds.
    return "create table \"" + table + "\" " +
           Gbk("(ID Integer Primary Key AutoIncrement,歌曲名称 VarChar(50),歌曲时间 VarChar(50),"
               "歌曲路径 VarChar(50),ID3V2 VarChar(50),评级 Integer,播放次数 BigInt,歌手 VarChar(50),"
               "是否网址 Integer,EQ Integer,专辑 VarChar(50),是否错误 Integer,播放最后记录 VarChar(50),"
               "年份 VarChar(50),流派 VarChar(50))");
}

class GroupSongTableTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(SongDatabase.Open("", false, "", false, true, SqliteLibraryPath())); }
    void TearDown() override { SongDatabase.Close(); }

    std::string StoredCreateText(const std::string& table) {
        // Each row of ListTables gives a table name in column 0 and its stored statement in column
        // 1.
        ScopedStatement tables(SongDatabase, SongDatabase.ListTables());
        while (SongDatabase.Step(tables.get())) {
            if (SongDatabase.ColumnText(tables.get(), 0) == table) return SongDatabase.ColumnText(tables.get(), 1);
        }
        // No real statement equals this text, so a missing table shows up as a failed comparison.
        return "<missing>";
    }
};

TEST_F(GroupSongTableTest, CreatesTheTableWithTheGroupStatement) {
    const std::string table = GroupTableName(Gbk("默认列表"), kGroupNameKey);
    EXPECT_EQ(SqliteDatabase::CreateTableSql(table, GroupSongTableColumns()), GroupTableCreateText(table));
    // error starts non-empty so the check below shows that success clears it.
    std::string error = "old";
    ASSERT_TRUE(CreateGroupTable(table, error)) << error;
    EXPECT_EQ(error, "");
    // sqlite_master keeps the text as given, its first two words in capitals.
    EXPECT_EQ(StoredCreateText(table), "CREATE TABLE" + GroupTableCreateText(table).substr(12));
    EXPECT_EQ(GroupNameFromTable(table, kGroupNameKey), Gbk("默认列表"));

    EXPECT_FALSE(CreateGroupTable(table, error));
    // A second create fails and reports SQLite's own message for a table that already exists.
    EXPECT_EQ(error, "table \"" + table + "\" already exists");
}

TEST_F(GroupSongTableTest, KeywordTableNamesWork) {
    // "DROP" and "WHEN" are names the cipher can make (from one-byte display names).
    for (const char* table : {"DROP", "WHEN", "NULL"}) {
        std::string error;
        EXPECT_TRUE(CreateGroupTable(table, error)) << table << ": " << error;
        EXPECT_TRUE(SongDatabase.TableExists(table));
    }
}

TEST_F(GroupSongTableTest, RefusesNamesTheCipherDoesNotMake) {
    // Empty, short, ordinary, quote-injecting and "ABQQ" names are all refused with an error
    // message.
    for (const char* table : {"", "AB", "ABC", "songs", "AB\"; drop table x; --", "ABQQ"}) {
        std::string error;
        EXPECT_FALSE(CreateGroupTable(table, error)) << table;
        EXPECT_FALSE(error.empty());
    }
    ScopedStatement tables(SongDatabase, SongDatabase.ListTables());
    // No tables exist at all, so none of the refused names produced a table.
    EXPECT_FALSE(SongDatabase.Step(tables.get()));
}

TEST_F(GroupSongTableTest, RowsAreReadByPosition) {
    const std::string table = GroupTableName(Gbk("我喜欢的音乐"), kGroupNameKey);
    std::string error;
    ASSERT_TRUE(CreateGroupTable(table, error));
    const std::vector<std::string> row = {
        "7",           Gbk("晴天"), "04:29", Gbk("/音乐/晴天.mp3"), Gbk("晴天"), "5", "12", Gbk("周杰伦"), "0", "0",
        Gbk("叶惠美"), "0",         "",      Gbk("未知"),           ""};
    // The generated name is quoted because keyword names such as DROP appear in the table list.
    // The 15 parameters follow the column order.
    ASSERT_TRUE(SongDatabase.ExecWithParams("insert into " + orvo::library::QuoteIdentifier(table) +
                                                " values (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15)",
                                            row, &error))
        << error;
    ScopedStatement rows(SongDatabase, SongDatabase.Prepare("select * from " + orvo::library::QuoteIdentifier(table)));
    ASSERT_TRUE(SongDatabase.Step(rows.get()));
    EXPECT_EQ(SongDatabase.ColumnCount(rows.get()), kGroupSongColumnCount);
    EXPECT_EQ(SongDatabase.ColumnInt(rows.get(), kGroupSongId), 7);
    EXPECT_EQ(SongDatabase.ColumnText(rows.get(), kGroupSongAlbum), Gbk("叶惠美"));
    EXPECT_EQ(SongDatabase.ColumnText(rows.get(), kGroupSongSinger), Gbk("周杰伦"));
    EXPECT_EQ(SongDatabase.ColumnInt(rows.get(), kGroupSongRating), 5);
    // 1 is SQLite's integer type code. The text "12" bound to the BigInt column was stored as an
    // integer.
    EXPECT_EQ(SongDatabase.ColumnType(rows.get(), kGroupSongPlayCount), 1);  // integer by affinity
    EXPECT_EQ(SongDatabase.ColumnText(rows.get(), kGroupSongYear), Gbk("未知"));
    EXPECT_EQ(SongDatabase.ColumnName(rows.get(), kGroupSongGenre), Gbk("流派"));
    EXPECT_EQ(GroupSongTableColumns()[kGroupSongPath].name, Gbk("歌曲路径"));
}

// The start-up path: the program folder's database, keyed with the setting's key.
TEST(SongDatabaseStart, OpensTheProgramFoldersKeyedDatabase) {
    const std::string build_lib =
        std::filesystem::path(SqliteLibraryPath().substr(0, SqliteLibraryPath().rfind('\\'))).string();
    TempFolder program;
    std::filesystem::create_directories(program.File("Bin/List"));
    std::filesystem::create_directory_symlink(orvo::path::ToNativePath(build_lib), program.File("lib"));
    orvo::path::SetProgramFolder(program.File(""));

    // The built-in key, unless the settings file or the environment gives another (the environment wins).
    unsetenv("ORVO_DB_KEY");
    EXPECT_EQ(orvo::library::SongDatabaseKey(), "plorvex");
    std::filesystem::create_directories(program.File("Bin/config"));
    const std::string settings = program.File("Bin/config/Setting.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("Setting", "DbKey", "from settings", settings.c_str()));
    EXPECT_EQ(orvo::library::SongDatabaseKey(), "from settings");
    setenv("ORVO_DB_KEY", "from environment", 1);
    EXPECT_EQ(orvo::library::SongDatabaseKey(), "from environment");
    // An empty DbKey and an empty variable both count as absent, which brings back the built-in
    // key.
    ASSERT_TRUE(WritePrivateProfileStringA("Setting", "DbKey", "", settings.c_str()));
    setenv("ORVO_DB_KEY", "", 1);
    EXPECT_EQ(orvo::library::SongDatabaseKey(), "plorvex");
    ASSERT_TRUE(orvo::library::OpenSongDatabase());
    std::string error;
    ASSERT_TRUE(CreateGroupTable(GroupTableName("a", kGroupNameKey), error)) << error;
    EXPECT_TRUE(SongDatabase.Close());
    const std::string stored = ReadFile(program.File("Bin/List/data_music.db"));
    ASSERT_FALSE(stored.empty());
    // The file is keyed, so it does not start with the plain SQLite header.
    EXPECT_NE(stored.substr(0, 15), "SQLite format 3");

    setenv("ORVO_DB_KEY", "another key", 1);
    EXPECT_EQ(orvo::library::SongDatabaseKey(), "another key");
    ASSERT_TRUE(orvo::library::OpenSongDatabase());
    // Opening with a different key succeeds, but the first query fails on the keyed file.
    EXPECT_FALSE(SongDatabase.Exec("select count(*) from sqlite_master", &error));
    EXPECT_TRUE(SongDatabase.Close());
    unsetenv("ORVO_DB_KEY");
    // Restores the environment and the program folder for the tests that follow.
    orvo::path::SetProgramFolder(ORVO_BINARY_DIR "/bin");
}

}  // namespace
