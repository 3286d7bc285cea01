// ScrollBar: the value and its range, the thumb, relative drags with the mouse captured, and the
// value-changed events the lists listen to.
#include "controls/ScrollBar.h"

#include <gtest/gtest.h>

#include <functional>

#include "ControlsTestEnv.h"
#include "RecorderControl.h"
#include "controls/ControlGeometry.h"
#include "framework/ControlCode.h"
#include "framework/HandleOps.h"
#include "framework/WindowProperties.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/Input.h"

using orvo::controls::PackPoint;
using orvo::test::Log;
using orvo::test::RecorderControl;
using Strings = std::vector<std::string>;

namespace {

// Each test gets a fresh 500 x 450 host window and a 1 x 1 recorder control named "L"; the bar is
// left uncreated so that every test can create it with its own rect, range and value.
class ScrollBarTest : public ::testing::Test {
  protected:
    // The toolkit is started once for the whole suite, before any SetUp creates a window.
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
    void SetUp() override {
        orvo::test::CreateHostWindow(window, 500, 450);
        // The listener exists before any bar, so a test can hand its handle to SetListener right
        // after creating the bar.
        ASSERT_TRUE(listener.Create(window.Handle(), RectRecord{0, 0, 1, 1}, WideText{}, false));
    }
    void TearDown() override {
        // Releasing the capture here keeps a test that fails in the middle of a drag from leaving
        // the mouse captured for the next test; pumping then handles the messages this queues.
        ReleaseCapture();
        orvo::testing::PumpMessages();
    }

    // The values of the value-changed events the listener heard since the last call.
    std::vector<std::int32_t> Events() {
        std::vector<std::int32_t> values;
        // Only log lines for this bar's handle with this event number count; the value that
        // follows the prefix is parsed, and a negative value parses too.
        const std::string prefix = "L.child " + std::to_string(bar.GetHandle()) + " event 16 ";
        for (const std::string& line : Log()) {
            if (line.rfind(prefix, 0) == 0) values.push_back(std::stoi(line.substr(prefix.size())));
        }
        // Clearing makes each call return only what came since the previous call, so the drag test
        // can check the press's {4} apart from the moves' list.
        Log().clear();
        return values;
    }
    // The code and packed point go straight to the bar's handler, with no real mouse input
    // involved.
    void Send(std::int32_t code, PointRecord point) { SendControlCode(bar.GetHandle(), code, PackPoint(point), 0); }

    SkinWindow window;
    RecorderControl listener{"L"};
    ScrollBar bar;
};

}  // namespace

TEST_F(ScrollBarTest, DefaultsAndAnEmptyRange) {
    ASSERT_TRUE(bar.Create(window.Handle(), RectRecord{10, 10, 12, 400}));
    // With no argument, SetMax, SetMin and SetValue only read the current value.
    EXPECT_EQ(bar.SetMax(), 100);
    EXPECT_EQ(bar.SetMin(), 0);
    EXPECT_EQ(bar.SetValue(), 0);
    EXPECT_EQ(bar.SmallStep(), 1);
    EXPECT_EQ(bar.PageStep(), 20);
    EXPECT_EQ(bar.Orientation(), ScrollOrientation::Vertical);
    EXPECT_TRUE(bar.Focusable());
    EXPECT_EQ(bar.GetColour(true), 0x50800000u);
    EXPECT_EQ(bar.GetColour(false, true), 0x96000000u);
    EXPECT_EQ(bar.GetColour(false, false, true), 0x50000000u);
    EXPECT_EQ(bar.GetColour(false, false, false, true), 0x32000000u);
    // With none of the flags set, GetColour gives 0; the resting colour is the one GetColour(true)
    // selects.
    EXPECT_EQ(bar.GetColour(), 0u);
    EXPECT_EQ(bar.CurrentColour(), bar.GetColour(true));

    // Every list makes its bar with minimum = maximum = 0: the thumb rests at the start and a drag
    // moves nothing.
    ScrollBar empty;
    // The numbers after the rect are minimum, maximum and value, as the other tests show; the
    // value 5 is clamped to the empty range, so the thumb fills the whole 12 x 400 bar.
    ASSERT_TRUE(empty.Create(window.Handle(), RectRecord{30, 10, 12, 400}, 0, 0, 5, 0, 0));
    EXPECT_EQ(empty.SetValue(), 0);
    EXPECT_EQ(empty.ThumbRect(), (RectF{0, 0, 12, 400}));
    SendControlCode(empty.GetHandle(), kCodeLeftDown, PackPoint({5, 100}), 0);
    SendControlCode(empty.GetHandle(), kCodeMouseMove, PackPoint({5, 300}), 0);
    EXPECT_EQ(empty.SetValue(), 0);
    // The release ends the drag so no capture is left behind.
    SendControlCode(empty.GetHandle(), kCodeLeftUp, PackPoint({5, 300}), 0);
}

