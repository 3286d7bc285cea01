// The whole exchange between the two programs on a real X screen (Xvfb, sdl backend, input through
// XTest): a song without lyrics or cached picture is double-clicked in the main window, the main
// program asks its companion for both, the companion fetches them from the loopback stand-in server
// and reports back, and the main window shows the cover and the lyrics. The close button then ends
// both programs with exit code 0. Screenshots before and after are saved (ORVO_LOOK_DIR) and
// compared where the layout puts the cover and the lyrics.

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "CoverSongFolder.h"
#include "E2eSupport.h"
#include "StandinServer.h"
#include "framework/CacheFiles.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/PixelReadback.h"

namespace {

namespace fs = std::filesystem;
using orvo::e2e::Millis;
using orvo::e2e::WaitUntil;
using orvo::testing::Pixels;

constexpr Millis kDeadline(20000);
// The artist's picture the stand-in serves: one strong colour, easy to find on the screen.
constexpr uint32_t kPictureColour = 0xFF18C048u;

std::string Ansi(const fs::path& path) {
    return orvo::cp::Utf8ToAnsi(path.string());
}

// "My Music/Band - Song.flac": 40 s of a tone, tagged artist "Band", title "Song".
bool MakeSong(const fs::path& file) {
    fs::create_directories(file.parent_path());
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=40 "
        "-metadata artist=Band -metadata title=Song '" +
        file.string() + "'";
    return std::system(command.c_str()) == 0 && fs::exists(file);
}

// The bands of rows (lines) of the rectangle that hold text: light pixels (each channel above 0xC0) or the
// highlighted line's yellow (red and green above 0xC0, blue below 0x80).
struct TextRows {
    int bands = 0;
    int yellow = 0;
};
TextRows TextIn(const Pixels& shot, int left, int top, int width, int height) {
    TextRows rows;
    int rows_without_text = 1000;  // a band ends after a few rows without text (the gaps inside glyphs)
    for (int y = top; y < top + height; ++y) {
        int text = 0;
        for (int x = left; x < left + width; ++x) {
            const uint32_t p = shot.At(x, y);
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            const bool yellow = r > 0xC0 && g > 0xC0 && b < 0x80;
            rows.yellow += yellow ? 1 : 0;
            text += yellow || (r > 0xC0 && g > 0xC0 && b > 0xC0) ? 1 : 0;
        }
        if (text < 3) {
            ++rows_without_text;
            continue;
        }
        if (rows_without_text > 4) ++rows.bands;
        rows_without_text = 0;
    }
    return rows;
}

// Whether the pixel is tinted by the picture: green well above red and blue.
bool GreenTinted(uint32_t p) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return g > r + 40 && g > b + 40;
}

// Pixels of the rectangle near the picture's colour (each channel within `tolerance`).
int PictureColoured(const Pixels& shot, int left, int top, int width, int height, int tolerance = 24) {
    int found = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            const uint32_t p = shot.At(x, y);
            bool near = true;
            for (int shift : {0, 8, 16}) {
                near = near && std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                        static_cast<int>((kPictureColour >> shift) & 0xFF)) <= tolerance;
            }
            found += near ? 1 : 0;
        }
    }
    return found;
}

