// MusicListView's pictures, probed in the presented pixels of its window: the current group row and
// the playing song row with their sky-blue stripe, the hover fill, the liked heart, the playing row's
// button before and after SetPlayIcon, duplicate playing rows in the queue, the empty texts, and rows
// at their scrolled places.
#include <gtest/gtest.h>

#include <string>

#include "ViewsTestEnv.h"
#include "library/GroupTableName.h"
#include "platform/testing/WindowHooks.h"
#include "views/MusicListView.h"

namespace hooks = orvo::testing;
using orvo::test::Gbk;
using orvo::test::kBackground;
using orvo::test::Near;
using orvo::test::Over;
using orvo::testing::Pixels;

namespace {

constexpr int kLeft = 20;
constexpr int kTop = 30;
constexpr ARGB kSky = 0xFF19B5F0;

class MusicListViewPaintTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartViewsForTests(); }
    void SetUp() override { orvo::test::CreateHostWindow(window, 600, 400); }

    void Make(MusicListMode mode, const char* empty_text) {
        ASSERT_TRUE(list.Create(window.Handle(), kLeft, kTop, 520, 250, true, false,
                                mode == MusicListMode::Groups ? 30 : 40, mode, Gbk(empty_text)));
    }
    void AddSongs(int count, const std::string& same_path = {}) {
        for (int i = 1; i <= count; ++i) {
            const std::string n = std::to_string(i);
            list.AddItem(SongEntry{.id = i,
                                   .table = "T",
                                   .title = Gbk("歌曲 ") + n,
                                   .gs = "singer",
                                   .time = "03:2" + n,
                                   .path = same_path.empty() ? "/m/" + n + ".mp3" : same_path,
                                   .pj = i % 2 == 0 ? 5 : 0});
        }
        list.Update();
    }
    Pixels Shot(const std::string& name) {
        hooks::PumpMessages();
        Pixels pixels = orvo::test::Presented(window);
        orvo::test::Look(pixels, name);
        return pixels;
    }
    // The pixel at a point relative to the list, straight.
    static std::uint32_t At(const Pixels& p, int x, int y) { return orvo::test::Straight(p.At(kLeft + x, kTop + y)); }
    // Pixels of the list's rectangle (x, y, w, h) that differ from `colour`.
    static int Differing(const Pixels& p, int x, int y, int w, int h, ARGB colour) {
        int n = 0;
        for (int j = y; j < y + h; ++j) {
            for (int i = x; i < x + w; ++i) n += Near(At(p, i, j), colour, 8) ? 0 : 1;
        }
        return n;
    }

    SkinWindow window;
    MusicListView list;
};

TEST_F(MusicListViewPaintTest, GroupList) {
    Make(MusicListMode::Groups, "未添加个性分类！");
    Pixels empty = Shot("groups-empty");
    EXPECT_GT(Differing(empty, 0, 30, 520, 20, kBackground), 20) << "the empty text, 30 pixels from the top";
    EXPECT_EQ(Differing(empty, 0, 0, 520, 28, kBackground), 0);
    EXPECT_EQ(Differing(empty, 0, 52, 520, 190, kBackground), 0);

    for (const char* name : {"流行", "摇滚", "爵士"}) list.AddItem(GroupTableName(Gbk(name), kGroupNameKey));
    list.Update();
    list.SetCurrent(2);
    hooks::MouseMove(window.Hwnd(), kLeft + 100, kTop + 75);  // row 3
    Pixels p = Shot("groups");
    EXPECT_TRUE(Near(At(p, 2, 45), kSky)) << std::hex << At(p, 2, 45);
    EXPECT_TRUE(Near(At(p, 4, 58), kSky));
    EXPECT_FALSE(Near(At(p, 5, 45), kSky));
    EXPECT_TRUE(Near(At(p, 300, 58), Over(0x2D000000, kBackground))) << std::hex << At(p, 300, 58);
    EXPECT_TRUE(Near(At(p, 300, 88), Over(0x1EFFFFFF, kBackground))) << std::hex << At(p, 300, 88);
    EXPECT_TRUE(Near(At(p, 300, 20), kBackground)) << "an ordinary row has no fill";
    EXPECT_GT(Differing(p, 20, 37, 150, 17, Over(0x2D000000, kBackground)), 10) << "the current title";
    EXPECT_GT(Differing(p, 490, 36, 12, 16, Over(0x2D000000, kBackground)), 5) << "the group mark at w - 30";
    EXPECT_EQ(Differing(p, 0, 100, 520, 140, kBackground), 0) << "nothing below the rows";
}

