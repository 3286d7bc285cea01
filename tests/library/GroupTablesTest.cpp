// LoadGroupTable and ManageGroups against recording views, on the UI thread and from workers.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "ImportTestSupport.h"
#include "framework/StoredPicture.h"
#include "framework/SwapMarker.h"
#include "framework/UiTaskQueue.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "platform/kernel/UniqueFd.h"

namespace {

using orvo::test::Gbk;
using orvo::test::PumpUntil;

// The base fixture opens a fresh song database in a temporary program folder and binds the library
// services to the recording views in m_views.
class GroupTablesTest : public orvo::test::SongDatabaseFixture {};

TEST_F(GroupTablesTest, LoadMakesOneTilePerAlbumOverAllGroupsWithEachRowsSinger) {
    const std::int32_t a = MakeGroup("甲");
    const std::int32_t b = MakeGroup("乙");
    // MakeGroup returns a 1-based row, so the group sits at index row - 1.
    const std::string ta = m_views.groups[a - 1].table;
    const std::string tb = m_views.groups[b - 1].table;
    // InsertSong takes table, id, path, album, singer and an optional rating, in that order.
    InsertSong(ta, 1, "/m/1.mp3", Gbk("专辑一"), "S1", 5);
    InsertSong(ta, 2, "/m/2.mp3", Gbk("专辑一"), "S2");
    InsertSong(tb, 4, "/m/3.mp3", Gbk("专辑一"), "S3");
    InsertSong(tb, 9, "/m/4.mp3", "B", "S4");

    // Albums are matched by title across both groups, so group b's row for "专辑一" joins the tile
    // that group a created. The tile keeps the singer, table and id of the row that created it.
    LoadGroupTable(a, ta, false);
    LoadGroupTable(b, tb, false);
    ASSERT_EQ(m_views.tiles.size(), 2u);
    const orvo::test::FakeTile& first = m_views.tiles[0];
    EXPECT_EQ(first.album, Gbk("专辑一"));
    EXPECT_EQ(first.singer, "S1");
    EXPECT_EQ(first.table, ta);
    EXPECT_EQ(first.number, 1);
    ASSERT_EQ(first.songs.size(), 3u);
    EXPECT_EQ(first.songs[1].gs, "S2");
    EXPECT_EQ(first.songs[2].gs, "S3");
    EXPECT_EQ(first.songs[2].table, tb);
    EXPECT_EQ(m_views.tiles[1].number, 9);

    // Every field from its own column.
    SongEntry expected;
    expected.id = 1;
    expected.table = ta;
    expected.title = "t";
    expected.gs = "S1";
    expected.time = "03:00";
    expected.path = "/m/1.mp3";
    expected.vid = "v";
    expected.pj = 5;
    expected.cs = 3;
    expected.eq = 2;
    expected.zj = Gbk("专辑一");
    expected.wz = 0;
    expected.cw = 0;
    expected.jl = "j";
    expected.year = "1999";
    expected.genre = "pop";
    EXPECT_EQ(first.songs[0], expected);

    // Each loaded row adds one reference to its own group's list, carrying that row's rating, path
    // and id.
    ASSERT_EQ(m_views.groups[a - 1].refs.size(), 2u);
    EXPECT_EQ(m_views.groups[a - 1].refs[0].rating, 5);
    EXPECT_EQ(m_views.groups[a - 1].refs[0].path, "/m/1.mp3");
    EXPECT_EQ(m_views.groups[b - 1].refs[1].id, 9);

    // With the flag no reference is added.
    LoadGroupTable(a, ta, true);
    EXPECT_EQ(m_views.groups[a - 1].refs.size(), 2u);
    EXPECT_EQ(m_views.tiles[0].songs.size(), 5u);
}

TEST_F(GroupTablesTest, CoversComeFromTheArtistsCacheFileInsideTheAlbumFolder) {
    const std::int32_t row = MakeGroup("封面");
    const std::string table = m_views.groups[row - 1].table;
    // The cache files hold the picture after SwapMarkedBytes, and ReadStoredPicture must turn it
    // back into these bytes.
    const orvo::Bytes picture = {'P', 'N', 'G', 1, 2, 3, 4};
    const orvo::Bytes stored = orvo::skin::SwapMarkedBytes(picture);
    // A cover is looked up as the singer's name plus ".orvo" inside the Album folder.
    orvo::test::WriteFile(m_folder + "/Album/Singer.orvo", std::string(stored.begin(), stored.end()));
    orvo::test::WriteFile(m_folder + "/Album/AC_DC.orvo", std::string(stored.begin(), stored.end()));
    orvo::test::WriteFile(m_folder + "/Album/Empty.orvo", "");
    orvo::test::WriteFile(m_folder + "/x.orvo", std::string(stored.begin(), stored.end()));
    InsertSong(table, 1, "/1.mp3", "A1", "Singer");
    InsertSong(table, 2, "/2.mp3", "A2", "Nobody");
    InsertSong(table, 3, "/3.mp3", "A3", "AC/DC");
    InsertSong(table, 4, "/4.mp3", "A4", "../x");
    InsertSong(table, 5, "/5.mp3", "A5", "Empty");
    LoadGroupTable(row, table, false);
    ASSERT_EQ(m_views.tiles.size(), 5u);
    ASSERT_TRUE(m_views.tiles[0].cover);
    // The reported path uses backslashes, even though the file was written with forward slashes.
    EXPECT_EQ(m_views.tiles[0].cover->path, m_folder + "\\Album\\Singer.orvo");
    // The size recorded is that of the stored file, not that of the picture it decodes to.
    EXPECT_EQ(m_views.tiles[0].cover->bytes, stored.size());
    EXPECT_EQ(ReadStoredPicture(*m_views.tiles[0].cover), picture);
    EXPECT_FALSE(m_views.tiles[1].cover);
    ASSERT_TRUE(m_views.tiles[2].cover);  // "AC/DC" names "\Album\AC_DC.orvo"
    EXPECT_EQ(m_views.tiles[2].cover->path, m_folder + "\\Album\\AC_DC.orvo");
    EXPECT_FALSE(m_views.tiles[3].cover);  // "../x" never reaches the program folder
    EXPECT_FALSE(m_views.tiles[4].cover);  // an empty file holds no picture
}

// The load finds where the artists' pictures are and opens none of them: the grid reads a picture when
// it shows it. (Watched by the kernel: every open of a file in the folder is an event.)
TEST_F(GroupTablesTest, LoadingAGroupOpensNoPictureFile) {
    const std::int32_t row = MakeGroup("大图");
    const std::string table = m_views.groups[row - 1].table;
    // Twenty 100000-byte pictures, so any read of one during the load would leave events in the
    // watch.
    const orvo::Bytes stored = orvo::skin::SwapMarkedBytes(orvo::Bytes(100000, 0x5A));
    for (int i = 0; i < 20; ++i) {
        const std::string singer = "S" + std::to_string(i);
        orvo::test::WriteFile(m_folder + "/Album/" + singer + ".orvo", std::string(stored.begin(), stored.end()));
        InsertSong(table, i + 1, "/" + std::to_string(i) + ".mp3", "A" + std::to_string(i), singer);
    }
    // The watch is non-blocking, so a read with no queued event fails at once instead of waiting.
    const orvo::kernel::UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!watch || ::inotify_add_watch(watch.get(), (m_folder + "/Album").c_str(), IN_OPEN | IN_ACCESS) < 0) {
        GTEST_SKIP() << "no inotify";
    }
    LoadGroupTable(row, table, false);
    ASSERT_EQ(m_views.tiles.size(), 20u);
    for (const orvo::test::FakeTile& tile : m_views.tiles) EXPECT_TRUE(tile.cover) << tile.album;