TEST(RoundTripXvfb, ADoubleClickedSongGetsItsCoverAndLyricsFromTheCompanion) {
    if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);  // the companion, once its main program ended, is reaped here
    orvo::e2e::XScreen screen;
    ASSERT_TRUE(screen.Start(1024, 768));
    orvo::test::StandinServer server;
    ASSERT_TRUE(server.Start());
    orvo::e2e::ProgramFolder folder;
    ASSERT_TRUE(folder.Ok()) << folder.Error();

    // The services: the picture at the artist's name, the lyrics on the site under the title.
    Pixels picture;
    picture.width = picture.height = 120;
    picture.data.assign(120 * 120, kPictureColour);
    const fs::path picture_file = folder.root() / "band.png";
    ASSERT_TRUE(orvo::testing::WritePng(picture, picture_file.string()));
    ASSERT_TRUE(server.AddPicture("Band", "band.png", orvo::e2e::ReadWholeFile(picture_file)));
    // The second line in the extended form, its words timed: shown without their tags.
    const std::string lyrics =
        "[00:00.00]Band - Song\r\n[00:01.00]<00:01.00>first <00:01.40>line <00:01.80>of the song\r\n"
        "[00:30.00]second line of the song\r\n";
    ASSERT_TRUE(server.AddSiteEntry("4711", "Band", "Song", lyrics));
    ASSERT_TRUE(folder.Write("Bin/config/Setting.ini",
                             "[Setting]\r\nsound=0\r\n[Services]\r\nLyricsIndex=" + server.Base() +
                                 "\r\nArtistPicture=" + server.Base() + "\r\nLyricsSite=" + server.Base() + "\r\n"));

    const fs::path song = folder.Path("My Music/Band - Song.flac");
    ASSERT_TRUE(MakeSong(song));
    std::string error;
    ASSERT_TRUE(orvo::e2e::MakeOneSongDatabase(folder, song, &error)) << error;
    // "\Album\Band.orvo" and "\Lrc\Band - Song.lrc", named as both programs name them.
    const fs::path cover_file =
        orvo::path::ToNativePath(CacheFilePath(Ansi(folder.folder()), CacheKind::Picture, "Band"));
    const fs::path lyrics_file =
        orvo::path::ToNativePath(CacheFilePath(Ansi(folder.folder()), CacheKind::Lyrics, "Band - Song"));
    ASSERT_EQ(cover_file, folder.Path("Album/Band.orvo"));
    ASSERT_EQ(lyrics_file, folder.Path("Lrc/Band - Song.lrc"));
    ASSERT_FALSE(fs::exists(cover_file));
    ASSERT_FALSE(fs::exists(lyrics_file));

    orvo::e2e::RunningProgram main;
    orvo::e2e::Environment env = orvo::e2e::Environment::OnScreen(folder, screen.Display());
    env.Set("ORVO_LOG", (folder.root() / "log.txt").string());
    ASSERT_TRUE(main.Start(folder.Path("OrvoPlayer"), {}, env, folder.folder(), folder.root() / "main"));
    const std::optional<orvo::e2e::ScreenWindow> window = screen.WaitForWindow("Orvo player", kDeadline);
    ASSERT_TRUE(window.has_value()) << main.ErrorOutput();
    pid_t companion_pid = -1;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (pid_t child : orvo::e2e::ChildProcesses(main.pid())) {
                if (orvo::e2e::ProcessName(child) == "Player") companion_pid = child;
            }
            return companion_pid > 0;
        },
        kDeadline));

    const int left = window->left, top = window->top;
    // Window points: the first song row, the disc with the cover, the lyrics, the close button.
    const auto at_x = [&](int x) { return left + x; };
    const auto at_y = [&](int y) { return top + y; };
    constexpr int kRowX = 273, kRowY = 236;
    constexpr int kDiscLeft = 760, kDiscTop = 25, kDiscWidth = 240, kDiscHeight = 220;
    constexpr int kLyricsLeft = 760, kLyricsTop = 250, kLyricsWidth = 240, kLyricsHeight = 290;

    // "所有歌曲" lists every song of every group once the start-up load has them: clicked again
    // until the row's text is drawn.
    Pixels shot;
    const auto row_drawn = [&] {
        int light = 0;
        for (int y = kRowY - 8; y < kRowY + 8; ++y) {
            for (int x = kRowX - 40; x < kRowX + 40; ++x) light += (shot.At(at_x(x), at_y(y)) & 0xFF) > 0xB0 ? 1 : 0;
        }
        return light > 20;
    };
    ASSERT_TRUE(WaitUntil(
        [&] {
            screen.Click(at_x(87), at_y(169));
            return WaitUntil([&] { return (shot = screen.Screenshot()), row_drawn(); }, Millis(1000), Millis(100));
        },
        kDeadline, Millis(0)))
        << "the song's row was never listed";
    const Pixels before = screen.SaveScreenshot("round-trip-before", folder.root() / "before.png");

    screen.DoubleClick(at_x(kRowX), at_y(kRowY));
    // The main program asked for both, the companion fetched both from the stand-in, named by the
    // [Player] "path" the main program wrote at the song's start.
    std::vector<std::string> requests;
    const auto asked = [&](const std::string& start, const std::string& part) {
        return std::any_of(requests.begin(), requests.end(), [&](const std::string& request) {
            return request.rfind(start, 0) == 0 && request.find(part) != std::string::npos;
        });
    };
    EXPECT_TRUE(WaitUntil(
        [&] {
            requests = server.Requests();
            return asked("GET /new/app/i/yueku.php?singer=Band&", "") && asked("POST /souge1.asp", "gm=Song&gs=Band");
        },
        kDeadline, Millis(100)))
        << ::testing::PrintToString(requests);
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(cover_file); }, kDeadline));
    EXPECT_TRUE(WaitUntil([&] { return orvo::e2e::ReadWholeFile(lyrics_file) == lyrics; }, kDeadline));
    EXPECT_TRUE(screen.FindWindow("Song").has_value()) << "the title does not name the playing song";

    // The companion's notifications reload both: the picture fills the disc and, blurred, the
    // window's background; the lyrics' lines (the current one highlighted) replace the idle text.
    const auto cover_shown = [&] {
        return PictureColoured(shot, at_x(kDiscLeft), at_y(kDiscTop), kDiscWidth, kDiscHeight) > 2000;
    };
    const auto lyrics_shown = [&] {
        const TextRows text = TextIn(shot, at_x(kLyricsLeft), at_y(kLyricsTop), kLyricsWidth, kLyricsHeight);
        return text.bands >= 3 && text.yellow > 50;
    };
    EXPECT_TRUE(WaitUntil([&] { return (shot = screen.Screenshot()), cover_shown() && lyrics_shown(); }, kDeadline,
                          Millis(200)))
        << orvo::e2e::ReadWholeFile(folder.root() / "log.txt");
    const Pixels after = screen.SaveScreenshot("round-trip-after", folder.root() / "after.png");
    // Compared at a few points: the disc's middle, an empty part of the song list, the lyrics.
    EXPECT_EQ(PictureColoured(before, at_x(kDiscLeft), at_y(kDiscTop), kDiscWidth, kDiscHeight), 0);
    EXPECT_GT(PictureColoured(after, at_x(kDiscLeft), at_y(kDiscTop), kDiscWidth, kDiscHeight), 2000);
    EXPECT_EQ(PictureColoured(after, at_x(880), at_y(128), 1, 1), 1);
    EXPECT_FALSE(GreenTinted(before.At(at_x(480), at_y(420))));
    EXPECT_TRUE(GreenTinted(after.At(at_x(480), at_y(420))));
    const TextRows idle = TextIn(before, at_x(kLyricsLeft), at_y(kLyricsTop), kLyricsWidth, kLyricsHeight);
    EXPECT_EQ(idle.bands, 1);
    EXPECT_EQ(idle.yellow, 0);

    // The close button ends the main program, whose exit ends the companion. (Followed from here
    // on only: a traced program stops at every signal until the tracer lets it through.)
    orvo::e2e::ExitWatch companion;
    ASSERT_TRUE(companion.Attach(companion_pid));
    screen.Click(at_x(985), at_y(12));
    EXPECT_EQ(main.WaitExit(kDeadline), 0) << main.ErrorOutput();
    EXPECT_EQ(companion.WaitExit(kDeadline), 0);
}

}  // namespace
