// The companion's own windows in the real Player on an Xvfb screen (sdl backend), beside a stand-in
// main window and the loopback stand-in server: the settings window on its pages 1, 3 and 4 (the
// struck-through spectrum styles), the theme window, and the about window before and after an update
// check that found a newer version, its notes box with a selection dragged across two lines and the
// caret showing. Each screenshot is saved (ORVO_LOOK_DIR) and probed where the window puts its parts.

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../shell/StandInWindow.h"
#include "E2eSupport.h"
#include "StandinServer.h"
#include "XClipboardOwner.h"
#include "common/CompanionLink.h"
#include "common/WindowSearch.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/PixelColours.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"
#include "platform/testing/XvfbServer.h"
#include "platform/win/Message.h"

namespace {

using orvo::e2e::Millis;
using orvo::e2e::ScreenWindow;
using orvo::testing::NearRgb;
using orvo::testing::Pixels;
using std::chrono::seconds;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// The companion windows' ground, RGB(47, 50, 56).
constexpr std::uint32_t kWindowGround = 0x2F3238;

std::uint32_t Rgb(std::uint32_t pixel) {
    return pixel & 0xFFFFFFu;
}
int Red(std::uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
int Green(std::uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
int Blue(std::uint32_t p) {
    return static_cast<int>(p & 0xFF);
}
bool Light(std::uint32_t p) {
    return Red(p) > 0xB0 && Green(p) > 0xB0 && Blue(p) > 0xB0;
}

class CompanionWindowsOnXvfb : public ::testing::Test {
  protected:
    void SetUp() override {
        if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(m_screen.Start(kScreenWidth, kScreenHeight));
        ASSERT_TRUE(m_folder.Ok()) << m_folder.Error();
        ASSERT_TRUE(m_server.Start());
        orvo::test::StandinAnswer feed;
        feed.body =
            "#v:4.1@v#s:修复了歌词窗口的若干问题<br/>新的主题与配色方案<br/>更快的歌词搜索@s"
            "#url:https://dl.example/orvo-4.1@url";
        ASSERT_TRUE(m_server.Route("/space/detail.php", feed));
        ASSERT_TRUE(m_folder.Write("Bin/config/Setting.ini",
                                   "[Player]\r\nVersion=4.0\r\nPlayMode=4\r\npath=/music/Band - Song.mp3\r\n"
                                   "[Setting]\r\nStartWithWindows=2\r\nspeSet=6\r\n"
                                   "[Services]\r\nUpdateFeed=" +
                                       m_server.Base() +
                                       "\r\nUpdateFeedTextId=7\r\nUpdateFeedR=r\r\nUpdateFeedSu=u\r\nLyricsIndex=" +
                                       m_server.Base() + "\r\n"));
        ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());  // this process only looks windows up and posts
        ASSERT_TRUE(m_main.Start({kMainWindowClass, kMainWindowTitlePart, "", 0}));
        ASSERT_NE(m_main.WaitForWindow(), nullptr);
        // The companion meets the stand-in in this test process's runtime folder.
        orvo::e2e::Environment env = orvo::e2e::Environment::OnScreen(m_folder, m_screen.Display());
        env.Set("XDG_RUNTIME_DIR", orvo::test::PrivateRuntimeFolder());
        ASSERT_TRUE(m_player.Start(m_folder.Path("Player"), {}, env, m_folder.folder(), m_folder.root() / "companion"));
        ASSERT_TRUE(orvo::e2e::WaitUntil(
            [] { return FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass) != nullptr; }, seconds(20)))
            << m_player.ErrorOutput();
    }

    // Opens a window by its command and waits until it is on the screen, drawn. The place is read
    // again with every look: a window is mapped first and centred after.
    std::optional<ScreenWindow> Open(CompanionCommand command, const std::string& title_part) {
        SendCompanionCommand(command);
        const bool shown = ScreenShows(
            [&] {
                const std::optional<ScreenWindow> window = m_screen.FindWindow(title_part);
                if (!window) return false;
                m_window = *window;
                return NearRgb(At(m_window.width / 2, m_window.height - 3), kWindowGround, 12);
            },
            seconds(30));
        if (!shown) return std::nullopt;
        return m_window;
    }
    // Closes the window through its own close message, as its caption button does.
    bool Close(const std::string& title_part) {
        const HWND window = FindWindowByTitlePart(orvo::cp::Utf8ToAnsi(title_part), "Orvo.WindowClass.Window");
        if (!window) return false;
        PostMessageA(window, WM_CLOSE, 0, 0);
        return orvo::e2e::WaitUntil([&] { return !m_screen.FindWindow(title_part).has_value(); }, seconds(10));
    }

    std::uint32_t At(int x, int y) const { return Rgb(m_shot.At(m_window.left + x, m_window.top + y)); }
    // The key with Ctrl held, as a user presses Ctrl+A or Ctrl+V.
    void WithControl(unsigned long keysym) {
        ::Display* x = m_screen.x();
        const KeyCode control = XKeysymToKeycode(x, XK_Control_L);
        const KeyCode key = XKeysymToKeycode(x, keysym);
        XTestFakeKeyEvent(x, control, True, CurrentTime);
        XTestFakeKeyEvent(x, key, True, CurrentTime);
        XTestFakeKeyEvent(x, key, False, CurrentTime);
        XTestFakeKeyEvent(x, control, False, CurrentTime);
        XSync(x, False);
    }
    // The search window's title edit, as pixels.
    std::vector<std::uint32_t> TitlePixels() const {
        std::vector<std::uint32_t> pixels;
        for (int y = 62; y < 88; ++y) {
            for (int x = 72; x < 478; ++x) pixels.push_back(At(x, y));
        }
        return pixels;
    }
    template <typename Condition>
    bool ScreenShows(Condition condition, Millis limit = seconds(15)) {
        const bool shown = orvo::e2e::WaitUntil(
            [&] {
                m_shot = m_screen.Screenshot();
                return m_shot.width == kScreenWidth && condition();
            },
            limit, Millis(100));
        if (!shown) Save("companion-unexpected");  // what the screen showed instead
        return shown;
    }
    void Save(const std::string& name) { orvo::testing::SaveForLooking(m_shot, name); }
    void Click(int x, int y) { m_screen.Click(m_window.left + x, m_window.top + y); }
    // Pixels in a rectangle of window coordinates that satisfy `test`.
    template <typename Test>
    int Count(int left, int top, int width, int height, Test test) const {
        int found = 0;
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) found += test(At(x, y)) ? 1 : 0;
        }
        return found;
    }
    // The longest horizontal run of lit pixels in a rectangle (a struck-through caption's line, drawn
    // grey where it falls between two pixel rows).
    int LongestLitRun(int left, int top, int width, int height) const {
        int longest = 0;
        for (int y = top; y < top + height; ++y) {
            int run = 0;
            for (int x = left; x < left + width; ++x) {
                const std::uint32_t p = At(x, y);
                run = Red(p) > 0x80 && Green(p) > 0x80 && Blue(p) > 0x80 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        return longest;
    }

    orvo::e2e::XScreen m_screen;
    orvo::e2e::ProgramFolder m_folder;
    orvo::test::StandinServer m_server;
    orvo::test::StandInWindow m_main;
    orvo::e2e::RunningProgram m_player;
    ScreenWindow m_window;
    Pixels m_shot;
};

TEST_F(CompanionWindowsOnXvfb, SettingsPagesAndTheThemeWindow) {
    ASSERT_TRUE(Open(CompanionCommand::OpenSettings, "设置 Orvo player").has_value()) << m_player.ErrorOutput();
    EXPECT_EQ(m_window.width, 560);
    EXPECT_EQ(m_window.height, 450);
    Save("companion-settings-page1");
    // "确定" in its blue, "取消" in its grey, at the bottom right.
    EXPECT_TRUE(NearRgb(At(440 + 6, 412 + 15), 0x1286B3, 12)) << std::hex << At(446, 427);
    EXPECT_TRUE(NearRgb(At(320 + 6, 412 + 15), 0x45484E, 12)) << std::hex << At(326, 427);
    // Page 1's checked option (StartWithWindows 2: the second) has its green mark; the others show
    // only their orange ring.
    const auto marked = [&](int page_x, int page_y) {
        return Count(120 + page_x, 33 + page_y + 15, 18, 20,
                     [](std::uint32_t p) { return Green(p) > 0x90 && Red(p) < 0x80 && Blue(p) > 0x60; });
    };
    EXPECT_GT(marked(10, 70), 10) << "the second top-display option is not checked";
    EXPECT_EQ(marked(10, 40), 0);

    // Page 3 (its tab is the third): the play modes, mode 4 checked.
    Click(60, 33 + 31 * 2 + 15);
    ASSERT_TRUE(ScreenShows([&] { return marked(10, 140) > 10; })) << "page 3 with mode 4 checked";
    Save("companion-settings-page3");
    EXPECT_EQ(marked(10, 40), 0);

    // Page 4: the spectrum styles, 9 to 12 struck through, style 6 ("6.太极") checked; the options are
    // numbered down the columns.
    Click(60, 33 + 31 * 3 + 15);
    ASSERT_TRUE(ScreenShows([&] { return marked(10, 160) > 10; })) << "page 4 with style 6 checked";
    Save("companion-settings-page4");
    const int struck = LongestLitRun(120 + 10 + 18, 33 + 220 + 10, 120, 30);  // "10.跑马灯"
    const int plain = LongestLitRun(120 + 10 + 18, 33 + 130 + 10, 120, 30);   // "5.魔幻"
    EXPECT_GT(struck, 40) << "option 10 shows no line through its caption";
    EXPECT_LT(plain, 25) << "option 5 is struck through";

    // "取消" closes it.
    Click(320 + 50, 412 + 15);
    EXPECT_TRUE(
        orvo::e2e::WaitUntil([&] { return !m_screen.FindWindow("设置 Orvo player").has_value(); }, seconds(10)));

    ASSERT_TRUE(Open(CompanionCommand::OpenTheme, "主题、配色 Orvo player").has_value());
    Save("companion-theme");
    // The bar across the window under the caption, white alpha 180 on the ground.
    EXPECT_GT(Count(0, 25, 560, 10, Light), 400) << "no bar under the caption";
    EXPECT_TRUE(Close("主题、配色 Orvo player"));
}

// A folder where the settings file should be: an option clicked in the settings window brings the
// "保存设置！" box. Another program's window raised over both (as a click on the main window does) and
// a click on the settings window bring the settings window forward with the box still above it, and
// Escape answers the box.
TEST_F(CompanionWindowsOnXvfb, TheSettingsBoxStaysAboveItsWindowAfterClicksElsewhere) {
    const std::filesystem::path settings_file = m_folder.folder() / "Bin/config/Setting.ini";
    std::filesystem::remove(settings_file);
    std::filesystem::create_directories(settings_file);
    const std::optional<ScreenWindow> settings = Open(CompanionCommand::OpenSettings, "设置 Orvo player");
    ASSERT_TRUE(settings.has_value()) << m_player.ErrorOutput();
    Click(120 + 10 + 9, 33 + 40 + 25);  // "圆形样式"
    const std::optional<ScreenWindow> box = m_screen.WaitForWindow("保存设置！", seconds(10));
    ASSERT_TRUE(box.has_value()) << "no box; " << m_player.ErrorOutput();
    m_window = *box;
    ASSERT_TRUE(ScreenShows([&] { return Count(0, 0, m_window.width, m_window.height, Light) > 100; }));
    Save("companion-settings-box");

    const auto position = [&](const std::string& title) {
        const std::vector<ScreenWindow> windows = m_screen.Windows();
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (windows[i].title.find(title) != std::string::npos) return static_cast<int>(i);
        }
        return -1;
    };
    ::Display* x = m_screen.x();
    // Over the box and the settings window but for the settings window's left strip.
    const ::Window other = XCreateSimpleWindow(x, DefaultRootWindow(x), settings->left + 100, 0,
                                               kScreenWidth - settings->left - 100, kScreenHeight, 0, 0, 0x336699);
    XStoreName(x, other, "another program");
    XMapRaised(x, other);
    XSync(x, False);
    ASSERT_TRUE(orvo::e2e::WaitUntil([&] { return position("another program") > position("保存设置！"); }, seconds(5)));

    // Beside and below the box (whose text, path included, makes it wider than the settings window).
    m_screen.Click(settings->left + 20, settings->top + 380);
    EXPECT_TRUE(orvo::e2e::WaitUntil(
        [&] {
            const int box_at = position("保存设置！");
            return position("设置 Orvo player") > position("another program") && box_at > position("设置 Orvo player");
        },
        seconds(10)))
        << "box " << position("保存设置！") << ", settings " << position("设置 Orvo player") << ", other "
        << position("another program");
    m_window = *settings;
    ASSERT_TRUE(ScreenShows([] { return true; }));
    Save("companion-settings-box-after-clicks");

    m_screen.Key(XK_Escape);
    EXPECT_TRUE(orvo::e2e::WaitUntil([&] { return !m_screen.FindWindow("保存设置！").has_value(); }, seconds(10)))
        << "Escape did not reach the box";
    EXPECT_TRUE(m_screen.FindWindow("设置 Orvo player").has_value());
    XDestroyWindow(x, other);
    XSync(x, False);
}

