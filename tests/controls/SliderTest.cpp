// Slider: value and pixels both ways, drags with and without the capture, track clicks, the pointer
// left of the window, reporting while live or at release, the ring styles, and what each style draws.
#include "controls/Slider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ControlsTestEnv.h"
#include "framework/WindowProperties.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace {

using orvo::test::Near;
using orvo::test::Over;
using Values = std::vector<std::int32_t>;

Values& Reported() {
    static Values values;
    return values;
}

std::int32_t RecordValue(HWND, ObjectHandle, std::int32_t event, std::int32_t a, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t) {
    if (AsViewEvent(event) == ViewEvent::ValueChanged) Reported().push_back(a);
    return 0;
}

class SliderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
    void SetUp() override {
        orvo::test::CreateHostWindow(window, 400, 300);
        hwnd = window.Hwnd();
        Reported().clear();
    }
    void TearDown() override {
        if (GetCapture()) ReleaseCapture();
        orvo::testing::PumpMessages();
    }

    // Creates the slider at `rect` on the window and listens to its events.
    void Make(Slider& slider, const RectRecord& rect, SliderOptions options) {
        ASSERT_TRUE(slider.Create(window.Handle(), rect, options));
        slider.SetEventCallback(&RecordValue);
        orvo::testing::PumpMessages();
    }
    // Injected input at control coordinates of a slider placed at (left, top).
    void Move(int x, int y) {
        orvo::testing::MouseMove(hwnd, left + x, top + y);
        orvo::testing::PumpMessages();
    }
    void Down(int x, int y) {
        orvo::testing::MouseDown(hwnd, left + x, top + y);
        orvo::testing::PumpMessages();
    }
    void Up(int x, int y) {
        orvo::testing::MouseUp(hwnd, left + x, top + y);
        orvo::testing::PumpMessages();
    }
    ObjectHandle Captured() const { return static_cast<ObjectHandle>(GetWindowProp(hwnd, PropCapturedControl)); }

    SkinWindow window;
    HWND hwnd = nullptr;
    // Below the window's caption strip, where a press would drag the window.
    int left = 20;
    int top = 40;
};

SliderOptions Options(float max, float value, SliderStyle style) {
    SliderOptions options;
    options.max = max;
    options.value = value;
    options.style = style;
    return options;
}

SliderOptions Seekbar(float max = 1000, float value = 0) {
    return Options(max, value, SliderStyle::SeekBar);
}

SliderOptions WithValueText(SliderOptions options, ARGB fill) {
    options.fill_colour = fill;
    options.show_value = 1;
    return options;
}

TEST_F(SliderTest, ValueAndThumbOffsetConvertBothWaysWithoutClampingOrEvents) {
    Slider seek;
    Make(seek, RectRecord{left, top, 200, 40}, Seekbar(1000, 250));
    EXPECT_EQ(seek.TrackLength(), 200);
    EXPECT_FLOAT_EQ(seek.ThumbRect().x, 50);
    EXPECT_FLOAT_EQ(seek.ThumbRect().y, 12);
    EXPECT_EQ(seek.Value(500), 500);
    EXPECT_FLOAT_EQ(seek.ThumbRect().x, 100);
    EXPECT_EQ(seek.Value(1500), 1500) << "no clamping";
    EXPECT_FLOAT_EQ(seek.ThumbRect().x, 300);
    EXPECT_EQ(seek.SetValue(), 1500) << "the views' name reads";
    EXPECT_TRUE(Reported().empty());

    EXPECT_EQ(seek.Max(2000), 2000);
    EXPECT_FLOAT_EQ(seek.ThumbRect().x, 150) << "a new maximum re-places the thumb";

    // The vertical style: thumb 20 x 20, track h - 22, offsets along y.
    Slider band;
    left = 240;
    Make(band, RectRecord{left, top, 20, 172}, Options(30, 0, SliderStyle::VerticalBar));
    EXPECT_EQ(band.TrackLength(), 150);
    EXPECT_EQ(band.VerticalValue(15), 15);
    EXPECT_FLOAT_EQ(band.ThumbRect().y, 75);
    EXPECT_EQ(band.SetValue2(), 15);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SliderTest, CreateWidensTheRangeToHoldTheValueForTheLinearStylesOnly) {
    Slider linear;
    Slider ring;
    Make(linear, RectRecord{left, top, 200, 40}, Options(100, 150, SliderStyle::Bar));
    Make(ring, RectRecord{left, 100, 80, 80}, Options(100, 150, SliderStyle::RingDisc));
    EXPECT_EQ(linear.Max(), 150);
    EXPECT_EQ(linear.Min(), 0);
    EXPECT_EQ(ring.Max(), 100);
    EXPECT_EQ(ring.Value(), 150);
    EXPECT_FALSE(linear.Create(window.Handle(), RectRecord{0, 0, 10, 10}, SliderOptions{}));
}

