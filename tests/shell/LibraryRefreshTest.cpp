// After each change of the library (a like, an unlike, a deleted row or group, an import, a new group)
// the window shows what a fresh start on the same database shows on the same page: the tabs' counts,
// the group list, the album grid and its line, the song page, its header and rows, and their pixels.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../platform/audio/AudioFiles.h"
#include "PlayerTestEnv.h"
#include "library/SongImport.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowEvents.h"
#include "shell/Menus.h"
#include "shell/ShellGlobals.h"

namespace {

using orvo::test::AddGroupTable;
using orvo::test::U;

std::int32_t Event(Control& sender, ViewEvent event, std::int32_t value = 0) {
    return OnMainControlEvent(MainWindowHandle, sender.GetHandle(), EventCode(event), value, 0, 0, 0, 0);
}

void ChooseGroupMenuItem(std::int32_t item) {
    ListMenuCommands(nullptr, MainMenuOf(MainMenu::Group).ItemHandle(item), EventCode(ViewEvent::Click), 0, 0, 0, 0, 0);
}

// A copy of a short sound under a name of its own (an ASCII path, the same in both code pages), so that
// no two rows share a path.
std::string SongFile(const std::string& name) {
    const std::string sound = orvo::testing::SineFile("wav", 1.0);
    const std::string path = (std::filesystem::path(sound).parent_path() / (name + ".wav")).string();
    std::filesystem::copy_file(sound, path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

// Two groups over three albums; 一 and 四 are liked.
void MakeLibrary() {
    orvo::test::DropAllTables();
    AddGroupTable(
        "甲",
        {{"一", SongFile("one"), 5, 0, "A"}, {"二", SongFile("two"), 0, 0, "A"}, {"三", SongFile("three"), 0, 0, "B"}});
    AddGroupTable("乙", {{"四", SongFile("four"), 5, 0, "B"}, {"五", SongFile("five"), 0, 0, "C"}});
}

// The window as a fresh start leaves it, then the start-up load.
void StartAfresh() {
    orvo::test::ResetPlayer();
    SongListView.SetPlayingPath({});
    Event(TabButton(MainTab::Albums), ViewEvent::Click);  // the album page of every group, the first tab lit
    MainAlbumGrid.Clear();
    MainAlbumGrid.ReselectAlbum({});  // no tile selected or hovered
    MainAlbumGrid.SetPlayingAlbum({});
    MainAlbumHeader.SetGroup({}, {}, {}, {}, HeaderKind::Album);
    orvo::test::RunStartupLoad();
}

// What the window shows of the library, one line per part (UTF-8).
std::string Shown() {
    std::string text;
    for (const MainTab tab : {MainTab::Albums, MainTab::Liked, MainTab::AllSongs}) {
        text += "tab " + U(TabButton(tab).GetTextAnsi()) + " " + std::to_string(TabButton(tab).Value()) + "\n";
    }
    for (std::int32_t row = 1; row <= GroupListView.Count(); ++row) {
        text +=
            "group " + U(GroupListView.GetTitle(row)) + " " + std::to_string(GroupListView.SongRefCount(row)) + "\n";
    }
    text += "refs " + std::to_string(GroupListView.TotalSongRefs()) + " liked " +
            std::to_string(GroupListView.LikedSongRefs()) + "\n";
    text += "album page " + std::to_string(AlbumPage().Visible()) + " " + U(AlbumCountLabel().GetTextAnsi()) + "\n";
    for (const AlbumTile& tile : MainAlbumGrid.Tiles()) {
        text += "tile " + U(tile.album) + " " + std::to_string(tile.songs.size()) + "\n";
    }
    text += "selected " + U(MainAlbumGrid.SelectedName()) + "\n";
    text += "song page " + std::to_string(SongPage().Visible()) + " kind " +
            std::to_string(static_cast<int>(MainAlbumHeader.Kind())) + " count " + MainAlbumHeader.CountText() + "\n";
    if (SongPage().Visible()) {
        for (std::int32_t row = 1; row <= SongListView.Count(); ++row) {
            text += "row " + U(SongListView.GetText(row, "title")) + " " +
                    std::to_string(SongListView.GetValue(row, "pj")) + "\n";
        }
    }
    return text;
}

// The presented pixels of the controls that show the library: two tabs, the group list, the album
// page or the song page's header. A fresh start has painted all of the window; after a change only
// what the change itself repainted (and the window's own ticks) has reached the screen.
enum class Paint { WhatChanged, All };
std::vector<orvo::testing::Pixels> ShownPixels(Paint paint) {
    if (paint == Paint::All) MainWindow.RepaintAll();
    orvo::test::AdvanceMs(100);
    const orvo::testing::Pixels window = orvo::testing::PresentedPixels(MainWindowHandle);
    std::vector<orvo::testing::Pixels> parts;
    const auto cut = [&](const Control& control, std::optional<std::int32_t> height = std::nullopt) {
        RectRecord rect = control.GetHostRect();
        if (height) rect.height = *height;
        orvo::testing::Pixels part{rect.width, rect.height, {}};
        for (int y = rect.top; y < rect.top + rect.height; ++y) {
            for (int x = rect.left; x < rect.left + rect.width; ++x) part.data.push_back(window.At(x, y));
        }
        parts.push_back(std::move(part));
    };
    cut(TabButton(MainTab::Liked));
    cut(TabButton(MainTab::AllSongs));
    cut(GroupListView);
    if (AlbumPage().Visible()) {
        cut(MainAlbumGrid);
        cut(AlbumCountLabel());
    }
    // The header above the song list (which shows the user's own current and playing rows).
    if (SongPage().Visible()) cut(MainAlbumHeader, SongListView.GetTop());
    return parts;
}

class LibraryRefreshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::test::StartPlayerForTests();
        MakeLibrary();
        StartAfresh();
    }
    void TearDown() override {
        orvo::test::DropAllTables();
        StartAfresh();
    }
};

void ShowAllSongs() {
    Event(TabButton(MainTab::AllSongs), ViewEvent::Click);
}
void ShowLiked() {
    Event(TabButton(MainTab::Liked), ViewEvent::Click);
}
void ShowFirstGroup() {
    GroupListView.SetCurrent(1);
    Event(GroupListView, ViewEvent::ListGroupChosen);
}
void ShowFirstGroupsFirstAlbum() {
    ShowFirstGroup();
    MainAlbumGrid.Select(1);
    Event(MainAlbumGrid, ViewEvent::GridTilePressed);
}
void StayAtStart() {}

void LikeRow(std::int32_t row) {
    SongListView.SetCurrent(row);  // the like button belongs to the current row
    Event(SongListView, ViewEvent::ListToggleLike, row);
}

void ImportIntoFirstGroup() {
    const std::vector<std::string> paths = {orvo::path::FromNativePath(SongFile("new"))};
    AddSongFiles(paths, true, "", 1);
}

void AddGroup() {
    Event(AddGroupButton(), ViewEvent::Click);
    GroupNameEdit().SetText(NewWideText(orvo::test::A("丙")));
    Event(ConfirmButton(), ViewEvent::Click);
}

TEST_F(LibraryRefreshTest, EveryChangeShowsWhatAFreshStartShows) {
    struct Case {
        const char* change;
        const char* look_name;       // of the window's picture after the change (ORVO_LOOK_DIR)
        std::function<void()> page;  // where the user is when the library changes
        std::function<void()> act;
        std::function<void()> fresh_page;  // the same page after a fresh start
    };
    const Case cases[] = {
        {"like on all songs", "like", ShowAllSongs, [] { LikeRow(2); }, ShowAllSongs},
        {"unlike on the liked songs", "unlike", ShowLiked, [] { LikeRow(1); }, ShowLiked},
        {"like on an album", "like-album", ShowFirstGroupsFirstAlbum, [] { LikeRow(2); }, ShowFirstGroupsFirstAlbum},
        {"delete a row of all songs", "delete-row", ShowAllSongs,
         [] { Event(SongListView, ViewEvent::ListDeleteHovered, 3); }, ShowAllSongs},
        {"delete a row of the liked songs", "delete-liked-row", ShowLiked,
         [] { Event(SongListView, ViewEvent::ListDeleteHovered, 2); }, ShowLiked},
        {"delete a row of an album", "delete-album-row", ShowFirstGroupsFirstAlbum,
         [] { Event(SongListView, ViewEvent::ListDeleteHovered, 1); }, ShowFirstGroupsFirstAlbum},
        // The group the grid showed is gone: the grid shows every group, as at start.
        {"delete the shown group", "delete-group", ShowFirstGroup, [] { ChooseGroupMenuItem(5); }, StayAtStart},
        {"delete every group", "delete-all-groups", ShowFirstGroup, [] { ChooseGroupMenuItem(6); }, StayAtStart},
        {"import while all songs show", "import-all", ShowAllSongs, ImportIntoFirstGroup, ShowAllSongs},
        {"import while the liked songs show", "import-liked", ShowLiked, ImportIntoFirstGroup, ShowLiked},
        {"import while the group shows", "import-group", ShowFirstGroup, ImportIntoFirstGroup, ShowFirstGroup},
        {"add a group", "add-group", StayAtStart, AddGroup, StayAtStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        MakeLibrary();
        StartAfresh();
        c.page();
        const std::string before = Shown();
        MainWindow.RepaintAll();
        orvo::testing::PumpMessages();
        orvo::testing::SaveForLooking(orvo::testing::PresentedPixels(MainWindowHandle),
                                      std::string("library-") + c.look_name + "-before");
        c.act();
        orvo::testing::PumpMessages();
        const std::string after = Shown();
        EXPECT_NE(after, before) << "the change shows";
        const std::vector<orvo::testing::Pixels> after_pixels = ShownPixels(Paint::WhatChanged);
        orvo::testing::SaveForLooking(orvo::testing::PresentedPixels(MainWindowHandle),
                                      std::string("library-") + c.look_name + "-after");

        StartAfresh();
        c.fresh_page();
        EXPECT_EQ(after, Shown());
        const std::vector<orvo::testing::Pixels> fresh_pixels = ShownPixels(Paint::All);
        ASSERT_EQ(after_pixels.size(), fresh_pixels.size());
        for (std::size_t i = 0; i < after_pixels.size(); ++i) {
            EXPECT_EQ(after_pixels[i].DifferenceFrom(fresh_pixels[i]), "") << "part " << i;
        }
    }
}

// The song page keeps the user's place across the refresh: the current row follows its song.
TEST_F(LibraryRefreshTest, TheCurrentRowFollowsItsSong) {
    ShowAllSongs();
    SongListView.SetCurrent(4);                            // 四
    Event(SongListView, ViewEvent::ListDeleteHovered, 1);  // 一 goes
    ASSERT_EQ(SongListView.Count(), 4);
    EXPECT_EQ(U(SongListView.GetText(SongListView.GetCurrent(), "title")), "四");
    Event(SongListView, ViewEvent::ListToggleLike, SongListView.GetCurrent());
    EXPECT_EQ(U(SongListView.GetText(SongListView.GetCurrent(), "title")), "四");
    EXPECT_EQ(SongListView.GetValue(SongListView.GetCurrent(), "pj"), 0);
}

}  // namespace
