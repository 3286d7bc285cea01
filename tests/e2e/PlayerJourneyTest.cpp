// The player's journey on a real X screen (Xvfb, sdl backend) with SDL's disk audio driver: the
// installed OrvoPlayer in a program folder of the test's own, driven by XTest input only. A group is
// added and three songs come in through the group menu's "添加音乐" (the file dialog answered by a
// stand-in zenity first on PATH); from "所有歌曲" the first song is played, paused, resumed, sought
// and let end, each step checked in the audio output (every song is a linear chirp over a band of its
// own, so the frequency of the newest samples says which song sounds and where in it) and on the
// screen; the close button ends the program with exit code 0, the settings name the song and the
// database counts one play.

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DiskAudioOutput.h"
#include "E2eSupport.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/CodePage.h"

namespace {

namespace fs = std::filesystem;
using orvo::e2e::DiskAudioOutput;
using orvo::e2e::Environment;
using orvo::e2e::Millis;
using orvo::e2e::ProgramFolder;
using orvo::e2e::RunningProgram;
using orvo::e2e::ScreenWindow;
using orvo::e2e::WaitUntil;
using orvo::e2e::XScreen;
using orvo::testing::Pixels;
using std::chrono::seconds;

// Every song lasts this long, its frequency rising linearly from `low` to `high` (Hz).
constexpr double kSongSeconds = 12.0;
// Long enough for a whole song to play out, with room for a loaded machine.
constexpr std::chrono::seconds kWholeSong(20);
// The program's database key for this run (given through the environment, read back by the test).
constexpr char kDatabaseKey[] = "journey-key";

struct ChirpSong {
    const char* file;   // UTF-8, with a blank
    const char* title;  // the title tag
    double low;
    double high;
    std::vector<std::string> codec;  // ffmpeg's output options
};

const std::vector<ChirpSong>& Songs() {
    static const std::vector<ChirpSong> songs = {
        {"晨曦 之歌.mp3", "晨曦之歌", 300, 700, {"-c:a", "libmp3lame", "-b:a", "192k", "-id3v2_version", "3"}},
        {"海浪 之声.flac", "海浪之声", 1000, 1400, {"-c:a", "flac"}},
        {"星空 之梦.ogg", "星空之梦", 2000, 2400, {"-c:a", "libvorbis"}},
    };
    return songs;
}

// Where a tone of `frequency` is: the song (0-based) whose band holds it and the second in that song.
struct SongPlace {
    int song = -1;
    double second = 0.0;
};

std::optional<SongPlace> PlaceOf(double frequency) {
    const std::vector<ChirpSong>& songs = Songs();
    for (size_t i = 0; i < songs.size(); ++i) {
        // A little room either side for the measurement and the encoders' edges.
        if (frequency < songs[i].low - 15 || frequency > songs[i].high + 15) continue;
        const double second = (frequency - songs[i].low) / (songs[i].high - songs[i].low) * kSongSeconds;
        return SongPlace{static_cast<int>(i), std::clamp(second, 0.0, kSongSeconds)};
    }
    return std::nullopt;
}

// ~100 ms of samples: heard when the tone runs unbroken through every 5 ms of it (a mixer that fell
// behind leaves gaps of silence, which would bend the frequency), silent when nothing at all.
constexpr std::int64_t kWindowFrames = DiskAudioOutput::kRate / 10;
constexpr std::int64_t kBlockFrames = DiskAudioOutput::kRate / 200;
bool Heard(const std::vector<float>& samples) {
    if (samples.size() != kWindowFrames || orvo::e2e::Rms(samples) < 0.01) return false;
    for (size_t at = 0; at + kBlockFrames <= samples.size(); at += kBlockFrames) {
        if (orvo::e2e::Peak({samples.begin() + static_cast<std::ptrdiff_t>(at),
                             samples.begin() + static_cast<std::ptrdiff_t>(at + kBlockFrames)}) < 0.02f)
            return false;
    }
    return true;
}
bool Silent(const std::vector<float>& samples) {
    return !samples.empty() && orvo::e2e::Peak(samples) < 1e-4f;
}

// The place of a window of samples (its middle), when a song is heard there.
std::optional<SongPlace> PlaceOf(const std::vector<float>& samples) {
    if (!Heard(samples)) return std::nullopt;
    const std::optional<double> frequency = orvo::e2e::ToneFrequency(samples);
    return frequency ? PlaceOf(*frequency) : std::nullopt;
}

std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

// Writes one song with its tags through ffmpeg; false when ffmpeg failed.
bool MakeSong(const std::string& ffmpeg, const ChirpSong& song, const fs::path& path, const fs::path& work) {
    char expression[256];
    const double sweep = (song.high - song.low) / (2 * kSongSeconds);
    std::snprintf(expression, sizeof expression, "0.25*sin(2*PI*(%g*t+%g*t*t))", song.low, sweep);
    const std::string source = std::string("aevalsrc=exprs=") + expression + "|" + expression +
                               ":s=44100:d=" + std::to_string(static_cast<int>(kSongSeconds));
    std::vector<std::string> args = {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", source};
    args.insert(args.end(), song.codec.begin(), song.codec.end());
    for (const std::string& tag :
         {std::string("title=") + song.title, std::string("artist=旅人 乐队"), std::string("album=旅程专辑")}) {
        args.push_back("-metadata");
        args.push_back(tag);
    }
    args.push_back(path.string());
    RunningProgram encoder;
    if (!encoder.Start(ffmpeg, args, Environment{}, work, work / "ffmpeg")) return false;
    return encoder.WaitExit(seconds(60)) == 0 && fs::exists(path);
}

// The main window's controls, in window coordinates (from the main window's control table: each
// rectangle is relative to its parent panel, the panels to the window).
constexpr int kAddGroupX = 178, kAddGroupY = 25 + 352 + 8;  // panel 4 at (0, 25)
constexpr int kGroupNameX = 77, kGroupNameY = 25 + 370 + 15;
constexpr int kConfirmX = 175, kConfirmY = 25 + 370 + 15;
constexpr int kGroupRowX = 90, kGroupRowY = 25 + 370 + 15;  // the group list's first row, 30 high
constexpr int kAllSongsTabX = 100, kAllSongsTabY = 25 + 130 + 15;
constexpr int kCountTabLeft = 50, kCountTabWidth = 140;                             // the tabs' texts with their counts
constexpr int kAlbumHeaderLeft = 205, kAlbumHeaderY = 57, kAlbumHeaderWidth = 300;  // "专辑(N张\M首) group"
constexpr int kSongListLeft = 199 + 20, kSongListTop = 25 + 193;  // panel 6 at (199, 25); rows 40 high
constexpr int kSongRowHeight = 40;
constexpr int kPlayLeft = 101, kPlayTop = 540 + 13, kPlayWidth = 46, kPlayHeight = 36;  // in the transport bar
constexpr int kSeekBarWidth = 998, kSeekBarBandY = 520 + 23;  // the bar takes the pointer in rows 15-31
constexpr int kPreviousX = 57 + 23, kNextX = 145 + 23, kTransportY = 540 + 13 + 18;
constexpr int kQueueButtonX = 780 + 15, kQueueButtonY = 540 + 16 + 15;
constexpr int kAlbumsTabX = 100, kAlbumsTabY = 25 + 70 + 15;
constexpr int kFirstAlbumX = 199 + 69, kFirstAlbumY = 25 + 50 + 56;  // the grid in panel 5, the first cover
constexpr int kAddAlbumToQueueX = 199 + 260 + 55, kAddAlbumToQueueY = 25 + 112 + 15;  // the album header's box
constexpr int kQueueRowX = 100, kQueueRowTop = 43, kQueueRowHeight = 40;              // in the queue popup
constexpr int kVolumeLeft = 860, kVolumeTop = 428;  // the speaker at (18, 143); the knob 20 high at 7 + value x 1.05
constexpr int kSettingsButtonX = 954, kCloseX = 984, kCaptionY = 12;  // the caption's right-most buttons
// The companion's settings window: the tab "播放列表" and its play-mode options (in the page at (120, 33)).
constexpr int kPlayListTabX = 60, kPlayListTabY = 33 + 31 * 2 + 15;
constexpr int kPlayModeTops[] = {40, 70, 110, 140, 170, 210, 240, 270};
constexpr int kSettingsOkX = 440 + 50, kSettingsOkY = 412 + 15;

class PlayerJourney : public ::testing::Test {
  protected:
    void SetUp() override {
        if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        m_ffmpeg = FindOnPath("ffmpeg");
        if (m_ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_TRUE(m_screen.Start(1024, 768));
        ASSERT_TRUE(m_folder.Ok()) << m_folder.Error();
        m_songs = m_folder.root() / "歌曲 文件夹";
        fs::create_directories(m_songs);
        for (const ChirpSong& song : Songs()) {
            ASSERT_TRUE(MakeSong(m_ffmpeg, song, m_songs / song.file, m_folder.root())) << song.file;
        }
        // The file dialog's stand-in: records what it was asked and answers with the three songs.
        const fs::path stand_ins = m_folder.root() / "stand-ins";
        fs::create_directories(stand_ins);
        {
            std::ofstream chosen(stand_ins / "chosen.txt", std::ios::binary);
            for (const ChirpSong& song : Songs()) chosen << (m_songs / song.file).string() << "\n";
        }
        {
            std::ofstream zenity(stand_ins / "zenity", std::ios::binary);
            zenity << "#!/bin/sh\n"
                      "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/asked.txt\"\n"
                      "cat \"$(dirname \"$0\")/chosen.txt\"\n";
        }
        fs::permissions(stand_ins / "zenity", fs::perms::owner_all);
        m_asked = stand_ins / "asked.txt";

        const char* path = std::getenv("PATH");
        Environment env = Environment::OnScreen(m_folder, m_screen.Display());
        env.Set("SDL_AUDIODRIVER", "disk")
            .Set("SDL_DISKAUDIOFILE", m_output.path().string())
            .Set("ORVO_AUDIO", "sdl")
            .Set("ORVO_DB_KEY", kDatabaseKey)
            .Set("ORVO_LOG", (m_folder.root() / "orvo.log").string())
            .Set("PATH", stand_ins.string() + ":" + (path ? path : "/usr/bin:/bin"))
            // No session bus: the desktop portal does not answer the file dialog.
            .Unset("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(
            m_program.Start(m_folder.Path("OrvoPlayer"), {}, env, m_folder.folder(), m_folder.root() / "player"));
        const std::optional<ScreenWindow> window = m_screen.WaitForWindow("Orvo player", seconds(30));
        ASSERT_TRUE(window.has_value()) << "no main window; standard error:\n" << m_program.ErrorOutput();
        m_window = *window;
        // The companion's command window too, so that the window's close reaches it.
        EXPECT_TRUE(m_screen.WaitForWindow("peripheral", seconds(15), true).has_value());
    }

    int X(int window_x) const { return m_window.left + window_x; }
    int Y(int window_y) const { return m_window.top + window_y; }
    Pixels Part(const Pixels& shot, int left, int top, int width, int height) const {
        return orvo::e2e::Crop(shot, X(left), Y(top), width, height);
    }

    // Pixels of the seek bar's green fill (the played part) in its band.
    int SeekBarFill(const Pixels& shot) const {
        int green = 0;
        for (int py = kSeekBarBandY - 3; py <= kSeekBarBandY + 3; ++py) {
            for (int px = 0; px < kSeekBarWidth; px += 2) {
                const uint32_t c = shot.At(X(px), Y(py));
                const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                if (g > 130 && r < 110 && b < 130) ++green;
            }
        }
        return green;
    }

    // Bright text pixels in a song list row.
    int RowText(const Pixels& shot, int row) const {
        int bright = 0;
        const int top = kSongListTop + kSongRowHeight * (row - 1);
        for (int py = top + 8; py < top + kSongRowHeight - 8; ++py) {
            for (int px = kSongListLeft + 20; px < kSongListLeft + 480; ++px) {
                const uint32_t c = shot.At(X(px), Y(py));
                if (((c >> 16) & 0xFF) > 170 && ((c >> 8) & 0xFF) > 170 && (c & 0xFF) > 170) ++bright;
            }
        }
        return bright;
    }

    // The place of the newest ~100 ms of the output, when a song is heard there.
    std::optional<SongPlace> NewestPlace() const { return PlaceOf(m_output.Newest(kWindowFrames)); }

    // Waits for the newest output to be heard as a place that satisfies `accept`.
    std::optional<SongPlace> WaitForPlace(const std::function<bool(const SongPlace&)>& accept, Millis limit) const {
        std::optional<SongPlace> place;
        WaitUntil([&] { return (place = NewestPlace()) && accept(*place); }, limit, Millis(25));
        return place && accept(*place) ? place : std::nullopt;
    }

    // Waits until the output holds `frames` frames.
    bool WaitForFrames(std::int64_t frames, Millis limit) const {
        return WaitUntil([&] { return m_output.Frames() >= frames; }, limit, Millis(25));
    }

    // The first frame at or after `from` (up to `to`) where a window of output is heard.
    std::optional<std::int64_t> FirstHeard(std::int64_t from, std::int64_t to) const {
        from = std::max<std::int64_t>(from, 0);
        const std::vector<float> samples = m_output.Left(from, to - from);
        constexpr std::int64_t kStep = DiskAudioOutput::kRate / 200;  // 5 ms
        for (std::int64_t at = 0; at + kStep <= static_cast<std::int64_t>(samples.size()); at += kStep) {
            if (orvo::e2e::Peak({samples.begin() + at, samples.begin() + at + kStep}) > 0.02f) return from + at;
        }
        return std::nullopt;
    }
    // The last frame before `to` (back to `from`) where the output is heard.
    std::optional<std::int64_t> LastHeard(std::int64_t from, std::int64_t to) const {
        from = std::max<std::int64_t>(from, 0);
        const std::vector<float> samples = m_output.Left(from, to - from);
        constexpr std::int64_t kStep = DiskAudioOutput::kRate / 200;
        for (std::int64_t at = static_cast<std::int64_t>(samples.size()) - kStep; at >= 0; at -= kStep) {
            if (orvo::e2e::Peak({samples.begin() + at, samples.begin() + at + kStep}) > 0.02f) return from + at + kStep;
        }
        return std::nullopt;
    }

    // The song's place at output frame `at`, measured in the nearest unbroken window before it
    // (direction -1) or after it (+1), within a quarter of a second.
    std::optional<SongPlace> PlaceAt(std::int64_t at, int direction) const {
        for (std::int64_t shift = 0; shift < DiskAudioOutput::kRate / 4; shift += kBlockFrames) {
            const std::int64_t first = direction < 0 ? at - shift - kWindowFrames : at + shift;
            std::optional<SongPlace> place = PlaceOf(m_output.Left(first, kWindowFrames));
            if (!place) continue;
            place->second += DiskAudioOutput::SecondsOf(at - (first + kWindowFrames / 2));
            return place;
        }
        return std::nullopt;
    }

    // Adds the group "journey" and imports the three songs through its menu's "添加音乐".
    void AddSongsThroughTheGroupMenu() {
        m_screen.Click(X(kAddGroupX), Y(kAddGroupY));
        m_screen.Click(X(kGroupNameX), Y(kGroupNameY));
        for (unsigned long key : {XK_j, XK_o, XK_u, XK_r, XK_n, XK_e, XK_y}) m_screen.Key(key);
        m_screen.Click(X(kConfirmX), Y(kConfirmY));
        // The new group made current, then its menu at the pointer: a small top-level window there.
        const auto find_menu = [&]() -> std::optional<ScreenWindow> {
            for (const ScreenWindow& w : m_screen.Windows()) {
                if (std::abs(w.left - X(kGroupRowX)) <= 2 && std::abs(w.top - Y(kGroupRowY)) <= 2 && w.width < 400)
                    return w;
            }
            return std::nullopt;
        };
        std::optional<ScreenWindow> menu;
        for (int attempt = 0; attempt < 2 && !menu; ++attempt) {
            m_screen.Click(X(kGroupRowX), Y(kGroupRowY));
            m_screen.Click(X(kGroupRowX), Y(kGroupRowY), 3);
            WaitUntil([&] { return (menu = find_menu()).has_value(); }, seconds(5), Millis(50));
        }
        ASSERT_TRUE(menu.has_value()) << "the group menu did not open";
        const Pixels before = m_screen.SaveScreenshot("journey-group-menu");
        // "添加音乐" is the menu's last row, above its 7-pixel margin.
        m_screen.Click(menu->left + menu->width / 2, menu->top + menu->height - 7 - 12);
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(m_asked); }, seconds(10))) << "the file dialog was not asked";
        std::ifstream asked(m_asked, std::ios::binary);
        const std::string request(std::istreambuf_iterator<char>(asked), {});
        EXPECT_NE(request.find("--title=添加歌曲"), std::string::npos) << request;
        EXPECT_NE(request.find("--multiple"), std::string::npos) << request;
        // With nothing else chosen, "所有歌曲(N)" and the album page's header show the songs just written.
        const auto counts = [&](const Pixels& shot) {
            return std::make_pair(Part(shot, kCountTabLeft, kAllSongsTabY - 10, kCountTabWidth, 20).data,
                                  Part(shot, kAlbumHeaderLeft, kAlbumHeaderY - 12, kAlbumHeaderWidth, 24).data);
        };
        const auto old_counts = counts(before);
        std::pair<std::vector<uint32_t>, std::vector<uint32_t>> now;
        const bool followed = WaitUntil(
            [&] {
                now = counts(m_screen.Screenshot());
                return now.first != old_counts.first && now.second != old_counts.second;
            },
            seconds(15), Millis(100));
        m_screen.SaveScreenshot("journey-added");
        EXPECT_TRUE(followed) << "the counts keep their old numbers after the import: tab "
                              << (now.first != old_counts.first) << ", header " << (now.second != old_counts.second);
    }

