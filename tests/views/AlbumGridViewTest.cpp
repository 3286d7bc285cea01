// AlbumGridView: the geometry and hit test, hover and press, scrolling, the item keys of the selected
// tile's songs with their range checks, the playing badge, deleting songs from a real database, and the
// tiles' pictures (which are read first, and which are kept over a clear).
#include "views/AlbumGridView.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include "ViewsTestEnv.h"
#include "framework/SkinResources.h"
#include "framework/UiTaskQueue.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WaitUntil.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace hooks = orvo::testing;
using orvo::test::Balloon;
using orvo::test::Gbk;
using orvo::test::TakeBalloons;

namespace {

constexpr int kTop = 50;  // the grid's place in its window, as on the main window

std::vector<std::uint8_t> Solid(std::uint32_t rgb) {
    return orvo::test::SolidBmp(105, 97, rgb);
}

// The colour inside the tile's cover (0xRRGGBB); 0 without a cover.
std::uint32_t CoverColour(const AlbumTile& tile) {
    ARGB pixel = 0;
    if (!tile.cover || !hooks::ReadImagePixel(tile.cover.get(), 50, 40, &pixel)) return 0;
    return pixel & 0xFFFFFF;
}

std::vector<std::pair<std::int32_t, std::int32_t>>& Pressed() {
    static std::vector<std::pair<std::int32_t, std::int32_t>> events;
    return events;
}

std::int32_t RecordEvent(HWND, ObjectHandle, std::int32_t event, std::int32_t a, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t) {
    if (event >= 18) Pressed().emplace_back(event, a);
    return 0;
}

class AlbumGridViewTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartViewsForTests(); }
    void SetUp() override {
        hooks::AdvanceAndPump(1000);
        orvo::test::CreateHostWindow(window, 600, 560);
        ::SetFocus(window.Hwnd());
        ASSERT_TRUE(grid.Create(window.Handle(), RectRecord{0, kTop, 562, 467}));
        grid.SetEventCallback(&RecordEvent);
        Pressed().clear();
        TakeBalloons();
    }
    void AddTiles(int count) {
        for (int i = 1; i <= count; ++i) {
            const std::int32_t tile = grid.AddAlbum(std::nullopt, "T", "album " + std::to_string(i), "singer", {});
            grid.AddSong(tile, SongEntry{.id = i,
                                         .table = "T",
                                         .title = "song",
                                         .gs = "singer",
                                         .time = "03:00",
                                         .path = "/m/" + std::to_string(i),
                                         .vid = "vid",
                                         .pj = 5,
                                         .cs = 2,
                                         .eq = 1,
                                         .zj = "album",
                                         .jl = "jl",
                                         .year = "2020",
                                         .genre = "pop"});
        }
        grid.Update();
    }
    void Move(int x, int y) {
        hooks::MouseMove(window.Hwnd(), x, kTop + y);
        hooks::PumpMessages();
    }

    SkinWindow window;
    AlbumGridView grid;
};

