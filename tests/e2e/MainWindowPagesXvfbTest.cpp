// The real main window on an Xvfb screen (sdl backend), over a library made at test time: sixteen
// albums of songs made by ffmpeg with their tags, a group table written by the library's own import,
// and a generated picture per singer in the picture cache. Driven through XTest: the album page with a
// playing and a hovered album, scrolled with its bar showing; the list page header in its three kinds
// and at the last album; the play queue popup with rows and emptied; the group, settings and lyrics
// menus popped up. Every screenshot is saved (ORVO_LOOK_DIR) and probed where the window puts its parts.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "engine/AudioEngine.h"
#include "framework/CacheFiles.h"
#include "framework/SwapMarker.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/LibraryServices.h"
#include "library/SongDatabase.h"
#include "library/SongImport.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/PixelColours.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using orvo::e2e::Millis;
using orvo::e2e::ScreenWindow;
using orvo::testing::NearRgb;
using orvo::testing::Pixels;
using std::chrono::seconds;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
constexpr int kAlbums = 16;
constexpr int kSongsPerAlbum = 2;

// Where the main window puts its parts, in window coordinates.
constexpr int kGridLeft = 199, kGridTop = 75, kGridWidth = 562, kGridHeight = 467;
constexpr int kTileStep = 135;  // a 130-pixel tile and the 5-pixel gap
constexpr int kHeaderLeft = 199, kHeaderTop = 25;
constexpr int kSongListLeft = 219, kSongListTop = 218;
constexpr int kQueueButtonX = 795, kQueueButtonY = 571;
constexpr int kLyricsX = 880, kLyricsY = 390;
constexpr int kGroupRowX = 100, kGroupRowY = 410;
constexpr int kSettingsButtonX = 955;  // the caption's middle button

// The colour of album k's generated cover (1-based), opaque RGB.
std::uint32_t CoverColour(int album) {
    static const std::uint32_t kColours[] = {0xD03030, 0x30A040, 0x3050D0, 0xD0A020, 0x9030C0, 0x20B0B0,
                                             0xE07020, 0x607080, 0xC04080, 0x80C030, 0x2070A0, 0xA05020,
                                             0x50D090, 0x7040E0, 0xB0B040, 0x404040};
    return kColours[(album - 1) % 16];
}

std::string SingerOf(int album) {
    return "歌手" + std::to_string(album);
}
std::string AlbumOf(int album) {
    return album % 2 ? "专辑 No." + std::to_string(album) : "Album " + std::to_string(album);
}

// A 105 x 97 cover: the album's colour with a white band along the diagonal.
Pixels CoverPicture(int album) {
    Pixels picture;
    picture.width = 105;
    picture.height = 97;
    picture.data.resize(static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const bool band = std::abs(x * 97 - y * 105) < 6 * 105;
            picture.data[static_cast<size_t>(y) * picture.width + x] =
                0xFF000000u | (band ? 0xFFFFFFu : CoverColour(album));
        }
    }
    return picture;
}

std::uint32_t Rgb(std::uint32_t pixel) {
    return pixel & 0xFFFFFFu;
}

// The colour shaded by black at alpha 200 (the hover and playing overlay).
std::uint32_t Shaded(std::uint32_t rgb) {
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) out |= (((rgb >> shift) & 0xFF) * 55 / 255) << shift;
    return out;
}