// A settings change whose write failed (a folder stood where the file should be) is held; once the
// folder is gone, the companion's end writes it, whether a TERM ends it or the main program's exit
// command. The box says the change is held and when it is written.
TEST_F(CompanionWindowsOnXvfb, AChangeWhoseWriteFailedIsWrittenWhenTheCompanionEnds) {
    const std::filesystem::path settings_file = m_folder.folder() / "Bin/config/Setting.ini";
    struct Case {
        const char* name;
        bool by_term;  // else the exit command (WM_DESTROY) the main program posts
    };
    for (const Case& c : {Case{"TERM", true}, Case{"exit command", false}}) {
        SCOPED_TRACE(c.name);
        if (!m_player.Running()) {
            orvo::e2e::Environment env = orvo::e2e::Environment::OnScreen(m_folder, m_screen.Display());
            env.Set("XDG_RUNTIME_DIR", orvo::test::PrivateRuntimeFolder());
            ASSERT_TRUE(
                m_player.Start(m_folder.Path("Player"), {}, env, m_folder.folder(), m_folder.root() / "companion"));
            ASSERT_TRUE(orvo::e2e::WaitUntil(
                [] { return FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass) != nullptr; }, seconds(20)))
                << m_player.ErrorOutput();
        }
        std::filesystem::remove_all(settings_file);
        std::filesystem::create_directories(settings_file);
        ASSERT_TRUE(Open(CompanionCommand::OpenSettings, "设置 Orvo player").has_value()) << m_player.ErrorOutput();
        Click(120 + 10 + 9, 33 + 40 + 25);  // "圆形样式": StartWithWindows 1
        const std::optional<ScreenWindow> box = m_screen.WaitForWindow("保存设置！", seconds(10));
        ASSERT_TRUE(box.has_value()) << "no box; " << m_player.ErrorOutput();
        m_window = *box;
        ASSERT_TRUE(ScreenShows([&] { return Count(0, 0, m_window.width, m_window.height, Light) > 100; }));
        Save("companion-settings-held-box");
        m_screen.Key(XK_Escape);
        ASSERT_TRUE(orvo::e2e::WaitUntil([&] { return !m_screen.FindWindow("保存设置！").has_value(); }, seconds(10)));

        std::filesystem::remove(settings_file);  // the cause gone
        if (c.by_term) {
            m_player.Signal(SIGTERM);
        } else {
            const HWND command_window = FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass);
            ASSERT_NE(command_window, nullptr);
            ASSERT_TRUE(PostMessageA(command_window, WM_DESTROY, 0, 0));
        }
        EXPECT_EQ(m_player.WaitExit(seconds(30)), 0) << m_player.ErrorOutput();
        EXPECT_NE(orvo::e2e::ReadWholeFile(settings_file).find("StartWithWindows=1"), std::string::npos)
            << "the held change was not written: " << orvo::e2e::ReadWholeFile(settings_file);
    }
}

