/*
 * Animates a spectrum of ChannelHandle. SetStopped starts or stops a timer whose ticks call
 * Refresh, and Draw then paints either FFT bars (bars mode, only while running) or a waveform
 * line. DrawBars reads 512 FFT values from BASS and sums them into bars placed by LayoutFor and
 * FirstBin. It smooths each bar through s_level and tracks a falling cap through s_peak and
 * s_hold. The colour-change counter is also shared at namespace scope.
 */
#include "views/SpectrumView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "controls/ControlDrawing.h"
#include "engine/AudioEngine.h"
#include "engine/RuntimeLibrary.h"
#include "framework/Drawing.h"
#include "platform/kernel/Clock.h"

SpectrumView MainSpectrumView;

namespace {

// BASS_DATA_FFT1024 fills 512 floats, the size of the fft buffer and of the tables.
constexpr int kTable = 512;
// Above and Below treat differences within this margin as equal.
constexpr double kTolerance = 1e-7;

// The bars' smoothing, shared by every view (one-based by first FFT value, 1-512); UI thread only.
std::array<float, kTable + 1> s_level{};
std::array<std::int32_t, kTable + 1> s_peak{};
std::array<std::int32_t, kTable + 1> s_hold{};
std::array<float, 1326> s_samples{};
// Timer ticks since the last colour change, summed over all views.
std::int32_t s_frames = 0;

bool Above(double a, double b) {
    return a - b > kTolerance;
}
bool Below(double a, double b) {
    return b - a > kTolerance;
}

}  // namespace

SpectrumView::~SpectrumView() {
    Destroy();
}

bool SpectrumView::Create(ObjectHandle parent, const RectRecord& rect, std::optional<std::int32_t> bar_width,
                          std::optional<std::int32_t> gap, std::optional<std::int32_t> fall,
                          std::optional<std::int32_t> peak_fall, std::optional<std::int32_t> peak_hold,
                          std::optional<std::int32_t> draw_bars, std::optional<std::int32_t> draw_peaks) {
    // With the defaults a bar and its gap take 7 pixels and the level falls by 4% of the height
    // per frame. A cap holds for 5 frames, then drops 2 pixels a frame.
    m_bar_width = bar_width.value_or(6);
    m_gap = gap.value_or(1);
    m_fall = fall.value_or(4);
    m_peak_fall = peak_fall.value_or(2);
    m_peak_hold = peak_hold.value_or(5);
    m_draw_bars = draw_bars.value_or(1);
    m_draw_peaks = draw_peaks.value_or(1);
    m_mode = SpectrumMode::Bars;
    m_running = false;
    m_colour = MakeArgb(200, 41, 207, 66);
    return Control::Create(parent, rect, WideText(), false);
}

void SpectrumView::SetMode(SpectrumMode mode) {
    m_mode = mode;
    Refresh();
}

void SpectrumView::SetColour(ARGB colour) {
    m_colour = colour;
}

void SpectrumView::SetStopped(bool stopped) {
    // Stopping refreshes once more, so Draw runs with m_running false and paints neither bars nor
    // wave.
    if (stopped) {
        KillTimer(kTimerKey);
        m_running = false;
        Refresh();
        return;
    }
    SetTimer(kTimerKey, kTimerMs, 1);
    m_running = true;
}

void SpectrumView::OnTimer(std::int32_t key, std::int32_t) {
    if (key != kTimerKey) return;
    // Ticks from every running view add up toward 300, and the view that reaches 300 picks a
    // random colour. Each component is drawn from 10 to 200 with alpha 200, using a generator
    // seeded with the tick count.
    if (++s_frames >= 300) {
        std::mt19937 generator(static_cast<std::uint32_t>(GetTickCount()));
        std::uniform_int_distribution<int> component(10, 200);
        const int red = component(generator);
        const int green = component(generator);
        const int blue = component(generator);
        m_colour = MakeArgb(200, red, green, blue);
        s_frames = 0;
    }
    Refresh();
}

void SpectrumView::Draw(GpGraphics* graphics) {
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    if (m_mode == SpectrumMode::Wave) {
        // Wave mode ignores the rectangle and uses the view's own height, so an empty one is
        // passed.
        DrawBarOrWave(graphics, RectRecord{});
    } else if (m_mode == SpectrumMode::Bars && m_running) {
        DrawBars(graphics, RectRecord{0, 0, GetWidth(), GetHeight()});
    }
}

SpectrumView::BarLayout SpectrumView::LayoutFor(std::int32_t width) const {
    // The step is at least 1 so the division cannot be by zero. With width 400, bar 6 and gap 1,
    // the step is 7, count is 401 / 7 = 57 and bins is 256 / 58 = 4. bins is worked out before
    // count is capped at 256, and it is raised to 1 when count exceeds 255.
    const std::int32_t step = std::max(1, m_bar_width + m_gap);
    std::int32_t count = (width + m_gap) / step;
    std::int32_t bins = 256 / (count + 1);
    count = std::min(count, 256);
    bins = std::max(bins, 1);
    return BarLayout{count, bins};
}

std::int32_t SpectrumView::FirstBin(std::int32_t bar, std::int32_t count) const {
    const std::int32_t x = (m_bar_width + m_gap) * (bar - 1);
    // The start is the bar's pixel offset plus 512 / count, capped at 512. For example, bar 3 of
    // 57 with step 7 starts at 14 + 8 = 22. A bar whose start is capped sums nothing, so it shows
    // only its falling level.
    return std::min(kTable, x + kTable / std::max(count, 1));
}

