// The main window controller: the tabs and pages, the liked and all-songs lists, the group-name
// input, a chosen group's label, the row buttons, mute, the visualisation badge, the queue's double
// click and the start-up load on its own thread.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../platform/audio/AudioFiles.h"
#include "PlayerTestEnv.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/HandleOps.h"
#include "framework/UiTaskQueue.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/LibraryJob.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/Threads.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/ShellHooks.h"
#include "platform/testing/WindowHooks.h"
#include "shell/GroupLoading.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowEvents.h"
#include "shell/Menus.h"
#include "shell/Playback.h"
#include "shell/ShellGlobals.h"
#include "shell/Visualisation.h"

namespace {

using orvo::test::A;
using orvo::test::AddGroupTable;
using orvo::test::AdvanceMs;
using orvo::test::RunStartupLoad;
using orvo::test::U;
using orvo::testing::SineFile;

class ControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::test::StartPlayerForTests();
        orvo::test::ResetPlayer();
        orvo::test::DropAllTables();
    }
    static std::int32_t Event(Control& sender, ViewEvent event, std::int32_t value = 0) {
        return OnMainControlEvent(MainWindowHandle, sender.GetHandle(), EventCode(event), value, 0, 0, 0, 0);
    }
};

TEST_F(ControllerTest, TabsSwitchPagesAndFillTheSongList) {
    const std::string song = SineFile("wav", 1.0);
    AddGroupTable("甲", {{"一", song, 5}, {"二", song, 0}});
    AddGroupTable("乙", {{"三", song, 5}});

    Event(TabButton(MainTab::AllSongs), ViewEvent::Click);  // 所有歌曲: every group in table order
    EXPECT_EQ(TabButton(MainTab::AllSongs).Value(), 1);
    EXPECT_EQ(TabButton(MainTab::Albums).Value(), 0);
    EXPECT_FALSE(AlbumPage().Visible());
    EXPECT_TRUE(SongPage().Visible());
    ASSERT_EQ(SongListView.Count(), 3);
    EXPECT_EQ(U(SongListView.GetText(1, "title")), "一");
    EXPECT_EQ(U(SongListView.GetText(3, "title")), "三");
    EXPECT_EQ(U(SongListView.GetText(1, "gs")), "歌手");
    EXPECT_EQ(SongListView.GetText(1, "path"), song);
    EXPECT_EQ(SongListView.GetValue(1, "pj"), 5);
    EXPECT_EQ(MainAlbumHeader.CountText(), "3");

    Event(TabButton(MainTab::Liked), ViewEvent::Click);  // 喜欢的: rating 5 only
    ASSERT_EQ(SongListView.Count(), 2);
    EXPECT_EQ(U(SongListView.GetText(2, "title")), "三");
    EXPECT_EQ(MainAlbumHeader.CountText(), "2");

    // Tabs 4-6 move only the highlight and clear the group list's current row.
    GroupListView.AddItem(orvo::test::AddGroupTable("丙", {}));
    GroupListView.SetCurrent(1);
    Event(TabButton(MainTab::CloudShare), ViewEvent::Click);
    EXPECT_EQ(TabButton(MainTab::CloudShare).Value(), 1);
    EXPECT_EQ(TabButton(MainTab::Liked).Value(), 0);
    EXPECT_EQ(GroupListView.GetCurrent(), 0);
    EXPECT_TRUE(SongPage().Visible());

    Event(TabButton(MainTab::Albums), ViewEvent::Click);
    EXPECT_TRUE(AlbumPage().Visible());
    EXPECT_FALSE(SongPage().Visible());

    // No liked songs: an empty list and the count "0".
    orvo::test::DropAllTables();
    AddGroupTable("甲", {{"一", song, 0}});
    Event(TabButton(MainTab::Liked), ViewEvent::Click);
    EXPECT_EQ(SongListView.Count(), 0);
    EXPECT_EQ(MainAlbumHeader.CountText(), "0");
}

