// The tray menu's wiring: the handlers installed by SetUpTrayMenu, the close on focus loss, the
// companion commands, the volume actions, and "退出" ending the process with its tray item leaving
// the bus.

#include <gtest/gtest.h>

#include <unistd.h>

#include "ShellTestSupport.h"
#include "StandInWindow.h"
#include "TrayTestEnv.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/Toolkit.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/ShellHooks.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"
#include "shell/TrayIcon.h"
#include "shell/TrayMenuWiring.h"
#include "views/TrayMenu.h"

namespace hooks = orvo::testing;

namespace {

// The title, a volume of 40 and channel 0 are set before SetUpTrayMenu, and each test starts with
// the menu shown at the pointer (700, 500).
class TrayMenuWiringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::test::StartTrayTests();
        TitleTexts[2] = "Orvo player";
        CurrentVolume = 40;
        ChannelHandle = 0;
        SetUpTrayMenu();
        m_hwnd = MainTrayMenu.GetWindowHandle();
        ASSERT_NE(m_hwnd, nullptr);
        Show();
    }
    void TearDown() override { MainTrayMenu.OnDestroy(); }
    // Messages are pumped, so the show has taken effect before visibility is checked.
    void Show() {
        hooks::SetPointer(700, 500);
        MainTrayMenu.ShowAtCursor();
        hooks::PumpMessages();
        ASSERT_TRUE(IsWindowVisible(m_hwnd));
    }
    void Click(int x, int y) {
        hooks::Click(m_hwnd, x, y);
        hooks::PumpMessages();
    }
    HWND m_hwnd = nullptr;
};

// Giving another window the focus hides the menu. Items 1 and 2 then each only hide it and leave
// the volume alone.
TEST_F(TrayMenuWiringTest, LosingTheFocusHidesTheMenuAndTheDesktopLyricsItemsOnlyHide) {
    HWND other = orvo::test::CreateRecordingWindow();
    ::SetFocus(other);
    hooks::PumpMessages();
    EXPECT_FALSE(IsWindowVisible(m_hwnd));
    DestroyWindow(other);

    for (int y : {125, 155}) {  // items 1 and 2
        Show();
        const int volume = CurrentVolume;
        Click(50, y);
        EXPECT_FALSE(IsWindowVisible(m_hwnd)) << y;
        EXPECT_EQ(CurrentVolume, volume);
    }
}

// Settings and About each post message 521 to the companion window, with wParam 200205 and then
// 200203, in click order.
TEST_F(TrayMenuWiringTest, SettingsAndAboutPostTheirCommandsToTheCompanion) {
    orvo::test::StandInWindow companion;
    ASSERT_TRUE(companion.Start({"windowsorvo.dll", "peripheral", "", 0}));
    ASSERT_NE(companion.WaitForWindow(), nullptr);
    Click(50, 188);  // item 4 "选项设置"
    EXPECT_FALSE(IsWindowVisible(m_hwnd));
    Show();
    Click(50, 221);  // item 6 "关于软件"
    const auto got = companion.WaitForMessages(2, 521);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wparam, 200205u);
    EXPECT_EQ(got[1].wparam, 200203u);
}

// Mute at (23, 92) sets the volume to 0. Dragging the thumb raises it during the drag, and a click
// on the track at x 150 sets it above 50. The menu's slider matches CurrentVolume after each step.
TEST_F(TrayMenuWiringTest, MuteAndTheSliderSetTheVolume) {
    Click(23, 92);  // mute
    EXPECT_EQ(CurrentVolume, 0);
    EXPECT_EQ(MainTrayMenu.GetVolume(), 0);
    hooks::MouseDown(m_hwnd, 50, 92);  // drag the thumb from the track's start
    hooks::PumpMessages();
    hooks::MouseMove(m_hwnd, 90, 92);
    hooks::PumpMessages();
    EXPECT_GT(CurrentVolume, 0) << "event 16 while dragging";
    EXPECT_EQ(CurrentVolume, MainTrayMenu.GetVolume());
    hooks::MouseUp(m_hwnd, 90, 92);
    hooks::PumpMessages();
    Click(150, 92);  // a click on the track (event 1 only)
    EXPECT_EQ(CurrentVolume, MainTrayMenu.GetVolume());
    EXPECT_GT(CurrentVolume, 50);
}

TEST(TrayMenuWiringExit, ExitEndsTheProcessAndTheTrayItemLeavesTheBus) {
    orvo::test::StartTrayTests();
    orvo::testing::StandInDesktop& desktop = orvo::test::TrayDesktop();
    desktop.Reset();
    ASSERT_TRUE(desktop.StartWatcher());
    orvo::test::TestInstallation installation;
    // The child exits 3 if Add fails and 4 if the exit item did not end it, so code 0 means "退出"
    // ended the child.
    const int code = orvo::test::RunInChild([&] {
        orvo::path::SetProgramFolder(installation.folder());
        HWND window = orvo::test::CreateRecordingWindow();
        if (!MainTrayIcon.Add(window, {}, std::nullopt)) ::_exit(3);
        SetUpTrayMenu();
        hooks::SetPointer(700, 500);
        MainTrayMenu.ShowAtCursor();
        hooks::PumpMessages();
        hooks::Click(MainTrayMenu.GetWindowHandle(), 50, 250);  // item 7 "退出"
        hooks::PumpMessages();
        ::_exit(4);  // not reached when the exit ran
    });
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(desktop.WaitForRegistrations(1));
    const std::string item = desktop.Registrations()[0];
    // The registration is the child's own item, so its name differs from this process's.
    EXPECT_NE(item, orvo::test::TrayItemName()) << "the child's own item";
    // The child's item must leave the bus once the child has ended.
    EXPECT_TRUE(desktop.WaitForNameOwner(item, false));
    desktop.Reset();
}

}  // namespace