TEST_F(CompanionWindowsOnXvfb, AboutWindowFindsANewerVersionAndItsNotesTakeASelection) {
    ASSERT_TRUE(Open(CompanionCommand::OpenAbout, "关于 player").has_value()) << m_player.ErrorOutput();
    EXPECT_EQ(m_window.width, 500);
    EXPECT_EQ(m_window.height, 460);
    Save("companion-about");
    // The top band in RGB(57, 60, 66) beside the logo; the logo drawn; "检查更新" shown.
    EXPECT_TRUE(NearRgb(At(40, 120), 0x393C42, 6)) << std::hex << At(40, 120);
    EXPECT_GT(Count(120, 66, 100, 100, [](std::uint32_t p) { return !NearRgb(p, 0x393C42, 10); }), 1000) << "no logo";
    EXPECT_GT(Count(20, 420, 90, 30, Light), 20) << "no \"检查更新\"";

    // The check: the window becomes "升级 player" and shows the newer version, the notes and the
    // download button; the other buttons are gone.
    Click(20 + 45, 420 + 15);
    ASSERT_TRUE(m_screen.WaitForWindow("升级 player", seconds(15)).has_value());
    ASSERT_TRUE(m_server.WaitForRequests(1));
    const auto download_shown = [&] {
        return Count(250, 140, 80, 30,
                     [](std::uint32_t p) { return Red(p) > Blue(p) + 60 && Green(p) > Blue(p) + 60; }) > 500;
    };
    ASSERT_TRUE(ScreenShows(download_shown)) << "no \"下载更新\" button";
    ASSERT_TRUE(ScreenShows([&] { return Count(11, 210, 480, 60, Light) > 100; })) << "no notes";
    Save("companion-about-newer-version");
    EXPECT_LT(Count(20, 420, 480, 30, Light), 5) << "the bottom buttons are still shown";

    // A drag from the first note line into the second selects across both: the orange fill on both
    // lines, the red caret at the drag's end.
    int first_line = -1, second_line = -1;
    for (int y = 210; y < 300; ++y) {
        const bool text = Count(11, y, 300, 1, Light) > 0;
        if (text && first_line < 0) first_line = y;
        if (!text && first_line >= 0 && second_line < 0 && y > first_line + 8) second_line = -2;
        if (text && second_line == -2) {
            second_line = y;
            break;
        }
    }
    ASSERT_GT(first_line, 0);
    ASSERT_GT(second_line, first_line);
    const int step = second_line - first_line;
    m_screen.Drag(m_window.left + 11 + 40, m_window.top + first_line + step / 2 - 2, m_window.left + 11 + 120,
                  m_window.top + second_line + step / 2 - 2);
    const auto orange = [](std::uint32_t p) {
        return Red(p) > 0xE0 && Green(p) > 0x60 && Green(p) < 0xA0 && Blue(p) < 0x40;
    };
    ASSERT_TRUE(ScreenShows([&] {
        return Count(11, first_line - 2, 480, step, orange) > 200 &&
               Count(11, second_line - 2, 480, step, orange) > 100;
    })) << "no selection across the two lines";
    // The caret blinks every 500 ms: photographed when it shows.
    const auto red_caret = [](std::uint32_t p) { return Red(p) > 0xE0 && Green(p) < 0x40 && Blue(p) < 0x40; };
    EXPECT_TRUE(ScreenShows([&] { return Count(11 + 100, second_line - 4, 40, step + 4, red_caret) >= 8; }))
        << "no caret at the drag's end";
    Save("companion-about-notes-selection");
}