TEST_F(AlbumGridViewTest, GeometryAndHitTest) {
    EXPECT_EQ(grid.Columns(), 4);
    AddTiles(13);
    EXPECT_EQ(grid.CellOfIndex(6), (std::pair<std::int32_t, std::int32_t>{2, 2}));
    EXPECT_EQ(grid.CellOfIndex(4), (std::pair<std::int32_t, std::int32_t>{4, 1}));
    EXPECT_EQ(grid.CellOfIndex(5), (std::pair<std::int32_t, std::int32_t>{1, 2}));
    EXPECT_EQ(grid.IndexOfCell(2, 2), 6);
    EXPECT_EQ(grid.TileRect(2, 2), (RectF{140, 135, 130, 130}));

    struct Case {
        int x, y;
        std::int32_t hover;
    };
    // Tile 6 spans x 140-270, y 135-265; the gap left of it (135-140) belongs to none, the gap below
    // (265-270) to it; right of the fourth column (x >= 540) nothing.
    for (const auto& [x, y, hover] :
         {Case{150, 150, 6}, {137, 150, 0}, {150, 267, 6}, {545, 20, 0}, {20, 20, 1}, {20, 420, 13}, {160, 420, 0}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        Move(x, y);
        EXPECT_EQ(grid.HoveredTile(), hover);
    }
    // A press on no tile neither selects nor raises; on a tile it selects and raises 18.
    hooks::Click(window.Hwnd(), 137, kTop + 150);
    hooks::PumpMessages();
    EXPECT_TRUE(Pressed().empty());
    EXPECT_EQ(grid.Select(), 0);
    hooks::AdvanceAndPump(1000);
    Move(150, 150);
    hooks::Click(window.Hwnd(), 150, kTop + 150);
    hooks::PumpMessages();
    EXPECT_EQ(Pressed(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{18, 6}}));
    EXPECT_EQ(grid.Select(), 6);
    hooks::MouseMove(window.Hwnd(), 590, 5);
    hooks::PumpMessages();
    EXPECT_EQ(grid.HoveredTile(), 0) << "leaving clears the hover";

    // A grid narrower than one tile still has one column.
    AlbumGridView narrow;
    ASSERT_TRUE(narrow.Create(window.Handle(), RectRecord{0, 0, 100, 100}));
    EXPECT_EQ(narrow.Columns(), 1);
    EXPECT_EQ(narrow.CellOfIndex(3), (std::pair<std::int32_t, std::int32_t>{1, 3}));
}

TEST_F(AlbumGridViewTest, ScrollRangeAndWheel) {
    AddTiles(9);
    EXPECT_FALSE(grid.GetScrollBar().Visible()) << "3 rows: 3 x 135 - 467 + 5 < 0";
    grid.SetFocus();
    hooks::Wheel(window.Hwnd(), 100, kTop + 100, -120);
    hooks::PumpMessages();
    EXPECT_EQ(grid.GetScrollBar().SetValue(), 0) << "no wheel while the bar is hidden";
    grid.Clear();
    AddTiles(13);
    EXPECT_TRUE(grid.GetScrollBar().Visible());
    EXPECT_EQ(grid.GetScrollBar().SetMax(), 78);
    hooks::Wheel(window.Hwnd(), 100, kTop + 100, -120);
    hooks::PumpMessages();
    EXPECT_EQ(grid.GetScrollBar().SetValue(), 20);
    EXPECT_EQ(grid.TileRect(2, 2).y, 115);
    Move(150, 120);  // tile 6 now spans y 115-245
    EXPECT_EQ(grid.HoveredTile(), 6);
    grid.OnWheel(-1000000);
    EXPECT_EQ(grid.GetScrollBar().SetValue(), 78);
    grid.OnWheel(1000000);
    EXPECT_EQ(grid.GetScrollBar().SetValue(), 0);
}

// One wheel notch is one picture: the grid paints once (not once more for the scroll bar's value
// event) and the window then shows exactly what a full repaint at the new place shows. A drag of the
// bar (its value set from outside) still repaints the grid.
TEST_F(AlbumGridViewTest, AWheelNotchPaintsTheGridOnceAndShowsTheWholePicture) {
    struct CountingGrid : AlbumGridView {
        int paints = 0;
        void Paint(GpGraphics* graphics) override {
            ++paints;
            AlbumGridView::Paint(graphics);
        }
    };
    grid.Destroy();
    CountingGrid counted;
    ASSERT_TRUE(counted.Create(window.Handle(), RectRecord{0, kTop, 562, 467}));
    for (int i = 1; i <= 30; ++i) {
        const std::int32_t tile =
            counted.AddAlbum(std::nullopt, "T", "album " + std::to_string(i), "singer",
                             orvo::test::StorePicture("wheel " + std::to_string(i),
                                                      orvo::test::SolidBmp(105, 97, 0x102030u * std::uint32_t(i))));
        counted.AddSong(tile, SongEntry{.id = i, .table = "T", .title = "song", .path = "/m", .zj = "album"});
    }
    counted.Update();
    Move(170, 20);  // over tile 2
    counted.SetPlayingAlbum("album 7");
    hooks::PumpMessages();
    for (const std::int32_t notches : {-1, -3, 2}) {
        const int before = counted.paints;
        counted.OnWheel(notches);
        EXPECT_EQ(counted.paints, before + 1) << notches;
        const orvo::testing::Pixels shown = orvo::test::Presented(window);
        counted.Refresh();
        const orvo::testing::Pixels repainted = orvo::test::Presented(window);
        EXPECT_TRUE(shown.data == repainted.data) << "after " << notches << " notches the window shows a stale part";
    }
    const int before = counted.paints;
    counted.GetScrollBar().SetValue(counted.GetScrollBar().SetValue() + 50);
    EXPECT_EQ(counted.paints, before + 1) << "the bar moved from outside repaints the grid";
    counted.Destroy();
}