    alignas(inotify_event) char events[4096];
    // A negative result means no open or access event was queued during the load.
    const ssize_t got = ::read(watch.get(), events, sizeof events);
    EXPECT_LT(got, 0) << "a picture file was opened or read";
    // The watch itself works: a read of one picture is seen.
    EXPECT_FALSE(ReadStoredPicture(*m_views.tiles[0].cover).empty());
    // The read of one picture must now show up, which proves the watch would have caught an open
    // during the load.
    EXPECT_GT(::read(watch.get(), events, sizeof events), 0);
}

// Every name here is either not a group table or names no existing table: a foreign table, a
// well-formed name with no table, a name carrying quotes and a statement, and an empty name.
TEST_F(GroupTablesTest, MissingAndForeignTablesLoadNothing) {
    std::string error;
    ASSERT_TRUE(SongDatabase.Exec("create table songs (a, b)", &error));
    ASSERT_TRUE(SongDatabase.Exec("insert into songs values (1, 2)", &error));
    LoadGroupTable(1, "songs", false);
    LoadGroupTable(1, "AAAAAA", false);
    LoadGroupTable(1, "x\"; drop table songs; --", false);
    LoadGroupTable(1, "", false);
    EXPECT_TRUE(m_views.tiles.empty());
    EXPECT_TRUE(m_views.changes.empty());
    // The "songs" table created above still exists after the name that holds a drop statement.
    EXPECT_TRUE(SongDatabase.TableExists("songs"));
}

