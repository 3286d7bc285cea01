// Slider: drawing of the three linear styles and the ring styles (SliderStyle.h).
#include <cmath>
#include <string>

#include "controls/ControlDrawing.h"
#include "controls/Slider.h"
#include "framework/Drawing.h"
#include "framework/WideChars.h"

namespace {

// Tolerance for the thumb's x offset: at or below it the thumb counts as sitting at the track
// start and no filled part is drawn.
constexpr float kEpsilon = 1e-7f;
constexpr ARGB kMarkColour = 0x64000000;  // black at alpha 100
constexpr ARGB kFadeColour = 0x50FFFFFF;  // where the played part fades to
constexpr ARGB kKnobColour = 0xFFB02862;
constexpr ARGB kKnobPressed = 0xFFFFFF00;
constexpr ARGB kRingShade = 0x1E808080;  // grey at alpha 30

// A gradient whose brush rectangle is the filled rectangle itself, without blend or gamma.
void Gradient(GpGraphics* graphics, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
              std::int32_t radius, ARGB from, ARGB to, std::int32_t mode) {
    // A rectangle with no area is skipped, e.g. a thumb at x 0.5 passes the epsilon test but
    // truncates to tx 0, so nothing is filled.
    if (width <= 0 || height <= 0) return;
    FillGradientRect(graphics, RectRecord{left, top, width, height}, from, to, mode, left, top, width, height, radius,
                     {}, 0);
}

// Builds a pen of the given width in world units for each arc, draws the arc (angles in degrees,
// clockwise from the positive x axis, y pointing down), then frees the pen.
void Arc(GpGraphics* graphics, ARGB colour, float width, float x, float y, float w, float h, float start, float sweep) {
    GpPen* pen = nullptr;
    GdipCreatePen1(colour, width, UnitWorld, &pen);
    GdipDrawArc(graphics, pen, x, y, w, h, start, sweep);
    if (pen) GdipDeletePen(pen);
}

}  // namespace

void Slider::Draw(GpGraphics* graphics) {
    if (m_hidden) return;
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    const std::int32_t w = GetWidth();
    const std::int32_t h = GetHeight();
    // SliderStyle::None and any unlisted number fall to the default case and draw nothing.
    switch (m_style) {
        case SliderStyle::Bar:
            DrawBar(graphics, w);
            break;
        case SliderStyle::VerticalBar:
            DrawVerticalBar(graphics, h);
            break;
        case SliderStyle::SeekBar:
            DrawSeekBar(graphics, w);
            break;
        case SliderStyle::RingDisc:
        case SliderStyle::RingPlain:
        case SliderStyle::RingSweep:
            PaintRing();
            // The ring image is rebuilt on every Draw and copied opaquely over the whole control,
            // replacing whatever the buffer held there.
            BitBlt(GetBufferDc(), 0, 0, w, h, m_ring_buffer.dc, 0, 0, SRCCOPY);
            break;
        default:
            break;
    }
}

void Slider::DrawBar(GpGraphics* graphics, std::int32_t w) {
    const auto tx = static_cast<std::int32_t>(m_thumb_rect.x);
    const auto ty = static_cast<std::int32_t>(m_thumb_rect.y);
    // The mark goes first so the track and the filled part paint over it; the track starts at x
    // 15, y 20 and is 10 pixels high.
    if (m_mark_width != 0) Gradient(graphics, 15, 20, m_mark_width, 10, 5, kMarkColour, kMarkColour, 1);
    // A slider narrower than its margins has no track to draw.
    if (w - 35 > 0) FillRoundRect(graphics, m_track_colour, 15, 20, w - 35, 10, 5);
    // The filled part spans from the track start to the thumb's x, e.g. thumb x 40 fills x 15 to
    // 55, fading from the fill colour.
    if (std::fabs(m_thumb_rect.x) > kEpsilon) Gradient(graphics, 15, 20, tx, 10, 5, m_fill_colour, kFadeColour, 0);
    // Without hover no knob is drawn, and SliderThumbState::None draws none even with hover.
    if (!m_hover) return;
    if (m_thumb_state == SliderThumbState::Normal || m_thumb_state == SliderThumbState::Hover) {
        // The knob sits 11, 7 pixels inside the thumb rectangle; the pressed look adds a heavy
        // outline and two wider rings around the same centre.
        FillRoundRect(graphics, kKnobColour, tx + 11, ty + 7, 12, 12, 6);
        DrawRoundRectOutline(graphics, kKnobColour, tx + 10, ty + 6, 14, 14, 7, 1);
    } else if (m_thumb_state == SliderThumbState::Pressed) {
        DrawRoundRectOutline(graphics, kKnobColour, tx + 10, ty + 6, 14, 14, 7, 4);
        FillRoundRect(graphics, kKnobPressed, tx + 11, ty + 7, 12, 12, 6);
        DrawRoundRectOutline(graphics, kKnobColour, tx + 8, ty + 4, 18, 18, 9, 1);
        DrawRoundRectOutline(graphics, kKnobColour, tx + 5, ty + 1, 24, 24, 11, 2);
    }
}

