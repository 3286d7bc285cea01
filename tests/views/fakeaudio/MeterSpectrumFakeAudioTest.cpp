// The level meter and the spectrum view over the recording stand-in of the audio library, whose
// level, FFT and sample answers each test sets: the lamps, the bars and their smoothing are checked
// exactly, through the same timer, engine and library calls the program makes.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../ViewsTestEnv.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "platform/audio/Bass.h"
#include "platform/kernel/Module.h"
#include "platform/testing/WindowHooks.h"
#include "views/LevelMeter.h"
#include "views/SpectrumView.h"

namespace {

using orvo::test::kBackground;
using orvo::test::Near;
using orvo::test::Straight;

// The stand-in's setters, resolved from the library the views bind as "\lib\bass.dll".
struct FakeAudio {
    void (*set_level)(DWORD) = nullptr;
    void (*set_fft)(const float*, int) = nullptr;
    void (*set_samples)(const float*, int) = nullptr;
    unsigned (*fft_reads)() = nullptr;
};

FakeAudio& Fake() {
    static FakeAudio fake;
    return fake;
}

class FakeAudioViewsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::test::StartViewsForTests();
        const std::filesystem::path lib = std::filesystem::path(orvo::test::ViewsProgramFolder()) / "lib";
        std::error_code ignored;
        std::filesystem::create_directory_symlink(FAKE_BASS_DIR, lib, ignored);
        HMODULE library = LoadLibraryA((orvo::test::ViewsProgramFolder() + "\\lib\\bass.dll").c_str());
        ASSERT_NE(library, nullptr);
        FakeAudio& fake = Fake();
        fake.set_level = orvo::kernel::GetProc<void (*)(DWORD)>(library, "FakeBassSetLevel");
        fake.set_fft = orvo::kernel::GetProc<void (*)(const float*, int)>(library, "FakeBassSetFft");
        fake.set_samples = orvo::kernel::GetProc<void (*)(const float*, int)>(library, "FakeBassSetSamples");
        fake.fft_reads = orvo::kernel::GetProc<unsigned (*)()>(library, "FakeBassFftReads");
        ASSERT_TRUE(fake.set_level && fake.set_fft && fake.set_samples && fake.fft_reads);
        orvo::test::CreateHostWindow(m_window, 640, 240);
        ChannelHandle = 7;  // any channel: the stand-in answers every one alike
    }
    void TearDown() override {
        m_window.Destroy();
        ChannelHandle = 0;
        orvo::testing::PumpMessages();
    }
    std::uint32_t Pixel(int x, int y) const { return Straight(orvo::test::Presented(m_window).At(x, y)); }

    SkinWindow m_window;
};

// ---- Level meter -------------------------------------------------------------------------------

constexpr int kLampCentreX[5] = {11, 32, 52, 72, 92};
constexpr int kBarX[10] = {5, 12, 19, 26, 33, 40, 47, 54, 61, 68};
const ARGB kOrange = MakeArgb(255, 255, 201, 51);
const ARGB kGreen = MakeArgb(255, 41, 207, 66);
const ARGB kRed = MakeArgb(255, 255, 90, 87);
const ARGB kOutline = MakeArgb(100, 255, 255, 255);

// The colour a lamp or bar shows when lit (one-based), for a style.
ARGB LitColour(std::int32_t style, int n) {
    if (style == 1) return n == 1 ? kOrange : (n == 5 ? kRed : kGreen);
    return n <= 2 ? kOrange : (n <= 7 ? kGreen : kRed);
}

// The meter reads the right channel (the high word); the low word is set to full scale to show that
// it is ignored, except where the whole answer is the library's error value.
DWORD RightLevel(std::int32_t level) {
    return level < 0 ? static_cast<DWORD>(-1) : (static_cast<DWORD>(level) << 16) | 0x8000u;
}