TEST_F(CompanionWindowsOnXvfb, TheWheelScrollsTheSearchResultsWithoutAClickOnThem) {
    for (int i = 1; i <= 300; ++i) {
        ASSERT_TRUE(m_server.AddIndexEntry(std::to_string(i), "Band", "Song " + std::to_string(i), "[00:01.00]x"));
    }
    ASSERT_TRUE(Open(CompanionCommand::OpenLyricsSearch, "歌词搜索").has_value()) << m_player.ErrorOutput();
    Click(295, 175);  // "搜索歌词"
    ASSERT_TRUE(m_server.WaitForRequests(1));
    // The list (10, 230, 480 x 220) with its scroll bar in its last 12 columns.
    const auto rows_drawn = [&] { return Count(30, 238, 70, 15, Light) > 20; };
    ASSERT_TRUE(ScreenShows(rows_drawn)) << "no results";
    // The pointer rests over the list (its hover drawn) before the scroll bar is photographed.
    m_screen.MoveTo(m_window.left + 200, m_window.top + 300);
    std::vector<std::uint32_t> bar;
    const auto bar_now = [&] {
        std::vector<std::uint32_t> pixels;
        for (int y = 230; y < 450; ++y) {
            for (int x = 479; x < 490; ++x) pixels.push_back(At(x, y));
        }
        return pixels;
    };
    ASSERT_TRUE(ScreenShows([&] {
        std::vector<std::uint32_t> now = bar_now();
        const bool steady = !bar.empty() && now == bar;
        bar = std::move(now);
        return steady;
    }));
    Save("companion-search-300-before-wheel");
    m_screen.Wheel(m_window.left + 200, m_window.top + 300, -3);
    EXPECT_TRUE(ScreenShows([&] { return bar_now() != bar && rows_drawn(); })) << "the wheel did not scroll the list";
    Save("companion-search-300-after-wheel");
}

