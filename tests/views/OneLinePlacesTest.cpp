// The views' one-line places (the tray menu's title, the album tiles' names, the song
// list's titles and singers, the list page's header, a skinned window's drawn caption) with every text of the shared
// table: each drawn on one line inside its box, in the presented pixels.
#include <gtest/gtest.h>

#include <string>

#include "../OneLineTexts.h"
#include "ViewsTestEnv.h"
#include "engine/PlaybackState.h"
#include "framework/WideChars.h"
#include "platform/testing/WindowHooks.h"
#include "views/AlbumGridView.h"
#include "views/AlbumInfoHeader.h"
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

// Both the grid and the list are created at this y, so every box measured in their tests is offset
// by it, such as the album names' bottom edge at kTop + 130 = 180.
constexpr int kTop = 50;  // the grid's and the list's place in their windows

// Each test draws the shared sample text first and measures where its line falls, then draws every
// case text in the same place and checks it stays on that line inside its box.
class OneLinePlacesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartViewsForTests(); }
    void SetUp() override { hooks::AdvanceAndPump(1000); }
    static hooks::Pixels Shot(HWND hwnd, const OneLineCase& c, const std::string& place) {
        hooks::PumpMessages();
        hooks::Pixels pixels = hooks::PresentedPixels(hwnd);
        // Texts of 1000 bytes or more are still checked, but their pictures are not saved.
        if (c.utf8.size() < 1000) orvo::test::Look(pixels, "one-line-" + place + "-" + c.what);
        return pixels;
    }
};

}  // namespace

TEST_F(OneLinePlacesTest, TheTrayMenusTitle) {
    TitleTexts[2] = "Orvo player";
    TrayMenu menu;
    menu.Build();
    // Putting the pointer at a fixed point first makes the menu open at the same place for every
    // case.
    hooks::SetPointer(700, 500);
    menu.ShowAtCursor();
    const Box box{0, 50, 200, 22};
    // The band is measured once, from the sample title; each case's shot is then compared against
    // it.
    menu.SetTitle(Gbk(orvo::test::kOneLineSample));
    const Band band = BandIn(hooks::PresentedPixels(menu.GetWindowHandle()), box);
    for (const OneLineCase& c : OneLineCases()) {
        SCOPED_TRACE(c.what);
        menu.SetTitle(Gbk(c.utf8.c_str()));
        EXPECT_TRUE(OnOneLine(Shot(menu.GetWindowHandle(), c, "tray-title"), box, band));
    }
    // The menu built above is torn down here, after the last case.
    menu.OnDestroy();
}

TEST_F(OneLinePlacesTest, TheAlbumTilesNames) {
    SkinWindow window;
    orvo::test::CreateHostWindow(window, 600, 560);
    for (const OneLineCase& c : OneLineCases()) {
        SCOPED_TRACE(c.what);
        // A new grid for each case, destroyed at the end of the loop, so each case's tiles hold
        // only the sample album and this text's album.
        AlbumGridView grid;
        ASSERT_TRUE(grid.Create(window.Handle(), RectRecord{0, kTop, 562, 467}));
        grid.AddAlbum(std::nullopt, "T", Gbk(orvo::test::kOneLineSample), Gbk(orvo::test::kOneLineSample), {});
        grid.AddAlbum(std::nullopt, "T", Gbk(c.utf8.c_str()), Gbk(c.utf8.c_str()), {});
        grid.Update();
        // The second tile hovered (its singer shown too); the name is under each tile, one line high.
        hooks::MouseMove(window.Hwnd(), 140 + 60, kTop + 60);
        const hooks::Pixels pixels = Shot(window.Hwnd(), c, "album-tile");
        // Every tile's name height must stay below 25 px, including the sample's.
        for (const AlbumTile& tile : grid.Tiles()) EXPECT_LT(tile.name_height, 25) << "one line's height";
        const int t = grid.Tiles()[1].name_height;
        // The sample tile's box starts at x 5 and the case tile's at 140, both 130 wide; each ends
        // at kTop + 130 and is t high, so with t = 18 it spans y 162 to 180.
        const Box sample_name{5, kTop + 130 - t, 130, t};
        const Box name{140, kTop + 130 - t, 130, t};
        // The reference band comes from the sample tile in the same shot, so both names are drawn
        // in the same frame.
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
        ASSERT_TRUE(list.Create(window.Handle(), 0, kTop, 520, 250, true, false, 40, MusicListMode::Songs, ""));
        const std::string sample = Gbk(orvo::test::kOneLineSample), text = Gbk(c.utf8.c_str());
        // The sample goes in the first row and the case text in the second, with the title also
        // used for the singer column.
        list.AddItem(SongEntry{.id = 1, .table = "T", .title = sample, .gs = sample, .time = "03:21", .path = "/m/1"});
        list.AddItem(SongEntry{.id = 2, .table = "T", .title = text, .gs = text, .time = "03:22", .path = "/m/2"});
        list.Update();
        const hooks::Pixels pixels = Shot(window.Hwnd(), c, "song-list");
        // Title and singer columns of the second row.
        for (const auto& [x, width] : {std::pair{20, 200}, std::pair{280, 100}}) {
            // The second row's boxes sit 40 px below the first row's (y kTop + 50 against kTop +
            // 10), at the same x and width.
            EXPECT_TRUE(
                OnOneLine(pixels, Box{x, kTop + 40 + 10, width, 17}, BandIn(pixels, Box{x, kTop + 10, width, 17})))
                << "the column at " << x;
        }
        list.Destroy();
    }
}