    // Repeats `show` until the song list holds the three songs (an import may still run at first).
    void WaitForThreeSongs(const std::function<void()>& show, const std::string& shot_name) {
        Pixels shot;
        const bool shown = WaitUntil(
            [&] {
                show();
                shot = m_screen.Screenshot();
                return RowText(shot, 1) > 20 && RowText(shot, 2) > 20 && RowText(shot, 3) > 20 && RowText(shot, 4) == 0;
            },
            seconds(15), Millis(300));
        m_screen.SaveScreenshot(shot_name);
        ASSERT_TRUE(shown) << "the list does not show the three songs";
    }

    // A window that appears at (left, top) in root coordinates, no larger than `size` either way.
    std::optional<ScreenWindow> WaitForWindowAt(int left, int top, int size, Millis limit) const {
        std::optional<ScreenWindow> found;
        WaitUntil(
            [&] {
                for (const ScreenWindow& w : m_screen.Windows()) {
                    if (std::abs(w.left - left) <= 2 && std::abs(w.top - top) <= 2 && w.width <= size &&
                        w.height <= size)
                        found = w;
                }
                return found.has_value();
            },
            limit, Millis(50));
        return found;
    }

    // The popup menu that a click at the pointer opened: the newest small viewable window.
    std::optional<ScreenWindow> WaitForMenuNear(int x, int y, Millis limit) const {
        std::optional<ScreenWindow> found;
        WaitUntil(
            [&] {
                for (const ScreenWindow& w : m_screen.Windows()) {
                    if (w.width < 300 && w.height < 300 && x >= w.left - 300 && x <= w.left + w.width + 300 &&
                        y >= w.top - 10 && y <= w.top + w.height)
                        found = w;
                }
                return found.has_value();
            },
            limit, Millis(50));
        return found;
    }