TEST_F(AlbumGridViewTest, SongKeysAndSelectionStayInRange) {
    EXPECT_EQ(grid.SelectedName(), "");
    EXPECT_EQ(grid.SelectedYear(), Gbk("未知"));
    EXPECT_EQ(grid.GetSongText(1, "title"), "");
    EXPECT_EQ(grid.GetSongValue(1, "id"), 0);
    EXPECT_EQ(grid.SelectedSongCount(), 0);

    const std::int32_t a = grid.AddAlbum(std::nullopt, "TBL", "Album", "Singer", {});
    const std::int32_t b = grid.AddAlbum(std::nullopt, "TBL", "album", "Other", {});
    EXPECT_EQ(grid.AddAlbum(1, "TBL", "First", "S", {}), 1) << "inserted at a position";
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(grid.FindAlbum("Album"), 2);
    EXPECT_EQ(grid.FindAlbum("album"), 3) << "byte for byte: case counts";
    EXPECT_EQ(grid.FindAlbum("ALBUM"), 0);
    EXPECT_TRUE(grid.AddSong(2, SongEntry{.id = 7,
                                          .table = "TBL",
                                          .title = "Title",
                                          .gs = "Gs",
                                          .time = "04:00",
                                          .path = "/p",
                                          .vid = "Vid",
                                          .pj = 5,
                                          .cs = 9,
                                          .eq = 3,
                                          .zj = "Album",
                                          .wz = 1,
                                          .cw = 1,
                                          .jl = "Jl",
                                          .year = "1999",
                                          .genre = "rock"}));
    EXPECT_FALSE(grid.AddSong(4, SongEntry{.id = 1}));
    EXPECT_EQ(grid.Select(9), 0) << "no such tile: nothing changes";
    EXPECT_EQ(grid.Select(2), 2);
    EXPECT_EQ(grid.PlayingAlbum(), "Album") << "selecting marks the tile playing";
    EXPECT_EQ(grid.HoveredTile(), 2);
    EXPECT_EQ(grid.SelectedName(), "Album");
    EXPECT_EQ(grid.SelectedSinger(), "Singer");
    EXPECT_EQ(grid.SelectedTable(), "TBL");
    EXPECT_EQ(grid.SelectedYear(), "1999");
    struct TextCase {
        const char* key;
        const char* text;
    };
    for (const auto& [key, text] : {TextCase{"Title", "Title"},
                                    {"TITLE", "Title"},
                                    {"path", "/p"},
                                    {"time", "04:00"},
                                    {"zj", "Album"},
                                    {"vid", "Vid"},
                                    {"tx", ""},
                                    {"gs", "Gs"},
                                    {"dx", ""},
                                    {"jl", "Jl"},
                                    {"bm", "TBL"},
                                    {"year", ""},
                                    {"genre", ""},
                                    {"pj", ""}}) {
        EXPECT_EQ(grid.GetSongText(1, key), text) << key;
    }
    struct ValueCase {
        const char* key;
        std::int32_t value;
    };
    for (const auto& [key, value] :
         {ValueCase{"pj", 5}, {"CS", 9}, {"eq", 3}, {"id", 7}, {"wz", 1}, {"cw", 1}, {"title", 0}}) {
        EXPECT_EQ(grid.GetSongValue(1, key), value) << key;
    }
    EXPECT_EQ(grid.GetSongText(2, "title"), "") << "beyond the tile's songs";
    EXPECT_EQ(grid.GetSongValue(0, "id"), 0);
    EXPECT_EQ(grid.SongCount(), 1);
    EXPECT_EQ(grid.SelectedSongCount(), 1);

    // After Clear the stale selection reads nothing.
    grid.Clear(true);
    EXPECT_EQ(grid.Select(), 2) << "Clear keeps the selection";
    EXPECT_EQ(grid.SelectedName(), "");
    EXPECT_EQ(grid.SelectedYear(), Gbk("未知"));
    EXPECT_EQ(grid.GetSongText(1, "title"), "");
    EXPECT_EQ(grid.AlbumCount(), 0);
}

