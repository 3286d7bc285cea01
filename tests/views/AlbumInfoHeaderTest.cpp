// AlbumInfoHeader: the three kinds with their covers (the album's from the picture cache under the
// singer's safe name), the year line and links of an album, "到尾了", and the events and the hand cursor
// of its areas.
#include "views/AlbumInfoHeader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ViewsTestEnv.h"
#include "framework/SwapMarker.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace hooks = orvo::testing;
using orvo::test::Gbk;
using orvo::test::kBackground;
using orvo::test::Near;

namespace {

// A function-local static, so that RecordEvent, passed as a plain function pointer, can hand event
// values to the tests; SetUp and each click case clear it.
std::vector<std::int32_t>& Values() {
    static std::vector<std::int32_t> values;
    return values;
}

// The header's event callback: it keeps only the first value of Header events, drops every other
// event and returns 0.
std::int32_t RecordEvent(HWND, ObjectHandle, std::int32_t event, std::int32_t a, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t) {
    if (AsViewEvent(event) == ViewEvent::Header) Values().push_back(a);
    return 0;
}

class AlbumInfoHeaderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartViewsForTests(); }
    // The callback is set after Create, and Values is cleared after that, so nothing recorded
    // during setup counts; the Album folder is made for the cover files CoversOfTheThreeKinds
    // writes.
    void SetUp() override {
        hooks::AdvanceAndPump(1000);
        orvo::test::CreateHostWindow(window, 562, 517);
        ASSERT_TRUE(header.Create(window.Handle(), RectRecord{0, 0, 562, 517}));
        header.SetEventCallback(&RecordEvent);
        Values().clear();
        std::filesystem::create_directories(Folder() + "/Album");
    }
    static std::string Folder() { return orvo::test::ViewsProgramFolder(); }
    // Binary mode keeps the bytes unchanged; the temporary stream closes at the end of the
    // statement, so the file is complete before SetGroup reads it.
    static void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The cover's middle pixel, straight.
    std::uint32_t CoverPixel() {
        // Pumps first so the repaint queued by SetGroup reaches the window before the pixel at
        // (80, 80) is read.
        hooks::PumpMessages();
        return orvo::test::Straight(orvo::test::Presented(window).At(80, 80));
    }
    // Counts pixels of the w×h rectangle at (x, y) that are more than 8 away from colour; e.g. the
    // 250×20 year area holds 5000 pixels, so 0 means untouched background and more than 20 means
    // something was drawn.
    int Differing(int x, int y, int w, int h, ARGB colour) {
        const orvo::testing::Pixels p = orvo::test::Presented(window);
        int n = 0;
        for (int j = y; j < y + h; ++j) {
            for (int i = x; i < x + w; ++i) n += Near(orvo::test::Straight(p.At(i, j)), colour, 8) ? 0 : 1;
        }
        return n;
    }

    SkinWindow window;
    AlbumInfoHeader header;
};

TEST_F(AlbumInfoHeaderTest, CoversOfTheThreeKinds) {
    // The covers: ABC red and "_" green, both swapped; Plain blue but not swapped; Junk swapped
    // but not a picture; Outside lies one folder above Album.
    Write(Folder() + "/Album/ABC.orvo", orvo::skin::SwapMarkedBytes(orvo::test::SolidBmp(60, 60, 0xFF0000)));
    Write(Folder() + "/Album/_.orvo", orvo::skin::SwapMarkedBytes(orvo::test::SolidBmp(60, 60, 0x00FF00)));
    Write(Folder() + "/Album/Plain.orvo", orvo::test::SolidBmp(60, 60, 0x0000FF));  // not swapped
    Write(Folder() + "/Album/Junk.orvo", orvo::skin::SwapMarkedBytes(std::vector<std::uint8_t>{1, 2, 3, 4}));
    Write(Folder() + "/Outside.orvo", orvo::skin::SwapMarkedBytes(orvo::test::SolidBmp(60, 60, 0x0000FF)));

    header.SetGroup("ABC", "Album", "1999", "12");
    EXPECT_TRUE(Near(CoverPixel(), 0xFFFF0000)) << std::hex << CoverPixel();
    orvo::test::Look(orvo::test::Presented(window), "header-album");
    header.SetGroup("", "Album", "1999", "12");
    EXPECT_TRUE(Near(CoverPixel(), 0xFF00FF00)) << "an empty singer reads \"_.orvo\"";
    // The pixel shown when the singer has no cover file; the failing covers below must look
    // exactly like it.
    const std::uint32_t frame_only = [&] {
        header.SetGroup("Nobody", "Album", "1999", "12");
        return CoverPixel();
    }();
    // An unswapped file, undecodable bytes and names that climb out of the Album folder with
    // either separator all show no cover.
    for (const char* singer : {"Plain", "Junk", "../Outside", "..\\Outside"}) {
        header.SetGroup(singer, "Album", "", "1");
        EXPECT_EQ(CoverPixel(), frame_only) << singer << ": no cover";
    }
    // The Liked and All kinds take empty singer, album and year and show their own pictures
    // instead of a cover.
    header.SetGroup("", "", "", "30", HeaderKind::Liked);
    const std::uint32_t liked = CoverPixel();
    header.SetGroup("", "", "", "30", HeaderKind::All);
    EXPECT_NE(CoverPixel(), liked) << "the liked and all-songs pictures differ";
    EXPECT_NE(CoverPixel(), frame_only);
    EXPECT_EQ(header.CountText(), "30");
    EXPECT_EQ(header.Title(), Gbk("所有歌曲"));
    EXPECT_EQ(header.Subtitle(), Gbk("本地"));
    orvo::test::Look(orvo::test::Presented(window), "header-all");
}

