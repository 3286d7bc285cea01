// MusicListView's writes to real group tables of a keyed song database: play counts, ratings, error
// flags and last-played dates with their stored types, and the renaming and dropping of groups with
// their balloons, succeeding and failing.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "ViewsTestEnv.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/SqliteDatabase.h"
#include "platform/testing/WindowHooks.h"
#include "views/MusicListView.h"

namespace hooks = orvo::testing;
using orvo::test::Balloon;
using orvo::test::Gbk;
using orvo::test::TakeBalloons;

namespace {

// Builds the local date as year, 年, month, 月, day, 日. tm_year counts from 1900 and tm_mon from 0,
// so both are adjusted first, and std::to_string leaves month and day unpadded.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::to_string(local.tm_year + 1900) + "年" + std::to_string(local.tm_mon + 1) + "月" +
           std::to_string(local.tm_mday) + "日";
}

// Each test gets a fresh song database, a host window and one group table whose rows ID 1 to 3
// hold rating 5 for ID 1 and 3 for the others. The list itself is not created here, because each
// test creates it in the mode it needs.
class MusicListViewDatabaseTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartViewsForTests(); }
    void SetUp() override {
        ASSERT_TRUE(orvo::test::OpenFreshSongDatabase());
        orvo::test::CreateHostWindow(window, 600, 400);
        // Drains balloons already queued so that each test's balloon checks see only what that
        // test caused.
        TakeBalloons();
        // MakeGroup returns the new table's name and returns an empty string on failure, which the
        // next assertion stops on.
        table = orvo::test::MakeGroup(Gbk("流行"));
        ASSERT_FALSE(table.empty());
        for (int id = 1; id <= 3; ++id) {
            // The values are bound as ?1 and ?2, the table name goes in quoted, and the column
            // name is GBK like the table's own columns.
            ASSERT_TRUE(SongDatabase.ExecWithParams(
                "insert into " + orvo::library::QuoteIdentifier(table) + " (ID, " + Gbk("评级") + ") values (?1, ?2)",
                {std::to_string(id), id == 1 ? "5" : "3"}));
        }
    }
    // Handles window messages still pending so they are not left for the next test.
    void TearDown() override { hooks::PumpMessages(); }

    void MakeSongs() {
        ASSERT_TRUE(list.Create(window.Handle(), 0, 0, 520, 310, true, false, 40, MusicListMode::Songs));
        for (int id = 1; id <= 3; ++id) {
            // The list rows mirror database rows 1 to 3 with the same ratings. Their play count of
            // 4 exists only in the list, not in the table.
            list.AddItem(SongEntry{.id = id,
                                   .table = table,
                                   .title = "song",
                                   .path = "/m/" + std::to_string(id) + ".mp3",
                                   .pj = id == 1 ? 5 : 3,
                                   .cs = 4});
        }
        list.Update();
    }
    // The column of song `id` as "value:type".
    std::string Stored(const char* column_utf8, int id, const std::string& in_table = {}) {
        // Reads the value together with typeof(), so a number stored as text ("5:text") is told
        // apart from "5:integer". The value goes from GBK to UTF-8, and a missing row gives "<no
        // row>".
        const std::string sql = "select " + Gbk(column_utf8) + ", typeof(" + Gbk(column_utf8) + ") from " +
                                orvo::library::QuoteIdentifier(in_table.empty() ? table : in_table) +
                                " where ID=" + std::to_string(id);
        ScopedStatement statement(SongDatabase, SongDatabase.Prepare(sql));
        if (!SongDatabase.Step(statement.get())) return "<no row>";
        return orvo::test::Utf8(SongDatabase.ColumnText(statement.get(), 0)) + ":" +
               SongDatabase.ColumnText(statement.get(), 1);
    }
    // Collects the names ListTables yields. The delete test's expected lists show that the view it
    // makes is not among them.
    std::vector<std::string> Tables() {
        std::vector<std::string> names;
        ScopedStatement statement(SongDatabase, SongDatabase.ListTables());
        while (SongDatabase.Step(statement.get())) names.push_back(SongDatabase.ColumnText(statement.get(), 0));
        return names;
    }

    SkinWindow window;
    MusicListView list;
    std::string table;
};

