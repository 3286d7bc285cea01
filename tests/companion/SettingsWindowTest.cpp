// The settings and theme windows: opening marks the stored choices and writes nothing; a click
// writes its key and tells the main window, in its group's order, also while another process holds the
// settings lock; tabs show one page; the two buttons close the window.
#include "companion/SettingsWindow.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../shell/StandInWindow.h"
#include "WebTestEnv.h"
#include "common/Settings.h"
#include "companion/ThemeWindow.h"
#include "controls/ControlGeometry.h"
#include "framework/ControlCode.h"
#include "framework/HandleOps.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

namespace {

using orvo::test::FileBytes;

class SettingsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::test::WebProgramFolder();
        main_ = std::make_unique<orvo::test::MainWindowRecorder>();
    }
    void TearDown() override {
        SettingsWindow.Destroy();
        ThemeWindow.Destroy();
        main_.reset();
    }
    static std::string IniPath() { return orvo::test::WebProgramFolder() + "/Bin/config/Setting.ini"; }
    static void WriteIni(const std::string& text) {
        std::ofstream(IniPath(), std::ios::binary | std::ios::trunc) << text;
    }
    // A click as the window routes it: the press (the option toggles its own mark), the release,
    // then the click event to the owner's procedure.
    static void Click(Control& control) {
        const LPARAM point = orvo::controls::PackPoint({5, 25});
        SendControlCode(control.GetHandle(), kCodeLeftDown, point, 0);
        SendControlCode(control.GetHandle(), kCodeLeftUp, point, 0);
        SendControlCode(control.GetHandle(), kCodeClick, point, 0);
    }
    template <size_t N>
    static std::vector<int> Checked(RadioButton (&group)[N]) {
        std::vector<int> marks;
        for (size_t k = 0; k < N; ++k) {
            if (group[k].SetChecked() == 1) marks.push_back(static_cast<int>(k + 1));
        }
        return marks;
    }
    std::vector<WPARAM> Codes() { return main_->Codes(); }

    std::unique_ptr<orvo::test::MainWindowRecorder> main_;
};

TEST_F(SettingsWindowTest, OpeningMarksTheStoredChoicesAndWritesNothing) {
    const std::string ini = "[Setting]\r\nStartWithWindows=2\r\nspeSet=2\r\n[Player]\r\nPlayMode=4\r\n";
    WriteIni(ini);
    OpenSettingsWindow();
    ASSERT_NE(SettingsWindow.Hwnd(), nullptr);
    EXPECT_EQ(SettingsWindow.Width(), 560);
    EXPECT_EQ(SettingsWindow.Height(), 450);
    EXPECT_EQ(Checked(TopDisplayOptions), std::vector<int>{2});
    EXPECT_EQ(Checked(PlayModeOptions), std::vector<int>{4});
    EXPECT_EQ(Checked(SpectrumOptions), std::vector<int>{2});
    EXPECT_EQ(SpectrumOptions[1].GetTextAnsi(), orvo::cp::Utf8ToAnsi("2.普通波浪"));
    EXPECT_TRUE(SettingsPages[0].Visible());
    for (int k = 1; k < 7; ++k) EXPECT_FALSE(SettingsPages[k].Visible()) << k;
    EXPECT_EQ(SettingsTabs[0].Value(), 1);
    EXPECT_EQ(FileBytes(IniPath()), ini);
    EXPECT_TRUE(Codes().empty());

    // A second opening while it is open changes nothing.
    const HWND first = SettingsWindow.Hwnd();
    OpenSettingsWindow();
    EXPECT_EQ(SettingsWindow.Hwnd(), first);

    // Values outside the groups, garbage and a missing file check nothing.
    for (const char* text : {"[Setting]\r\nStartWithWindows=4\r\nspeSet=13\r\n[Player]\r\nPlayMode=-1\r\n",
                             "[Setting]\r\nStartWithWindows=abc\r\nspeSet=\r\n", ""}) {
        SettingsWindow.Destroy();
        WriteIni(text);
        OpenSettingsWindow();
        EXPECT_TRUE(Checked(TopDisplayOptions).empty()) << text;
        EXPECT_TRUE(Checked(PlayModeOptions).empty()) << text;
        EXPECT_TRUE(Checked(SpectrumOptions).empty()) << text;
        EXPECT_EQ(FileBytes(IniPath()), text);
    }
}