    // Waits for a song to be heard near its start.
    ::testing::AssertionResult HeardAtItsStart(int song, Millis limit = seconds(10)) const {
        if (WaitForPlace([&](const SongPlace& p) { return p.song == song && p.second < 3.0; }, limit))
            return ::testing::AssertionSuccess();
        const std::optional<SongPlace> now = NewestPlace();
        return ::testing::AssertionFailure()
               << "song " << song << " is not heard at its start; now: "
               << (now ? std::to_string(now->song) + " at " + std::to_string(now->second) : std::string("nothing"));
    }

    void ClickPlayButton() { m_screen.Click(X(kPlayLeft + kPlayWidth / 2), Y(kPlayTop + kPlayHeight / 2)); }
    // A release on the seek bar at `fraction` of its width, then the pointer away (its leave restarts
    // the progress timer).
    void SeekTo(double fraction) {
        m_screen.Click(X(static_cast<int>(kSeekBarWidth * fraction)), Y(kSeekBarBandY));
        m_screen.MoveTo(X(500), Y(470));
    }

    // Opens the play queue and double-clicks its row.
    void PlayQueueRow(int row) {
        m_screen.Click(X(kQueueButtonX), Y(kQueueButtonY));
        // The popup sits at the window's (550, 142).
        const std::optional<ScreenWindow> queue = WaitForWindowAt(X(550), Y(142), 450, seconds(5));
        ASSERT_TRUE(queue.has_value()) << "the play queue does not open";
        m_screen.DoubleClick(queue->left + kQueueRowX,
                             queue->top + kQueueRowTop + kQueueRowHeight * (row - 1) + kQueueRowHeight / 2);
    }