TEST_F(ControllerTest, AddGroupButtonShowsAndHidesTheInput) {
    const std::int32_t top = GroupListView.GetTop();
    Event(AddGroupButton(), ViewEvent::Click);
    EXPECT_TRUE(GroupNameEdit().Visible());
    EXPECT_TRUE(ConfirmButton().Visible());
    EXPECT_EQ(GroupListView.GetTop(), top + 35);
    EXPECT_EQ(GroupListView.GetHeight(), 110);
    EXPECT_TRUE(GroupEditMode);

    Event(AddGroupButton(), ViewEvent::Click);  // withdrawn: no stale add mode
    EXPECT_FALSE(GroupNameEdit().Visible());
    EXPECT_EQ(GroupListView.GetTop(), top);
    EXPECT_EQ(GroupListView.GetHeight(), 145);
    EXPECT_FALSE(GroupEditMode);

    // An empty name does nothing.
    Event(AddGroupButton(), ViewEvent::Click);
    Event(ConfirmButton(), ViewEvent::Click);
    EXPECT_TRUE(GroupNameEdit().Visible());
    EXPECT_TRUE(GroupEditMode);
    GroupNameEdit().SetText(NewWideText(A("新组")));
    Event(ConfirmButton(), ViewEvent::Click);
    EXPECT_FALSE(GroupNameEdit().Visible());
    EXPECT_FALSE(ConfirmButton().Visible());
    EXPECT_EQ(GroupNameEdit().GetTextAnsi(), "");
    EXPECT_FALSE(GroupEditMode);
    EXPECT_EQ(GroupListView.GetTop(), top);
}

TEST_F(ControllerTest, RenameFromTheGroupMenuRenamesTheCurrentGroup) {
    GroupListView.AddItem(AddGroupTable("旧名", {}));
    GroupListView.SetCurrent(1);
    const std::int32_t top = GroupListView.GetTop();
    ToggleGroupRename(GroupListView.GetTitle(1));
    EXPECT_TRUE(GroupNameEdit().Visible());
    EXPECT_TRUE(ConfirmButton().Visible());
    EXPECT_EQ(U(GroupNameEdit().GetTextAnsi()), "旧名");
    EXPECT_EQ(GroupListView.GetTop(), top + 35);

    GroupNameEdit().SetText(NewWideText(A("新名")));
    Event(ConfirmButton(), ViewEvent::Click);  // confirm renames instead of adding
    EXPECT_FALSE(GroupNameEdit().Visible());
    EXPECT_EQ(GroupListView.Count(), 1);
    EXPECT_EQ(U(GroupListView.GetTitle(1)), "新名");
    EXPECT_EQ(GroupListView.GetTop(), top);

    ToggleGroupRename(GroupListView.GetTitle(1));
    ToggleGroupRename(GroupListView.GetTitle(1));  // a second pick withdraws the input
    EXPECT_FALSE(GroupNameEdit().Visible());
    EXPECT_EQ(GroupListView.GetHeight(), 145);
}

TEST_F(ControllerTest, ChosenGroupShowsItsLabel) {
    GroupListView.AddItem(AddGroupTable("空组", {}));
    GroupListView.SetCurrent(1);
    Event(GroupListView, ViewEvent::ListGroupChosen);
    EXPECT_EQ(U(AlbumCountLabel().GetTextAnsi()), "专辑(0张\\0首) 空组");
    EXPECT_TRUE(AlbumPage().Visible());
    EXPECT_EQ(TabButton(MainTab::Albums).Value(), 0);
}