TEST_F(FakeAudioViewsTest, MeterLightsLampsAndBarsForTheRightChannelLevel) {
    struct Case {
        std::int32_t style;
        std::int32_t level;
        int lit;
    };
    const Case cases[] = {{1, 0, 0},    {1, 6399, 0}, {1, 6400, 1},  {1, 19200, 3}, {1, 32768, 5}, {1, -1, 1},
                          {2, 3499, 0}, {2, 3500, 1}, {2, 24500, 7}, {2, 32768, 9}, {2, -1, 1}};
    LevelMeter meter;
    ASSERT_TRUE(meter.Create(m_window.Handle(), RectRecord{0, 0, 110, 30}, LevelMeterStyle::FiveDots));
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style) + " level " + std::to_string(c.level));
        meter.SetMode(static_cast<LevelMeterStyle>(c.style));
        meter.SetStopped(false);
        Fake().set_level(RightLevel(c.level));
        orvo::testing::AdvanceAndPump(LevelMeter::kTimerMs);
        EXPECT_EQ(meter.Lit(), c.lit);
        const auto pixels = orvo::test::Presented(m_window);
        if (c.style == 1) {
            for (int n = 1; n <= 5; ++n) {
                // A lit lamp is filled at its centre; an unlit one shows the window through its ring.
                const ARGB expected = n <= c.lit ? LitColour(1, n) : kBackground;
                EXPECT_TRUE(Near(Straight(pixels.At(kLampCentreX[n - 1], 12)), expected, 40)) << "lamp " << n;
            }
        } else {
            for (int n = 1; n <= 10; ++n) {
                // Every bar's outline lies over it, lit in its colour or not.
                const ARGB under = n <= c.lit ? LitColour(2, n) : kBackground;
                EXPECT_TRUE(Near(Straight(pixels.At(kBarX[n - 1], 12)), orvo::test::Over(kOutline, under), 30))
                    << "bar " << n;
            }
        }
    }
    orvo::test::Look(orvo::test::Presented(m_window), "fake-meter");
}

TEST_F(FakeAudioViewsTest, MeterStopsAtOnceAndItsModeLeavesTheTimerAlone) {
    LevelMeter meter;
    ASSERT_TRUE(meter.Create(m_window.Handle(), RectRecord{0, 0, 110, 30}, LevelMeterStyle::FiveDots));
    Fake().set_level(RightLevel(32768));
    meter.SetStopped(false);
    orvo::testing::AdvanceAndPump(LevelMeter::kTimerMs);
    ASSERT_EQ(meter.Lit(), 5);

    // A mode change keeps the timer running, and the next frame lights the new style's bars.
    meter.SetMode(LevelMeterStyle::TenBars);
    EXPECT_TRUE(meter.Running());
    orvo::testing::AdvanceAndPump(LevelMeter::kTimerMs);
    EXPECT_EQ(meter.Lit(), 9);

    // Stopping leaves only the outlines, without waiting for a frame.
    meter.SetMode(LevelMeterStyle::FiveDots);
    meter.SetStopped(true);
    EXPECT_FALSE(meter.Running());
    EXPECT_TRUE(Near(Pixel(kLampCentreX[0], 12), kBackground, 10));
    EXPECT_TRUE(Near(Pixel(5, 12), orvo::test::Over(kOutline, kBackground), 30));
    // ... and a mode change does not start it.
    meter.SetMode(LevelMeterStyle::TenBars);
    EXPECT_FALSE(meter.Running());
    orvo::testing::AdvanceAndPump(5 * LevelMeter::kTimerMs);
    EXPECT_EQ(meter.Lit(), 0);

    // The name style never reads the level and draws the product name.
    TitleTexts[2] = "Orvo player";
    meter.SetMode(LevelMeterStyle::TitleText);
    meter.SetStopped(false);
    EXPECT_FALSE(meter.Running());
    orvo::testing::AdvanceAndPump(5 * LevelMeter::kTimerMs);
    EXPECT_EQ(meter.Lit(), 0);
    const auto pixels = orvo::test::Presented(m_window);
    int text_pixels = 0;
    for (int y = 5; y < 25; ++y) {
        for (int x = 5; x < 105; ++x) text_pixels += Near(Straight(pixels.At(x, y)), MakeArgb(255, 255, 255, 255), 60);
    }
    EXPECT_GT(text_pixels, 30);
    orvo::test::Look(pixels, "fake-meter-name");
}

// ---- Spectrum view -----------------------------------------------------------------------------

constexpr int kHeight = 100;
constexpr int kTop = 120;  // the view's top in the host window

std::vector<float> Fft(float value) {
    return std::vector<float>(512, value);
}

// One FFT value (one-based index) set, the others 0.
std::vector<float> FftWithOne(int index, float value) {
    std::vector<float> fft(512, 0.0f);
    fft[static_cast<size_t>(index - 1)] = value;
    return fft;
}

