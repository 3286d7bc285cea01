/*
 * Creates and draws BarShape. Create stores the kind, rectangle, colour and line options only
 * after the base creation succeeds, then paints once. Draw reads those fields on every paint and
 * draws from the origin at the creation rectangle's width and height.
 */
#include "controls/BarShape.h"

#include "controls/ControlDrawing.h"
#include "framework/Drawing.h"

namespace {

// A Line or DashedLine shape shorter than about 6 pixels puts this line at or beyond its bottom
// edge.
constexpr float kLineY = 5.0f;  // pixels below the top, whatever the height

}  // namespace

BarShape::~BarShape() {
    Destroy();
}

bool BarShape::Create(ObjectHandle parent, const RectRecord& rect, ARGB colour, BarKind kind,
                      std::optional<float> line_width, std::optional<std::int32_t> dash_style) {
    // On failure no field is set, so Draw keeps the defaults, and BarKind::None draws nothing.
    if (!Control::Create(parent, rect, WideText{}, false, true, false)) return false;
    m_kind = kind;
    m_bar_rect = rect;
    m_colour = colour;
    m_dash_style = dash_style;
    m_line_width = line_width;
    // Runs last because Draw reads every field set above.
    Paint(false, false);
    return true;
}

void BarShape::Draw(GpGraphics* graphics) {
    const std::int32_t w = m_bar_rect.width;
    const std::int32_t h = m_bar_rect.height;
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    switch (m_kind) {
        case BarKind::Filled:
            FillSolidRect(graphics, m_colour, 0, 0, w, h);
            break;
        case BarKind::Pill:
            // A radius of half the height makes the ends semicircles. For example, h = 20 gives a
            // radius of 10, and an odd height such as 21 truncates 10.5 to 10.
            FillRoundRect(graphics, m_colour, 0, 0, w, h, static_cast<std::int32_t>(h * 0.5));
            break;
        case BarKind::Line:
            // The line runs from x = 0 to the full width. Its width comes from the optional, so
            // its absent case is left to DrawStyledLine.
            DrawStyledLine(graphics, m_colour, 0, kLineY, static_cast<float>(w), kLineY, m_line_width, false);
            break;
        case BarKind::DashedLine:
            DrawStyledLine(graphics, m_colour, 0, kLineY, static_cast<float>(w), kLineY, m_line_width, true,
                           m_dash_style);
            break;
        case BarKind::None:
            break;
    }
}