TEST_F(MusicListViewDatabaseTest, PlayCountRatingAndErrorFlagAreWrittenWithTheirTypes) {
    MakeSongs();
    // The list count of 4 becomes 5, and the stored value is 5 as well, although the table held no
    // count before. So the stored value comes from the list row.
    list.AddPlayCount(2, table, 2);
    EXPECT_EQ(list.GetValue(2, "cs"), 5);
    EXPECT_EQ(Stored("播放次数", 2), "5:integer");

    // 5 becomes 0, anything else 5.
    list.ToggleLike(1, table, 1);
    // Row 1 had 5 and row 2 had 3, so one call each gives 0 and 5.
    list.ToggleLike(2, table, 2);
    EXPECT_EQ(list.GetValue(1, "pj"), 0);
    EXPECT_EQ(list.GetValue(2, "pj"), 5);
    EXPECT_EQ(Stored("评级", 1), "0:integer");
    EXPECT_EQ(Stored("评级", 2), "5:integer");

    // Row 3 is marked here, which is why the bad-table loop below only uses rows 1 and 2 as its
    // unmarked rows.
    list.MarkError(3, table, 3);
    EXPECT_EQ(list.GetValue(3, "cw"), 1);
    EXPECT_EQ(Stored("是否错误", 3), "1:integer");

    // A table the cipher did not make, or one that is gone: the fields stay; cw is set all the same
    // (each case marks a row not yet marked).
    const std::vector<std::pair<std::string, std::int32_t>> bad_tables = {
        {std::string("x\"; drop table ") + table + "; --", 1}, {"ABAB", 2}};
    // Row 2 already holds cs 5 and pj 5 from the good calls above, so any write that went through
    // a bad name would show up as a changed list field.
    for (const auto& [bad, unmarked] : bad_tables) {
        SCOPED_TRACE(bad);
        list.AddPlayCount(2, bad, 2);
        list.ToggleLike(2, bad, 2);
        list.SetLastPlayed(2, bad, 2);
        ASSERT_EQ(list.GetValue(unmarked, "cw"), 0);
        list.MarkError(unmarked, bad, unmarked);
        EXPECT_EQ(list.GetValue(2, "cs"), 5);
        EXPECT_EQ(list.GetValue(2, "pj"), 5);
        EXPECT_EQ(list.GetText(2, "jl"), "");
        EXPECT_EQ(list.GetValue(unmarked, "cw"), 1);
    }
    // Only the group table is left: the drop text in the first bad name never ran, and neither bad
    // name created a table.
    EXPECT_EQ(Tables(), std::vector<std::string>{table}) << "nothing reached SQL as text";
    // Stale rows do nothing.
    list.AddPlayCount(4, table, 2);
    // Rows 4 and 0 lie outside rows 1 to 3, so both calls are ignored and the count written
    // earlier stays.
    list.ToggleLike(0, table, 2);
    EXPECT_EQ(Stored("播放次数", 2), "5:integer");
}

TEST_F(MusicListViewDatabaseTest, TheLastPlayedDateIsWrittenOncePerDay) {
    MakeSongs();
    list.SetLastPlayed(1, table, 1);
    // The list text is GBK, so it is converted to UTF-8 before being compared with Today().
    EXPECT_EQ(orvo::test::Utf8(list.GetText(1, "jl")), Today());
    EXPECT_EQ(Stored("播放最后记录", 1), Today() + ":text");
    // Change the stored date: a second call on the same day issues no statement and leaves it.
    ASSERT_TRUE(SongDatabase.Exec("update " + orvo::library::QuoteIdentifier(table) + " set " + Gbk("播放最后记录") +
                                  "='earlier' where ID=1"));
    list.SetLastPlayed(1, table, 1);
    EXPECT_EQ(Stored("播放最后记录", 1), "earlier:text");
}

TEST_F(MusicListViewDatabaseTest, RenamingAGroupSucceedingAndFailing) {
    ASSERT_TRUE(list.Create(window.Handle(), 0, 0, 199, 145, true, false, 30, MusicListMode::Groups));
    const std::string other = orvo::test::MakeGroup(Gbk("摇滚"));
    list.AddItem(table);
    list.AddItem(other);
    list.Update();

    // On success the balloon names the old group 流行 and the new one, with kind 1. Both the row
    // title and its table change, and the new table name decodes back to 爵士 with kGroupNameKey.
    EXPECT_TRUE(list.RenameGroup(1, Gbk("爵士")));
    EXPECT_EQ(TakeBalloons(), (std::vector<Balloon>{{"修改分组！", "成功修改分组。原分组【流行】现分组：爵士", 1}}));
    EXPECT_EQ(list.GetTitle(1), Gbk("爵士"));
    EXPECT_EQ(GroupNameFromTable(list.GetTable(1), kGroupNameKey), Gbk("爵士"));
    EXPECT_EQ(Stored("评级", 1, list.GetTable(1)), "5:integer") << "the songs moved with the table";

    // The database refuses (the table is gone): the balloon carries its text, the row stays.
    ASSERT_TRUE(SongDatabase.DropTable(other));
    // The failure balloon has kind 3, and its text is the fixed prefix followed by the database's
    // own message, which is why it must be longer than the prefix.
    EXPECT_FALSE(list.RenameGroup(2, Gbk("古典")));
    const std::vector<Balloon> balloons = TakeBalloons();
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].title, "修改分组！");
    EXPECT_EQ(balloons[0].text.rfind("修改分组失败，错误信息：", 0), 0u) << balloons[0].text;
    EXPECT_GT(balloons[0].text.size(), std::string("修改分组失败，错误信息：").size());
    EXPECT_EQ(balloons[0].kind, 3);
    EXPECT_EQ(list.GetTitle(2), Gbk("摇滚"));
    EXPECT_EQ(list.GetTable(2), other);
    // There is no row 3, so the call fails without any balloon.
    EXPECT_FALSE(list.RenameGroup(3, Gbk("x")));
    EXPECT_TRUE(TakeBalloons().empty());
}