class SpectrumFakeTest : public FakeAudioViewsTest {
  protected:
    void Make(int width, std::optional<std::int32_t> bar_width = {}, std::optional<std::int32_t> gap = {},
              std::optional<std::int32_t> draw_bars = {}, std::optional<std::int32_t> draw_peaks = {}) {
        m_view.Destroy();
        ASSERT_TRUE(m_view.Create(m_window.Handle(), RectRecord{0, kTop, width, kHeight}, bar_width, gap, {}, {}, {},
                                  draw_bars, draw_peaks));
        m_view.SetStopped(false);
    }
    // Lets the process-wide bars and peaks fall back to 0 with an FFT of silence.
    void Settle() {
        Fake().set_fft(Fft(0).data(), 512);
        for (int i = 0; i < 80; ++i) Frame();
    }
    void Frame() { orvo::testing::AdvanceAndPump(SpectrumView::kTimerMs); }
    void Frames(const std::vector<float>& fft, int count = 1) {
        Fake().set_fft(fft.data(), static_cast<int>(fft.size()));
        for (int i = 0; i < count; ++i) Frame();
    }
    // The topmost row of a bar column (x) painted over the window, within the view; kHeight if none.
    // Row 0 and the bottom row are left out: the peak caps sit there while the bars are low.
    int BarTop(int x) const {
        const auto pixels = orvo::test::Presented(m_window);
        for (int y = 1; y < kHeight - 1; ++y) {
            if (!Near(Straight(pixels.At(x, kTop + y)), kBackground, 6)) return y;
        }
        return kHeight;
    }
    // The bars (one-based) of a layout that stand above the bottom.
    std::vector<int> RaisedBars(int count, int step = 7) const {
        std::vector<int> raised;
        for (int i = 1; i <= count; ++i) {
            if (BarTop(step * (i - 1) + 3) < kHeight - 3) raised.push_back(i);
        }
        return raised;
    }

    SpectrumView m_view;
};

TEST_F(SpectrumFakeTest, EachBarReadsItsOwnFftValues) {
    // 300 pixels: 43 bars of 5 values, the first reading values 12-16, the second 19-23, the last
    // 306-310; the values between bars are read by none.
    struct Case {
        int value;                // the one FFT value set (one-based)
        std::vector<int> raised;  // the bars standing
    };
    const Case cases[] = {{11, {}},  {12, {1}}, {16, {1}},   {17, {}},    {18, {}},
                          {19, {2}}, {23, {2}}, {306, {43}}, {310, {43}}, {311, {}}};
    Make(300);
    for (const Case& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value));
        Settle();
        Frames(FftWithOne(c.value, 1.0f));
        EXPECT_EQ(RaisedBars(43), c.raised);
    }
}

TEST_F(SpectrumFakeTest, WidthsBeyondTheFftLeaveTheirBarsFlat) {
    // Every value loud: the bars that find values stand, those whose range starts past the 512th
    // read nothing and stay flat.
    struct Case {
        int width;
        int count;
        int last_raised;  // bars 1..last_raised stand, the rest are flat
    };
    const Case cases[] = {{6, 1, 0}, {12, 1, 0}, {13, 2, 2}, {510, 73, 73}, {600, 85, 73}};
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        Make(c.width);
        Settle();
        EXPECT_EQ(m_view.LayoutFor(c.width).count, c.count);
        Frames(Fft(1.0f));
        std::vector<int> expected;
        for (int i = 1; i <= c.last_raised; ++i) expected.push_back(i);
        EXPECT_EQ(RaisedBars(c.count), expected);
    }
    orvo::test::Look(orvo::test::Presented(m_window), "fake-spectrum-600");
}

TEST_F(SpectrumFakeTest, NoBarsNoDrawing) {
    // Narrower than one bar, or bars of no width: nothing is drawn, whatever the FFT says.
    struct Case {
        int width;
        std::int32_t bar_width;
        std::int32_t gap;
    };
    const Case cases[] = {{0, 6, 1}, {1, 6, 1}, {5, 6, 1}, {300, 0, 0}, {300, 1, -1}, {300, -3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + " bar " + std::to_string(c.bar_width) + " gap " +
                     std::to_string(c.gap));
        Make(c.width, c.bar_width, c.gap);
        Frames(Fft(1.0f), 3);
        for (int x : {0, 2, 4, 100, 299}) EXPECT_TRUE(Near(Pixel(x, kTop + kHeight / 2), kBackground, 6)) << x;
        m_view.Destroy();
    }
}