TEST_F(MusicListViewPaintTest, SongListRowsButtonsAndScrolling) {
    Make(MusicListMode::Songs, "本专辑列表空空如也！");
    Pixels empty = Shot("songs-empty");
    EXPECT_GT(Differing(empty, 0, 130, 520, 20, kBackground), 20) << "the empty text around the middle";
    EXPECT_EQ(Differing(empty, 0, 0, 520, 125, kBackground), 0);

    AddSongs(12);
    list.SetPlayingPath("/m/3.mp3");  // row 3 plays, y 80-120; no play icon yet
    list.Refresh();                   // SetPlayingPath itself does not repaint
    Pixels before = Shot("songs-no-icon");
    EXPECT_TRUE(Near(At(before, 2, 100), kSky));
    EXPECT_TRUE(Near(At(before, 300, 115), Over(0x2D000000, kBackground)));
    EXPECT_TRUE(Near(At(before, 508, 115), kBackground)) << "the shade stops 13 pixels short of the edge";
    EXPECT_EQ(Differing(before, 482, 89, 18, 22, Over(0x2D000000, kBackground)), 0) << "no image before SetPlayIcon";
    EXPECT_GT(Differing(before, 455, 92, 16, 16, Over(0x2D000000, kBackground)), 5) << "the heart";
    // Row 2 is liked and plain: its heart at (W - 85, y + 11).
    EXPECT_GT(Differing(before, 435, 51, 16, 16, kBackground), 5);
    EXPECT_EQ(Differing(before, 435, 11, 16, 16, kBackground), 0) << "row 1 is not liked";

    list.SetPlayIcon(true);
    Pixels pause = Shot("songs-pause");
    list.SetPlayIcon(false);
    Pixels play = Shot("songs-play");
    int differ = 0;
    for (int y = 89; y < 111; ++y) {
        for (int x = 482; x < 500; ++x) differ += At(pause, x, y) != At(play, x, y) ? 1 : 0;
    }
    EXPECT_GT(differ, 10) << "pause and play images differ";
    EXPECT_GT(Differing(pause, 482, 89, 18, 22, Over(0x2D000000, kBackground)), 10);

    // The hovered row: two grey lines and the play and delete images.
    hooks::MouseMove(window.Hwnd(), kLeft + 100, kTop + 15);
    Pixels hover = Shot("songs-hover");
    EXPECT_GT(Differing(hover, 482, 9, 18, 22, kBackground), 10);
    EXPECT_GT(Differing(hover, 455, 12, 16, 16, kBackground), 5);
    EXPECT_FALSE(Near(At(hover, 200, 40), kBackground)) << "the line along the row's bottom";
    EXPECT_TRUE(Near(At(hover, 200, 20), kBackground));

    // Scrolled by 20: row 1 is cut by the top edge, row 3 plays at y 60-100.
    hooks::MouseMove(window.Hwnd(), 5, 5);
    list.SetScrollOffset(-20);
    Pixels scrolled = Shot("songs-scrolled");
    EXPECT_TRUE(Near(At(scrolled, 2, 61), kSky));
    EXPECT_TRUE(Near(At(scrolled, 2, 99), kSky));
    EXPECT_FALSE(Near(At(scrolled, 2, 101), kSky));
    EXPECT_GT(Differing(scrolled, 435, 31, 16, 16, kBackground), 5) << "row 2's heart moved up";
    EXPECT_TRUE(Near(orvo::test::Straight(scrolled.At(kLeft + 2, kTop - 1)), kBackground)) << "clipped at the top";
    EXPECT_TRUE(list.GetScrollBar().Visible());
}