TEST_F(GroupTablesTest, LoadingOnAWorkerGivesTheSameViewsAsOnTheUiThread) {
    const std::int32_t row = MakeGroup("线程");
    const std::string table = m_views.groups[row - 1].table;
    // Fifty songs over seven album names (i % 7), so one load makes seven tiles.
    for (int i = 1; i <= 50; ++i) InsertSong(table, i, "/p/" + std::to_string(i), "A" + std::to_string(i % 7));
    LoadGroupTable(row, table, false);
    // The change list from the UI-thread load is the reference that the worker's load must
    // reproduce.
    const std::vector<std::string> on_ui = m_views.changes;
    m_views.changes.clear();
    m_views.tiles.clear();
    // References are cleared too, so the worker starts from the same state as the first load.
    m_views.groups[row - 1].refs.clear();

    // The load on a worker queues its view changes instead of calling the views, so nothing is
    // recorded until the queue is pumped.
    std::thread([&] { LoadGroupTable(row, table, false); }).join();
    EXPECT_TRUE(m_views.changes.empty());  // nothing touched off the UI thread
    // Pumping on this thread runs the queued tasks in the order they were queued.
    ASSERT_TRUE(PumpUntil([] { return UiTaskQueue::PendingCount() == 0; }));
    EXPECT_EQ(m_views.changes, on_ui);
}

TEST_F(GroupTablesTest, AddGroupChecksTheTitleThenCreatesTheTableAndAppendsTheRow) {
    MakeGroup("已有");
    // A duplicate title shows a kind-3 balloon and adds no row.
    ManageGroups(GroupOperation::kAddGroup, 0, Gbk("已有"));
    ASSERT_EQ(m_views.balloons.size(), 1u);
    EXPECT_EQ(m_views.balloons[0], (orvo::test::Balloon{Gbk("增加分组重复！"), Gbk("已经存在分组：已有"), 3}));
    EXPECT_EQ(m_views.groups.size(), 1u);

    ManageGroups(GroupOperation::kAddGroup, 0, Gbk("新的"));
    ASSERT_EQ(m_views.groups.size(), 2u);
    EXPECT_EQ(m_views.groups[1].title, Gbk("新的"));
    EXPECT_TRUE(SongDatabase.TableExists(m_views.groups[1].table));
    EXPECT_EQ(m_views.changes.back(), "GroupUpdate");
    // A successful add shows no balloon.
    EXPECT_EQ(m_views.balloons.size(), 1u);

    // An empty name makes no table: the balloon carries the reason.
    ManageGroups(GroupOperation::kAddGroup, 0, "");
    ASSERT_EQ(m_views.balloons.size(), 2u);
    EXPECT_EQ(m_views.balloons[1].title, Gbk("增加分组！"));
    // rfind with position 0 tests for a prefix; the error text follows it.
    EXPECT_EQ(m_views.balloons[1].text.rfind(Gbk("增加分组失败，错误信息："), 0), 0u);
    EXPECT_EQ(m_views.balloons[1].kind, 3);
    EXPECT_EQ(m_views.groups.size(), 2u);
}

