/*
 * Plays fade, slide and zoom animations for a layered window from one bitmap snapshot. Attach
 * copies the source DC into m_snapshot and records the window's rectangle. Each step advances a
 * counter the caller holds, works out an alpha and a position or grown size, and hands a DC to
 * Show, which pushes it with UpdateLayeredWindow. Zooms first stretch the snapshot onto the larger
 * m_zoom canvas. Attach must come before any step, since every frame reads the snapshot.
 */
#include "framework/WindowAnimator.h"

#include <algorithm>

namespace {

// 255 is not a multiple of 10, so the last show tick is clamped from 260 to 255 and the last hide
// tick from -5 to 0.
constexpr std::int32_t kCounterStep = 10;
constexpr std::int32_t kCounterFull = 255;
constexpr double kSlideDistance = 40;    // pixels from the window's place at counter 0
constexpr std::int32_t kZoomSteps = 10;  // pixels the picture grows on every side
constexpr std::int32_t kZoomMargin = 2 * kZoomSteps;

}  // namespace

WindowAnimator::~WindowAnimator() {
    WindowAnimator::Detach();
}

bool WindowAnimator::Attach(HWND window, HDC source_dc, std::optional<std::int32_t> base_alpha) {
    Detach();
    m_window = window;
    UpdateRect();
    m_snapshot.CreateMemoryDc(m_window_rect.width, m_window_rect.height);
    GdipCreateFromHDC(m_snapshot.MemoryDc(), &m_snapshot_graphics);
    BitBlt(m_snapshot.MemoryDc(), 0, 0, m_window_rect.width, m_window_rect.height, source_dc, 0, 0, SRCCOPY);
    m_base_alpha = base_alpha.value_or(255);
    return true;
}

void WindowAnimator::Detach() {
    m_window_rect = RectRecord{};
    m_window = nullptr;
    // The graphics draw on the canvases' DCs, so they go first.
    if (m_snapshot_graphics) GdipDeleteGraphics(m_snapshot_graphics);
    if (m_zoom_graphics) GdipDeleteGraphics(m_zoom_graphics);
    m_snapshot_graphics = nullptr;
    m_zoom_graphics = nullptr;
    m_snapshot.Release();
    m_zoom.Release();
}