void Slider::DrawVerticalBar(GpGraphics* graphics, std::int32_t h) {
    const auto tx = static_cast<std::int32_t>(m_thumb_rect.x);
    const auto ty = static_cast<std::int32_t>(m_thumb_rect.y);
    const auto tw = static_cast<std::int32_t>(m_thumb_rect.width);
    const auto th = static_cast<std::int32_t>(m_thumb_rect.height);
    // The vertical track always spans the full height at x 5 to 15, whatever the thumb's size.
    FillRoundRect(graphics, m_track_colour, 5, 0, 10, h, 5);
    // The part below the thumb is the filled one.
    Gradient(graphics, 5, ty, 10, h - ty, 5, m_fill_colour, kFadeColour, 1);
    // An idle thumb is white, or the fill colour while hovered, with a small dot; a hovered or
    // held one is a flat fixed colour.
    if (m_thumb_idle) {
        FillRoundRect(graphics, m_hover ? m_fill_colour : 0xFFFFFFFF, tx, ty, tw, th, tw / 2);
        FillRoundRect(graphics, m_fill_colour, 5, ty + 5, 10, 10, 5);
    } else {
        FillRoundRect(graphics, ArgbColor(0x80A080), tx, ty, tw, th, tw / 2);
    }
    // The outline is a fixed 20 by 20 at the thumb's corner, not sized from the thumb rectangle.
    DrawRoundRectOutline(graphics, 0xC8FFFFFF, tx, ty, 20, 20, 10, 2);
}

void Slider::DrawSeekBar(GpGraphics* graphics, std::int32_t w) {
    const auto tx = static_cast<std::int32_t>(m_thumb_rect.x);
    const auto ty = static_cast<std::int32_t>(m_thumb_rect.y);
    // The seek bar is a 5-pixel strip at y 20 running from x 0 over the full width.
    if (m_mark_width != 0) Gradient(graphics, 0, 20, m_mark_width, 5, 0, kMarkColour, kMarkColour, 1);
    FillSolidRect(graphics, m_track_colour, 0, 20, w, 5);
    // The played part fades from the mark colour to the fill colour, up to the thumb's x.
    if (std::fabs(m_thumb_rect.x) > kEpsilon) Gradient(graphics, 0, 20, tx, 5, 0, kMarkColour, m_fill_colour, 0);
    if (!m_hover) return;
    if (m_thumb_state == SliderThumbState::Normal || m_thumb_state == SliderThumbState::Hover) {
        // Both ends of the gradient share one colour, so the idle knob is a solid disc.
        Gradient(graphics, tx, ty + 4, 12, 12, 6, kKnobPressed, kKnobPressed, 1);
        DrawRoundRectOutline(graphics, MakeArgb(255, 202, 202, 202), tx - 1, ty + 3, 14, 14, 7, 1);
    } else if (m_thumb_state == SliderThumbState::Pressed) {
        DrawRoundRectOutline(graphics, 0x64FFFFFF, tx, ty + 4, 14, 14, 7, 4);
        Gradient(graphics, tx + 1, ty + 5, 12, 12, 6, ArgbColor(0x0000FF, 200), ArgbColor(0x0000FF, 200), 1);
    }
}

void Slider::PaintRing() {
    const std::int32_t w = GetWidth();
    const std::int32_t h = GetHeight();
    // Freeing and recreating the buffer on every paint keeps it the control's current size after a
    // move or resize.
    FreeBackBuffer(m_ring_buffer);
    m_ring_buffer = CreateBackBuffer(w, h);
    GpGraphics* g = m_ring_buffer.graphics;
    // Without a graphics nothing is drawn, yet Draw still copies the buffer.
    if (!g) return;
    GdipSetSmoothingMode(g, SmoothingModeAntiAlias);
    // The sweep ignores the minimum: value 25 with max 100 gives 90 degrees, and a maximum of 0
    // gives no arc.
    const float sweep = m_max_value != 0 ? static_cast<float>(m_value) / static_cast<float>(m_max_value) * 360.0f : 0;
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    switch (m_style) {
        case SliderStyle::RingDisc: {
            GpSolidFill* shade = nullptr;
            GdipCreateSolidFill(kRingShade, &shade);
            GdipFillPie(g, shade, 0, 0, fw - 1, fh - 1, 90, 360);
            if (shade) GdipDeleteBrush(shade);
            // Starting at 90 degrees puts the value arc's start at the bottom, inset 15 pixels
            // from the shaded disc.
            Arc(g, m_track_colour, 6, 15, 15, fw - 31, fh - 31, 90, sweep);
            Arc(g, m_track_colour, 1, 5, 5, fw - 11, fh - 11, 0, 360);
            Arc(g, m_fill_colour, 1, 20, 20, fw - 41, fh - 41, 0, 360);
            break;
        }
        case SliderStyle::RingPlain:
            Arc(g, kRingShade, 20, 10, 10, fw - 21, fh - 21, 0, 360);
            Arc(g, m_track_colour, 1, 5, 5, fw - 11, fh - 11, 0, 360);
            Arc(g, m_track_colour, 1, 15, 15, fw - 31, fh - 31, 0, 360);
            break;
        case SliderStyle::RingSweep:
            Arc(g, kRingShade, 20, 10, 10, fw - 21, fh - 21, 0, 360);
            // Both arcs share the value's sweep: a thin one from 50 degrees and a thick fill one
            // from -90, the top.
            Arc(g, m_track_colour, 3, 10, 10, fw - 21, fh - 21, 50, sweep);
            Arc(g, m_fill_colour, 6, 10, 10, fw - 21, fh - 21, -90, sweep);
            break;
        default:
            break;
    }
    // The value is drawn over the whole control with one extra pixel of height, on top of the
    // rings.
    if (m_show_value) {
        const WideText text = orvo::text::WideTextFromUtf8(std::to_string(m_value));
        DrawSkinText(g, m_value_font, text, RectF{0, 0, fw, fh + 1}, true);
    }
}