    // Chooses play mode `mode` (1-8) in the companion's settings window, opened from the caption's
    // settings menu ("系统配置"), and confirms it.
    void ChoosePlayMode(int mode) {
        m_screen.Click(X(kSettingsButtonX), Y(kCaptionY));
        const std::optional<ScreenWindow> menu = WaitForMenuNear(X(kSettingsButtonX), Y(kCaptionY), seconds(5));
        ASSERT_TRUE(menu.has_value()) << "the settings menu does not open";
        // "系统配置": the row below the header, each 24 pixels high under a 7-pixel margin.
        m_screen.Click(menu->left + menu->width / 2, menu->top + 42);
        const std::optional<ScreenWindow> settings = m_screen.WaitForWindow("设置 Orvo player", seconds(10));
        ASSERT_TRUE(settings.has_value()) << "the settings window does not open";
        m_screen.Click(settings->left + kPlayListTabX, settings->top + kPlayListTabY);
        m_screen.Click(settings->left + 120 + 10 + 40, settings->top + 33 + kPlayModeTops[mode - 1] + 25);
        m_screen.SaveScreenshot("journey-settings");
        m_screen.Click(settings->left + kSettingsOkX, settings->top + kSettingsOkY);
        const std::string written = "PlayMode=" + std::to_string(mode) + "\r\n";
        EXPECT_TRUE(WaitUntil(
            [&] { return m_folder.Read("Bin/config/Setting.ini").find(written) != std::string::npos; }, seconds(5)))
            << "the play mode is not written";
        EXPECT_TRUE(WaitUntil([&] { return !m_screen.FindWindow("设置 Orvo player"); }, seconds(5)))
            << "the settings window stays";
    }

