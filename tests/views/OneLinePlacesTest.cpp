// The views' one-line places (the tray menu's title, the album tiles' names, the song
// list's titles and singers) with every text of the shared table: each drawn on one line inside its
// box, in the presented pixels.
#include <gtest/gtest.h>

#include <string>

#include "../OneLineTexts.h"
#include "ViewsTestEnv.h"
#include "engine/PlaybackState.h"
#include "platform/testing/WindowHooks.h"
#include "views/AlbumGridView.h"
#include "views/MusicListView.h"
#include "views/TrayMenu.h"

namespace hooks = orvo::testing;
using orvo::test::Band;
using orvo::test::BandIn;
using orvo::test::Box;
using orvo::test::Gbk;
using orvo::test::OneLineCase;
using orvo::test::OneLineCases;
using orvo::test::OnOneLine;

namespace {

constexpr int kTop = 50;  // the grid's and the list's place in their windows

class OneLinePlacesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartViewsForTests(); }
    void SetUp() override { hooks::AdvanceAndPump(1000); }
    static hooks::Pixels Shot(HWND hwnd, const OneLineCase& c, const std::string& place) {
        hooks::PumpMessages();
        hooks::Pixels pixels = hooks::PresentedPixels(hwnd);
        if (c.utf8.size() < 1000) orvo::test::Look(pixels, "one-line-" + place + "-" + c.what);
        return pixels;
    }
};

}  // namespace

TEST_F(OneLinePlacesTest, TheTrayMenusTitle) {
    TitleTexts[2] = "Orvo player";
    TrayMenu menu;
    menu.Build();
    hooks::SetPointer(700, 500);
    menu.ShowAtCursor();
    const Box box{0, 50, 200, 22};
    menu.SetTitle(Gbk(orvo::test::kOneLineSample));
    const Band band = BandIn(hooks::PresentedPixels(menu.GetWindowHandle()), box);
    for (const OneLineCase& c : OneLineCases()) {
        SCOPED_TRACE(c.what);
        menu.SetTitle(Gbk(c.utf8.c_str()));
        EXPECT_TRUE(OnOneLine(Shot(menu.GetWindowHandle(), c, "tray-title"), box, band));
    }
    menu.OnDestroy();
}

TEST_F(OneLinePlacesTest, TheAlbumTilesNames) {
    SkinWindow window;
    orvo::test::CreateHostWindow(window, 600, 560);
    for (const OneLineCase& c : OneLineCases()) {
        SCOPED_TRACE(c.what);
        AlbumGridView grid;
        ASSERT_TRUE(grid.Create(window.Handle(), RectRecord{0, kTop, 562, 467}));
        grid.AddAlbum(std::nullopt, "T", Gbk(orvo::test::kOneLineSample), Gbk(orvo::test::kOneLineSample), {});
        grid.AddAlbum(std::nullopt, "T", Gbk(c.utf8.c_str()), Gbk(c.utf8.c_str()), {});
        grid.Update();
        // The second tile hovered (its singer shown too); the name is under each tile, one line high.
        hooks::MouseMove(window.Hwnd(), 140 + 60, kTop + 60);
        const hooks::Pixels pixels = Shot(window.Hwnd(), c, "album-tile");
        for (const AlbumTile& tile : grid.m_tiles) EXPECT_LT(tile.name_height, 25) << "one line's height";
        const int t = grid.m_tiles[1].name_height;
        const Box sample_name{5, kTop + 130 - t, 130, t};
        const Box name{140, kTop + 130 - t, 130, t};
        EXPECT_TRUE(OnOneLine(pixels, name, BandIn(pixels, sample_name))) << "the name";
        grid.Destroy();
    }
}

TEST_F(OneLinePlacesTest, TheSongListsTitlesAndSingers) {
    SkinWindow window;
    orvo::test::CreateHostWindow(window, 600, 400);
    for (const OneLineCase& c : OneLineCases()) {
        SCOPED_TRACE(c.what);
        MusicListView list;
        ASSERT_TRUE(list.Create(window.Handle(), 0, kTop, 520, 250, true, false, 40, kListSongs, ""));
        const std::string sample = Gbk(orvo::test::kOneLineSample), text = Gbk(c.utf8.c_str());
        list.AddItem(SongEntry{.id = 1, .table = "T", .title = sample, .gs = sample, .time = "03:21", .path = "/m/1"});
        list.AddItem(SongEntry{.id = 2, .table = "T", .title = text, .gs = text, .time = "03:22", .path = "/m/2"});
        list.Update();
        const hooks::Pixels pixels = Shot(window.Hwnd(), c, "song-list");
        // Title and singer columns of the second row.
        for (const auto& [x, width] : {std::pair{20, 200}, std::pair{280, 100}}) {
            EXPECT_TRUE(
                OnOneLine(pixels, Box{x, kTop + 40 + 10, width, 17}, BandIn(pixels, Box{x, kTop + 10, width, 17})))
                << "the column at " << x;
        }
        list.Destroy();
    }
}