void WindowAnimator::UpdateRect() {
    RECT rect{};
    GetWindowRect(m_window, &rect);
    m_window_rect = RectRecord{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void WindowAnimator::Show(HDC source, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::int32_t alpha) {
    POINT position{x, y};
    SIZE size{width, height};
    POINT origin{0, 0};
    // Two alphas combine: the snapshot's own per-pixel alpha (AC_SRC_ALPHA) and this constant one,
    // clamped into 0-255 before the cast to BYTE so an out-of-range value cannot wrap.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(alpha, 0, 255)), AC_SRC_ALPHA};
    UpdateLayeredWindow(m_window, nullptr, &position, &size, source, &origin, 0, &blend, ULW_ALPHA);
}

void WindowAnimator::ShowFaded(std::int32_t counter, Offset offset) {
    // Integer arithmetic: base 200 at counter 130 gives 26000 / 255 = 101.
    const std::int32_t alpha = m_base_alpha * counter / kCounterFull;
    // The offset shrinks to 0 as the counter reaches 255; counter 10 gives 245 x 40 / 255 = 38.4,
    // drawn 38 pixels away after truncation.
    const double away = (kCounterFull - counter) * kSlideDistance / kCounterFull;
    double x = m_window_rect.left;
    double y = m_window_rect.top;
    switch (offset) {
        case Offset::None:
            break;
        case Offset::Left:
            x -= away;
            break;
        case Offset::Right:
            x += away;
            break;
        case Offset::Up:
            y -= away;
            break;
        case Offset::Down:
            y += away;
            break;
    }
    Show(m_snapshot.MemoryDc(), static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), m_window_rect.width,
         m_window_rect.height, alpha);
}

bool WindowAnimator::ShowStep(std::int32_t& counter, Offset offset) {
    // The window may have moved since Attach.
    if (counter < 1) UpdateRect();
    counter = std::min(counter + kCounterStep, kCounterFull);
    ShowFaded(counter, offset);
    if (counter != kCounterFull) return false;
    // The frame at 255 has already been drawn; going back to 0 lets the same variable start the
    // next animation, which re-reads the rectangle.
    counter = 0;
    return true;
}

bool WindowAnimator::HideStep(std::int32_t& counter, Offset offset) {
    // A counter of 0 or below starts a hide at full strength, so the first frame drawn is at 245.
    if (counter < 1) {
        counter = kCounterFull;
        UpdateRect();
    }
    counter = std::max(counter - kCounterStep, 0);
    ShowFaded(counter, offset);
    return counter == 0;
}

bool WindowAnimator::FadeIn(std::int32_t& counter) {
    return ShowStep(counter, Offset::None);
}
bool WindowAnimator::FadeOut(std::int32_t& counter) {
    return HideStep(counter, Offset::None);
}
bool WindowAnimator::SlideInFromLeft(std::int32_t& counter) {
    return ShowStep(counter, Offset::Left);
}
bool WindowAnimator::SlideOutToLeft(std::int32_t& counter) {
    return HideStep(counter, Offset::Left);
}
bool WindowAnimator::SlideInFromRight(std::int32_t& counter) {
    return ShowStep(counter, Offset::Right);
}
bool WindowAnimator::SlideOutToRight(std::int32_t& counter) {
    return HideStep(counter, Offset::Right);
}
bool WindowAnimator::SlideInFromTop(std::int32_t& counter) {
    return ShowStep(counter, Offset::Up);
}
bool WindowAnimator::SlideOutToTop(std::int32_t& counter) {
    return HideStep(counter, Offset::Up);
}
bool WindowAnimator::SlideInFromBottom(std::int32_t& counter) {
    return ShowStep(counter, Offset::Down);
}
bool WindowAnimator::SlideOutToBottom(std::int32_t& counter) {
    return HideStep(counter, Offset::Down);
}

bool WindowAnimator::ZoomIn(std::int32_t& counter, std::int32_t& phase) {
    return ZoomStep(counter, phase, true);
}
bool WindowAnimator::ZoomOut(std::int32_t& counter, std::int32_t& phase) {
    return ZoomStep(counter, phase, false);
}

bool WindowAnimator::ZoomStep(std::int32_t& c, std::int32_t& phase, bool zoom_in) {
    // Either value at 0 or below restarts the zoom; a finished zoom leaves c at 0, so the next
    // call restarts by itself.
    if (c < 1 || phase < 1) {
        phase = 1;
        c = 0;
        UpdateRect();
        if (m_zoom_graphics) GdipDeleteGraphics(m_zoom_graphics);
        m_zoom_graphics = nullptr;
        m_zoom.CreateMemoryDc(m_window_rect.width + kZoomMargin, m_window_rect.height + kZoomMargin);
        GdipCreateFromHDC(m_zoom.MemoryDc(), &m_zoom_graphics);
    }
    if (phase == 1) {
        c += 1;
    } else {
        // Phase 2 walks back from 10: ZoomIn by 2 (8, 6, 4, 2, 0: 5 ticks), ZoomOut by 1 (10
        // ticks), after the 10 growing ticks of phase 1.
        c -= zoom_in ? 2 : 1;
    }
    c = std::clamp(c, 0, kZoomSteps);

    GdipGraphicsClear(m_zoom_graphics, 0);
    const std::int32_t grown_width = m_window_rect.width + 2 * c;
    const std::int32_t grown_height = m_window_rect.height + 2 * c;
    m_zoom.AlphaBlendFrom(m_snapshot.MemoryDc(), 0, 0, grown_width, grown_height, 0, 0, m_window_rect.width,
                          m_window_rect.height, 255, true);

    // k is kept fractional (c / 2 is a half step on odd c); the alpha is truncated afterwards.
    const double k = phase == 1 ? c / 2.0 : ((kZoomSteps - c) + kZoomSteps) / 2.0;
    // k runs 0.5-5 in phase 1 and 6-10 in phase 2; phase 2 at c = 4 gives k = (6 + 10) / 2 = 8, so
    // base 255 yields share 204.
    const double share = m_base_alpha * k / kZoomSteps;
    const double alpha = zoom_in ? share : 255 - share;
    Show(m_zoom.MemoryDc(), m_window_rect.left - c, m_window_rect.top - c, grown_width, grown_height,
         static_cast<std::int32_t>(alpha));

    // The switch comes after drawing, so c = 10 is shown once at phase 1's alpha before phase 2
    // begins.
    if (phase == 1 && c == kZoomSteps) phase = 2;
    if (phase == 2 && c == 0) {
        if (m_zoom_graphics) GdipDeleteGraphics(m_zoom_graphics);
        m_zoom_graphics = nullptr;
        m_zoom.Release();
        c = 0;
        return true;
    }
    return false;
}