TEST_F(SliderTest, DegenerateRangesAndTracksGiveOffsetZeroInsteadOfDividingByZero) {
    Slider empty_range;
    Make(empty_range, RectRecord{left, top, 200, 40}, Options(0, 0, SliderStyle::SeekBar));
    EXPECT_FLOAT_EQ(empty_range.ThumbPosition(), 0);
    // Style 1 at 35 pixels has a track of no length; a click on it must not divide by it.
    Slider no_track;
    left = 240;
    Make(no_track, RectRecord{left, top, 35, 40}, Options(100, 0, SliderStyle::Bar));
    EXPECT_EQ(no_track.TrackLength(), 0);
    Down(30, 20);
    Up(30, 20);
    EXPECT_EQ(no_track.Value(), 0);
    // A ring without a maximum paints an empty arc.
    Slider ring;
    Make(ring, RectRecord{20, 100, 80, 80}, WithValueText(Options(0, 5, SliderStyle::RingSweep), 0xFFFFFFFF));
    ring.Refresh();
    orvo::testing::Pixels pixels;
    ASSERT_TRUE(orvo::testing::ReadDcPixels(ring.GetBufferDc(), &pixels));
    EXPECT_TRUE(std::ranges::any_of(pixels.data, [](std::uint32_t pixel) { return pixel != 0; }))
        << "the shade ring and the value";
}

