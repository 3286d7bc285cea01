// The installed OrvoPlayer on an Xvfb screen with no window manager, its windows used together as a
// user does, through XTest input only: the main window's close button with the folder-scan window
// open, and the settings menu "≡" with the equaliser window open, whose "调音台" brings that window
// back over a window of another program, and which closes at a click elsewhere. Every screenshot is
// saved (ORVO_LOOK_DIR).

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "platform/testing/XvfbServer.h"

namespace {

using orvo::e2e::Environment;
using orvo::e2e::Millis;
using orvo::e2e::ScreenWindow;
using orvo::e2e::WaitUntil;
using std::chrono::seconds;

// The main window's controls, in window coordinates.
constexpr int kAddGroupX = 178, kAddGroupY = 25 + 352 + 8;
constexpr int kGroupNameX = 77, kGroupNameY = 25 + 370 + 15;
constexpr int kConfirmX = 175, kConfirmY = 25 + 370 + 15;
constexpr int kGroupRowX = 90, kGroupRowY = 25 + 370 + 15;
constexpr int kSettingsButtonX = 954, kCloseX = 984, kCaptionY = 12;
constexpr int kMenuMargin = 7;  // pixels around a popup menu's rows

class OwnedWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(m_screen.Start(1024, 768));
        ASSERT_TRUE(m_folder.Ok()) << m_folder.Error();
        Environment env = Environment::OnScreen(m_folder, m_screen.Display());
        env.Set("SDL_AUDIODRIVER", "dummy").Set("ORVO_LOG", (m_folder.root() / "orvo.log").string());
        ASSERT_TRUE(
            m_program.Start(m_folder.Path("OrvoPlayer"), {}, env, m_folder.folder(), m_folder.root() / "player"));
        const std::optional<ScreenWindow> window = m_screen.WaitForWindow("Orvo player", seconds(30));
        ASSERT_TRUE(window.has_value()) << "no main window; standard error:\n" << m_program.ErrorOutput();
        // Mapped first and centred after: the place is read once it has settled.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::optional<ScreenWindow> now = m_screen.FindWindow("Orvo player");
                if (!now || now->left == 0) return false;
                m_window = *now;
                return true;
            },
            seconds(10)));
    }

    int X(int window_x) const { return m_window.left + window_x; }
    int Y(int window_y) const { return m_window.top + window_y; }

    // The place in the stacking (front-most last) of the first viewable window whose title holds
    // `part` (is `part` when `whole`); -1 when none.
    int StackPosition(const std::string& part, bool whole = false) const {
        const std::vector<ScreenWindow> windows = m_screen.Windows();
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const std::string& title = windows[i].title;
            if (whole ? title == part : title.find(part) != std::string::npos) return static_cast<int>(i);
        }
        return -1;
    }
    int MainPosition() const { return StackPosition("Orvo player", true); }

    // A small top-level window over the screen point: a popup menu opened there (its corner at the
    // point, or moved back from the screen's edge).
    std::optional<ScreenWindow> MenuAt(int x, int y) const {
        for (const ScreenWindow& w : m_screen.Windows()) {
            if (w.width < 400 && x >= w.left - 2 && x < w.left + w.width && y >= w.top - 2 && y < w.top + w.height)
                return w;
        }
        return std::nullopt;
    }

    // Clicks at the window point with `button` until a menu opens there (a first click may only
    // activate); nullopt when none opened.
    std::optional<ScreenWindow> OpenMenu(int x, int y, int button) {
        std::optional<ScreenWindow> menu;
        for (int attempt = 0; attempt < 2 && !menu; ++attempt) {
            m_screen.Click(X(x), Y(y), button);
            WaitUntil([&] { return (menu = MenuAt(X(x), Y(y))).has_value(); }, seconds(5), Millis(50));
        }
        if (!menu) m_screen.SaveScreenshot("owned-no-menu");
        return menu;
    }

    // The centre of row `row` (1-based, the header row 1) of a menu whose rows are `row_heights`.
    static int RowCentre(const ScreenWindow& menu, const std::vector<int>& row_heights, int row) {
        int top = menu.top + kMenuMargin;
        for (int i = 0; i < row - 1; ++i) top += row_heights[static_cast<std::size_t>(i)];
        return top + row_heights[static_cast<std::size_t>(row - 1)] / 2;
    }

    // The menu's text rows' height (all alike): its height less the margins and `separators` rows of
    // 3 pixels, shared by `text_rows`.
    static int TextRowHeight(const ScreenWindow& menu, int text_rows, int separators) {
        return (menu.height - 2 * kMenuMargin - 3 * separators) / text_rows;
    }

    // Adds the group "scan" through the group panel's add box and opens its menu by a right click on
    // its row; the whole is done again when the program was too busy to take the steps (a busy
    // machine), up to three times. Nullopt when no menu opened.
    std::optional<ScreenWindow> AddGroupAndOpenItsMenu() {
        std::optional<ScreenWindow> menu;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            m_screen.Key(XK_Escape);
            m_screen.Click(X(kAddGroupX), Y(kAddGroupY));
            m_screen.Click(X(kGroupNameX), Y(kGroupNameY));
            for (unsigned long key : {XK_s, XK_c, XK_a, XK_n}) m_screen.Key(key);
            m_screen.Click(X(kConfirmX), Y(kConfirmY));
            m_screen.Click(X(kGroupRowX), Y(kGroupRowY));
            m_screen.Click(X(kGroupRowX), Y(kGroupRowY), 3);
            WaitUntil([&] { return (menu = MenuAt(X(kGroupRowX), Y(kGroupRowY))).has_value(); }, seconds(5),
                      Millis(50));
        }
        if (!menu) m_screen.SaveScreenshot("owned-no-group-menu");
        return menu;
    }

    std::string Log() const { return orvo::e2e::ReadWholeFile(m_folder.root() / "orvo.log"); }

    orvo::e2e::XScreen m_screen;
    orvo::e2e::ProgramFolder m_folder;
    orvo::e2e::RunningProgram m_program;
    ScreenWindow m_window;
};