TEST_F(MusicListViewDatabaseTest, DeletingGroupsWithATableNamedLikeAKeyword) {
    // "DROP" passes the group-name check even though it is an SQL keyword, so every statement that
    // uses it has to quote it.
    ASSERT_TRUE(orvo::library::IsGroupTableName("DROP"));
    std::string error;
    ASSERT_TRUE(CreateGroupTable("DROP", error)) << error;
    // A view under a group-shaped name: "drop table" refuses it, as a database refuses a drop.
    const std::string stuck = GroupTableName(Gbk("视图"), kGroupNameKey);
    ASSERT_TRUE(SongDatabase.Exec("create view " + orvo::library::QuoteIdentifier(stuck) + " as select 1"));
    const std::string third = orvo::test::MakeGroup(Gbk("三"));
    ASSERT_TRUE(list.Create(window.Handle(), 0, 0, 199, 145, true, false, 30, MusicListMode::Groups));
    // A second Create on a list that already exists fails.
    EXPECT_FALSE(list.Create(window.Handle(), 0, 0, 1, 1, true, false, 30, MusicListMode::Groups)) << "created already";
    list.AddItem(table);
    list.AddItem("DROP");
    list.AddItem(stuck);
    list.AddItem(third);
    list.Update();
    // Both references are liked (5). Once the groups are deleted, only the one in the view's
    // group, /m/kept.mp3, should remain, giving LikedSongRefs of 1.
    list.AddSongRef(2, "/m/keyword.mp3", 1, 5);
    list.AddSongRef(3, "/m/kept.mp3", 1, 5);
    // Current row 2 and hover row 1 are set so the test can check how deleting row 2 resets both
    // to 0.
    list.SetCurrent(2);
    hooks::MouseMove(window.Hwnd(), 50, 15);  // over row 1
    hooks::PumpMessages();
    ASSERT_EQ(list.GetHoverRow(), 1);

    // The keyword table works for the updates and the drop.
    ASSERT_TRUE(SongDatabase.Exec("insert into \"DROP\" (ID) values (1)"));
    // The play-count update reaches the keyword table, stored as 1:integer.
    list.AddPlayCount(2, "DROP", 1);
    EXPECT_EQ(Stored("播放次数", 1, "DROP"), "1:integer");
    EXPECT_TRUE(list.DeleteGroup(2));
    EXPECT_TRUE(TakeBalloons().empty());
    // The DROP group is gone, leaving the first group, the view and the third group, in that
    // order.
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetCurrent(), 0);
    EXPECT_EQ(list.GetHoverRow(), 0);
    EXPECT_FALSE(list.HasSongPath("/m/keyword.mp3"));
    EXPECT_EQ(Tables(), (std::vector<std::string>{table, third}));

    // The database refuses: balloon with its text, row kept.
    EXPECT_FALSE(list.DeleteGroup(2));
    // Row 2 is now the view, so "drop table" fails on it.
    std::vector<Balloon> balloons = TakeBalloons();
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].title, "错误信息！");
    EXPECT_EQ(balloons[0].text.rfind("删除分组失败，错误信息：", 0), 0u) << balloons[0].text;
    EXPECT_GT(balloons[0].text.size(), std::string("删除分组失败，错误信息：").size());
    EXPECT_EQ(balloons[0].kind, 3);
    EXPECT_EQ(list.Count(), 3);

    // Deleting every group: the dropped ones go, the refused one stays listed with its songs, and one
    // balloon says why.
    list.DeleteAllGroups();
    // The first and third groups are dropped, and only the view's refusal produces a balloon.
    balloons = TakeBalloons();
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].title, "错误信息！");
    EXPECT_EQ(balloons[0].text.rfind("删除分组失败，错误信息：", 0), 0u);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetTable(1), stuck);
    EXPECT_TRUE(list.HasSongPath("/m/kept.mp3"));
    EXPECT_EQ(list.LikedSongRefs(), 1);
    // Both real tables are gone, and the view that remains is not among the listed tables.
    EXPECT_TRUE(Tables().empty());
}

}  // namespace