TEST_F(MusicListViewPaintTest, QueueDrawsEveryRowOfThePlayingPath) {
    Make(MusicListMode::Queue, "列队还没有歌曲~！");
    Pixels empty = Shot("queue-empty");
    EXPECT_GT(Differing(empty, 0, 130, 520, 20, kBackground), 20);

    AddSongs(3, "/m/same.mp3");
    list.AddItem(SongEntry{.table = "T", .title = "other", .gs = "s", .time = "01:00", .path = "/m/other.mp3"});
    list.Update();
    list.SetCurrent(1);
    hooks::MouseMove(window.Hwnd(), kLeft + 100, kTop + 135);  // row 4, not playing
    Pixels p = Shot("queue");
    for (const int y : {20, 60, 100}) EXPECT_TRUE(Near(At(p, 2, y), kSky)) << y;
    EXPECT_TRUE(Near(At(p, 300, 155), Over(0x1EFFFFFF, kBackground))) << "the hover fill";
    EXPECT_EQ(Differing(p, 482, 129, 18, 22, Over(0x1EFFFFFF, kBackground)), 0) << "no buttons on a hovered queue row";
}

// Before a song plays the playing path is empty: no row is drawn as playing (no stripe, no play button),
// a row without a path included, in the song list and in the queue.
TEST_F(MusicListViewPaintTest, NoRowIsDrawnPlayingBeforeASongPlays) {
    for (const MusicListMode mode : {MusicListMode::Songs, MusicListMode::Queue}) {
        const bool songs = mode == MusicListMode::Songs;
        SCOPED_TRACE(songs ? "songs" : "queue");
        list.Destroy();
        Make(mode, "");
        list.AddItem(SongEntry{.id = 1, .table = "T", .title = "no path", .gs = "s", .time = "01:00", .path = ""});
        list.AddItem(SongEntry{.id = 2, .table = "T", .title = "file", .gs = "s", .time = "02:00", .path = "/m/2.mp3"});
        list.Update();
        (void)list.SetPlayIcon(true);
        const Pixels p = Shot(songs ? "songs-none-playing" : "queue-none-playing");
        // A playing row has the stripe, a shade, and its buttons where the time is.
        for (const int y : {20, 60}) {
            EXPECT_FALSE(Near(At(p, 2, y), kSky)) << y;
            EXPECT_TRUE(Near(At(p, 200, y + 15), kBackground)) << y;
        }
        EXPECT_GT(Differing(p, 470, 10, 40, 20, kBackground), 20) << "the time of the row without a path";
    }
}

TEST_F(MusicListViewPaintTest, LongTextsAndManyRowsStayQuick) {
    Make(MusicListMode::Songs, "");
    const std::string huge(2 << 20, 'x');
    for (int i = 0; i < 50000; ++i) {
        list.AddItem(SongEntry{.table = "T",
                               .title = i < 3 ? huge : "t",
                               .gs = i < 3 ? huge : "s",
                               .time = huge.substr(0, 600),
                               .path = "/p"});
    }
    list.Update();
    list.SetFocus();
    list.OnWheel(-2000000000);
    for (int i = 0; i < 20; ++i) {
        hooks::Wheel(window.Hwnd(), kLeft + 50, kTop + 50, -120 * 200);
        hooks::MouseMove(window.Hwnd(), kLeft + 50 + i, kTop + 50);
    }
    hooks::PumpMessages();
    EXPECT_EQ(list.GetScrollBar().SetValue(), 50000 * 40 - 250);
    const Pixels p = Shot("songs-50000");
    EXPECT_EQ(p.width, 600);
}

}  // namespace
