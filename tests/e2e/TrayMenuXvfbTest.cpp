// The tray menu on an Xvfb screen (sdl backend, no window manager), opened by the stand-in watcher's
// right clicks at points of the test's choosing (traymenu_demo): opened again while it is open and
// moved, it is drawn whole each time, as at its first opening; near a screen edge it is placed wholly
// on the screen; a click outside it closes it.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "platform/testing/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using orvo::e2e::Millis;
using orvo::e2e::ScreenWindow;
using orvo::e2e::WaitUntil;
using orvo::testing::Pixels;
using std::chrono::seconds;

constexpr int kScreenWidth = 1024, kScreenHeight = 768;
constexpr int kMenuWidth = 200, kMenuHeight = 270;  // the standard items under the transport row
constexpr int kBelowCursor = 14;                    // pixels of the menu below the click point

struct Opening {
    const char* name;
    int x, y;       // the right click
    int left, top;  // where the menu goes
};

// In order: the first opening, the same click while the menu is open, and clicks that move it.
const Opening kOpenings[] = {
    {"first", 700, 500, 700 - kMenuWidth, 500 + kBelowCursor - kMenuHeight},
    {"again-while-open", 700, 500, 700 - kMenuWidth, 500 + kBelowCursor - kMenuHeight},
    {"near-the-left-edge", 5, 500, 0, 500 + kBelowCursor - kMenuHeight},
    {"near-the-top-edge", 700, 100, 700 - kMenuWidth, 100},
    {"near-the-right-and-bottom-edges", 1020, 766, 1020 - kMenuWidth, kScreenHeight - kMenuHeight},
    {"near-the-top-left-corner", 20, 30, 0, 30},
};

std::optional<ScreenWindow> TrayMenuWindow(const orvo::e2e::XScreen& screen) {
    for (const ScreenWindow& w : screen.Windows()) {
        if (w.width == kMenuWidth && w.height == kMenuHeight) return w;
    }
    return std::nullopt;
}

TEST(TrayMenuOnXvfb, IsDrawnWholeAtEveryOpeningAndPlacedOnTheScreen) {
    if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    orvo::e2e::XScreen screen;
    ASSERT_TRUE(screen.Start(kScreenWidth, kScreenHeight));
    const fs::path folder = fs::temp_directory_path() / ("orvo-traymenu-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::string> args{"60000", folder.string()};
    for (const Opening& o : kOpenings) args.push_back(std::to_string(o.x) + "," + std::to_string(o.y));
    args.push_back(std::to_string(kOpenings[0].x) + "," + std::to_string(kOpenings[0].y));  // after a close
    orvo::e2e::Environment env;
    env.Set("DISPLAY", screen.Display()).Set("ORVO_DISPLAY", "sdl").Unset("WAYLAND_DISPLAY");
    orvo::e2e::RunningProgram demo;
    ASSERT_TRUE(demo.Start(orvo::e2e::BuiltProgramFolder() / "traymenu_demo", args, env, folder, folder / "demo"));

    Pixels first;
    std::optional<ScreenWindow> menu;
    for (std::size_t n = 1; n <= std::size(kOpenings); ++n) {
        const Opening& o = kOpenings[n - 1];
        SCOPED_TRACE(o.name);
        if (n > 1) demo.Signal(SIGUSR1);
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder / ("opened-" + std::to_string(n))); }, seconds(15)))
            << "the menu was not opened; the demo said:\n"
            << demo.ErrorOutput();
        // Placed wholly on the screen, where the rule puts it.
        ASSERT_TRUE(WaitUntil(
            [&] {
                menu = TrayMenuWindow(screen);
                return menu && menu->left == o.left && menu->top == o.top;
            },
            seconds(10)))
            << (menu ? "the menu is at " + std::to_string(menu->left) + ", " + std::to_string(menu->top)
                     : std::string("no menu is shown"));
        EXPECT_GE(menu->left, 0);
        EXPECT_LE(menu->left + menu->width, kScreenWidth);
        EXPECT_GE(menu->top, 0);
        EXPECT_LE(menu->top + menu->height, kScreenHeight);
        Pixels shown;
        if (n == 1) {
            // The first opening, once drawn: light (the white ground) and still from one look to the next.
            ASSERT_TRUE(WaitUntil(
                [&] {
                    shown = orvo::e2e::Crop(screen.Screenshot(), menu->left, menu->top, menu->width, menu->height);
                    const bool light = (shown.At(kMenuWidth / 2, kMenuHeight - 5) & 0xFFFFFFu) == 0xFFFFFFu;
                    const bool still = shown.data == first.data;
                    first = shown;
                    return light && still;
                },
                seconds(10), Millis(200)))
                << "the first opening was never drawn";
            screen.SaveScreenshot("traymenu-first");
            continue;
        }
        // Every later opening shows the same pixels as the first.
        const bool same = WaitUntil(
            [&] {
                shown = orvo::e2e::Crop(screen.Screenshot(), menu->left, menu->top, menu->width, menu->height);
                return shown.data == first.data;
            },
            seconds(10), Millis(100));
        screen.SaveScreenshot(std::string("traymenu-") + o.name);
        EXPECT_TRUE(same) << "the menu is not drawn as at its first opening";
    }

    // A click outside the menu closes it; opened again, it is drawn whole once more.
    screen.Click(kScreenWidth / 2, kScreenHeight / 2);
    EXPECT_TRUE(WaitUntil([&] { return !TrayMenuWindow(screen).has_value(); }, seconds(10)))
        << "the menu stays open after a click outside it";
    demo.Signal(SIGUSR1);
    const std::size_t reopened = std::size(kOpenings) + 1;
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder / ("opened-" + std::to_string(reopened))); }, seconds(15)));
    const Opening& first_opening = kOpenings[0];
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::optional<ScreenWindow> shown = TrayMenuWindow(screen);
            return shown && shown->left == first_opening.left && shown->top == first_opening.top &&
                   orvo::e2e::Crop(screen.Screenshot(), shown->left, shown->top, kMenuWidth, kMenuHeight).data ==
                       first.data;
        },
        seconds(10), Millis(100)))
        << "the menu shown again after a close is not drawn as at its first opening";
    screen.SaveScreenshot("traymenu-reopened");
    demo.Signal(SIGKILL);
    fs::remove_all(folder);
}

}  // namespace