    XScreen m_screen;
    ProgramFolder m_folder;
    DiskAudioOutput m_output{m_folder.root() / "output.raw"};
    RunningProgram m_program;
    ScreenWindow m_window;
    std::string m_ffmpeg;
    fs::path m_songs;
    fs::path m_asked;
};

TEST_F(PlayerJourney, ASongPlaysPausesResumesSeeksAndEndsAndTheCloseKeepsItsPlay) {
    // The start: nothing played, the play button and an empty seek bar.
    Pixels start;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return SeekBarFill(start = m_screen.Screenshot()) == 0 &&
                   Part(start, kPlayLeft, kPlayTop, kPlayWidth, kPlayHeight).data.size() > 0;
        },
        seconds(5)));
    m_screen.SaveScreenshot("journey-start");
    const Pixels stopped_button = Part(start, kPlayLeft, kPlayTop, kPlayWidth, kPlayHeight);

    AddSongsThroughTheGroupMenu();
    if (HasFatalFailure()) return;
    WaitForThreeSongs([&] { m_screen.Click(X(kAllSongsTabX), Y(kAllSongsTabY)); }, "journey-list");
    if (HasFatalFailure()) return;

    // The first row: the first song sounds and goes on.
    m_screen.DoubleClick(X(kSongListLeft + 150), Y(kSongListTop + kSongRowHeight / 2));
    const std::optional<SongPlace> first =
        WaitForPlace([](const SongPlace& p) { return p.song == 0 && p.second < 3.0; }, seconds(10));
    ASSERT_TRUE(first.has_value()) << "the first song is not heard at its start";
    const std::optional<SongPlace> later =
        WaitForPlace([&](const SongPlace& p) { return p.song == 0 && p.second > first->second + 1.0; }, seconds(10));
    ASSERT_TRUE(later.has_value()) << "the first song does not advance";
    const std::string title = fs::path(Songs()[0].file).stem().string() + " - Orvo player";
    EXPECT_TRUE(m_screen.WaitForWindow(title, seconds(5)).has_value()) << "no window titled " << title;
    const Pixels playing = m_screen.SaveScreenshot("journey-playing");
    EXPECT_GT(SeekBarFill(playing), 0) << "the seek bar shows no progress";
    EXPECT_NE(Part(playing, kPlayLeft, kPlayTop, kPlayWidth, kPlayHeight).data, stopped_button.data)
        << "the play button does not show the pause picture";

    // Pause: the output goes silent while the file keeps growing.
    ClickPlayButton();
    const std::int64_t quiet = DiskAudioOutput::FramesOf(0.3);
    ASSERT_TRUE(WaitUntil([&] { return Silent(m_output.Newest(quiet)); }, seconds(5))) << "pause is not silent";
    const std::int64_t silent_from = m_output.Frames() - quiet;
    ASSERT_TRUE(WaitForFrames(silent_from + DiskAudioOutput::FramesOf(0.6), seconds(5))) << "the output stopped";
    EXPECT_TRUE(Silent(m_output.Left(silent_from, DiskAudioOutput::FramesOf(0.6))));
    m_screen.MoveTo(X(500), Y(470));
    m_screen.SaveScreenshot("journey-paused");
    const std::optional<std::int64_t> paused_at =
        LastHeard(silent_from - DiskAudioOutput::FramesOf(3.0), silent_from + quiet);
    ASSERT_TRUE(paused_at.has_value());
    const std::optional<SongPlace> pause_place = PlaceAt(*paused_at, -1);
    ASSERT_TRUE(pause_place && pause_place->song == 0) << "the song before the pause is not the first";

    // Resume: the song goes on from where it paused.
    const std::int64_t resume_from = m_output.Frames();
    ClickPlayButton();
    ASSERT_TRUE(WaitUntil([&] { return Heard(m_output.Newest(kWindowFrames)); }, seconds(5))) << "resume is silent";
    ASSERT_TRUE(WaitForFrames(m_output.Frames() + DiskAudioOutput::FramesOf(0.4), seconds(5)));
    const std::optional<std::int64_t> resumed_at = FirstHeard(resume_from, m_output.Frames());
    ASSERT_TRUE(resumed_at.has_value());
    const std::optional<SongPlace> resume_place = PlaceAt(*resumed_at, +1);
    ASSERT_TRUE(resume_place && resume_place->song == 0) << "the song after the resume is not the first";
    EXPECT_NEAR(resume_place->second, pause_place->second, 0.3) << "the song does not go on where it paused";

    // Seek: a release at the middle of the seek bar; the song jumps to about its middle.
    const std::optional<SongPlace> before_seek = NewestPlace();
    ASSERT_TRUE(before_seek && before_seek->song == 0);
    ASSERT_LT(before_seek->second, kSongSeconds / 2 - 1.5) << "too late in the song to see the jump";
    const std::int64_t seek_from = m_output.Frames();
    SeekTo(0.5);
    ASSERT_TRUE(WaitForFrames(seek_from + DiskAudioOutput::FramesOf(1.2), seconds(5)));
    // The place just after the jump: after the first window that reaches well past the old place
    // (that one may straddle the jump).
    std::optional<SongPlace> after_seek;
    for (std::int64_t at = seek_from; at < seek_from + DiskAudioOutput::FramesOf(1.0); at += kBlockFrames) {
        const std::optional<SongPlace> place = PlaceOf(m_output.Left(at, kWindowFrames));
        if (place && place->second > before_seek->second + 1.5) {
            after_seek = PlaceAt(at + kWindowFrames, +1);
            break;
        }
    }
    ASSERT_TRUE(after_seek.has_value()) << "the song did not jump";
    EXPECT_EQ(after_seek->song, 0);
    // That place lies within 100 ms after the jump.
    EXPECT_NEAR(after_seek->second, kSongSeconds / 2 + 0.05, 0.4) << "the song did not jump to its middle";

    // The end: silence, after the song's last second, and the stopped display.
    const std::int64_t end_from = m_output.Frames();
    ASSERT_TRUE(WaitUntil([&] { return Silent(m_output.Newest(DiskAudioOutput::FramesOf(0.5))); }, seconds(20)))
        << "the song does not end";
    const std::optional<std::int64_t> ended_at = LastHeard(end_from, m_output.Frames());
    ASSERT_TRUE(ended_at.has_value());
    const std::optional<SongPlace> last_place = PlaceAt(*ended_at, -1);
    ASSERT_TRUE(last_place && last_place->song == 0);
    EXPECT_GT(last_place->second, kSongSeconds - 0.5) << "the output ended before the song's end";
    Pixels ended;
    EXPECT_TRUE(WaitUntil(
        [&] {
            ended = m_screen.Screenshot();
            return SeekBarFill(ended) == 0 &&
                   Part(ended, kPlayLeft, kPlayTop, kPlayWidth, kPlayHeight).data == stopped_button.data;
        },
        seconds(5)))
        << "the window does not show the stopped state";
    m_screen.SaveScreenshot("journey-ended");

    // The close button ends the program; the settings and the database keep the play.
    m_screen.Click(X(kCloseX), Y(kCaptionY));
    ASSERT_EQ(m_program.WaitExit(seconds(15)), 0) << m_program.ErrorOutput();
    const std::string song_path = orvo::cp::Utf8ToAnsi((m_songs / Songs()[0].file).string());
    const std::string settings = m_folder.Read("Bin/config/Setting.ini");
    const size_t player = settings.find("[Player]");
    ASSERT_NE(player, std::string::npos) << settings;
    const size_t next_section = settings.find("\n[", player);
    const std::string section =
        settings.substr(player, next_section == std::string::npos ? std::string::npos : next_section - player);
    EXPECT_NE(section.find("\npath=" + song_path + "\r\n"), std::string::npos) << section;

    SqliteDatabase database;
    // Paths in the code page the database class takes.
    ASSERT_TRUE(database.Open(orvo::cp::Utf8ToAnsi(m_folder.Path("Bin/List/data_music.db").string()), true,
                              kDatabaseKey, true, false,
                              orvo::cp::Utf8ToAnsi(m_folder.Path("lib/SQLibrary.so").string())));
    std::vector<std::pair<std::string, int>> plays;  // (path, play count)
    const SqliteDatabase::Statement tables = database.ListTables();
    while (database.Step(tables)) {
        const std::string table = database.ColumnText(tables, 0);
        const SqliteDatabase::Statement rows =
            database.Prepare("select * from " + orvo::library::QuoteIdentifier(table));
        ASSERT_NE(rows, nullptr) << database.ErrorMessage();
        while (database.Step(rows)) plays.emplace_back(database.ColumnText(rows, 3), database.ColumnInt(rows, 6));
        (void)database.Finalize(rows);
    }
    (void)database.Finalize(tables);
    ASSERT_EQ(plays.size(), Songs().size());
    for (const auto& [path, count] : plays) {
        EXPECT_EQ(count, path == song_path ? 1 : 0) << orvo::cp::AnsiToUtf8(path);
    }
}