TEST_F(CompanionWindowsOnXvfb, MessageBoxesOfTheAboutWindowCloseWithEnterAgainAndAgain) {
    ASSERT_TRUE(Open(CompanionCommand::OpenAbout, "关于 player").has_value()) << m_player.ErrorOutput();
    const ScreenWindow about = m_window;
    // "官方网站" and "官方QQ群" in turn, each box closed with Enter: the companion lives on.
    for (int round = 0; round < 6; ++round) {
        m_window = about;
        Click(round % 2 == 0 ? 250 : 160, 435);
        const std::optional<ScreenWindow> box = m_screen.WaitForWindow("提示", seconds(10));
        ASSERT_TRUE(box.has_value()) << "round " << round << ": no box; " << m_player.ErrorOutput();
        m_window = *box;
        ASSERT_TRUE(ScreenShows([&] { return Count(0, 0, m_window.width, m_window.height, Light) > 100; }))
            << "round " << round << ": the box is not drawn";
        if (round == 0) Save("companion-about-box");
        m_screen.Key(XK_Return);
        EXPECT_TRUE(orvo::e2e::WaitUntil([&] { return !m_screen.FindWindow("提示").has_value(); }, seconds(10)))
            << "round " << round << ": Enter did not close the box";
        ASSERT_TRUE(m_player.Running()) << "round " << round << ": " << m_player.ErrorOutput();
    }
    m_window = about;
    EXPECT_TRUE(ScreenShows([&] { return Count(20, 420, 90, 30, Light) > 20; })) << "the about window is gone";
    EXPECT_TRUE(m_player.Running());
}