// Each stored value checks the one option whose caption carries that value, and that option writes
// it back: the mark, the caption and the value name one visualisation.
TEST_F(SettingsWindowTest, EachSpectrumValueChecksTheOptionCaptionedWithIt) {
    struct Case {
        int value;
        const char* caption;
        int left, top;
    };
    const Case cases[] = {
        {1, "1.普通条形", 10, 40}, {2, "2.普通波浪", 10, 70},  {3, "3.高级条形", 150, 40}, {4, "4.高级波浪", 150, 70},
        {5, "5.魔幻", 10, 130},    {6, "6.太极", 10, 160},     {7, "7.地球", 150, 130},    {8, "8.旋涡", 150, 160},
        {9, "9.蹦迪", 10, 190},    {10, "10.跑马灯", 10, 220}, {11, "11.海啸", 150, 190},  {12, "12.雾霾", 150, 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        SettingsWindow.Destroy();
        WriteIni("[Setting]\r\nspeSet=" + std::to_string(c.value) + "\r\n");
        OpenSettingsWindow();
        ASSERT_EQ(Checked(SpectrumOptions), std::vector<int>{c.value});
        RadioButton& option = SpectrumOptions[c.value - 1];
        EXPECT_EQ(option.GetTextAnsi(), orvo::cp::Utf8ToAnsi(c.caption));
        EXPECT_EQ(option.GetLeft(), c.left);
        EXPECT_EQ(option.GetTop(), c.top);
        if (const char* dir = std::getenv("ORVO_LOOK_DIR"); dir && c.value == 6) {
            ShowSettingsPage(4);
            orvo::testing::PumpMessages();
            (void)orvo::testing::WritePng(orvo::testing::PresentedPixels(SettingsWindow.Hwnd()),
                                          std::string(dir) + "/settings-spectrum.png");
        }
        WriteIni("[Setting]\r\nspeSet=0\r\n");
        Click(option);
        EXPECT_EQ(ReadSetting("Setting", "speSet"), std::to_string(c.value));
    }
}

TEST_F(SettingsWindowTest, ClicksWriteTheirKeyAndTellTheMainWindow) {
    struct Case {
        const char* what;
        RadioButton* option;
        const char* section;
        const char* key;
        const char* written;
        WPARAM code;
    };
    const Case cases[] = {
        {"2.普通波浪", &SpectrumOptions[1], "Setting", "speSet", "2", 200206},
        {"10.跑马灯", &SpectrumOptions[9], "Setting", "speSet", "10", 200206},
        {"12.雾霾 (struck through, works)", &SpectrumOptions[11], "Setting", "speSet", "12", 200206},
        {"play mode 5", &PlayModeOptions[4], "Player", "PlayMode", "5", 200205},
        {"play mode 1", &PlayModeOptions[0], "Player", "PlayMode", "1", 200205},
        {"top option 3", &TopDisplayOptions[2], "Setting", "StartWithWindows", "3", 200204},
        {"top option 1", &TopDisplayOptions[0], "Setting", "StartWithWindows", "1", 200202},
    };
    WriteIni("[Setting]\r\nStartWithWindows=2\r\nspeSet=1\r\n[Player]\r\nPlayMode=3\r\n");
    OpenSettingsWindow();
    for (const Case& c : cases) {
        const size_t before = Codes().size();
        Click(*c.option);
        EXPECT_EQ(ReadSetting(c.section, c.key), c.written) << c.what;
        const std::vector<WPARAM> codes = Codes();
        ASSERT_EQ(codes.size(), before + 1) << c.what;
        EXPECT_EQ(codes.back(), c.code) << c.what;
        EXPECT_EQ(c.option->SetChecked(), 1) << c.what;
    }
    EXPECT_EQ(Checked(SpectrumOptions), std::vector<int>{12});
    EXPECT_EQ(Checked(TopDisplayOptions), std::vector<int>{1});
}

// Another process holds the settings lock when an option is clicked: the click's write is kept and
// made once the lock frees, and the file keeps the other process's key beside the clicked one. The
// stand-in main window (a process of its own) reads the file as each code arrives: a play mode or a
// visualisation is in the file already (written, then posted); the top display's code arrives while
// its write still waits for the lock (posted, then written).
TEST_F(SettingsWindowTest, AWriteWaitsForTheLockAndTheCodeFollowsItsGroupsOrder) {
    main_.reset();  // the stand-in is the main window here
    orvo::test::StandInWindow stand_in;
    stand_in.WatchFile(IniPath());
    ASSERT_TRUE(stand_in.Start({"windowsorvo.win", "Orvo player", "", 0}));
    ASSERT_NE(stand_in.WaitForWindow(), nullptr);
    struct Case {
        const char* what;
        RadioButton* option;
        const char* line;
        WPARAM code;
        bool posted_first;
    };
    const Case cases[] = {
        {"play mode 5", &PlayModeOptions[4], "PlayMode=5", 200205, false},
        {"2.普通波浪", &SpectrumOptions[1], "speSet=2", 200206, false},
        {"top option 3", &TopDisplayOptions[2], "StartWithWindows=3", 200204, true},
    };
    OpenSettingsWindow();
    const std::string ready = IniPath() + ".held";
    for (const Case& c : cases) {
        WriteIni("[Setting]\r\nStartWithWindows=2\r\nspeSet=1\r\n[Player]\r\nPlayMode=3\r\n");
        std::filesystem::remove(ready);
        const size_t before = stand_in.WaitForMessages(0, 521).size();
        // The holder keeps the lock, once the write waits for it, until the code arrived: for the
        // groups that write first, for a short grace only (the code must not come).
        std::string ini = IniPath(), grace = c.posted_first ? "10000" : "300", log = stand_in.LogPath();
        std::string awaited = "msg 521 " + std::to_string(c.code);
        std::string holder_path = SETTINGS_HOLDER_PATH;
        char* argv[] = {holder_path.data(), ini.data(), const_cast<char*>(ready.c_str()), grace.data(), log.data(),
                        awaited.data(),     nullptr};
        pid_t holder = 0;
        ASSERT_EQ(::posix_spawn(&holder, holder_path.c_str(), nullptr, nullptr, argv, environ), 0);
        ASSERT_TRUE(orvo::testing::WaitUntil([&] { return std::filesystem::exists(ready); })) << c.what;

        Click(*c.option);
        int status = -1;
        ASSERT_TRUE(orvo::testing::WaitUntil([&] { return ::waitpid(holder, &status, WNOHANG) == holder; })) << c.what;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": the write never waited for the lock";
        const std::vector<orvo::test::StandInMessage> codes = stand_in.WaitForMessages(before + 1, 521);
        ASSERT_EQ(codes.size(), before + 1) << c.what;
        EXPECT_EQ(codes.back().wparam, c.code) << c.what;
        const std::string& arrived = codes.back().watched_bytes;
        EXPECT_EQ(arrived.find(c.line) != std::string::npos, !c.posted_first) << c.what << ": " << arrived;
        EXPECT_EQ(arrived.find("Held=1") != std::string::npos, !c.posted_first) << c.what << ": " << arrived;
        EXPECT_TRUE(WriteKeptSettings(std::chrono::seconds(20))) << c.what;
        const std::string now = FileBytes(IniPath());
        EXPECT_NE(now.find(c.line), std::string::npos) << c.what << ": " << now;
        EXPECT_NE(now.find("[Holder]\r\nHeld=1\r\n"), std::string::npos) << c.what << ": " << now;
    }
    std::filesystem::remove(ready);
}

TEST_F(SettingsWindowTest, CheckedOptionsAndInertOptions) {
    WriteIni("[Setting]\r\nStartWithWindows=2\r\nspeSet=5\r\n[Player]\r\nPlayMode=4\r\n");
    OpenSettingsWindow();
    WriteSetting("Player", "PlayMode", "9");  // to see the write again
    Click(PlayModeOptions[3]);
    EXPECT_EQ(Checked(PlayModeOptions), std::vector<int>{4}) << "a click on the checked option keeps it";
    EXPECT_EQ(ReadSetting("Player", "PlayMode"), "4");

    WriteSetting("Setting", "StartWithWindows", "9");
    Click(TopDisplayOptions[1]);
    EXPECT_TRUE(Checked(TopDisplayOptions).empty()) << "the press unchecked it, the handler the others";
    EXPECT_EQ(ReadSetting("Setting", "StartWithWindows"), "2");
    EXPECT_EQ(Codes(), (std::vector<WPARAM>{200205, 200203}));

    // Play-mode options 6-8 toggle their own mark only.
    const std::string before = FileBytes(IniPath());
    Click(PlayModeOptions[6]);
    EXPECT_EQ(Checked(PlayModeOptions), (std::vector<int>{4, 7}));
    EXPECT_EQ(FileBytes(IniPath()), before);
    EXPECT_EQ(Codes().size(), 2u);
}

TEST_F(SettingsWindowTest, TabsShowOnePageAndTheButtonsClose) {
    WriteIni("");
    OpenSettingsWindow();
    Click(SettingsTabs[2]);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(SettingsPages[k].Visible(), k == 2) << k;
    orvo::testing::Pixels pixels;
    orvo::testing::ReadDcPixels(SettingsWindow.ComposeBuffer().dc, &pixels);
    orvo::testing::SaveForLooking(pixels, "settings-page3");
    Click(SettingsTabs[3]);
    orvo::testing::ReadDcPixels(SettingsWindow.ComposeBuffer().dc, &pixels);
    orvo::testing::SaveForLooking(pixels, "settings-page4");
    Click(SettingsTabs[2]);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(SettingsTabs[k].Value(), k == 2 ? 1 : 0) << k;

    Click(SpectrumOptions[3]);
    Click(SettingsCancelButton);
    orvo::test::PumpMessagesOnce();
    EXPECT_EQ(SettingsWindow.Hwnd(), nullptr);
    EXPECT_EQ(ReadSetting("Setting", "speSet"), "4") << "choices stay after 取消";

    OpenSettingsWindow();
    EXPECT_EQ(Checked(SpectrumOptions), std::vector<int>{4});
    Click(SettingsOkButton);
    orvo::test::PumpMessagesOnce();
    EXPECT_EQ(SettingsWindow.Hwnd(), nullptr);
}

TEST_F(SettingsWindowTest, ThemeWindowIsBuiltOnceWithItsBar) {
    OpenThemeWindow();
    ASSERT_NE(ThemeWindow.Hwnd(), nullptr);
    const HWND first = ThemeWindow.Hwnd();
    OpenThemeWindow();
    EXPECT_EQ(ThemeWindow.Hwnd(), first);
    EXPECT_EQ(ThemeWindow.Width(), 560);
    EXPECT_EQ(ThemeSeparator.GetRect(), (RectRecord{0, 25, 560, 10}));
    EXPECT_EQ(ThemeWindow.Title(), orvo::cp::Utf8ToAnsi("主题、配色 Orvo player"));
}

}  // namespace
