// Songs whose embedded cover is a picture the decoder refuses or must scale, played in the real
// programs on Xvfb: the companion stores the tag's picture only when the main window will show it,
// also when it is killed while it checks one, the window shows it (a large photo scaled down) or the
// default, and a click made while the cover is being prepared takes effect. Screenshots are saved
// (ORVO_LOOK_DIR).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "CoverSongFolder.h"
#include "E2eSupport.h"
#include "platform/testing/CraftedPictures.h"
#include "platform/testing/PixelReadback.h"

namespace {

namespace fs = std::filesystem;
using orvo::e2e::Millis;
using orvo::e2e::WaitUntil;
using orvo::testing::Pixels;

constexpr Millis kDeadline(30000);

bool Near(std::uint32_t pixel, std::uint32_t colour) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) > 30) {
            return false;
        }
    }
    return true;
}

// Pixels of the rectangle near either colour of the large pictures.
int CoverColoured(const Pixels& shot, int left, int top, int width, int height) {
    int found = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            const std::uint32_t p = shot.At(x, y);
            found += Near(p, orvo::testing::kLeftColour) || Near(p, orvo::testing::kRightColour) ? 1 : 0;
        }
    }
    return found;
}

// Pixels that differ between two shots in the rectangle.
int Changed(const Pixels& a, const Pixels& b, int left, int top, int width, int height) {
    int changed = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) changed += (a.At(x, y) & 0xFFFFFF) != (b.At(x, y) & 0xFFFFFF) ? 1 : 0;
    }
    return changed;
}