TEST_F(ScrollBarTest, TheThumbIsAtLeastFiftyPixelsAndMovesAPixelPerUnitOnShortRanges) {
    ASSERT_TRUE(bar.Create(window.Handle(), RectRecord{10, 10, 12, 400}, 0, 1000, 500));
    // 1000 units on 400 pixels would give a thumb shorter than 50 pixels, so it is 50; it then
    // travels 350 pixels, and value 500 puts it at 350 x 500 / 1000 = 175.
    EXPECT_EQ(bar.ThumbRect(), (RectF{0, 175, 12, 50}));
    bar.SetMax(20);
    EXPECT_EQ(bar.SetValue(), 20) << "lowered with the maximum";
    // Range 20 on 400 pixels: the thumb moves one pixel per unit, so it is 400 - 20 = 380 long and
    // sits at y 20 at the maximum.
    EXPECT_EQ(bar.ThumbRect(), (RectF{0, 20, 12, 380}));

    ScrollBar across;
    ASSERT_TRUE(across.Create(window.Handle(), RectRecord{10, 420, 400, 12}, 0, 1000, 1000, 0, 0,
                              ScrollOrientation::Horizontal));
    // At its maximum, the horizontal thumb ends flush with the right end: 400 - 50 = 350.
    EXPECT_EQ(across.ThumbRect(), (RectF{350, 0, 50, 12}));
}

TEST_F(ScrollBarTest, SetValueClampsAndRaisesOnlyOnAChange) {
    ASSERT_TRUE(bar.Create(window.Handle(), RectRecord{10, 10, 12, 400}, 10, 50, 0));
    EXPECT_EQ(bar.SetValue(), 10) << "raised to the minimum at creation";
    bar.SetListener(listener.GetHandle());
    Log().clear();
    // 80 is clamped to the maximum of 50; the next call, 99, also gives 50 and raises nothing, so
    // the event list holds 50 only once.
    EXPECT_EQ(bar.SetValue(80), 50);
    EXPECT_EQ(bar.SetValue(99), 50);
    EXPECT_EQ(bar.SetValue(-5), 10);
    EXPECT_EQ(bar.SetValue(30), 30);
    EXPECT_EQ(Events(), (std::vector<std::int32_t>{50, 10, 30}));

    EXPECT_EQ(bar.SetMax(20), 20);
    EXPECT_EQ(bar.SetValue(), 20);
    // A maximum below the minimum of 10 is refused and the old maximum of 20 is returned; in the
    // same way, a minimum above the maximum is refused.
    EXPECT_EQ(bar.SetMax(5), 20) << "not below the minimum";
    EXPECT_EQ(bar.SetMin(25), 10) << "not above the maximum";
    EXPECT_EQ(bar.SetMin(15), 15);
    // The event this raises (20 to 15) is cleared so that only SetMin's effect is checked.
    bar.SetValue(15);
    Log().clear();
    EXPECT_EQ(bar.SetMin(18), 18);
    EXPECT_EQ(bar.SetValue(), 18);
    EXPECT_TRUE(Events().empty()) << "range changes move the value silently";
}

