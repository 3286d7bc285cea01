/*
 * Polls the engine's level for ChannelHandle on a timer and turns it into a count of lit marks,
 * which Draw paints under a fixed row of outlines. SetStopped starts or stops the timer. SetMode
 * changes only how the count is drawn, not whether the timer runs, so switching to title text
 * while running keeps the polling going.
 */
#include "views/LevelMeter.h"

#include <cmath>

#include "controls/ControlDrawing.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"

LevelMeter MainLevelMeter;

namespace {

// Each dot sits 2 right of its ring: the ring at x 5 is 12 wide and the dot at 7 is 8 wide, so the
// dot is centred, as it also is vertically (ring y 6-18, dot 8-16).
constexpr std::int32_t kDotX[5] = {7, 28, 48, 68, 88};
constexpr std::int32_t kRingX[5] = {5, 26, 46, 66, 86};

// floor(level / divisor), a quotient within 1e-12 of the next integer taken as that integer.
std::int32_t FloorQuotient(std::int32_t level, double divisor) {
    const double quotient = level / divisor;
    const double next = std::ceil(quotient);
    // Guards against a quotient that should be whole landing just below it through rounding, where
    // floor alone would drop a mark.
    return static_cast<std::int32_t>(next - quotient < 1e-12 ? next : std::floor(quotient));
}

}  // namespace

LevelMeter::~LevelMeter() {
    Destroy();
}

bool LevelMeter::Create(ObjectHandle parent, const RectRecord& rect, LevelMeterStyle style) {
    if (!Control::Create(parent, rect, WideText(), false)) return false;
    m_mode = style;
    m_colours[LevelColour::Low] = MakeArgb(255, 255, 201, 51);
    m_colours[LevelColour::Middle] = MakeArgb(255, 41, 207, 66);
    m_colours[LevelColour::High] = MakeArgb(255, 255, 90, 87);
    m_colours[LevelColour::Outline] = MakeArgb(100, 255, 255, 255);
    TextStyle style_text = MakeTextStyle(kTextBold | kTextAlignNear, std::nullopt, std::nullopt, ArgbColor(0xFFFFFF));
    ReplaceFontSet(m_font, style_text);
    Paint();
    return true;
}

void LevelMeter::SetStopped(bool stopped) {
    if (!stopped && m_mode != LevelMeterStyle::TitleText) {
        // No refresh here, since the marks change at the first tick; m_running follows whether the
        // timer could be set.
        m_running = SetTimer(kTimerKey, kTimerMs);
        return;
    }
    KillTimer(kTimerKey);
    m_running = false;
    m_lit = 0;
    Refresh();
}

void LevelMeter::SetMode(LevelMeterStyle style) {
    m_mode = style;
    Refresh();
}

std::int32_t LevelMeter::LitFor(LevelMeterStyle style, std::int32_t level) {
    std::int32_t lit = level;
    // A level of 12800 gives 2 lamps in five-dot style, and 20000 gives floor(5.71) = 5 bars in
    // ten-bar style. A negative result, which the error level -1 gives in both styles, becomes 1.
    if (style == LevelMeterStyle::FiveDots) lit = FloorQuotient(level, 6400.0);
    if (style == LevelMeterStyle::TenBars) lit = FloorQuotient(level, 3500.0);
    return lit < 0 ? 1 : lit;
}

void LevelMeter::OnTimer(std::int32_t key, std::int32_t) {
    if (key != kTimerKey) return;
    m_lit = LitFor(m_mode, MainAudioEngine.GetLevel(ChannelHandle).high);
    Refresh();
}

void LevelMeter::OnTimerCatchUp(std::int32_t key, std::int32_t value, std::uint64_t /*ticks*/) {
    OnTimer(key, value);
}

void LevelMeter::Draw(GpGraphics* graphics) {
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    if (m_mode == LevelMeterStyle::FiveDots) {
        DrawFiveDots(graphics);
        for (std::int32_t x : kRingX)
            DrawRoundRectOutline(graphics, m_colours[LevelColour::Outline], x, 6, 12, 12, 6, 2);
    } else if (m_mode == LevelMeterStyle::TenBars) {
        DrawTenBars(graphics);
        // The outlines are drawn after the lit bars, over all ten positions at the same x, 5 + 7n.
        for (int n = 0; n < 10; ++n) DrawRectOutline(graphics, m_colours[LevelColour::Outline], 5 + 7 * n, 6, 2, 12, 2);
    } else if (m_mode == LevelMeterStyle::TitleText) {
        WideText text;
        text.SetAnsi(TitleTexts[2]);
        DrawSkinText(graphics, m_font, text, MakeRectF(5, 5, 280, 20), true);
    }
}

void LevelMeter::DrawFiveDots(GpGraphics* graphics) {
    if (m_lit < 1 || m_lit > 5) return;
    for (int n = 1; n <= m_lit; ++n) {
        const LevelColour slot = n == 1 ? LevelColour::Low : (n == 5 ? LevelColour::High : LevelColour::Middle);
        const ARGB colour = m_colours[slot];
        FillRoundRect(graphics, colour, kDotX[n - 1], 8, 8, 8, 4);
    }
}

void LevelMeter::DrawTenBars(GpGraphics* graphics) {
    // Bars 1-2 take the low colour, 3-7 the middle and 8-10 the high; a count outside 1-10 draws
    // no bars.
    if (m_lit < 1 || m_lit > 10) return;
    for (int n = 1; n <= m_lit; ++n) {
        const LevelColour slot = n <= 2 ? LevelColour::Low : (n <= 7 ? LevelColour::Middle : LevelColour::High);
        const ARGB colour = m_colours[slot];
        DrawRectOutline(graphics, colour, 5 + 7 * (n - 1), 6, 2, 12, 2);
    }
}

void LevelMeter::OnDestroy() {
    m_running = false;
    FreeFontSet(m_font);
}
