// The song list's row buttons under the pointer, on the whole main window: a row's buttons do what they
// are drawn as, whichever row a double click made current, and a double click on a button acts once,
// on one row. What each case leaves is read back from the song database.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../platform/audio/AudioFiles.h"
#include "PlayerTestEnv.h"
#include "engine/PlaybackState.h"
#include "framework/HandleOps.h"
#include "library/GroupSongTable.h"
#include "library/SqliteDatabase.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowEvents.h"
#include "shell/Playback.h"
#include "shell/ShellGlobals.h"

namespace {

namespace hooks = orvo::testing;
using orvo::test::A;
using orvo::test::AdvanceMs;
using orvo::test::U;

enum class Button { kPlay, kSecond };  // the second: delete, or the heart of the row drawn as playing

class SongRowButtonsTest : public ::testing::Test {
  protected:
    void SetUp() override { orvo::test::StartPlayerForTests(); }

    // Group 甲 with 一, 二, 三 and 四, each a file of its own (二 short enough to end within a case),
    // shown in 所有歌曲 in that order.
    void ShowFourSongs() {
        orvo::test::ResetPlayer();
        orvo::test::DropAllTables();
        m_paths = {hooks::SineFile("wav", 10.0, 500), hooks::SineFile("wav", 2.0, 600),
                   hooks::SineFile("wav", 10.0, 700), hooks::SineFile("wav", 10.0, 800)};
        m_table = orvo::test::AddGroupTable(
            "甲", {{"一", m_paths[0]}, {"二", m_paths[1]}, {"三", m_paths[2]}, {"四", m_paths[3]}});
        OnMainControlEvent(MainWindowHandle, TabButton(MainTab::AllSongs).GetHandle(), EventCode(ViewEvent::Click), 1,
                           0, 0, 0, 0);
        ASSERT_EQ(SongListView.Count(), 4);
        AdvanceMs(600);  // no earlier press makes the next one a double click
    }

    // The table's songs by ID, each as "title play-count rating".
    std::vector<std::string> Library() const {
        std::vector<std::string> songs;
        const ScopedStatement statement(SongDatabase,
                                        SongDatabase.Prepare(A("select 歌曲名称, 播放次数, 评级 from ") +
                                                             orvo::library::QuoteIdentifier(m_table) + " order by ID"));
        while (SongDatabase.Step(statement.get())) {
            songs.push_back(U(SongDatabase.ColumnText(statement.get(), 0)) + " " +
                            SongDatabase.ColumnText(statement.get(), 1) + " " +
                            SongDatabase.ColumnText(statement.get(), 2));
        }
        return songs;
    }

    static void Press(HWND window, int x, int y) {
        hooks::MouseDown(window, x, y);
        hooks::MouseUp(window, x, y);
        hooks::PumpMessages();
    }
    // A click far in time from the one before, after a move to the point from the left part of the same
    // height (which hovers a song row, as a hand coming from the row's text does); with count 2, a
    // second press 120 ms later, a double click.
    static void Clicks(HWND window, int x, int y, int count) {
        AdvanceMs(600);
        hooks::MouseMove(window, x - 300, y);
        hooks::PumpMessages();  // moves not yet handled are merged into the last
        hooks::MouseMove(window, x, y);
        Press(window, x, y);
        if (count < 2) return;
        AdvanceMs(120);
        Press(window, x, y);
    }
    // The song list's row (1..4) in main window pixels: its text, or one of its buttons.
    static void ClickRow(int row, int count = 1) {
        const RectRecord list = ControlRect(SongListView.GetHandle());
        Clicks(MainWindowHandle, list.left + 320, list.top + (row - 1) * 40 + 20, count);
    }
    static void ClickButton(int row, Button button, int count = 1) {
        const RectRecord list = ControlRect(SongListView.GetHandle());
        const int x = list.left + list.width - (button == Button::kPlay ? 29 : 57);
        Clicks(MainWindowHandle, x, list.top + (row - 1) * 40 + 20, count);
    }

    // The four songs in the play queue, shown, and a double click on a queue row.
    static void FillQueue() {
        for (std::int32_t row = 1; row <= SongListView.Count(); ++row) MainPlayQueue.AddItem(SongListView.GetSong(row));
        MainPlayQueue.Update();
        MainPlayQueue.ShowAt(MainWindow.Left(), MainWindow.Top());
    }
    static void DoubleClickQueueRow(int row) { Clicks(MainPlayQueue.Hwnd(), 5 + 320, 45 + (row - 1) * 40 + 20, 2); }
    static void ClickPlayerButton(ImageButton& button) {
        const RectRecord rect = ControlRect(button.GetHandle());
        Clicks(MainWindowHandle, rect.left + rect.width / 2, rect.top + rect.height / 2, 1);
    }