// The companion started by the main program, 0 while there is none.
pid_t CompanionOf(pid_t main) {
    for (pid_t child : orvo::e2e::ChildProcesses(main)) {
        if (orvo::e2e::ProcessName(child) == "Player" && !orvo::e2e::ProcessEnded(child)) return child;
    }
    return 0;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// Starts the main program on the screen with its log at `log`: its window once it shows, or nothing.
std::optional<orvo::e2e::ScreenWindow> StartLogged(orvo::e2e::XScreen& screen, const orvo::e2e::ProgramFolder& folder,
                                                   const fs::path& log, orvo::e2e::RunningProgram& main) {
    orvo::e2e::Environment env = orvo::e2e::Environment::OnScreen(folder, screen.Display());
    env.Set("ORVO_LOG", log.string());
    if (!main.Start(folder.Path("OrvoPlayer"), {}, env, folder.folder(), folder.root() / "main")) return std::nullopt;
    return screen.WaitForWindow("Orvo player", kDeadline);
}

struct Case {
    const char* name;  // also the screenshot's name
    orvo::testing::PictureBytes cover;
    bool shown;           // stored by the companion and shown on the disc
    const char* refusal;  // in the log when refused
};

TEST(CoverXvfb, ASongWithAHugeOrCraftedCoverPlaysWhileTheWindowAnswers) {
    if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const Case cases[] = {
        {"cover-crafted-gif", orvo::testing::GifWithFrame(2599, 0, 0, 0, 2599, 11777), false,
         "GIF picture of 35 bytes claiming 2599 x 11777 pixels is refused"},
        {"cover-large-photo", orvo::testing::LargeJpeg(6000, 4000), true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvo::e2e::XScreen screen;
        ASSERT_TRUE(screen.Start(1024, 768));
        orvo::e2e::ProgramFolder folder;
        ASSERT_TRUE(folder.Ok()) << folder.Error();
        std::string error;
        ASSERT_TRUE(orvo::e2e::MakeCoverSongFolder(folder, c.cover, &error)) << error;
        const fs::path log = folder.root() / "log.txt";
        orvo::e2e::RunningProgram main;
        const std::optional<orvo::e2e::ScreenWindow> window = StartLogged(screen, folder, log, main);
        ASSERT_TRUE(window.has_value()) << main.ErrorOutput();
        const auto at_x = [&](int x) { return window->left + x; };
        const auto at_y = [&](int y) { return window->top + y; };
        // "所有歌曲" clicked until the start-up load has listed the song.
        ASSERT_TRUE(orvo::e2e::WaitForSongListed(screen, *window, kDeadline));
        const Pixels listed = screen.Screenshot();
        Pixels shot;

        // The song starts, and at once the albums tab is clicked: the page changes.
        screen.DoubleClick(at_x(orvo::e2e::kSongRowX), at_y(orvo::e2e::kSongRowY));
        screen.Click(at_x(orvo::e2e::kAlbumsTabX), at_y(orvo::e2e::kAlbumsTabY));
        EXPECT_TRUE(
            WaitUntil([&] { return Changed(listed, screen.Screenshot(), at_x(200), at_y(60), 540, 400) > 5000; },
                      kDeadline, Millis(50)))
            << "the click on the albums tab took no effect";
        EXPECT_TRUE(WaitUntil([&] { return screen.FindWindow("Song").has_value(); }, kDeadline))
            << "the title does not name the playing song";

        const fs::path cover_file = folder.Path("Album/Band.orvo");
        if (c.shown) {
            EXPECT_TRUE(WaitUntil([&] { return fs::exists(cover_file); }, kDeadline)) << "the companion stored nothing";
            EXPECT_TRUE(WaitUntil(
                [&] {
                    shot = screen.Screenshot();
                    return CoverColoured(shot, at_x(orvo::e2e::kDiscLeft), at_y(orvo::e2e::kDiscTop),
                                         orvo::e2e::kDiscWidth, orvo::e2e::kDiscHeight) > 2000;
                },
                kDeadline, Millis(200)))
                << orvo::e2e::ReadWholeFile(log);
        } else {
            EXPECT_TRUE(WaitUntil([&] { return orvo::e2e::ReadWholeFile(log).find(c.refusal) != std::string::npos; },
                                  kDeadline))
                << orvo::e2e::ReadWholeFile(log);
            // Never stored; what lay under check is removed once refused.
            EXPECT_TRUE(WaitUntil([&] { return FilesIn(folder.Path("Album")).empty(); }, kDeadline))
                << "a refused picture was stored";
        }
        shot = screen.SaveScreenshot(c.name);
        if (!c.shown) {
            EXPECT_LT(CoverColoured(shot, at_x(orvo::e2e::kDiscLeft), at_y(orvo::e2e::kDiscTop), orvo::e2e::kDiscWidth,
                                    orvo::e2e::kDiscHeight),
                      200);
        }
        screen.Click(at_x(985), at_y(12));
        EXPECT_EQ(main.WaitExit(kDeadline), 0) << main.ErrorOutput();
    }
}

TEST(CoverXvfb, ACompanionKilledWhileItChecksAPictureLeavesNothingTheWindowKeepsRefusing) {
    if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // A large flat picture cut short: quickly written, but refused only once most of it is inflated.
    orvo::testing::PictureBytes cover = orvo::testing::LargePng(4096, 4096);
    cover.resize(cover.size() * 9 / 10);
    orvo::e2e::XScreen screen;
    ASSERT_TRUE(screen.Start(1024, 768));
    orvo::e2e::ProgramFolder folder;
    ASSERT_TRUE(folder.Ok()) << folder.Error();
    std::string error;
    ASSERT_TRUE(orvo::e2e::MakeCoverSongFolder(folder, cover, &error)) << error;
    // Left by a companion that ended while it saved another artist's picture.
    ASSERT_TRUE(folder.Write("Album/.Other.orvo.checking", "left"));
    const fs::path log = folder.root() / "log.txt";
    orvo::e2e::RunningProgram main;
    const std::optional<orvo::e2e::ScreenWindow> window = StartLogged(screen, folder, log, main);
    ASSERT_TRUE(window.has_value()) << main.ErrorOutput();
    ASSERT_TRUE(orvo::e2e::WaitForSongListed(screen, *window, kDeadline));
    const auto play = [&] {
        screen.DoubleClick(window->left + orvo::e2e::kSongRowX, window->top + orvo::e2e::kSongRowY);
    };
    const fs::path stored = folder.Path("Album/Band.orvo");
    const fs::path under_check = folder.Path("Album/.Band.orvo.checking");

    // The song's start asks for the picture; the companion is killed as soon as it has written it.
    play();
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(under_check) || fs::exists(stored); }, kDeadline, Millis(2)))
        << orvo::e2e::ReadWholeFile(log);
    const pid_t companion = CompanionOf(main.pid());
    ASSERT_NE(companion, 0);
    ASSERT_EQ(::kill(companion, SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([&] { return orvo::e2e::ProcessEnded(companion); }, kDeadline));
    EXPECT_FALSE(fs::exists(stored)) << "a picture still being checked was put where the window reads it";
    ASSERT_TRUE(fs::exists(under_check)) << "the check ended before the kill: nothing was tested";

    // The next start asks again: a new companion removes what was left, refuses the picture and stores
    // nothing.
    play();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return orvo::e2e::ReadWholeFile(log).find("bytes that are no image; nothing saved") != std::string::npos;
        },
        kDeadline))
        << orvo::e2e::ReadWholeFile(log);
    EXPECT_TRUE(WaitUntil([&] { return FilesIn(folder.Path("Album")).empty(); }, kDeadline))
        << testing::PrintToString(FilesIn(folder.Path("Album")));
    screen.Click(window->left + 985, window->top + 12);
    EXPECT_EQ(main.WaitExit(kDeadline), 0) << main.ErrorOutput();
}

}  // namespace