bool RunCommand(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// The library of the program folder: the songs, their group table and the singers' pictures.
// Empty when made, else what failed.
std::string MakeLibrary(const orvo::e2e::ProgramFolder& folder) {
    const fs::path music = folder.root() / "音乐 files";
    fs::create_directories(music);
    const fs::path tone = music / "tone.mp3";
    if (!RunCommand("ffmpeg -v error -nostdin -y -f lavfi -i 'sine=frequency=440:duration=60' -ac 2 -b:a 64k " +
                    Quoted(tone)))
        return "ffmpeg could not make a song";
    std::vector<std::string> paths;
    for (int album = 1; album <= kAlbums; ++album) {
        for (int song = 1; song <= kSongsPerAlbum; ++song) {
            const std::string title = "第" + std::to_string(song) + "首 song " + std::to_string(album);
            const fs::path path = music / (SingerOf(album) + " - " + title + ".mp3");
            if (!RunCommand("ffmpeg -v error -nostdin -y -i " + Quoted(tone) + " -c copy -metadata 'title=" + title +
                            "' -metadata 'artist=" + SingerOf(album) + "' -metadata 'album=" + AlbumOf(album) +
                            "' -metadata date=20" + std::to_string(10 + album) + " " + Quoted(path)))
                return "ffmpeg could not tag " + path.string();
            paths.push_back(orvo::cp::Utf8ToAnsi(path.string()));
        }
    }
    fs::remove(tone);

    const std::string program_folder = orvo::cp::Utf8ToAnsi(folder.folder().string());
    orvo::path::SetProgramFolder(program_folder);
    fs::create_directories(folder.Path("Album"));
    for (int album = 1; album <= kAlbums; ++album) {
        const fs::path png = folder.root() / "cover.png";
        if (!orvo::testing::WritePng(CoverPicture(album), png.string())) return "cannot write a cover";
        const std::optional<std::string> bytes = orvo::file::ReadWholeNativeFile(png.string());
        if (!bytes) return "cannot read a cover back";
        const orvo::Bytes stored =
            orvo::skin::SwapMarkedBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
        const std::string cache =
            CacheFilePath(program_folder, CacheKind::Picture, orvo::cp::Utf8ToAnsi(SingerOf(album)));
        if (!orvo::file::WriteWholeFile(cache,
                                        std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size())))
            return "cannot write " + cache;
        fs::remove(png);
    }

    // The import measures each song through the audio engine of the program folder.
    if (!MainAudioEngine.Init(0)) return "the audio engine did not start";
    AudioLengthServices& audio = GetLibraryServices().audio;
    audio.Open = [](const std::string& path) { return MainAudioEngine.Open(path); };
    audio.GetLength = [](DWORD channel) { return MainAudioEngine.GetLength(channel); };
    audio.BytesToSeconds = [](DWORD channel, QWORD bytes) { return MainAudioEngine.BytesToSeconds(channel, bytes); };
    audio.FreeChannel = [](DWORD channel) { MainAudioEngine.FreeChannel(channel); };
    std::vector<ImportRow> rows;
    for (const std::string& path : paths) rows.push_back(MakeImportRow(path, ImportKind::kFolderScan));
    GetLibraryServices() = LibraryServices{};
    MainAudioEngine.Free();

    fs::create_directories(folder.Path("Bin/List"));
    if (!orvo::library::OpenSongDatabase()) return "the song database did not open";
    const std::string table = GroupTableName(orvo::cp::Utf8ToAnsi("我的 专辑"), kGroupNameKey);
    std::string error;
    if (!CreateGroupTable(table, error)) return "no group table: " + error;
    const ImportWriteResult written = WriteImportRows(table, rows);
    SongDatabase.Close();
    orvo::path::SetProgramFolder("");
    if (!written.ok) return "the import failed: " + written.error;
    for (const ImportRow& row : rows) {
        if (row.faulty != 0) return "a song does not play: " + row.path;
    }
    return {};
}

class MainWindowOnXvfb : public ::testing::Test {
  protected:
    void SetUp() override {
        if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        if (!RunCommand("ffmpeg -version")) GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_TRUE(m_screen.Start(kScreenWidth, kScreenHeight));
        ASSERT_TRUE(m_folder.Ok()) << m_folder.Error();
        const std::string failed = MakeLibrary(m_folder);
        ASSERT_EQ(failed, "");
        orvo::e2e::Environment env = orvo::e2e::Environment::OnScreen(m_folder, m_screen.Display());
        env.Set("SDL_AUDIODRIVER", "dummy");
        ASSERT_TRUE(
            m_program.Start(m_folder.Path("OrvoPlayer"), {}, env, m_folder.folder(), m_folder.root() / "player"));
        const std::optional<ScreenWindow> window = m_screen.WaitForWindow("Orvo player", seconds(20));
        ASSERT_TRUE(window.has_value()) << m_program.ErrorOutput();
        m_window = *window;
        // The grid is filled by the start-up load: the first and the last visible covers drawn. The
        // window's place is read again with every look (it is mapped first and centred after).
        ASSERT_TRUE(ScreenShows(
            [&] {
                const std::optional<ScreenWindow> now = m_screen.FindWindow("Orvo player");
                if (now) m_window = *now;
                return NearRgb(At(CoverX(1), CoverY(1)), CoverColour(1), 8) &&
                       NearRgb(At(CoverX(12), CoverY(12)), CoverColour(12), 8);
            },
            seconds(30)))
            << "the album grid was not filled";
    }