TEST_F(ControllerTest, RowButtonsPlayDeleteAndLikeTheirOwnRow) {
    const std::string song = SineFile("wav", 1.0);
    const std::string first = AddGroupTable("甲", {{"一", song}, {"二", song}});
    const std::string second = AddGroupTable("乙", {{"三", song}, {"四", song}});
    Event(TabButton(MainTab::AllSongs), ViewEvent::Click);
    ASSERT_EQ(SongListView.Count(), 4);

    // 602 on row 3 ("三", ID 1 of the second table) deletes exactly that song.
    Event(SongListView, ViewEvent::ListDeleteHovered, 3);
    ASSERT_EQ(SongListView.Count(), 3);
    EXPECT_EQ(U(SongListView.GetText(3, "title")), "四");
    EXPECT_EQ(U(orvo::test::ColumnOfFirstRow(first, A("歌曲名称"))), "一");
    EXPECT_EQ(U(orvo::test::ColumnOfFirstRow(second, A("歌曲名称"))), "四");
    Event(TabButton(MainTab::AllSongs), ViewEvent::Click);
    EXPECT_EQ(SongListView.Count(), 3);

    // A delete that fails keeps the row.
    SongListView.AddItem(SongEntry{.id = 1, .table = A("不存在的表"), .title = A("假"), .path = song});
    Event(SongListView, ViewEvent::ListDeleteHovered, 4);
    EXPECT_EQ(SongListView.Count(), 4);

    // 605 toggles the rating; 601 and a double click play with source 1.
    Event(SongListView, ViewEvent::ListToggleLike, 1);
    EXPECT_EQ(SongListView.GetValue(1, "pj"), 5);
    Event(SongListView, ViewEvent::ListToggleLike, 1);
    EXPECT_EQ(SongListView.GetValue(1, "pj"), 0);
    Event(SongListView, ViewEvent::ListPlayHovered, 2);
    EXPECT_EQ(CurrentIndex, 2);
    EXPECT_EQ(PlayerState.source, PlaySource::SongList);
    EXPECT_TRUE(IsPlayingShown());
    SongListView.SetCurrent(1);
    Event(SongListView, ViewEvent::ListDoubleClick);
    EXPECT_EQ(CurrentIndex, 1);
}

// Two quick clicks on the playing row's heart are a like and at once an unlike: the second is not
// taken for a double click on the row, so the song plays on, its play count unchanged, and the heart
// is drawn as it was. A double click on the rest of the row plays it.
TEST_F(ControllerTest, TwoQuickClicksOnTheHeartLikeAndUnlikeWhileTheSongPlaysOn) {
    namespace hooks = orvo::testing;
    const std::string song = SineFile("wav", 6.0);
    const std::string table = AddGroupTable("甲", {{"一", song}});
    Event(TabButton(MainTab::AllSongs), ViewEvent::Click);
    ASSERT_EQ(SongListView.Count(), 1);
    // The first row (40 high) and its heart (16 x 16 at W - 65, 12), in window pixels.
    const RectRecord list = ControlRect(SongListView.GetHandle());
    const int row_y = list.top + 20;
    const int heart_left = list.left + list.width - 65;
    const int heart_top = list.top + 12;
    const auto click = [&](int x, int y) {
        hooks::MouseDown(MainWindowHandle, x, y);
        hooks::MouseUp(MainWindowHandle, x, y);
        hooks::PumpMessages();
    };
    const auto heart = [&] {
        AdvanceMs(20);  // painted and presented
        const orvo::testing::Pixels window = orvo::testing::PresentedPixels(MainWindowHandle);
        std::vector<std::uint32_t> pixels;
        for (int y = heart_top; y < heart_top + 16; ++y) {
            for (int x = heart_left; x < heart_left + 16; ++x) pixels.push_back(window.At(x, y));
        }
        return pixels;
    };

    click(list.left + 50, row_y);
    click(list.left + 50, row_y);
    ASSERT_TRUE(IsPlayingShown());
    EXPECT_EQ(SongListView.GetValue(1, "cs"), 1);
    AdvanceMs(1000);
    const std::vector<std::uint32_t> unliked = heart();
    const QWORD played = MainAudioEngine.GetPosition(ChannelHandle);

    click(heart_left + 8, heart_top + 8);
    click(heart_left + 8, heart_top + 8);
    EXPECT_EQ(SongListView.GetValue(1, "pj"), 0);
    EXPECT_EQ(orvo::test::ColumnOfFirstRow(table, A("评级")), "0");
    EXPECT_EQ(SongListView.GetValue(1, "cs"), 1);
    EXPECT_EQ(orvo::test::ColumnOfFirstRow(table, A("播放次数")), "1");
    EXPECT_GE(MainAudioEngine.GetPosition(ChannelHandle), played) << "the song started again";
    EXPECT_TRUE(heart() == unliked) << "the heart is not drawn as before";
    if (const char* dir = std::getenv("ORVO_LOOK_DIR")) {
        orvo::testing::WritePng(orvo::testing::PresentedPixels(MainWindowHandle),
                                std::string(dir) + "/heart-after-two-quick-clicks.png");
    }

    AdvanceMs(1000);  // past the double-click time: one more click likes the song
    click(heart_left + 8, heart_top + 8);
    EXPECT_EQ(SongListView.GetValue(1, "pj"), 5);
    EXPECT_FALSE(heart() == unliked) << "the liked heart is drawn as the other";
}

