// The main window's system title on a real X screen (Xvfb, sdl backend): a song whose name holds line
// breaks and a tab is played, and the title taskbars and window switchers read (_NET_WM_NAME) names it
// on one line, its control characters shown as blanks.

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <cstdlib>
#include <string>

#include "CoverSongFolder.h"
#include "E2eSupport.h"

namespace {

namespace fs = std::filesystem;
using orvo::e2e::Millis;
using orvo::e2e::WaitUntil;

constexpr Millis kDeadline(30000);

// 20 s of a tone at the path (UTF-8), tagged artist "Band" and title "Song".
bool MakeSong(const fs::path& file) {
    fs::create_directories(file.parent_path());
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=20 "
        "-metadata artist=Band -metadata title=Song '" +
        file.string() + "'";
    return std::system(command.c_str()) == 0 && fs::exists(file);
}

TEST(WindowTitleXvfb, ASongNameWithLineBreaksTitlesTheWindowOnOneLine) {
    if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);  // the companion, once its main program ended, is reaped here
    orvo::e2e::XScreen screen;
    ASSERT_TRUE(screen.Start(1024, 768));
    orvo::e2e::ProgramFolder folder;
    ASSERT_TRUE(folder.Ok()) << folder.Error();
    ASSERT_TRUE(folder.Write("Bin/config/Setting.ini", "[Setting]\r\nsound=0\r\n"));
    // The list and the title show the song's file name without its extension.
    const fs::path song = folder.Path("My Music/第一行\n第二行\r\n第三行\tline breaks.mp3");
    ASSERT_TRUE(MakeSong(song));
    std::string error;
    ASSERT_TRUE(orvo::e2e::MakeOneSongDatabase(folder, song, &error)) << error;

    orvo::e2e::RunningProgram main;
    orvo::e2e::Environment env = orvo::e2e::Environment::OnScreen(folder, screen.Display());
    ASSERT_TRUE(main.Start(folder.Path("OrvoPlayer"), {}, env, folder.folder(), folder.root() / "main"));
    const std::optional<orvo::e2e::ScreenWindow> window = screen.WaitForWindow("Orvo player", kDeadline);
    ASSERT_TRUE(window.has_value()) << main.ErrorOutput();
    ASSERT_TRUE(orvo::e2e::WaitForSongListed(screen, *window, kDeadline)) << "the song's row was never listed";

    screen.DoubleClick(window->left + orvo::e2e::kSongRowX, window->top + orvo::e2e::kSongRowY);
    std::optional<orvo::e2e::ScreenWindow> playing;
    EXPECT_TRUE(WaitUntil([&] { return (playing = screen.FindWindow("line breaks")).has_value(); }, kDeadline))
        << "the title does not name the playing song";
    screen.SaveScreenshot("window-title-line-breaks");
    EXPECT_EQ(playing.value_or(orvo::e2e::ScreenWindow{}).title, "第一行 第二行  第三行 line breaks - Orvo player");

    screen.Click(window->left + 985, window->top + 12);
    EXPECT_EQ(main.WaitExit(kDeadline), 0) << main.ErrorOutput();
}

}  // namespace