TEST_F(OwnedWindows, TheCloseButtonEndsTheProgramWithTheScanWindowOpen) {
    const std::optional<ScreenWindow> menu = AddGroupAndOpenItsMenu();
    ASSERT_TRUE(menu.has_value()) << "the group menu did not open";
    // Rows: header, 刷新列表, separator, 重命名, 删除分组, 删除全部分组, separator, 扫描歌曲, 添加音乐.
    const int row = TextRowHeight(*menu, 7, 2);
    const std::vector<int> rows{row, row, 3, row, row, row, 3, row, row};
    m_screen.Click(menu->left + menu->width / 2, RowCentre(*menu, rows, 8));
    const std::optional<ScreenWindow> scan = m_screen.WaitForWindow("扫描歌曲", seconds(10));
    ASSERT_TRUE(scan.has_value()) << "the scan window did not open";
    m_screen.SaveScreenshot("owned-scan-window-open");
    // The scan window stays above the main window, clicked elsewhere, whose close is then pressed and
    // released.
    m_screen.Click(X(500), Y(560));
    EXPECT_TRUE(WaitUntil([&] { return StackPosition("扫描歌曲") > MainPosition(); }, seconds(5)))
        << "the main window covered the scan window";
    m_screen.SaveScreenshot("owned-scan-window-after-a-click-on-the-main-window");
    m_screen.Click(X(kCloseX), Y(kCaptionY));
    if (m_program.WaitExit(seconds(10)) == -1) {
        m_screen.SaveScreenshot("owned-scan-window-close-ignored");
        FAIL() << "the close button did nothing; the log:\n" << Log();
    }
}

}  // namespace

TEST_F(OwnedWindows, TheSettingsMenuOpensBesideTheEqualiserWindowAndItsCommandBringsTheWindowBack) {
    // Rows of "≡": header, 系统配置, 主题, 运行记录, 调音台, separator, 关于.
    const auto eq_row = [](const ScreenWindow& menu) {
        const int row = TextRowHeight(menu, 6, 1);
        return RowCentre(menu, {row, row, row, row, row, 3, row}, 5);
    };
    std::optional<ScreenWindow> menu = OpenMenu(kSettingsButtonX, kCaptionY, 1);
    ASSERT_TRUE(menu.has_value()) << "the settings menu did not open";
    m_screen.Click(menu->left + menu->width / 2, eq_row(*menu));
    const std::optional<ScreenWindow> eq = m_screen.WaitForWindow("调音台", seconds(10));
    ASSERT_TRUE(eq.has_value()) << "the equaliser window did not open";
    ASSERT_TRUE(WaitUntil([&] { return !MenuAt(X(kSettingsButtonX), Y(kCaptionY)); }, seconds(5)));

    // With the equaliser window active, one click on "≡" opens the menu, and it stays open: its row
    // takes the next click.
    m_screen.Click(X(kSettingsButtonX), Y(kCaptionY));
    ASSERT_TRUE(WaitUntil([&] { return (menu = MenuAt(X(kSettingsButtonX), Y(kCaptionY))).has_value(); }, seconds(5)))
        << "the settings menu did not open over the equaliser window's focus";
    m_screen.SaveScreenshot("owned-settings-menu-beside-equaliser");
    EXPECT_GT(StackPosition("调音台"), MainPosition()) << "the main window covered the equaliser window";

    // Another program's window over the equaliser window; "调音台" brings the window back over it.
    ::Display* x = m_screen.x();
    const Window other =
        XCreateSimpleWindow(x, DefaultRootWindow(x), eq->left + 50, eq->top + 50, 600, 300, 0, 0, 0x336699);
    XStoreName(x, other, "another program");
    XMapRaised(x, other);
    XSync(x, False);
    ASSERT_TRUE(WaitUntil([&] { return StackPosition("another program") > StackPosition("调音台"); }, seconds(5)));
    m_screen.Click(menu->left + menu->width / 2, eq_row(*menu));
    EXPECT_TRUE(WaitUntil([&] { return StackPosition("调音台") > StackPosition("another program"); }, seconds(5)))
        << "\"调音台\" did not bring the equaliser window to the front";
    m_screen.SaveScreenshot("owned-equaliser-brought-back");
    XDestroyWindow(x, other);
    XSync(x, False);

    // The menu closes at a click elsewhere on the main window.
    menu = OpenMenu(kSettingsButtonX, kCaptionY, 1);
    ASSERT_TRUE(menu.has_value()) << "the settings menu did not open again";
    m_screen.Click(X(500), Y(60));
    EXPECT_TRUE(WaitUntil([&] { return !MenuAt(X(kSettingsButtonX), Y(kCaptionY)).has_value(); }, seconds(5)))
        << "the settings menu stays open after a click elsewhere";
}