TEST_F(SliderTest, DraggingTheThumbCapturesReportsEachValueAndStopsExactlyAtTheEnds) {
    Slider seek;
    Make(seek, RectRecord{left, top, 200, 40}, Seekbar());
    Move(8, 20);
    EXPECT_EQ(seek.ThumbState(), SliderThumbState::Hover) << "hover over the thumb";
    Down(8, 20);
    EXPECT_EQ(Captured(), seek.GetHandle());
    EXPECT_EQ(GetCapture(), hwnd);
    EXPECT_TRUE(seek.ThumbHeld());
    EXPECT_EQ(seek.GrabOffset(), 8);
    EXPECT_EQ(seek.ThumbState(), SliderThumbState::Pressed);

    Move(108, 20);  // 100 pixels of the 200-pixel track
    Move(108, 25);  // same x: nothing new
    Move(380, 20);  // past the end, outside the window too
    Move(390, 20);  // already at the maximum
    Move(58, 90);   // below the slider, out of its band: the thumb still follows along x
    EXPECT_EQ(Reported(), (Values{500, 1000, 250}));
    EXPECT_EQ(seek.Value(), 250);
    EXPECT_FLOAT_EQ(seek.ThumbRect().x, 50);

    // Left of the window the x arrives wrapped (above 50000): that is before the start.
    Move(-50, 20);
    Move(-60, 20);
    EXPECT_EQ(Reported(), (Values{500, 1000, 250, 0}));
    EXPECT_FLOAT_EQ(seek.ThumbRect().x, 0);
    Move(108, 20);
    Move(-50, 20);
    EXPECT_EQ(Reported(), (Values{500, 1000, 250, 0, 500, 0})) << "also from the far end of the track";

    Up(-50, 20);
    EXPECT_EQ(Captured(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(seek.ThumbHeld());
    EXPECT_EQ(Reported().size(), 6U) << "a live slider reports nothing more at release";

    // A press on the thumb's edge column holds it; a leave in the middle of the drag ends nothing.
    Down(16, 30);
    EXPECT_TRUE(seek.ThumbHeld());
    SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    Move(116, -20);
    EXPECT_EQ(seek.Value(), 500);
    // The capture taken by something else ends the drag at the next move.
    ReleaseCapture();
    Move(66, 20);
    EXPECT_FALSE(seek.ThumbHeld());
    EXPECT_EQ(Captured(), 0);
    EXPECT_EQ(seek.Value(), 500);
    Up(66, 20);
}

TEST_F(SliderTest, ATrackClickMovesTheThumbWithoutAnEvent) {
    Slider seek;
    Make(seek, RectRecord{left, top, 200, 40}, Seekbar());
    Move(150, 20);
    Down(150, 20);
    EXPECT_EQ(seek.Value(), 750);
    EXPECT_FLOAT_EQ(seek.ThumbRect().x, 150);
    EXPECT_EQ(Captured(), 0) << "a track click takes no capture";
    Up(150, 20);
    EXPECT_TRUE(Reported().empty());

    // Style 1 takes 9 off the value and clamps; presses outside the rows 15-31 do nothing.
    Slider volume;
    left = 20;
    top = 120;
    Make(volume, RectRecord{left, top, 235, 40}, Options(100, 0, SliderStyle::Bar));
    Down(105, 20);
    Up(105, 20);
    EXPECT_EQ(volume.Value(), 43);  // trunc(105 / 200 x 100) - 9
    Down(5, 20);
    Up(5, 20);
    EXPECT_EQ(volume.Value(), 43) << "the left margin does not move the thumb";
    Down(180, 10);
    Up(180, 10);
    Down(180, 35);
    Up(180, 35);
    EXPECT_EQ(volume.Value(), 43) << "outside the band";
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SliderTest, WhenNotLiveEveryReleaseReportsOnceChangedOrNot) {
    Slider seek;
    SliderOptions options = Seekbar(1000, 0);
    options.live = 0;
    Make(seek, RectRecord{left, top, 200, 40}, options);
    Down(8, 20);
    Move(48, 20);
    Move(88, 20);
    EXPECT_TRUE(Reported().empty());
    Up(88, 20);
    EXPECT_EQ(Reported(), (Values{400}));
    Down(88, 20);  // on the thumb, no movement
    Up(88, 20);
    EXPECT_EQ(Reported(), (Values{400, 400}));
    EXPECT_EQ(seek.Live(), 0);
    EXPECT_EQ(seek.Live(1), 1);
}

TEST_F(SliderTest, TheVerticalStyleHoldsItsThumbUntilTheReleaseWhereverThePointerGoes) {
    Slider band;
    Make(band, RectRecord{left, top, 20, 172}, Options(30, 15, SliderStyle::VerticalBar));  // track 150, thumb at 75-95
    Move(10, 85);
    Down(10, 95);  // the thumb's bottom edge row holds it too
    EXPECT_TRUE(band.ThumbHeld());
    EXPECT_EQ(Captured(), band.GetHandle());
    EXPECT_EQ(GetCapture(), hwnd);
    EXPECT_EQ(band.GrabOffset(), 20);

    // A quick drag: each step lands far from the thumb, beside the slider or off the window.
    struct Step {
        int x, y;
        std::int32_t value;
    };
    for (const Step& step : {Step{10, 140, 24}, Step{150, 60, 8}, Step{-30, 120, 20}, Step{10, 400, 30},
                             Step{10, -60, 0}, Step{300, 95, 15}}) {
        Move(step.x, step.y);
        EXPECT_EQ(band.VerticalValue(), step.value) << step.x << "," << step.y;
        EXPECT_TRUE(band.ThumbHeld());
    }
    EXPECT_EQ(Reported(), (Values{24, 8, 20, 30, 0, 15}));

    // A leave reported in the middle of the drag ends nothing; the release does.
    SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    Move(10, 140);
    EXPECT_EQ(band.VerticalValue(), 24);
    Up(300, 140);
    EXPECT_FALSE(band.ThumbHeld());
    EXPECT_EQ(Captured(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    Move(10, 60);
    EXPECT_EQ(band.VerticalValue(), 24) << "a free pointer moves nothing";

    // A press on the track beside the thumb takes nothing.
    Down(10, 20);
    EXPECT_FALSE(band.ThumbHeld());
    EXPECT_EQ(Captured(), 0);
    Up(10, 20);
}

TEST_F(SliderTest, LeavingReleasesOnlyACaptureTheSliderHolds) {
    Slider seek;
    Slider other;
    Make(seek, RectRecord{left, top, 200, 40}, Seekbar());
    Make(other, RectRecord{left, 120, 200, 40}, Seekbar());
    other.CaptureMouse();
    seek.OnMouseLeave();
    EXPECT_EQ(Captured(), other.GetHandle());
    EXPECT_EQ(GetCapture(), hwnd);
    other.OnMouseLeave();
    EXPECT_EQ(Captured(), 0);
}

TEST_F(SliderTest, RingStylesTakeTheirValueFromThePointersAngle) {
    Slider ring;
    Make(ring, RectRecord{left, top, 80, 80}, Options(100, 0, SliderStyle::RingDisc));
    struct Case {
        int x, y, value;
    };
    // Clockwise from the bottom, where the value arc starts.
    for (auto [x, y, value] : {Case{5, 40, 25}, Case{40, 5, 50}, Case{75, 40, 75}, Case{40, 75, 0}}) {
        Down(x, y);
        Up(x, y);
        EXPECT_EQ(ring.Value(), value) << x << "," << y;
    }
    EXPECT_EQ(Reported(), (Values{25, 50, 75, 0}));
    Down(5, 40);
    Move(40, 5);
    Up(40, 5);
    EXPECT_EQ(ring.Value(), 50) << "a drag turns it too";
    EXPECT_EQ(Captured(), 0);
}

TEST_F(SliderTest, TheSeekBarDrawsTrackPlayedPartAndKnobOnlyWhileHovered) {
    Slider seek;
    Make(seek, RectRecord{left, top, 200, 40}, Seekbar(1000, 500));
    seek.SetMarkWidth(10);
    auto pixels = orvo::test::Composed(window);
    const ARGB track = Over(0x50FFFFFF, orvo::test::kBackground);
    EXPECT_TRUE(Near(pixels.At(left + 150, top + 22), track, 3));
    EXPECT_TRUE(Near(pixels.At(left + 150, top + 12), orvo::test::kBackground)) << "nothing above the track";
    EXPECT_FALSE(Near(pixels.At(left + 60, top + 22), track, 30)) << "the played part";
    EXPECT_TRUE(Near(pixels.At(left + 106, top + 22), track, 3)) << "no knob without hover";

    Move(150, 20);  // hover, off the thumb
    pixels = orvo::test::Composed(window);
    EXPECT_TRUE(Near(pixels.At(left + 106, top + 22), 0xFFFFFF00, 3)) << "the knob";
    orvo::test::Look(pixels, "slider-seek-hover");

    seek.SetHidden(1);
    pixels = orvo::test::Composed(window);
    EXPECT_TRUE(Near(pixels.At(left + 150, top + 22), orvo::test::kBackground));
    EXPECT_TRUE(Near(pixels.At(left + 106, top + 22), orvo::test::kBackground));
    Down(190, 20);
    Up(190, 20);
    EXPECT_EQ(seek.Value(), 950) << "a hidden slider still takes input";
}

TEST_F(SliderTest, EachStyleDrawsItsOwnShape) {
    Slider volume;
    Slider band;
    Slider rings[3];
    Make(volume, RectRecord{10, 10, 200, 40}, Options(100, 60, SliderStyle::Bar));
    Make(band, RectRecord{290, 10, 20, 150}, Options(30, 10, SliderStyle::VerticalBar));
    const SliderStyle ring_styles[3] = {SliderStyle::RingDisc, SliderStyle::RingPlain, SliderStyle::RingSweep};
    for (int i = 0; i < 3; ++i) {
        Make(rings[i], RectRecord{10 + 90 * i, 60, 80, 80},
             WithValueText(Options(100, 30, ring_styles[i]), 0xFFFF8000));
    }
    // Hover the volume slider to show its knob.
    left = 10;
    top = 10;
    Move(40, 20);
    const auto pixels = orvo::test::Composed(window);
    orvo::test::Look(pixels, "slider-styles");

    EXPECT_TRUE(Near(pixels.At(10 + 5, 10 + 25), orvo::test::kBackground)) << "style 1's track starts at 15";
    EXPECT_FALSE(Near(pixels.At(10 + 20, 10 + 25), orvo::test::kBackground, 20)) << "its played part";
    const auto tx = static_cast<int>(volume.ThumbRect().x);
    EXPECT_TRUE(Near(pixels.At(10 + tx + 17, 10 + 25), 0xFFB02862, 8)) << "its knob";
    EXPECT_TRUE(Near(pixels.At(290 + 2, 10 + 100), orvo::test::kBackground)) << "style 2's track is 10 wide";
    EXPECT_FALSE(Near(pixels.At(290 + 10, 10 + 100), orvo::test::kBackground, 20)) << "filled below the thumb";
    EXPECT_TRUE(Near(pixels.At(290 + 10, 10 + 5), Over(0x50FFFFFF, orvo::test::kBackground), 3)) << "empty above it";
    for (int i = 0; i < 3; ++i) {
        int visible = 0;
        for (int y = 60; y < 140; ++y) {
            for (int x = 10 + 90 * i; x < 90 + 90 * i; ++x)
                visible += Near(pixels.At(x, y), orvo::test::kBackground) ? 0 : 1;
        }
        EXPECT_GT(visible, 300) << "ring style " << 4 + i;
    }
}

}  // namespace