TEST_F(CompanionWindowsOnXvfb, AMegabyteOfTextPastesWholeIntoTheSearchTitle) {
    ASSERT_TRUE(Open(CompanionCommand::OpenLyricsSearch, "歌词搜索").has_value()) << m_player.ErrorOutput();
    // Another program's megabyte of text, with a Chinese character every 1000 bytes; it goes out
    // incrementally.
    std::string text;
    while (text.size() < 1024 * 1024) text += text.size() % 1000 < 997 ? "y" : "词";
    orvo::test::XClipboardOwner owner;
    ASSERT_TRUE(owner.Start(m_screen.Display(), text));
    const auto with_control = [&](unsigned long keysym) { WithControl(keysym); };
    const auto title_pixels = [&] { return TitlePixels(); };
    ASSERT_TRUE(ScreenShows([] { return true; }));
    const std::vector<std::uint32_t> before = title_pixels();
    Click(400, 75);  // the title edit ("Song")
    with_control(XK_a);
    with_control(XK_v);
    ASSERT_TRUE(orvo::e2e::WaitUntil([&] { return owner.ServedIncrementally() == 1; }, seconds(20)))
        << "the paste did not read the text";
    // The pasted text in place of "Song", its selection gone.
    const auto selection_red = [](std::uint32_t p) { return Red(p) > 0xC0 && Green(p) < 0x90 && Blue(p) < 0xB0; };
    EXPECT_TRUE(ScreenShows([&] { return title_pixels() != before && Count(72, 62, 406, 26, selection_red) == 0; },
                            seconds(30)))
        << "the title shows no paste";
    Save("companion-search-megabyte-pasted");
    // Copied out again, the edit's text is the whole megabyte.
    with_control(XK_a);
    with_control(XK_c);
    std::optional<std::string> copied;
    EXPECT_TRUE(orvo::e2e::WaitUntil(
        [&] {
            copied = orvo::test::ReadXClipboard(m_screen.Display(), 2000);
            return copied && copied->size() == text.size();
        },
        seconds(30)))
        << "copied back: " << (copied ? copied->size() : 0) << " bytes";
    EXPECT_TRUE(copied && *copied == text);
    EXPECT_TRUE(m_player.Running());
}