    std::vector<std::string> m_paths;  // ANSI, by song: 一 二 三 四
    std::string m_table;
};

// 一 is double-clicked, so it stays the song list's current row; then 三 starts some other way and its
// row is drawn as playing, with the pause button and the heart. The heart likes 三, and the delete
// button drawn on 一's row (hovered, no longer playing) deletes 一.
TEST_F(SongRowButtonsTest, TheHeartOfTheRowDrawnAsPlayingLikesItsSong) {
    struct Case {
        const char* name;
        std::function<void()> start_three;
        std::vector<std::string> library;
    };
    const std::vector<Case> cases = {
        {"the row's play button", [] { ClickButton(3, Button::kPlay); }, {"二 0 0", "三 1 5", "四 0 0"}},
        {"a double click in the queue",
         [] {
             FillQueue();
             DoubleClickQueueRow(3);
         },
         {"二 0 0", "三 1 5", "四 0 0"}},
        {"the queue moving on at a song's end",
         [this] {
             FillQueue();
             DoubleClickQueueRow(2);
             for (int i = 0; i < 100 && PlayingSongPath != m_paths[2]; ++i) AdvanceMs(100);
         },
         {"二 1 0", "三 1 5", "四 0 0"}},
        {"the next button",
         [] {
             FillQueue();
             DoubleClickQueueRow(2);
             ClickPlayerButton(NextButton());
         },
         {"二 1 0", "三 1 5", "四 0 0"}},
        {"the previous button",
         [] {
             FillQueue();
             DoubleClickQueueRow(4);
             ClickPlayerButton(PreviousButton());
         },
         {"二 0 0", "三 1 5", "四 1 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowFourSongs();
        ClickRow(1, 2);
        ASSERT_EQ(SongListView.GetCurrent(), 1);
        c.start_three();
        MainPlayQueue.Hide();
        ASSERT_EQ(PlayingSongPath, m_paths[2]);
        ASSERT_EQ(SongListView.GetCurrent(), 1) << "the song list's current row is still 一's";
        if (const char* dir = std::getenv("ORVO_LOOK_DIR")) {
            const RectRecord list = ControlRect(SongListView.GetHandle());
            hooks::MouseMove(MainWindowHandle, list.left + 50, list.top + 20);  // 一's row hovered
            AdvanceMs(20);
            hooks::WritePng(hooks::PresentedPixels(MainWindowHandle), std::string(dir) + "/row-buttons.png");
        }

        std::vector<std::string> liked = c.library;
        liked.insert(liked.begin(), "一 1 0");
        ClickButton(3, Button::kSecond);
        EXPECT_EQ(Library(), liked) << "the heart of the playing row likes its song";
        ClickButton(1, Button::kSecond);
        EXPECT_EQ(Library(), c.library);
        EXPECT_EQ(PlayingSongPath, m_paths[2]);
    }
}

// Two presses 120 ms apart on one button of one row.
TEST_F(SongRowButtonsTest, ADoubleClickOnARowButtonActsOnceOnOneRow) {
    struct Case {
        const char* name;
        bool one_playing;  // 一 double-clicked first
        int row;
        Button button;
        std::vector<std::string> library;
        int playing;  // the song (1..4) playing after, 0 none
    };
    const std::vector<Case> cases = {
        // The row goes; the row that moves up in its place is neither played nor deleted.
        {"delete", false, 3, Button::kSecond, {"一 0 0", "二 0 0", "四 0 0"}, 0},
        {"delete while a song plays", true, 3, Button::kSecond, {"一 1 0", "二 0 0", "四 0 0"}, 1},
        // One start, one play counted; the song plays on.
        {"play", false, 2, Button::kPlay, {"一 0 0", "二 1 0", "三 0 0", "四 0 0"}, 2},
        {"play while a song plays", true, 4, Button::kPlay, {"一 1 0", "二 0 0", "三 0 0", "四 1 0"}, 4},
        // Two presses on a button that toggles: paused and resumed, liked and unliked.
        {"the playing row's pause button", true, 1, Button::kPlay, {"一 1 0", "二 0 0", "三 0 0", "四 0 0"}, 1},
        {"the playing row's heart", true, 1, Button::kSecond, {"一 1 0", "二 0 0", "三 0 0", "四 0 0"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowFourSongs();
        if (c.one_playing) ClickRow(1, 2);
        ASSERT_EQ(IsPlayingShown(), c.one_playing);
        ClickButton(c.row, c.button, 2);
        EXPECT_EQ(Library(), c.library);
        if (c.playing == 0) {
            EXPECT_FALSE(IsPlayingShown());
        } else {
            EXPECT_TRUE(IsPlayingShown());
            EXPECT_EQ(PlayingSongPath, m_paths[static_cast<std::size_t>(c.playing - 1)]);
        }
    }
}

}  // namespace