TEST_F(OneLinePlacesTest, TheListPagesHeader) {
    SkinWindow window;
    orvo::test::CreateHostWindow(window, 600, 560);
    AlbumInfoHeader header;
    ASSERT_TRUE(header.Create(window.Handle(), RectRecord{0, 0, 562, 517}));
    // The album's name, its singer, its year and the count, each in its box of the header.
    const Box boxes[] = {{170, 20, 250, 27}, {170, 55, 250, 20}, {170, 85, 250, 20}, {380, 112, 80, 30}};
    const std::string sample = Gbk(orvo::test::kOneLineSample);
    // The sample fills all four fields once, and its presented pixels are kept as the reference
    // for every case.
    header.SetGroup(sample, sample, sample, sample);
    hooks::PumpMessages();
    const hooks::Pixels sample_pixels = hooks::PresentedPixels(window.Hwnd());
    for (const OneLineCase& c : OneLineCases()) {
        SCOPED_TRACE(c.what);
        const std::string text = Gbk(c.utf8.c_str());
        header.SetGroup(text, text, text, text);
        const hooks::Pixels pixels = Shot(window.Hwnd(), c, "list-header");
        for (const Box& box : boxes) {
            // Each box is compared with the band of the same box in the sample picture.
            EXPECT_TRUE(OnOneLine(pixels, box, BandIn(sample_pixels, box))) << "the box at " << box.x << "," << box.y;
        }
    }
    header.Destroy();
}

TEST_F(OneLinePlacesTest, TheSkinWindowsCaption) {
    // Every window, sample or case, is made with the same options apart from its title, so only
    // the text differs between shots.
    const auto shown = [](SkinWindow& window, const std::string& utf8) {
        SkinWindowOptions options;
        options.rect = RectRecord{0, 0, 400, 120};
        options.style = 15;  // close, settings and minimise buttons
        options.background_colour = orvo::test::kBackground;
        options.veil_off = true;
        options.title_text = orvo::text::WideTextFromUtf8(utf8);
        window.Create(options);
        window.Visible(true);
        hooks::PumpMessages();
    };
    SkinWindow sample_window;
    shown(sample_window, orvo::test::kOneLineSample);
    // The title's box, from its left past the icon to the caption buttons, a few lines high.
    const RectRecord sample_rect = sample_window.TitleTextRect();
    // The box reaches from the window's top down to y 40, across the whole title rectangle.
    const Box box{sample_rect.left, 0, sample_rect.width, 40};
    // The title rectangle ends exactly where the caption buttons begin.
    EXPECT_EQ(sample_rect.left + sample_rect.width, 400 - sample_window.CaptionButtonsWidth());
    const Band band = BandIn(hooks::PresentedPixels(sample_window.Hwnd()), box);
    // Only the band is kept; the sample window is gone before the cases start.
    sample_window.Destroy();
    for (const OneLineCase& c : OneLineCases()) {
        SCOPED_TRACE(c.what);
        SkinWindow window;
        shown(window, c.utf8);
        // A title wrapped onto a second line would make the rectangle about twice the sample's
        // height.
        EXPECT_LT(window.TitleRect().height, 2 * sample_rect.height) << "one line's height";
        EXPECT_TRUE(OnOneLine(Shot(window.Hwnd(), c, "caption"), box, band));
        window.Destroy();
    }
}