    // The screen pixel at window coordinates, RGB.
    std::uint32_t At(int x, int y) const { return Rgb(m_shot.At(m_window.left + x, m_window.top + y)); }
    // Photographs until `condition` holds on the shot (bounded); false on time-out.
    template <typename Condition>
    bool ScreenShows(Condition condition, Millis limit = seconds(15)) {
        const bool shown = orvo::e2e::WaitUntil(
            [&] {
                m_shot = m_screen.Screenshot();
                return m_shot.width == kScreenWidth && condition();
            },
            limit, Millis(100));
        if (!shown) Save("main-window-unexpected");  // what the screen showed instead
        return shown;
    }
    void Save(const std::string& name) { orvo::testing::SaveForLooking(m_shot, name); }
    // Light pixels (text on the window's dark ground) in a rectangle of window coordinates.
    int TextPixels(int left, int top, int width, int height) const {
        int light = 0;
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                const std::uint32_t p = At(x, y);
                light += ((p >> 16) & 0xFF) > 0xB0 && ((p >> 8) & 0xFF) > 0xB0 && (p & 0xFF) > 0xB0 ? 1 : 0;
            }
        }
        return light;
    }

    // A point of album k's cover away from its white band, in window coordinates, at scroll `scroll`.
    int CoverX(int album) const { return kGridLeft + 5 + ((album - 1) % 4) * kTileStep + 10 + 80; }
    int CoverY(int album, int scroll = 0) const { return kGridTop + ((album - 1) / 4) * kTileStep - scroll + 8 + 20; }
    // A point of the cover on the left of the band.
    int CoverLeftX(int album) const { return CoverX(album) - 70; }
    int CoverLeftY(int album, int scroll = 0) const { return CoverY(album, scroll) + 50; }

    void Click(int x, int y, int button = 1) { m_screen.Click(m_window.left + x, m_window.top + y, button); }
    void MoveTo(int x, int y) { m_screen.MoveTo(m_window.left + x, m_window.top + y); }

    // A top-level window that appeared since `before` (the front-most one), in root coordinates.
    std::optional<ScreenWindow> NewWindow(const std::vector<ScreenWindow>& before) const {
        std::optional<ScreenWindow> found;
        for (const ScreenWindow& w : m_screen.Windows()) {
            const bool known =
                std::any_of(before.begin(), before.end(), [&](const ScreenWindow& b) { return b.id == w.id; });
            if (!known) found = w;
        }
        return found;
    }

    orvo::e2e::XScreen m_screen;
    orvo::e2e::ProgramFolder m_folder;
    orvo::e2e::RunningProgram m_program;
    ScreenWindow m_window;
    Pixels m_shot;
};

