// The main window's message hook over the built main window: every companion notification, the tray
// callback and the settings button, each run against the real window and views.

#include "shell/MainWindowHook.h"

#include <gtest/gtest.h>

#include "PlayerTestEnv.h"
#include "common/CompanionLink.h"
#include "common/Settings.h"
#include "engine/PlaybackState.h"
#include "framework/SkinWindow.h"
#include "platform/win/User.h"
#include "shell/Menus.h"
#include "shell/ShellGlobals.h"
#include "views/LevelMeter.h"

namespace {

// Each test starts the player if needed and resets it, then drives OnMainWindowMessage directly
// with the built main window's handle.
class MainWindowHookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::test::StartPlayerForTests();
        orvo::test::ResetPlayer();
    }
    // The hook's answer; the result word must stay as it was.
    std::int32_t Send(UINT message, WPARAM wparam, LPARAM lparam = 0) {
        // 4711 is a marker: any write by the hook to the result word would change it.
        LRESULT result = 4711;
        // The return value tells whether the hook took the message; each test checks it per
        // message.
        const std::int32_t handled = OnMainWindowMessage(MainWindowHandle, message, wparam, lparam, &result);
        EXPECT_EQ(result, 4711) << "the result word is never written";
        return handled;
    }
};

TEST_F(MainWindowHookTest, LevelMeterStylesComeFromTheCode) {
    struct Case {
        WPARAM code;
        std::int32_t mode;
        bool running;
    };
    // 200202 comes again at the end: after 200204 stopped the meter, going back to style 1 must
    // start it running again.
    for (const Case c : {Case{200202, 1, true}, {200203, 2, true}, {200204, 3, false}, {200202, 1, true}}) {
        EXPECT_EQ(Send(CompanionCommandMessage, c.code), 1);
        EXPECT_EQ(MainLevelMeter.Mode(), static_cast<LevelMeterStyle>(c.mode)) << c.code;
        EXPECT_EQ(MainLevelMeter.Running(), c.running) << c.code;
    }
}

TEST_F(MainWindowHookTest, PlayModeAndVisualisationAreReadFromTheSettingsFile) {
    // PlayMode 5 reads as PlayMode::Loop, and a value that does not parse reads as 0, the
    // default-constructed PlayMode.
    WriteSetting("Player", "PlayMode", "5");
    EXPECT_EQ(Send(CompanionCommandMessage, 200205), 1);
    EXPECT_EQ(PlayerState.mode, PlayMode::Loop);
    WriteSetting("Player", "PlayMode", "x");
    EXPECT_EQ(Send(CompanionCommandMessage, 200205), 1);
    EXPECT_EQ(PlayerState.mode, PlayMode{}) << "not a number reads as 0";
    WriteSetting("Setting", "speSet", "2");
    // Only a change is checked, so any starting plug-in number works.
    const uint32_t before = VisualPlugin;
    EXPECT_EQ(Send(CompanionCommandMessage, 200206), 1);
    EXPECT_NE(VisualPlugin, before) << "the plug-in named by speSet was started";
}

TEST_F(MainWindowHookTest, UnknownCodesAreConsumedAndChangeNothing) {
    PlayerState.mode = PlayMode::InOrder;
    MainLevelMeter.SetMode(LevelMeterStyle::TenBars);
    // 0, the codes just outside the handled range, and 200205 with a bit set above the low 32
    // bits: each is taken, and mode and meter stay as set.
    for (WPARAM code : {WPARAM{0}, WPARAM{200199}, WPARAM{200208}, (WPARAM{1} << 32) + 200205}) {
        EXPECT_EQ(Send(CompanionCommandMessage, code), 1) << code;
    }
    EXPECT_EQ(PlayerState.mode, PlayMode::InOrder);
    EXPECT_EQ(MainLevelMeter.Mode(), LevelMeterStyle::TenBars);
    // Re-starting the audio on the "sound" device leaves the program working.
    WriteSetting("Setting", "sound", "0");
    // Only the return values of 200207, 200200 and 200201 are checked here.
    EXPECT_EQ(Send(CompanionCommandMessage, 200207), 1);
    EXPECT_EQ(Send(CompanionCommandMessage, 200200), 1);
    EXPECT_EQ(Send(CompanionCommandMessage, 200201), 1);
}

TEST_F(MainWindowHookTest, TrayCallbackAndSettingsButton) {
    // The settings button message pops up the settings menu, which is hidden again before the tray
    // part.
    EXPECT_EQ(Send(kSettingsButtonMessage, 0), 1);
    EXPECT_TRUE(IsWindowVisible(MainMenuOf(MainMenu::Settings).Hwnd())) << "the settings menu popped up";
    ShowWindow(MainMenuOf(MainMenu::Settings).Hwnd(), SW_HIDE);
    // Minimised and then hidden, so the tray callback below must both show the window and restore
    // it.
    ShowWindow(MainWindowHandle, SW_MINIMIZE);
    ShowWindow(MainWindowHandle, SW_HIDE);
    EXPECT_EQ(Send(TrayCallbackMessage, 1, 513), 1);
    EXPECT_TRUE(IsWindowVisible(MainWindowHandle));
    EXPECT_FALSE(IsIconic(MainWindowHandle));
    // Two of the tray lparams are declined with 0; 517 is taken.
    EXPECT_EQ(Send(TrayCallbackMessage, 1, 514), 0);
    EXPECT_EQ(Send(TrayCallbackMessage, 1, 515), 0);
    EXPECT_EQ(Send(TrayCallbackMessage, 1, 517), 1);
    // A message the hook does not know is left to the window with 0.
    EXPECT_EQ(Send(WM_PAINT, 0), 0);
}

}  // namespace