TEST_F(ControllerTest, MuteAndTheVisualisationBadge) {
    const std::string song = SineFile("wav", 2.0);
    SongListView.AddItem(SongEntry{.title = A("歌"), .path = song});
    PlayListItem(1, song, PlaySource::SongList);
    Event(MainVolumeControl, ViewEvent::VolumeMute, 0);
    EXPECT_EQ(CurrentVolume, 0);
    EXPECT_FLOAT_EQ(MainAudioEngine.GetVolumeAttribute(ChannelHandle), 0.0f);
    Event(MainVolumeControl, ViewEvent::VolumeMute, 50);
    EXPECT_EQ(CurrentVolume, 50);
    EXPECT_FLOAT_EQ(MainAudioEngine.GetVolumeAttribute(ChannelHandle), 0.5f);

    Event(MainBadgeStrip, ViewEvent::Badge, 4);
    EXPECT_FALSE(ContentPanel().Visible());
    EXPECT_TRUE(VisualPanel().Visible());
    EXPECT_TRUE(PlainBackground);
    EXPECT_NE(VisualPlugin, 0u);
    AdvanceMs(100);
    const orvo::testing::Pixels pixels = orvo::testing::PresentedPixels(MainWindowHandle);
    if (const char* dir = std::getenv("ORVO_LOOK_DIR"))
        orvo::testing::WritePng(pixels, std::string(dir) + "/visual.png");
    // The plug-in's picture: the panel is not one flat colour.
    const std::uint32_t corner = pixels.At(10, 40);
    bool drawn = false;
    for (int y = 40; y < 530 && !drawn; y += 9)
        for (int x = 10; x < 750 && !drawn; x += 9) drawn = pixels.At(x, y) != corner;
    EXPECT_TRUE(drawn);

    Event(MainBadgeStrip, ViewEvent::Badge, 4);
    EXPECT_TRUE(ContentPanel().Visible());
    EXPECT_FALSE(VisualPanel().Visible());
    EXPECT_FALSE(PlainBackground);
}

TEST_F(ControllerTest, QueueDoubleClickPlaysFromTheQueue) {
    const std::string song = SineFile("wav", 1.0);
    MainPlayQueue.AddItem(SongEntry{.id = 1, .title = A("一"), .path = song});
    MainPlayQueue.AddItem(SongEntry{.id = 2, .title = A("二"), .path = song});
    MainPlayQueue.SetCurrent(2);
    OnPlayQueueButtons(MainWindowHandle, MainPlayQueue.ListHandle(), EventCode(ViewEvent::ListDoubleClick), 0, 0, 0, 0,
                       0);
    EXPECT_EQ(CurrentIndex, 2);
    EXPECT_EQ(PlayerState.source, PlaySource::PlayQueue);
}