TEST_F(GroupTablesTest, HeaderOperationsWriteTheirTexts) {
    const std::int32_t row = MakeGroup("A");
    m_views.current = row;
    // Three tiles with four songs each, and ratings 5, 0 and 5. That gives 3 albums, 12 songs, 2
    // liked and 3 in all.
    m_views.tiles.resize(3);
    for (int i = 0; i < 12; ++i) m_views.tiles[i % 3].songs.emplace_back();
    m_views.groups[0].refs = {{5, "a", 1}, {0, "b", 2}, {5, "c", 3}};

    ManageGroups(GroupOperation::kAlbumCountHeader);
    EXPECT_EQ(m_views.album_header, Gbk("全部专辑(3张)"));
    ManageGroups(GroupOperation::kTabCounts);
    EXPECT_EQ(m_views.tabs[2], Gbk("喜欢的(2)"));
    EXPECT_EQ(m_views.tabs[3], Gbk("所有歌曲(3)"));
    ManageGroups(GroupOperation::kTabCountsAndHeader);
    // This header form ends with the current group's title.
    EXPECT_EQ(m_views.album_header, Gbk("专辑(3张\\12首) A"));
    ManageGroups(GroupOperation::kRenameGroup, row, Gbk("改名"));
    EXPECT_EQ(m_views.groups[0].title, Gbk("改名"));
    // Renaming the current group also rewrites the header with the new title.
    EXPECT_EQ(m_views.album_header, Gbk("专辑(3张\\12首) 改名"));

    const auto before = m_views.changes;
    // Values outside the operation set record no change.
    ManageGroups(static_cast<GroupOperation>(0));
    ManageGroups(static_cast<GroupOperation>(7));
    EXPECT_EQ(m_views.changes, before);
}

TEST_F(GroupTablesTest, ReloadClearsTheGridAndKeepsTheReferences) {
    const std::int32_t row = MakeGroup("重载");
    const std::string table = m_views.groups[row - 1].table;
    InsertSong(table, 1, "/1.mp3");
    InsertSong(table, 2, "/2.mp3");
    m_views.current = row;
    // The reference count stays at one after the reload, so the reload's rows add no references.
    m_views.groups[0].refs = {{0, "/1.mp3", 1}};
    // Four stale tiles, which the reload must clear before it loads.
    m_views.tiles.resize(4);
    ManageGroups(GroupOperation::kReloadCurrent);
    ASSERT_EQ(m_views.tiles.size(), 1u);
    EXPECT_EQ(m_views.tiles[0].songs.size(), 2u);
    EXPECT_EQ(m_views.groups[0].refs.size(), 1u);
    EXPECT_EQ(m_views.changes.front(), "AlbumClear");
    EXPECT_EQ(m_views.changes.back(), "AlbumUpdate");
}

TEST_F(GroupTablesTest, OperationsFromAWorkerArriveOnTheUiThreadInOrder) {
    const std::int32_t row = MakeGroup("工人");
    m_views.current = row;
    // All three operations are queued from the worker, and join returns before any of them touches
    // a view.
    std::thread([&] {
        ManageGroups(GroupOperation::kAddGroup, 0, Gbk("第二"));
        ManageGroups(GroupOperation::kTabCounts);
        ManageGroups(GroupOperation::kAlbumCountHeader);
    }).join();
    EXPECT_TRUE(m_views.changes.empty());
    ASSERT_TRUE(PumpUntil([] { return UiTaskQueue::PendingCount() == 0; }));
    // The first two changes come from the add, the two tab texts from the tab counts, and the last
    // three from the header operation. The table is read after pumping, once the add has run.
    EXPECT_EQ(m_views.changes, (std::vector<std::string>{"AddItem " + m_views.groups[1].table, "GroupUpdate", "Tab 2",
                                                         "Tab 3", "AlbumUpdate", "AlbumHeader", "GroupUpdate"}));
}

}  // namespace