// The play queue filled from an album: previous and next, the end of a song in mode 3 (the next row,
// and after the last row nothing), mode 5 chosen in the companion's settings window (after the last
// row the first), and the volume control's knob halving the output's level.
TEST_F(PlayerJourney, TheQueueFromAnAlbumPlaysPreviousNextAndModesThreeAndFive) {
    AddSongsThroughTheGroupMenu();
    if (HasFatalFailure()) return;
    m_screen.Click(X(kAlbumsTabX), Y(kAlbumsTabY));
    WaitForThreeSongs([&] { m_screen.Click(X(kFirstAlbumX), Y(kFirstAlbumY)); }, "journey-album");
    if (HasFatalFailure()) return;
    m_screen.Click(X(kAddAlbumToQueueX), Y(kAddAlbumToQueueY));

    // The first start's play mode.
    ASSERT_NE(m_folder.Read("Bin/config/Setting.ini").find("PlayMode=3\r\n"), std::string::npos);
    PlayQueueRow(1);
    if (HasFatalFailure()) return;
    m_screen.SaveScreenshot("journey-queue");
    ASSERT_TRUE(HeardAtItsStart(0));
    m_screen.Click(X(kNextX), Y(kTransportY));
    ASSERT_TRUE(HeardAtItsStart(1)) << "next";
    m_screen.Click(X(kPreviousX), Y(kTransportY));
    ASSERT_TRUE(HeardAtItsStart(0)) << "previous";

    // Mode 3: a song's end goes on with the next row...
    // The seek only shortens the wait: a song's end is waited for as long as the whole song lasts, so
    // that a seek missed on a loaded machine still reaches the end it checks.
    SeekTo(0.95);
    ASSERT_TRUE(HeardAtItsStart(1, kWholeSong)) << "the end of the first row in mode 3";
    m_screen.Click(X(kNextX), Y(kTransportY));
    ASSERT_TRUE(HeardAtItsStart(2)) << "next to the last row";
    // ...and the last row's end stops.
    SeekTo(0.95);
    ASSERT_TRUE(WaitUntil([&] { return Silent(m_output.Newest(DiskAudioOutput::FramesOf(0.3))); }, kWholeSong))
        << "the last row does not end";
    const std::int64_t ended = m_output.Frames();
    ASSERT_TRUE(WaitForFrames(ended + DiskAudioOutput::FramesOf(1.5), seconds(5)));
    EXPECT_TRUE(Silent(m_output.Left(ended, DiskAudioOutput::FramesOf(1.5)))) << "mode 3 went on after the last row";

    // Mode 5: the last row's end goes on with the first.
    ChoosePlayMode(5);
    if (HasFatalFailure()) return;
    PlayQueueRow(3);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(HeardAtItsStart(2));
    SeekTo(0.95);
    ASSERT_TRUE(HeardAtItsStart(0, kWholeSong)) << "the end of the last row in mode 5";

    // The volume: the knob dragged from 50 up to 25 halves the output's level.
    const std::vector<float> at_fifty = m_output.Newest(kWindowFrames);
    ASSERT_TRUE(Heard(at_fifty));
    const double level = orvo::e2e::Rms(at_fifty);
    const auto volume_area = [&] { return Part(m_screen.Screenshot(), kVolumeLeft, kVolumeTop, 40, 120).data; };
    const std::vector<uint32_t> folded = volume_area();
    m_screen.MoveTo(X(kVolumeLeft + 18), Y(kVolumeTop + 143));  // over the speaker: the control unfolds
    ASSERT_TRUE(WaitUntil([&] { return volume_area() != folded; }, seconds(5))) << "the volume control does not unfold";
    const int knob_y = kVolumeTop + 7 + 52 + 10;  // value 50
    m_screen.Drag(X(kVolumeLeft + 19), Y(knob_y), X(kVolumeLeft + 19), Y(knob_y - 26));
    m_screen.SaveScreenshot("journey-volume");
    double now = 0.0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<float> samples = m_output.Newest(kWindowFrames);
            now = Heard(samples) ? orvo::e2e::Rms(samples) : 0.0;
            return now > 0.0 && std::fabs(now / level - 0.5) < 0.08;
        },
        seconds(5)))
        << "the level went from " << level << " to " << now;

    m_screen.Click(X(kCloseX), Y(kCaptionY));
    EXPECT_EQ(m_program.WaitExit(seconds(15)), 0) << m_program.ErrorOutput();
}

}  // namespace