TEST_F(AlbumGridViewTest, DeletingSongsFromTheDatabase) {
    ASSERT_TRUE(orvo::test::OpenFreshSongDatabase());
    const std::string table = orvo::test::MakeGroup(Gbk("专辑"));
    const std::string quoted = orvo::library::QuoteIdentifier(table);
    ASSERT_TRUE(SongDatabase.Exec("insert into " + quoted + " (ID) values (1)"));
    ASSERT_TRUE(SongDatabase.Exec("insert into " + quoted + " (ID) values (2)"));
    const std::int32_t tile = grid.AddAlbum(std::nullopt, table, "A", "S", {});
    grid.AddSong(tile, SongEntry{.id = 1, .table = table, .title = "one", .zj = "A"});
    grid.AddSong(tile, SongEntry{.id = 2, .table = table, .title = "two", .zj = "A"});
    grid.Select(tile);
    const auto rows = [&] {
        std::vector<std::vector<std::string>> cells;
        int n = 0, c = 0;
        (void)SongDatabase.GetTable("select ID from " + quoted, cells, n, c);
        return n;
    };

    EXPECT_FALSE(grid.DeleteSong(table, 1, 5, 1)) << "no such tile";
    // A name the cipher does not make, and a table that is gone: balloon, tile unchanged, false.
    for (const std::string& bad : {std::string("x; drop table ") + quoted, std::string("GONEAB")}) {
        EXPECT_FALSE(grid.DeleteSong(bad, 1, tile, 1));
        const std::vector<Balloon> balloons = TakeBalloons();
        ASSERT_EQ(balloons.size(), 1u);
        EXPECT_EQ(balloons[0].title, "删除歌曲！");
        EXPECT_EQ(balloons[0].text.rfind("删除歌曲失败，错误信息：", 0), 0u);
        EXPECT_EQ(balloons[0].kind, 3);
        EXPECT_EQ(grid.SelectedSongCount(), 2);
    }
    EXPECT_EQ(rows(), 2);

    EXPECT_TRUE(grid.DeleteSong(table, 1, tile, 1));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(grid.GetSongText(1, "title"), "two");
    EXPECT_TRUE(grid.DeleteSong(table, 2, tile, 1));
    EXPECT_TRUE(grid.DeleteSong(table, 99, tile, 5)) << "no such row: nothing deleted, no error";
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(grid.AlbumCount(), 1) << "the tile stays, empty";
    EXPECT_EQ(grid.Select(), tile) << "and stays selected";
    EXPECT_TRUE(TakeBalloons().empty());
}

