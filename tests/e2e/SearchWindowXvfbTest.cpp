// The lyrics search window in the real companion program on an Xvfb screen (sdl backend), beside a
// stand-in main window and the loopback stand-in server: the command 200204 opens it, a click on
// "搜索歌词" fills the list, the pointer hovers a row and a double click downloads another. The
// screenshot is saved (ORVO_LOOK_DIR) and probed where the window puts its parts.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../shell/StandInWindow.h"
#include "StandinServer.h"
#include "common/CompanionLink.h"
#include "common/WindowSearch.h"
#include "framework/CacheFiles.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"
#include "platform/testing/XvfbServer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// The window is centred: 500 x 460 on the screen.
constexpr int kLeft = (kScreenWidth - 500) / 2;
constexpr int kTop = (kScreenHeight - 460) / 2;

orvo::testing::Pixels Screenshot(const std::string& display, const fs::path& folder) {
    orvo::testing::Pixels shot;
    const fs::path file = folder / "screen.rgb";
    const std::string command =
        "import -display " + display + " -window root -depth 8 rgb:" + file.string() + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return shot;
    const std::optional<std::string> bytes = orvo::file::ReadWholeNativeFile(file.string());
    if (!bytes || bytes->size() != static_cast<size_t>(kScreenWidth) * kScreenHeight * 3) return shot;
    shot.width = kScreenWidth;
    shot.height = kScreenHeight;
    for (size_t i = 0; i < bytes->size(); i += 3) {
        const auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>((*bytes)[i + k])); };
        shot.data.push_back(0xFF000000u | (b(0) << 16) | (b(1) << 8) | b(2));
    }
    return shot;
}

class SearchWindowOnXvfb : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvo-search-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        const fs::path bin = ORVO_BINARY_DIR "/bin";
        for (const char* sub : {"Bin/res", "Bin/config", "Lrc", "Album"}) fs::create_directories(m_root / sub);
        fs::copy_file(bin / "Player", m_root / "Player");
        if (fs::exists(bin / "Bin/res/index.skn"))
            fs::copy_file(bin / "Bin/res/index.skn", m_root / "Bin/res/index.skn");
    }
    void TearDown() override {
        if (m_player > 0) {
            ::kill(m_player, SIGKILL);
            ::waitpid(m_player, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    fs::path m_root;
    pid_t m_player = -1;
};

TEST_F(SearchWindowOnXvfb, OpensSearchesHoversAndDownloads) {
    orvo::testing::XvfbServer xvfb;
    if (!xvfb.Start(kScreenWidth, kScreenHeight)) GTEST_SKIP() << "no Xvfb";
    orvo::test::StandinServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.AddIndexEntry("1", "Band", "Song", "[00:01.00]first"));
    ASSERT_TRUE(server.AddIndexEntry("2", "Band", "Song (Live)", "[00:02.00]live"));
    {
        std::ofstream ini(m_root / "Bin/config/Setting.ini", std::ios::binary);
        ini << "[Player]\r\npath=/music/Band - Song.mp3\r\n[Services]\r\nLyricsIndex=" << server.Base() << "\r\n";
    }
    ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());  // this process only looks windows up and posts
    orvo::test::StandInWindow main;
    ASSERT_TRUE(main.Start({"windowsorvo.win", "Orvo player", "", 0}));
    ASSERT_NE(main.WaitForWindow(), nullptr);

    std::fflush(nullptr);
    m_player = ::fork();
    if (m_player == 0) {
        ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ::unsetenv("ORVO_DISPLAY");
        const std::string program = (m_root / "Player").string();
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(
        orvo::testing::WaitUntil([] { return FindWindowByTitlePart("peripheral", "windowsorvo.dll") != nullptr; }));
    SendCompanionCommand(CompanionCommand::OpenLyricsSearch);
    const std::string title = orvo::cp::Utf8ToAnsi("歌词搜索");
    ASSERT_TRUE(
        orvo::testing::WaitUntil([&] { return FindWindowByTitlePart(title, "Orvo.WindowClass.Window") != nullptr; }));

    Display* x = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(x, nullptr);
    auto click = [&](int wx, int wy, int times) {
        XTestFakeMotionEvent(x, -1, kLeft + wx, kTop + wy, CurrentTime);
        XSync(x, False);
        for (int i = 0; i < times; ++i) {
            XTestFakeButtonEvent(x, 1, True, CurrentTime);
            XTestFakeButtonEvent(x, 1, False, CurrentTime);
        }
        XSync(x, False);
    };
    orvo::testing::Pixels shot;
    const auto rgb = [&](int wx, int wy) { return shot.At(kLeft + wx, kTop + wy) & 0xFFFFFF; };
    // Each step waits (boundedly) for the screen to show what it expects.
    const auto screen_shows = [&](auto condition) {
        return orvo::testing::WaitUntil([&] {
            shot = Screenshot(xvfb.Display(), m_root);
            return shot.width == kScreenWidth && condition();
        });
    };
    ASSERT_TRUE(screen_shows([&] { return rgb(250, 145) == 0x2F3238u; }));  // the window's background
    click(295, 175, 1);                                                     // "搜索歌词"
    ASSERT_TRUE(server.WaitForRequests(1));
    ASSERT_TRUE(screen_shows([&] {  // the first row's title is drawn
        int drawn = 0;
        for (int wy = 238; wy < 253; ++wy) {
            for (int wx = 30; wx < 100; ++wx) drawn += rgb(wx, wy) != rgb(30, 330) ? 1 : 0;
        }
        return drawn > 20;
    }));
    click(100, 245, 2);  // a double click on the first row downloads it
    const std::string lrc = CacheFilePath(m_root.string(), CacheKind::Lyrics, "Band - Song");
    ASSERT_TRUE(
        orvo::testing::WaitUntil([&] { return orvo::file::ReadWholeFile(lrc).value_or("") == "[00:01.00]first"; }));
    ASSERT_FALSE(main.WaitForMessages(1, CompanionCommandMessage).empty());
    EXPECT_EQ(main.Messages().back().wparam, 200200u);
    XTestFakeMotionEvent(x, -1, kLeft + 100, kTop + 275, CurrentTime);  // hover the second row
    XSync(x, False);
    // The hovered row lit, the current row's stripe, the window's own background RGB(47, 50, 56).
    EXPECT_TRUE(screen_shows([&] { return rgb(300, 275) != rgb(300, 305); }));
    XCloseDisplay(x);
    orvo::testing::SaveForLooking(shot, "search-window-xvfb");
    EXPECT_EQ(rgb(12, 245), 0x19B5F0u);
    EXPECT_EQ(rgb(250, 145), 0x2F3238u);
}

}  // namespace