TEST_F(CompanionWindowsOnXvfb, FiveMegabytesPastedLeaveTheSearchWindowAnsweringAndDrawn) {
    ASSERT_TRUE(Open(CompanionCommand::OpenLyricsSearch, "歌词搜索").has_value()) << m_player.ErrorOutput();
    std::string text;
    while (text.size() < 5 * 1024 * 1024) text += text.size() % 1000 < 997 ? "y" : "词";
    orvo::test::XClipboardOwner owner;
    ASSERT_TRUE(owner.Start(m_screen.Display(), text));
    ASSERT_TRUE(ScreenShows([] { return true; }));
    const std::vector<std::uint32_t> before = TitlePixels();
    Click(400, 75);  // the title edit ("Song")
    WithControl(XK_a);
    WithControl(XK_v);
    ASSERT_TRUE(orvo::e2e::WaitUntil([&] { return owner.ServedIncrementally() == 1; }, seconds(20)))
        << "the paste did not read the text";
    const auto selection_red = [](std::uint32_t p) { return Red(p) > 0xC0 && Green(p) < 0x90 && Blue(p) < 0xB0; };
    ASSERT_TRUE(
        ScreenShows([&] { return TitlePixels() != before && Count(72, 62, 406, 26, selection_red) == 0; }, seconds(30)))
        << "the title shows no paste";
    Save("companion-search-five-megabytes-pasted");
    // The pasted "y"s fill the title edit from side to side: its blue text in the left, middle and
    // right thirds.
    const auto blue_text = [](std::uint32_t p) { return Blue(p) > 0x80 && Red(p) < 0x90 && Green(p) < 0x90; };
    for (int third = 0; third < 3; ++third) {
        EXPECT_GT(Count(75 + third * 133, 64, 133, 22, blue_text), 20) << "third " << third;
    }
    // The window still answers: a key typed after the paste goes in at its end, and the whole text
    // copies out again.
    m_screen.Key(XK_W, true);
    WithControl(XK_a);
    WithControl(XK_c);
    std::optional<std::string> copied;
    EXPECT_TRUE(orvo::e2e::WaitUntil(
        [&] {
            copied = orvo::test::ReadXClipboard(m_screen.Display(), 2000);
            return copied && copied->size() == text.size() + 1;
        },
        seconds(30)))
        << "copied back: " << (copied ? copied->size() : 0) << " bytes";
    EXPECT_TRUE(copied && *copied == text + "W");
    ASSERT_TRUE(ScreenShows([] { return true; }));
    Save("companion-search-five-megabytes-typed");
    EXPECT_TRUE(m_player.Running()) << m_player.ErrorOutput();
}

}  // namespace