TEST_F(AlbumGridViewTest, ThePlayingBadgeShowsWhetherHoveredOrNot) {
    AddTiles(6);
    grid.SetPlayingAlbum("album 2");
    hooks::PumpMessages();
    const orvo::testing::Pixels p = orvo::test::Presented(window);
    orvo::test::Look(p, "grid");
    // Inside tile 2's cover (x 145 + 10 ..., y 8 ...): black at alpha 200 over whatever is beneath.
    const std::uint32_t badge = orvo::test::Straight(p.At(150 + 20, kTop + 20));
    EXPECT_LT((badge >> 16) & 0xFF, 80u) << std::hex << badge;
    const std::uint32_t plain = orvo::test::Straight(p.At(15 + 20, kTop + 20));
    EXPECT_NE(plain, badge);
    Move(300, 20);  // hover tile 3
    const orvo::testing::Pixels hovered = orvo::test::Presented(window);
    orvo::test::Look(hovered, "grid-hover");
    EXPECT_EQ(orvo::test::Straight(hovered.At(170, kTop + 20)), badge) << "still the badge";
    EXPECT_LT((orvo::test::Straight(hovered.At(300, kTop + 20)) >> 16) & 0xFF, 80u) << "the hovered tile's shade";
}

}  // namespace

// Tiles handed out and taken back each hold a cover of their own: clearing or replacing the grid's
// tiles leaves the copies' covers whole, and a copy taken back draws the same cover.
TEST_F(AlbumGridViewTest, ExchangedTilesHoldCoversOfTheirOwn) {
    grid.AddAlbum(std::nullopt, "T", "album", "singer", orvo::test::StorePicture("a", Solid(0x3366CC)));
    std::vector<AlbumTile> copies;
    grid.ExchangeTiles(copies);
    ASSERT_EQ(copies.size(), 1u);
    ASSERT_NE(copies[0].cover, nullptr);
    EXPECT_NE(copies[0].cover.get(), grid.Tiles()[0].cover.get());

    grid.Clear();
    EXPECT_EQ(CoverColour(copies[0]), 0x3366CCu);

    grid.ExchangeTiles(copies);
    ASSERT_EQ(grid.AlbumCount(), 1);
    EXPECT_NE(grid.Tiles()[0].cover.get(), copies[0].cover.get());
    copies.clear();
    EXPECT_EQ(CoverColour(grid.Tiles()[0]), 0x3366CCu);
}

// Decoded covers outlive a clear: filled again, a tile of the same stored picture shows it without its
// file being read (here it is gone), one whose file changed shows the new picture, one without a
// picture none, and a tile of an artist seen before takes that artist's cover.
TEST_F(AlbumGridViewTest, DecodedCoversAreKeptAcrossARefill) {
    const std::optional<StoredPicture> a = orvo::test::StorePicture("a", Solid(0x3366CC));
    const std::optional<StoredPicture> b = orvo::test::StorePicture("b", Solid(0x3366CC));
    const std::optional<StoredPicture> c = orvo::test::StorePicture("c", Solid(0xCC3333));
    ASSERT_TRUE(a && b && c);
    grid.AddAlbum(std::nullopt, "T", "one", "a", a);
    grid.AddAlbum(std::nullopt, "T", "two", "a", a);
    grid.AddAlbum(std::nullopt, "T", "three", "b", b);
    grid.AddAlbum(std::nullopt, "T", "four", "c", c);

    grid.Clear();
    EXPECT_EQ(grid.AlbumCount(), 0);
    std::filesystem::remove(orvo::path::ToNativePath(a->path));
    // b's picture changed (another length: a file replaced within the same tick of the file system's
    // clock with as many bytes would read as unchanged).
    const std::optional<StoredPicture> new_b = orvo::test::StorePicture("b", orvo::test::SolidBmp(106, 97, 0xCC3333));
    ASSERT_TRUE(new_b);
    ASSERT_NE(*new_b, *b);
    grid.AddAlbum(std::nullopt, "T", "one", "a", a);
    grid.AddAlbum(std::nullopt, "T", "two", "a", a);
    grid.AddAlbum(std::nullopt, "T", "three", "b", new_b);
    grid.AddAlbum(std::nullopt, "T", "four", "c", std::nullopt);  // c's picture is gone
    grid.AddAlbum(std::nullopt, "T", "five", "a", a);             // one more than before

    const std::uint32_t expected[] = {0x3366CC, 0x3366CC, 0xCC3333, 0, 0x3366CC};
    ASSERT_EQ(grid.AlbumCount(), 5);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(grid.Tiles()[i].album);
        if (expected[i] == 0) {
            EXPECT_EQ(grid.Tiles()[i].cover, nullptr);
        } else {
            EXPECT_EQ(CoverColour(grid.Tiles()[i]), expected[i]);
        }
    }
    EXPECT_NE(grid.Tiles()[0].cover.get(), grid.Tiles()[1].cover.get()) << "each tile its own copy";
}