TEST_F(SpectrumFakeTest, BarsFallSlowlyAndRiseAtOnce) {
    Make(300, {}, {}, 1, 0);  // bars without caps
    Settle();
    Frames(Fft(1.0f));
    EXPECT_LE(BarTop(3), 2);  // full height at once
    // Silence: the bar sinks by the fall of 4 (0.04 of the height) a frame, no faster.
    Fake().set_fft(Fft(0).data(), 512);
    int previous = BarTop(3);
    for (int n = 1; n <= 10; ++n) {
        Frame();
        const int top = BarTop(3);
        EXPECT_NEAR(top, 4 * n + 1, 1) << "frame " << n;
        EXPECT_GT(top, previous);
        previous = top;
    }
    // A rise shows in the next frame.
    Frames(Fft(1.0f));
    EXPECT_LE(BarTop(3), 2);

    // A failed read skips the frame's bars and keeps the tables: after it the bar goes on from where
    // it stood.
    const unsigned reads = Fake().fft_reads();
    Fake().set_fft(nullptr, 0);
    Frame();
    Frame();
    EXPECT_EQ(Fake().fft_reads(), reads + 2);
    EXPECT_EQ(BarTop(3), kHeight);
    Frames(Fft(0));
    EXPECT_NEAR(BarTop(3), 5, 1);  // one fall from the full height, not three
}

TEST_F(SpectrumFakeTest, PeakCapsHoldFiveFramesThenFallTwoPixels) {
    Make(300, {}, {}, 0, 1);  // caps only
    Settle();
    const auto cap_row = [this] {
        const auto pixels = orvo::test::Presented(m_window);
        for (int y = 0; y < kHeight; ++y) {
            if (!Near(Straight(pixels.At(3, kTop + y)), kBackground, 6)) return y;
        }
        return kHeight;
    };
    Frames(Fft(1.0f));
    EXPECT_EQ(cap_row(), 0);
    Fake().set_fft(Fft(0).data(), 512);
    for (int n = 1; n <= 5; ++n) {
        Frame();
        EXPECT_EQ(cap_row(), 0) << "held, frame " << n;
    }
    for (int n = 1; n <= 5; ++n) {
        Frame();
        EXPECT_EQ(cap_row(), 2 * n) << "falling, frame " << n;
    }

    // Low peaks (bar 1 reads values 12-16; a sum s below 0.01 shows as 10 x s x ln 13 of the height):
    // a 2-pixel peak sinks to the bottom row, a 1-pixel peak stays on it.
    Settle();
    Frames(FftWithOne(12, 0.0015f / std::log(13.0f)));
    EXPECT_EQ(cap_row(), kHeight - 2);
    Frames(Fft(0), 7);
    EXPECT_EQ(cap_row(), kHeight - 1);
}

TEST_F(SpectrumFakeTest, WaveformFollowsTheSamplesAndStopClears) {
    Make(400);
    m_view.SetMode(SpectrumMode::Wave);
    // Silence, or no samples at all: the line lies at half height.
    const std::vector<float> silence(1326, 0.0f);
    Fake().set_samples(silence.data(), 1326);
    Frame();
    EXPECT_TRUE(Near(Pixel(100, kTop + kHeight / 2), MakeArgb(255, 255, 255, 255), 60));
    Fake().set_samples(nullptr, 0);
    Frame();
    EXPECT_TRUE(Near(Pixel(100, kTop + kHeight / 2), MakeArgb(255, 255, 255, 255), 60));
    // A constant half-scale signal moves the line a quarter of the height down, across the 44 segments
    // (9 pixels each, 396 in all).
    const std::vector<float> half(1326, 0.5f);
    Fake().set_samples(half.data(), 1326);
    Frame();
    orvo::test::Look(orvo::test::Presented(m_window), "fake-spectrum-wave");
    for (int x : {5, 100, 390}) {
        EXPECT_TRUE(Near(Pixel(x, kTop + 75), MakeArgb(255, 255, 255, 255), 60)) << x;
        EXPECT_TRUE(Near(Pixel(x, kTop + kHeight / 2), kBackground, 6)) << x;
    }
    EXPECT_TRUE(Near(Pixel(398, kTop + 75), kBackground, 6));

    // Stopping kills the frames and clears the view.
    m_view.SetStopped(true);
    EXPECT_FALSE(m_view.Running());
    EXPECT_TRUE(Near(Pixel(100, kTop + 75), kBackground, 6));
    Fake().set_samples(silence.data(), 1326);
    orvo::testing::AdvanceAndPump(10 * SpectrumView::kTimerMs);
    EXPECT_TRUE(Near(Pixel(100, kTop + kHeight / 2), kBackground, 6));
}

}  // namespace