TEST_F(ScrollBarTest, ADragIsRelativeCapturesTheMouseAndReportsEveryMove) {
    // Range 20 on a 400-pixel bar: one unit per pixel.
    ASSERT_TRUE(bar.Create(window.Handle(), RectRecord{10, 10, 12, 400}, 0, 20, 4));
    bar.SetListener(listener.GetHandle());
    Log().clear();

    // The press takes no value from the pointer's position, yet the listener still hears the
    // current value.
    Send(kCodeLeftDown, {5, 300});
    EXPECT_EQ(bar.SetValue(), 4) << "a press does not jump to the pointer";
    EXPECT_TRUE(bar.Dragging());
    EXPECT_EQ(Events(), (std::vector<std::int32_t>{4}));

    Send(kCodeMouseMove, {5, 305});
    // A move of 5 pixels at one unit per pixel gives 4 + 5 = 9.
    EXPECT_EQ(bar.SetValue(), 9);
    // The window property names the bar as the captured control, while the system capture is on
    // the host window.
    EXPECT_EQ(GetWindowProp(window.Hwnd(), PropCapturedControl), bar.GetHandle());
    EXPECT_EQ(GetCapture(), window.Hwnd());
    Send(kCodeMouseMove, {5, 305});
    Send(kCodeMouseMove, {5, 900});
    EXPECT_EQ(bar.SetValue(), 20);
    Send(kCodeMouseMove, {5, -200});
    EXPECT_EQ(bar.SetValue(), 0);
    // An unchanged value is reported again on each move, so the listener sees repeats; moves past
    // either end clamp to 20 and 0.
    EXPECT_EQ(Events(), (std::vector<std::int32_t>{9, 9, 9, 20, 20, 0, 0}));

    // The release clears both the property and the system capture; the later move then changes
    // nothing and logs nothing.
    Send(kCodeLeftUp, {5, -200});
    EXPECT_FALSE(bar.Dragging());
    EXPECT_EQ(GetWindowProp(window.Hwnd(), PropCapturedControl), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    Send(kCodeMouseMove, {5, 100});
    EXPECT_EQ(bar.SetValue(), 0) << "no drag after the release";
    EXPECT_TRUE(Events().empty());
}

TEST_F(ScrollBarTest, AHorizontalDragLeftOfTheWindowIsIgnored) {
    ASSERT_TRUE(
        bar.Create(window.Handle(), RectRecord{10, 10, 400, 12}, 0, 20, 10, 0, 0, ScrollOrientation::Horizontal));
    Send(kCodeLeftDown, {100, 5});
    Send(kCodeMouseMove, {95, 5});
    // Value 10 at one unit per pixel, moved 5 pixels left: 5.
    EXPECT_EQ(bar.SetValue(), 5);
    // Captured and pulled left of the bar's origin, x arrives as 65535 - n.
    Send(kCodeMouseMove, {-30, 5});
    // The wrapped x would otherwise read as far right of the bar; the value stays at 5 instead of
    // jumping to the maximum.
    EXPECT_EQ(bar.SetValue(), 5);
    Send(kCodeLeftUp, {-30, 5});
}

TEST_F(ScrollBarTest, AShortBarDoesNotMoveBackwards) {
    // 60 pixels long: the drag scale has no room (L - g - C - 2 <= 0).
    ASSERT_TRUE(bar.Create(window.Handle(), RectRecord{10, 10, 12, 60}, 0, 100, 50));
    Send(kCodeLeftDown, {5, 30});
    Send(kCodeMouseMove, {5, 40});
    // A 10-pixel move leaves the value at 50, neither raised nor lowered.
    EXPECT_EQ(bar.SetValue(), 50);
    Send(kCodeLeftUp, {5, 40});
}

TEST_F(ScrollBarTest, TheTrackShowsWhileThePointerIsOver) {
    // At value 0 the 50-pixel thumb lies at the top, so y 25 is on the thumb and y 200 is on the
    // track.
    ASSERT_TRUE(bar.Create(window.Handle(), RectRecord{10, 10, 12, 400}, 0, 1000, 0));
    orvo::testing::Pixels pixels;
    orvo::testing::ReadDcPixels(bar.GetBufferDc(), &pixels);
    EXPECT_EQ(pixels.Alpha(4, 200), 0) << "no track at rest";
    EXPECT_NEAR(pixels.Alpha(4, 25), 0x3C, 2);
    SendControlCode(bar.GetHandle(), kCodeMouseEnter, 0, 0);
    EXPECT_TRUE(bar.Hot());
    EXPECT_EQ(bar.CurrentColour(), bar.GetColour(false, true));
    orvo::testing::ReadDcPixels(bar.GetBufferDc(), &pixels);
    orvo::test::Look(pixels, "scrollbar-hot");
    EXPECT_NEAR(pixels.Alpha(4, 200), 0x28, 2);
    EXPECT_GE(pixels.Alpha(4, 25), 0x6E) << "the darker thumb over the track";
    EXPECT_EQ(pixels.Alpha(10, 200), 0) << "the shape ends 4 pixels short of the right edge";
    SendControlCode(bar.GetHandle(), kCodeMouseLeave, 0, 0);
    EXPECT_FALSE(bar.Hot());
    EXPECT_EQ(bar.CurrentColour(), bar.GetColour(true));

    // std::nullopt leaves the second colour at its default, as the last check shows; the bar is
    // not hot, so CurrentColour follows the new resting colour at once.
    bar.SetColours(0x11223344, std::nullopt, 0x55667788);
    EXPECT_EQ(bar.GetColour(true), 0x11223344u);
    EXPECT_EQ(bar.CurrentColour(), 0x11223344u);
    EXPECT_EQ(bar.GetColour(false, false, true), 0x55667788u);
    EXPECT_EQ(bar.GetColour(false, true), 0x96000000u);
}

// The bar keeps the picture it drew: a repaint with nothing of it changed draws nothing again (and
// still composes), while every change of what the picture shows draws it anew: after each, the
// buffer holds what a real redraw gives.
TEST_F(ScrollBarTest, ARepaintOfAnUnchangedBarDrawsNothingAgain) {
    // Counts every Draw call and still draws through ScrollBar.
    struct CountingBar : ScrollBar {
        int draws = 0;
        void Draw(GpGraphics* graphics) override {
            ++draws;
            ScrollBar::Draw(graphics);
        }
    };
    CountingBar counted;
    const auto picture = [&counted] {
        orvo::testing::Pixels pixels;
        EXPECT_TRUE(orvo::testing::ReadDcPixels(counted.GetBufferDc(), &pixels));
        return pixels.data;
    };
    ASSERT_TRUE(counted.Create(window.Handle(), RectRecord{10, 10, 12, 400}, 0, 1000, 0));
    // Create draws once; a Refresh followed by Paint(true) with nothing changed must not draw
    // again.
    EXPECT_EQ(counted.draws, 1);
    counted.Refresh();
    counted.Paint(true);
    EXPECT_EQ(counted.draws, 1) << "nothing changed";

    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"value", [&] { counted.SetValue(500); }},
        {"range", [&] { counted.SetMax(600); }},
        {"value dragged",
         [&] {  // 56 pixels up on a 336-pixel drag scale of 600 units: 500 - 100
             SendControlCode(counted.GetHandle(), kCodeLeftDown, PackPoint({5, 200}), 0);
             SendControlCode(counted.GetHandle(), kCodeMouseMove, PackPoint({5, 144}), 0);
             SendControlCode(counted.GetHandle(), kCodeLeftUp, PackPoint({5, 144}), 0);
             EXPECT_EQ(counted.Value(), 400);
         }},
        {"hot", [&] { SendControlCode(counted.GetHandle(), kCodeMouseEnter, 0, 0); }},
        {"size", [&] { counted.SetBounds(std::nullopt, std::nullopt, std::nullopt, 300); }},
        {"not hot", [&] { SendControlCode(counted.GetHandle(), kCodeMouseLeave, 0, 0); }},
        {"created again as it was",
         [&] {  // only the buffer is new (its handle may be the old one's)
             counted.Destroy();
             ASSERT_TRUE(counted.Create(window.Handle(), RectRecord{10, 10, 12, 300}, 0, 600, 100));
         }},
    };
    // Each change must cause exactly one Draw; the count is read again before each change, so the
    // extra redraw at the end of a step does not affect the next one.
    for (const auto& [change, apply] : changes) {
        const int draws = counted.draws;
        apply();
        EXPECT_EQ(counted.draws, draws + 1) << change;
        const std::vector<std::uint32_t> kept = picture();
        // The qualified call runs Control's Paint rather than any override in the bar, and the
        // buffer it leaves must match the kept picture pixel for pixel.
        counted.Control::Paint(false, true);  // a real redraw, not shown
        EXPECT_EQ(kept, picture()) << change;
    }
}