// What the decoder is asked for at a scroll position: each picture once, those of the tiles on screen
// first (in tile order), then those of the rows within half a view's height above and below, nearest
// the view first and of two rows as far the one below first; nothing further away. Tiles that show
// their cover, or whose picture failed before, are not asked for.
TEST_F(AlbumGridViewTest, TheTilesOnScreenAndNearThemAreWanted) {
    // Without a UI task queue the decoder hands nothing over: what the grid asks for is read as it is.
    // Tile 26's picture fails before (decoded in place, it does not read).
    std::vector<std::optional<StoredPicture>> pictures;
    for (int i = 0; i < 40; ++i) pictures.push_back(StoredPicture{"p" + std::to_string(i), 1, 1});
    grid.AddAlbum(std::nullopt, "T", "failed", "a", pictures[25]);
    grid.Clear();
    // The tiles are made by hand: added, they would be decoded at once (and fail).
    std::vector<AlbumTile> tiles(40);
    for (int i = 0; i < 40; ++i) {
        tiles[i].album = "album " + std::to_string(i + 1);
        tiles[i].picture = i == 37 ? pictures[3] : pictures[i];  // tile 38 shares tile 4's artist
    }
    tiles[21].cover.reset(BytesToBitmap(Solid(0x102030), 105, 97));  // tile 22 shows its cover
    grid.ExchangeTiles(tiles);
    grid.Update();

    // 10 rows of 4, each 135 pixels; the view is 467 high, so half a view reaches 233 pixels beyond it.
    struct Case {
        std::int32_t scroll;
        std::vector<std::string> wanted;
    };
    const Case cases[] = {
        // Rows 0-3 on screen, then rows 4 and 5 below.
        {0, {"p0",  "p1",  "p2",  "p3",  "p4",  "p5",  "p6",  "p7",  "p8",  "p9",  "p10", "p11",
             "p12", "p13", "p14", "p15", "p16", "p17", "p18", "p19", "p20", "p22", "p23"}},
        // Rows 3-6 on screen (tiles 13-28 without 22 and 26), then row 7, row 2, row 8, row 1; rows 0 and
        // 9 (tile 38, whose picture is tile 4's, among them) are too far.
        {450, {"p12", "p13", "p14", "p15", "p16", "p17", "p18", "p19", "p20", "p22", "p23", "p24", "p26", "p27", "p28",
               "p29", "p30", "p31", "p8",  "p9",  "p10", "p11", "p32", "p33", "p34", "p35", "p4",  "p5",  "p6",  "p7"}},
        // At the end (888): rows 6-9 on screen, tile 4's picture asked for at tile 38; rows 5 and 4 above.
        {888, {"p24", "p26", "p27", "p28", "p29", "p30", "p31", "p32", "p33", "p34", "p35",
               "p36", "p3",  "p38", "p39", "p20", "p22", "p23", "p16", "p17", "p18", "p19"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scroll);
        grid.GetScrollBar().SetValue(c.scroll);
        ASSERT_EQ(grid.GetScrollBar().SetValue(), c.scroll);
        std::vector<std::string> wanted;
        for (const StoredPicture& picture : grid.WantedPictures()) wanted.push_back(picture.path);
        EXPECT_EQ(wanted, c.wanted);
    }

    grid.Clear();
    EXPECT_TRUE(grid.WantedPictures().empty()) << "the tiles freed want nothing";
}

// Many tiles decoded off the UI thread: the pictures of the tiles on screen are read before any other
// (the kernel reports each open of a file in the folder, in order), the tiles far from the view are
// read only once a scroll brings the view near them, every tile of a picture shows it, each its own
// copy, and a grid destroyed meanwhile is handed nothing.
TEST_F(AlbumGridViewTest, TilesGetTheirCoversOnScreenFirstAndTheFarOnesOnlyWhenScrolledTo) {
    ASSERT_TRUE(UiTaskQueue::Attach());
    std::vector<std::optional<StoredPicture>> pictures;
    for (int i = 0; i < 50; ++i) {
        const auto colour = static_cast<std::uint32_t>(0x203040 + i * 0x010203);
        pictures.push_back(orvo::test::StorePicture("many " + std::to_string(i), Solid(colour)));
    }
    // Tiles 51-60 share the pictures of tiles 1-10.
    for (int i = 0; i < 60; ++i)
        grid.AddAlbum(std::nullopt, "T", "album " + std::to_string(i + 1), "a", pictures[i % 50]);
    EXPECT_EQ(grid.Tiles()[0].cover, nullptr) << "decoded on the UI thread";
    grid.Update();
    // Rows 5-8 (from 0; tiles 21-36) on screen; half a view reaches rows 3 and 10 (tiles 13-44).
    grid.GetScrollBar().SetValue(5 * 135);
    const orvo::kernel::UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_TRUE(watch);
    ASSERT_GE(::inotify_add_watch(watch.get(), (orvo::test::ViewsProgramFolder() + "/Album").c_str(), IN_OPEN), 0);
    const auto opened_since = [&watch] {
        std::vector<std::string> opened;
        alignas(inotify_event) char events[16384];
        for (ssize_t got; (got = ::read(watch.get(), events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0) opened.emplace_back(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opened;
    };
    const auto covered = [this](std::size_t from, std::size_t to) {
        return std::all_of(grid.Tiles().begin() + static_cast<std::ptrdiff_t>(from),
                           grid.Tiles().begin() + static_cast<std::ptrdiff_t>(to),
                           [](const AlbumTile& tile) { return tile.cover != nullptr; });
    };
    const auto names = [](int from, int to) {
        std::set<std::string> set;
        for (int i = from; i < to; ++i) set.insert("many " + std::to_string(i) + ".orvo");
        return set;
    };
    EXPECT_TRUE(orvo::testing::WaitUntil(
        [&] {
            UiTaskQueue::RunPending();
            return covered(12, 44);
        },
        std::chrono::seconds(30)));
    std::vector<std::string> opened = opened_since();
    ASSERT_EQ(opened.size(), 32u) << "the pictures of the tiles near the view, each read once";
    EXPECT_EQ(std::set<std::string>(opened.begin(), opened.begin() + 16), names(20, 36))
        << "the first pictures read are those of the tiles on screen";
    EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()), names(12, 44));
    EXPECT_EQ(grid.Tiles()[0].cover, nullptr) << "the tiles far from the view wait";
    EXPECT_EQ(grid.Tiles()[59].cover, nullptr);

    // Scrolled to the top: rows 0-5 are wanted; tiles 51-60 show the pictures they share with tiles 1-10.
    grid.OnWheel(20);
    EXPECT_TRUE(orvo::testing::WaitUntil(
        [&] {
            UiTaskQueue::RunPending();
            return covered(0, 24) && covered(50, 60);
        },
        std::chrono::seconds(30)));
    opened = opened_since();
    EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()), names(0, 12)) << "only the pictures not read yet";
    EXPECT_EQ(CoverColour(grid.Tiles()[50]), CoverColour(grid.Tiles()[0]));
    EXPECT_NE(grid.Tiles()[50].cover.get(), grid.Tiles()[0].cover.get());

    grid.AddAlbum(std::nullopt, "T", "late", "c", orvo::test::StorePicture("late", Solid(0xCC3333)));
    grid.Destroy();
    UiTaskQueue::RunPending();
    UiTaskQueue::Detach();
}