TEST_F(AlbumInfoHeaderTest, YearLinksAndTheLastAlbum) {
    header.SetGroup("S", "T", "2001", "3");
    hooks::PumpMessages();
    EXPECT_GT(Differing(170, 85, 250, 20, kBackground), 20) << "the year line";
    EXPECT_GT(Differing(425, 25, 120, 20, kBackground), 20) << "the links";
    header.MarkLastAlbum();
    hooks::PumpMessages();
    const orvo::testing::Pixels last = orvo::test::Presented(window);
    orvo::test::Look(last, "header-last");
    // Counts reddish pixels (red above 150, blue below 120) in the 45×20 area where "到尾了" is
    // drawn.
    int red = 0;
    for (int y = 25; y < 45; ++y) {
        for (int x = 490; x < 535; ++x) {
            const std::uint32_t px = orvo::test::Straight(last.At(x, y));
            red += ((px >> 16) & 0xFF) > 150 && (px & 0xFF) < 120 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10) << "\"到尾了\" in red";
    // The All kind draws neither a year line nor links; the links area checked here is slightly
    // larger than the one checked above.
    header.SetGroup("", "", "", "3", HeaderKind::All);
    hooks::PumpMessages();
    EXPECT_EQ(Differing(170, 85, 250, 20, kBackground), 0) << "no year line";
    EXPECT_EQ(Differing(423, 22, 130, 28, kBackground), 0) << "no links";
    // Setting a new album clears the last-album mark.
    header.SetGroup("S", "T", "2002", "3");
    EXPECT_FALSE(header.IsLastAlbum());
    EXPECT_EQ(header.Year(), "2002");
}

TEST_F(AlbumInfoHeaderTest, EventsAndCursorOfTheAreas) {
    struct Case {
        HeaderKind kind;
        int x, y;
        std::vector<std::int32_t> values;
        std::int32_t cursor;
    };
    // 32649 and 32512 are the standard hand and arrow cursor ids; at y 36 the Album kind gives 1
    // at x 450 and 2 at x 510, which the Liked and All kinds do not, while (300, 127) gives 4 for
    // both Album and Liked.
    const std::vector<Case> cases = {
        {HeaderKind::Album, 450, 36, {1}, 32649},  {HeaderKind::Album, 510, 36, {2}, 32649},
        {HeaderKind::Album, 300, 127, {4}, 32649}, {HeaderKind::Album, 200, 127, {}, 32649},
        {HeaderKind::Album, 420, 127, {}, 32512},  {HeaderKind::Album, 423, 36, {}, 32512},  // on the back link's edge
        {HeaderKind::Liked, 450, 36, {}, 32512},   {HeaderKind::All, 510, 36, {}, 32512},
        {HeaderKind::Liked, 300, 127, {4}, 32649}, {HeaderKind::All, 200, 127, {}, 32649},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        hooks::AdvanceAndPump(1000);
        header.SetGroup("S", "T", "2000", "1", c.kind);
        hooks::MouseMove(window.Hwnd(), c.x, c.y);
        hooks::PumpMessages();
        EXPECT_EQ(hooks::ClassCursorId(window.Hwnd()), c.cursor);
        // Cleared after the move, so only events raised by the click itself are compared.
        Values().clear();
        hooks::Click(window.Hwnd(), c.x, c.y);
        hooks::PumpMessages();
        EXPECT_EQ(Values(), c.values);
    }
    // The hovered link is shaded and stays so when the pointer leaves the header.
    header.SetGroup("S", "T", "2000", "1");
    hooks::MouseMove(window.Hwnd(), 510, 36);
    hooks::PumpMessages();
    EXPECT_EQ(header.HoveredLink(), HeaderEventValue::Next);
    // The hovered link stays Next even after the pointer leaves every window.
    hooks::PointerLeftAll();
    hooks::PumpMessages();
    EXPECT_EQ(header.HoveredLink(), HeaderEventValue::Next);
}

}  // namespace