void SpectrumView::DrawBars(GpGraphics* graphics, const RectRecord& rect) {
    // Bars of no width, or a view of no size, draw nothing.
    if (m_bar_width + m_gap < 1 || rect.width <= 0 || rect.height <= 0) return;
    std::array<float, kTable> fft{};
    // A failed read (-1) leaves the frame undrawn.
    if (ORVO_BASS(BASS_ChannelGetData)(ChannelHandle, fft.data(), BASS_DATA_FFT1024) == static_cast<DWORD>(-1)) return;
    const BarLayout layout = LayoutFor(rect.width);
    const std::int32_t h = rect.height;
    // m_fall is a percentage of the full height, taken off the level on each frame the bar does
    // not rise.
    const float f = static_cast<float>(m_fall) / 100.0f;
    for (std::int32_t i = 1; i <= layout.count; ++i) {
        const std::int32_t x = (m_bar_width + m_gap) * (i - 1);
        const std::int32_t k = FirstBin(i, layout.count);
        // Values k + 1 .. k + bins (one-based), kept inside the 512 read.
        float s = 0;
        for (std::int32_t j = k + 1; j <= std::min(k + layout.bins, kTable); ++j) s += fft[static_cast<size_t>(j - 1)];
        // Weighted by ln(k + 2), so later bins count more: k 0 gives x0.69 and k 22 gives x3.18.
        s = static_cast<float>(s * std::log(static_cast<double>(k) + 2.0));
        // Small sums are multiplied by 10 and the rest by pi; anything then above 0.8 is cut to
        // 40% and capped at 1. For example, 0.5 becomes 1.57 and then 0.63, while 3.0 becomes
        // 9.42, then 3.77, then 1.
        s = Below(s, 0.01) ? s * 10.0f : static_cast<float>(s * 3.1415926535);
        if (Above(s, 0.8)) {
            s *= 0.4f;
            if (Above(s, 1.0)) s = 1.0f;
        }
        float& level = s_level[static_cast<size_t>(k)];
        // A bar jumps straight up to a higher value but falls at most f per frame. For example,
        // level 0.5 with f 0.04 and a new value of 0.3 shows 0.46. s_level is keyed by k, the
        // bar's first bin.
        if (Above(s, level - f)) {
            level = s;
        } else {
            level -= f;
            if (Below(level, 0.0)) level = 0;
            s = level;
        }
        // For example, height 60 and s 0.25 give top 45 and a bar 15 pixels tall.
        const std::int32_t top = std::max(0, static_cast<std::int32_t>(h * (1.0 - s)));
        const RectRecord bar{x, top, m_bar_width, h - top};  // left, top, width, height
        if (m_draw_bars) DrawBarOrWave(graphics, bar);
        if (m_draw_peaks) {
            std::int32_t& peak = s_peak[static_cast<size_t>(k)];
            std::int32_t& hold = s_hold[static_cast<size_t>(k)];
            const std::int32_t v = h - top;
            // A taller bar pushes the cap up and resets the hold. Otherwise hold counts down each
            // frame, and once it is below 0 the cap drops m_peak_fall pixels per frame while above
            // 1, never going below 0.
            if (v > peak) {
                peak = v;
                hold = m_peak_hold;
            } else {
                --hold;
                if (hold < 0) {
                    if (peak > 1) peak -= m_peak_fall;
                    if (peak < 0) peak = 0;
                }
            }
            // Kept inside the view: a cap at 0 sits on the bottom row, h - 1.
            const std::int32_t y = std::clamp(h - peak, 0, std::max(0, h - 1));
            DrawPeakCap(graphics, RectRecord{x, y, m_bar_width, 0});
        }
    }
}

void SpectrumView::DrawBarOrWave(GpGraphics* graphics, const RectRecord& rect, std::int32_t) {
    if (m_mode == SpectrumMode::Bars) {
        // A translucent white column fills the bar one pixel lower, then the gradient from
        // m_colour covers all of it except the last 5 pixels.
        FillSolidRect(graphics, MakeArgb(100, 255, 255, 255), rect.left, rect.top + 1, rect.width, rect.height);
        const RectRecord area{rect.left, rect.top + 1, rect.width, rect.height - 5};
        FillGradientRect(graphics, area, m_colour, MakeArgb(100, 255, 255, 255), 1, area.left, area.top, area.width,
                         area.height, std::nullopt, {});
    } else if (m_mode == SpectrumMode::Wave) {
        // Zeroed first so that samples GetSamples leaves unfilled read as silence. The read
        // happens even when stopped, before the m_running check.
        s_samples.fill(0.0f);
        MainAudioEngine.GetSamples(ChannelHandle, s_samples.data(), static_cast<int>(s_samples.size()));
        if (!m_running) return;
        const float h = static_cast<float>(GetHeight());
        const auto y = [h](int j) { return s_samples[static_cast<size_t>(j - 1)] * h / 2 + h / 2; };
        // Draws 44 segments, each 9 pixels wide, from x 0 to 396; each joins one-based samples 5n
        // and 5(n + 1), so samples 5 to 225 are drawn. A sample in -1..1 maps to 0..h; with h 80,
        // a sample of 0.5 gives 60.
        for (int n = 1; n <= 44; ++n) {
            DrawStyledLine(graphics, MakeArgb(255, 255, 255, 255), static_cast<float>(9 * (n - 1)), y(5 * n),
                           static_cast<float>(9 * n), y(5 * (n + 1)), 2.0f);
        }
    }
}

void SpectrumView::DrawPeakCap(GpGraphics* graphics, const RectRecord& rect) {
    // Caps are drawn only in bars mode, as a 1-pixel line from the bar's left edge to its right
    // edge less one.
    if (m_mode != SpectrumMode::Bars) return;
    DrawStyledLine(graphics, MakeArgb(180, 255, 255, 255), static_cast<float>(rect.left), static_cast<float>(rect.top),
                   static_cast<float>(rect.left + rect.width - 1), static_cast<float>(rect.top), 1.0f);
}