TEST_F(MainWindowOnXvfb, AlbumPageAndListPageHeaders) {
    // An album chosen: the list page with the album's header, its cover from the singer's picture.
    Click(CoverX(1), CoverY(1));
    const int header_cover_x = kHeaderLeft + 20 + 100, header_cover_y = kHeaderTop + 20 + 20;
    ASSERT_TRUE(ScreenShows([&] { return NearRgb(At(header_cover_x, header_cover_y), CoverColour(1), 24); }))
        << "the header shows no cover of the first singer";
    Save("main-list-header-album");
    // The song list holds the album's two songs: text drawn in the first two rows, none in the fourth.
    const auto row_drawn = [&](int row) {
        return TextPixels(kSongListLeft + 20, kSongListTop + (row - 1) * 40 + 8, 230, 24) > 30;
    };
    // The rows may reach the screen a moment after the header.
    EXPECT_TRUE(ScreenShows([&] { return row_drawn(1) && row_drawn(2); })) << "the album's songs are not listed";
    EXPECT_FALSE(row_drawn(4));

    // The first song played (a double click on its row), then "返回" to the album page.
    m_screen.DoubleClick(m_window.left + kSongListLeft + 150, m_window.top + kSongListTop + 20);
    const int title_x = 210, title_y = 540 + 23;
    Pixels before_title = orvo::e2e::Crop(m_shot, m_window.left + title_x, m_window.top + title_y, 250, 25);
    EXPECT_TRUE(ScreenShows([&] {
        return orvo::e2e::Crop(m_shot, m_window.left + title_x, m_window.top + title_y, 250, 25).data !=
               before_title.data;
    })) << "the transport bar shows no song title";
    Click(kHeaderLeft + 423 + 28, kHeaderTop + 22 + 14);  // "返回"
    // The album page: the playing album's cover under the dark overlay.
    ASSERT_TRUE(ScreenShows([&] { return NearRgb(At(CoverX(1), CoverY(1)), Shaded(CoverColour(1)), 10); }))
        << "the playing album shows no overlay";

    // Another album hovered and the page scrolled one notch: the bar shows at the grid's right edge.
    // The wheel goes to the focused control: a click in the gap left of the first column focuses the
    // grid without choosing an album.
    Click(kGridLeft + 2, kGridTop + 100);
    m_screen.Wheel(m_window.left + CoverX(3), m_window.top + CoverY(3), -1);
    MoveTo(CoverX(3), CoverY(3, 20));
    ASSERT_TRUE(ScreenShows([&] {
        return NearRgb(At(CoverX(3), CoverY(3, 20)), Shaded(CoverColour(3)), 10) &&
               NearRgb(At(CoverX(2), CoverY(2, 20)), CoverColour(2), 8);
    })) << "the page did not scroll by 20 pixels with the third album hovered";
    Save("main-album-page-scrolled");
    EXPECT_TRUE(NearRgb(At(CoverX(1), CoverY(1, 20)), Shaded(CoverColour(1)), 10)) << "the playing album";
    EXPECT_TRUE(NearRgb(At(CoverLeftX(5), CoverLeftY(5, 20)), CoverColour(5), 8));
    EXPECT_TRUE(NearRgb(At(CoverLeftX(14), CoverLeftY(14, 20)), CoverColour(14), 8)) << "the fourth row came into view";
    {
        // The bar: a column near the grid's right edge that differs from the grid's own ground.
        int bar_pixels = 0;
        for (int x = kGridLeft + kGridWidth - 12; x < kGridLeft + kGridWidth; ++x) {
            for (int y = kGridTop + 10; y < kGridTop + kGridHeight - 10; y += 4)
                bar_pixels += At(x, y) != At(kGridLeft + kGridWidth - 20, y) ? 1 : 0;
        }
        EXPECT_GT(bar_pixels, 20) << "no scroll bar at the grid's right edge";
    }

    // The header of all songs and of the liked ones (tabs 3 and 2): no cover, "歌曲列表" kept.
    Click(100, 25 + 130 + 15);
    ASSERT_TRUE(ScreenShows([&] {
        return !NearRgb(At(header_cover_x, header_cover_y), CoverColour(1), 24) && row_drawn(2) && row_drawn(4);
    })) << "all songs were not listed";
    Save("main-list-header-all");
    Click(100, 25 + 100 + 15);
    ASSERT_TRUE(ScreenShows([&] { return !row_drawn(1) && !row_drawn(2); })) << "the liked songs list is not empty";
    Save("main-list-header-liked");

    // Back to the albums, scrolled to the end, the last album chosen and "下一张" pressed: "到尾了".
    Click(100, 25 + 70 + 15);
    ASSERT_TRUE(ScreenShows([&] { return NearRgb(At(CoverX(2), CoverY(2)), CoverColour(2), 8); }));
    Click(kGridLeft + 2, kGridTop + 100);
    m_screen.Wheel(m_window.left + CoverX(6), m_window.top + CoverY(6), -6);
    ASSERT_TRUE(ScreenShows([&] {
        return NearRgb(At(CoverX(16), CoverY(16, 78)), CoverColour(16), 8) ||
               NearRgb(At(CoverX(16), CoverY(16, 78)), Shaded(CoverColour(16)), 8);
    })) << "the grid does not end at its range of 78";
    Click(CoverX(16), CoverY(16, 78));
    ASSERT_TRUE(ScreenShows([&] { return NearRgb(At(header_cover_x, header_cover_y), CoverColour(16), 24); }));
    Click(kHeaderLeft + 484 + 32, kHeaderTop + 22 + 14);  // "下一张"
    // "到尾了" in red where "下一张" was.
    ASSERT_TRUE(ScreenShows([&] {
        for (int y = kHeaderTop + 25; y < kHeaderTop + 45; ++y) {
            for (int x = kHeaderLeft + 490; x < kHeaderLeft + 540; ++x) {
                const std::uint32_t p = At(x, y);
                if (((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90) return true;
            }
        }
        return false;
    })) << "no red \"到尾了\"";
    Save("main-list-header-last");
}

TEST_F(MainWindowOnXvfb, QueuePopupAndMenus) {
    // The first album into the queue from its header, then the queue popup over the main window.
    Click(CoverX(1), CoverY(1));
    ASSERT_TRUE(ScreenShows([&] { return NearRgb(At(kHeaderLeft + 120, kHeaderTop + 40), CoverColour(1), 24); }));
    Click(kHeaderLeft + 260 + 55, kHeaderTop + 112 + 15);  // the queue box
    std::vector<ScreenWindow> before = m_screen.Windows();
    Click(kQueueButtonX, kQueueButtonY);
    // The popup at (550, 142) of the main window: waited for, since a window may be mapped before it
    // is placed.
    std::optional<ScreenWindow> popup;
    ASSERT_TRUE(orvo::e2e::WaitUntil(
        [&] {
            popup = NewWindow(before);
            return popup && popup->left == m_window.left + 550 && popup->top == m_window.top + 142;
        },
        seconds(10)))
        << (popup ? "the queue popup opened at " + std::to_string(popup->left - m_window.left) + ", " +
                        std::to_string(popup->top - m_window.top)
                  : std::string("the queue popup did not open"));
    EXPECT_EQ(popup->width, 450);
    EXPECT_EQ(popup->height, 400);
    const auto in_popup = [&](int x, int y) { return Rgb(m_shot.At(popup->left + x, popup->top + y)); };
    // Its own background (COLORREF 0x362D29) at the bottom margin, and rows drawn in the list.
    ASSERT_TRUE(ScreenShows([&] { return NearRgb(in_popup(225, 397), 0x292D36u, 3); }))
        << std::hex << in_popup(225, 397);
    Save("main-queue-popup-rows");
    const auto rows_drawn = [&] {
        int differing = 0;
        for (int y = 50; y < 100; ++y) {
            for (int x = 20; x < 200; ++x) differing += in_popup(x, y) != in_popup(300, 300) ? 1 : 0;
        }
        return differing > 30;
    };
    EXPECT_TRUE(rows_drawn());
    // The main window beside it is unchanged at the popup's left edge.
    EXPECT_NE(At(549, 300), 0u);

    // The delete button empties the list at once.
    Click(550 + 401, 142 + 21);
    EXPECT_TRUE(ScreenShows([&] { return !rows_drawn(); })) << "the queue was not emptied";
    Save("main-queue-popup-empty");
    // A click on the main window takes the focus away and hides the popup.
    Click(400, 12);
    EXPECT_TRUE(orvo::e2e::WaitUntil([&] { return !NewWindow(before).has_value(); }, seconds(10)))
        << "the popup stays open";

    // The three menus: each opens at the pointer over the main window, then hides again.
    struct MenuCase {
        const char* name;
        int x, y, button;
    };
    const MenuCase menus[] = {
        {"main-menu-group", kGroupRowX, kGroupRowY, 3},
        {"main-menu-settings", kSettingsButtonX, 12, 1},
        {"main-menu-lyrics", kLyricsX, kLyricsY, 3},
    };
    for (const MenuCase& menu : menus) {
        SCOPED_TRACE(menu.name);
        if (std::string(menu.name) == "main-menu-group") {
            Click(menu.x, menu.y);  // the group's row becomes the current one first
        }
        before = m_screen.Windows();
        Click(menu.x, menu.y, menu.button);
        std::optional<ScreenWindow> shown;
        ASSERT_TRUE(orvo::e2e::WaitUntil([&] { return (shown = NewWindow(before)).has_value(); }, seconds(10)))
            << "no menu opened";
        // Its light body under the greyed first row, waited for: on a busy machine the menu's first
        // presents may come before its body is drawn.
        EXPECT_GT(shown->height, 40);
        ASSERT_TRUE(ScreenShows([&] {
            return NearRgb(Rgb(m_shot.At(shown->left + shown->width - 12, shown->top + 40)), 0xF0F0F0u, 0x20);
        }));
        Save(menu.name);
        // The screen has room on the right and below: the menu's corner is the pointer.
        EXPECT_EQ(shown->left, m_window.left + menu.x);
        EXPECT_EQ(shown->top, m_window.top + menu.y);
        m_screen.Key(XK_Escape);
        Click(400, 12);
        EXPECT_TRUE(orvo::e2e::WaitUntil([&] { return !NewWindow(before).has_value(); }, seconds(10)))
            << "the menu stays open";
    }
}

}  // namespace