TEST_F(ControllerTest, QueueDeleteButtonEmptiesTheQueueAndItsCount) {
    const std::string song = SineFile("wav", 1.0);
    MainPlayQueue.AddItem(SongEntry{.id = 1, .title = A("一"), .path = song});
    MainPlayQueue.AddItem(SongEntry{.id = 2, .title = A("二"), .path = song});
    QueueCountLabel().SetTextAnsi("2");
    ASSERT_NE(MainPlayQueue.GetButtonHandle(PlayQueueButton::Delete), 0u);
    OnPlayQueueButtons(MainWindowHandle, MainPlayQueue.GetButtonHandle(PlayQueueButton::Delete),
                       EventCode(ViewEvent::Click), 0, 0, 0, 0, 0);
    EXPECT_EQ(MainPlayQueue.Count(), 0);
    EXPECT_EQ(QueueCountLabel().GetTextAnsi(), "0");
}

TEST_F(ControllerTest, StartupLoadHandsEveryGroupOverInOrder) {
    const std::string song = SineFile("wav", 1.0);
    constexpr int kGroups = 60;
    for (int i = 0; i < kGroups; ++i) AddGroupTable("组" + std::to_string(i), {{"歌", song, i % 2 ? 5 : 0}});
    HANDLE thread = StartThread(LoadGroupsThread, nullptr);
    ASSERT_NE(thread, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool clicked = false;
    while (std::chrono::steady_clock::now() < deadline) {
        orvo::testing::PumpMessages();
        if (!clicked && GroupListView.Count() > 0) {
            Event(TabButton(MainTab::Albums), ViewEvent::Click);  // during the load: shows the page, adds nothing twice
            clicked = true;
        }
        if (!IsStartupLoadRunning() && GroupListView.Count() == kGroups) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(GroupListView.Count(), kGroups);
    for (int i = 0; i < kGroups; ++i) {
        EXPECT_EQ(U(GroupListView.GetTitle(i + 1)), "组" + std::to_string(i));
        EXPECT_EQ(GroupListView.SongRefCount(i + 1), 1);
    }
    EXPECT_EQ(GroupListView.TotalSongRefs(), kGroups);
    EXPECT_EQ(GroupListView.LikedSongRefs(), kGroups / 2);
    EXPECT_EQ(RunningLibraryJob(), LibraryJob::kNone);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
}

TEST_F(ControllerTest, StartupLoadShowsAndDropsOnlyTheProgramsOwnTables) {
    const std::string song = SineFile("wav", 1.0);
    const std::string own = AddGroupTable("甲", {{"一", song, 5}});
    // Another program's tables: a plain name with a group's columns, and a cipher-shaped name with two.
    ASSERT_TRUE(SongDatabase.CreateTable("notes", GroupSongTableColumns()));
    ASSERT_TRUE(SongDatabase.ExecWithParams("insert into notes (ID) values (1)", {}));
    const std::string narrow = GroupTableName(A("窄"), kGroupNameKey);
    ASSERT_TRUE(SongDatabase.Exec("create table " + orvo::library::QuoteIdentifier(narrow) + " (a, b)"));

    RunStartupLoad();
    ASSERT_EQ(GroupListView.Count(), 1);
    EXPECT_EQ(GroupListView.GetTable(1), own);
    EXPECT_EQ(GroupListView.TotalSongRefs(), 1);
    Event(TabButton(MainTab::AllSongs), ViewEvent::Click);  // 所有歌曲
    EXPECT_EQ(SongListView.Count(), 1);

    ListMenuCommands(nullptr, MainMenuOf(MainMenu::Group).ItemHandle(6), EventCode(ViewEvent::Click), 0, 0, 0, 0,
                     0);  // 删除全部分组
    orvo::testing::PumpMessages();
    EXPECT_EQ(GroupListView.Count(), 0);
    EXPECT_FALSE(SongDatabase.TableExists(own));
    EXPECT_TRUE(SongDatabase.TableExists("notes"));
    EXPECT_TRUE(SongDatabase.TableExists(narrow));
}

TEST_F(ControllerTest, CountsFollowTheSongsAddedThroughTheGroupMenu) {
    const std::string song = SineFile("wav", 1.0);
    AddGroupTable("甲", {{"一", song, 5}});
    RunStartupLoad();
    ASSERT_EQ(GroupListView.Count(), 1);
    EXPECT_EQ(U(TabButton(MainTab::AllSongs).GetTextAnsi()), "所有歌曲(1)");
    // Two new files through the stand-in open dialog: different paths, so neither is a duplicate.
    std::vector<std::string> chosen;  // native paths
    for (const char* name : {"新一.wav", "新二.wav"}) {
        chosen.push_back((std::filesystem::path(song).parent_path() / name).string());
        std::filesystem::copy_file(song, chosen.back(), std::filesystem::copy_options::overwrite_existing);
    }
    orvo::testing::SetDialogAnswerer([&](const orvo::testing::DialogRequest&) {
        orvo::testing::DialogAnswer answer;
        answer.cancelled = false;
        answer.paths = chosen;
        return answer;
    });
    GroupListView.SetCurrent(1);
    ListMenuCommands(nullptr, MainMenuOf(MainMenu::Group).ItemHandle(9), EventCode(ViewEvent::Click), 0, 0, 0, 0,
                     0);  // 添加音乐
    orvo::testing::SetDialogAnswerer(nullptr);
    orvo::testing::PumpMessages();
    // No other tab or group chosen: the new state already shows.
    EXPECT_EQ(U(TabButton(MainTab::AllSongs).GetTextAnsi()), "所有歌曲(3)");
    EXPECT_EQ(U(TabButton(MainTab::Liked).GetTextAnsi()), "喜欢的(1)");
    EXPECT_EQ(MainAlbumGrid.SongCount(), 3);
    EXPECT_EQ(U(AlbumCountLabel().GetTextAnsi()), "专辑(" + std::to_string(MainAlbumGrid.AlbumCount()) + "张\\3首) 甲");
}

// An album's tile gathers the songs of one album name from every group; copied into the song list or
// the queue, each row still names its own song's table, so that what is written for the row (play
// count, rating, deletion) lands on that song and not on the row of the same ID in the tile's group.
TEST_F(ControllerTest, AnAlbumCopiedFromTheGridKeepsEachSongsOwnTable) {
    const std::string song = SineFile("wav", 1.0);
    MainAlbumGrid.Clear();
    const std::string first = AddGroupTable("甲", {{"一", song, 0}});
    const std::string second = AddGroupTable("乙", {{"二", song, 0}});
    RunStartupLoad();
    ASSERT_EQ(MainAlbumGrid.AlbumCount(), 1);
    ASSERT_EQ(MainAlbumGrid.Select(1), 1);
    ASSERT_EQ(MainAlbumGrid.SelectedSongCount(), 2);

    CopyListItems(ListCopyKind::Album, 1);
    ASSERT_EQ(SongListView.Count(), 2);
    std::set<std::string> tables;
    for (std::int32_t row = 1; row <= 2; ++row) tables.insert(SongListView.GetText(row, "bm"));
    EXPECT_EQ(tables, (std::set<std::string>{first, second}));

    MainPlayQueue.Clear();
    CopyListItems(ListCopyKind::AlbumToQueue, 1);
    ASSERT_EQ(MainPlayQueue.Count(), 2);
    tables.clear();
    for (std::int32_t row = 1; row <= 2; ++row) tables.insert(MainPlayQueue.GetText(row, "bm"));
    EXPECT_EQ(tables, (std::set<std::string>{first, second}));
}

// The album tile keeps the ID of its album's first song: here 2, the first row having been deleted.
TEST_F(ControllerTest, StartupLoadGivesEachAlbumTileItsFirstSongsId) {
    const std::string song = SineFile("wav", 1.0);
    MainAlbumGrid.Clear();
    const std::string table = AddGroupTable("甲", {{"一", song, 0}, {"二", song, 0}, {"三", song, 0}});
    ASSERT_TRUE(SongDatabase.Exec("delete from " + orvo::library::QuoteIdentifier(table) + " where ID = 1"));
    RunStartupLoad();
    ASSERT_EQ(MainAlbumGrid.AlbumCount(), 1);
    EXPECT_EQ(MainAlbumGrid.Tiles()[0].number, 2);
    EXPECT_EQ(MainAlbumGrid.SongCount(), 2);
}

}  // namespace
