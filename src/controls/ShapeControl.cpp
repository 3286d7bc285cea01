/*
 * Draws one fixed figure into the control's buffer, using a solid brush and a pen made fresh on
 * each Draw. Create stores the kind, radius, border and fill, then paints once. Of the accessors,
 * only FillColour refreshes; the other four leave the repaint to the owner. DrawsNothing is true
 * only when both colours have zero alpha, and OnDestroy returns every field to zero with the kind
 * back at Rectangle.
 */
#include "controls/ShapeControl.h"

#include <array>

#include "controls/ControlDrawing.h"

ShapeControl::~ShapeControl() {
    Destroy();
}

bool ShapeControl::Create(ObjectHandle parent, const RectRecord& rect, ShapeKind kind, std::int32_t radius,
                          std::optional<float> border_width, ARGB border_colour, ARGB fill_colour, bool visible,
                          bool disabled) {
    // The caption is empty and the control is not focusable (false); on failure no field is set.
    if (!Control::Create(parent, rect, WideText{}, false, visible, disabled)) return false;
    m_border_colour = border_colour;
    m_kind = kind;
    m_radius = radius;
    // An absent width gives 1; a given width is truncated, so 1.5 gives 1 and 0.9 gives 0.
    m_border_width = static_cast<std::int32_t>(border_width.value_or(1.0f));
    m_fill_colour = fill_colour;
    Paint(false, false);
    return true;
}

ShapeKind ShapeControl::Kind(std::optional<ShapeKind> kind) {
    if (kind) m_kind = *kind;
    return m_kind;
}

ARGB ShapeControl::BorderColour(std::optional<ARGB> colour) {
    if (colour) m_border_colour = *colour;
    return m_border_colour;
}

std::int32_t ShapeControl::Radius(std::optional<std::int32_t> radius) {
    if (radius) m_radius = *radius;
    return m_radius;
}

std::int32_t ShapeControl::BorderWidth(std::optional<std::int32_t> width) {
    if (width) m_border_width = *width;
    return m_border_width;
}

ARGB ShapeControl::FillColour(std::optional<ARGB> colour) {
    if (colour) {
        m_fill_colour = *colour;
        Refresh();
    }
    return m_fill_colour;
}

void ShapeControl::Draw(GpGraphics* graphics) {
    // The figure spans 0..W and 0..H, so a one-pixel outline lies on the buffer's last column and row.
    const auto w = static_cast<REAL>(m_rect.width - 1);
    const auto h = static_cast<REAL>(m_rect.height - 1);
    GpSolidFill* brush = nullptr;
    GpPen* pen = nullptr;
    GdipCreateSolidFill(m_fill_colour, &brush);
    GdipCreatePen1(m_border_colour, static_cast<REAL>(m_border_width), UnitPixel, &pen);

    // Triangles: outlined first, then filled, so the fill covers the inner half of the outline.
    const auto triangle = [&](std::array<GpPointF, 3> points) {
        GdipDrawPolygon(graphics, pen, points.data(), 3);
        GdipFillPolygon(graphics, brush, points.data(), 3, FillModeAlternate);
    };
    switch (m_kind) {
        // The rectangle, rounded rectangle and ellipse fill first and outline second, so the whole
        // pen lies over the fill, the reverse of the triangles.
        case ShapeKind::Rectangle:
            GdipFillRectangle(graphics, brush, 0, 0, w, h);
            GdipDrawRectangle(graphics, pen, 0, 0, w, h);
            break;
        case ShapeKind::RoundRect: {
            // The path uses the same one-pixel-smaller size as w and h, and is deleted only when
            // it was made.
            GpPath* path = RoundRectPath(0, 0, m_rect.width - 1, m_rect.height - 1, m_radius);
            GdipFillPath(graphics, brush, path);
            GdipDrawPath(graphics, pen, path);
            if (path) GdipDeletePath(path);
            break;
        }
        case ShapeKind::Ellipse:
            GdipFillEllipse(graphics, brush, 0, 0, w, h);
            GdipDrawEllipse(graphics, pen, 0, 0, w, h);
            break;
        case ShapeKind::LeftEdge:
            // The four line kinds use only the pen; the fill colour has no effect on them.
            GdipDrawLine(graphics, pen, 0, 0, 0, h);
            break;
        case ShapeKind::TopEdge:
            GdipDrawLine(graphics, pen, 0, 0, w, 0);
            break;
        case ShapeKind::DiagonalDown:
            GdipDrawLine(graphics, pen, 0, 0, w, h);
            break;
        case ShapeKind::DiagonalUp:
            // DiagonalUp runs from the top-right corner to the bottom-left one.
            GdipDrawLine(graphics, pen, w, 0, 0, h);
            break;
        case ShapeKind::TriangleUp:
            // The apex sits at half of w: a 21-pixel-wide control gives w = 20 and an apex at x
            // 10.
            triangle({GpPointF{w / 2, 0}, GpPointF{0, h}, GpPointF{w, h}});
            break;
        case ShapeKind::TriangleDown:
            triangle({GpPointF{0, 0}, GpPointF{w, 0}, GpPointF{w / 2, h}});
            break;
        case ShapeKind::TriangleBottomLeft:
            triangle({GpPointF{0, 0}, GpPointF{0, h}, GpPointF{w, h}});
            break;
        case ShapeKind::TriangleBottomRight:
            triangle({GpPointF{w, 0}, GpPointF{0, h}, GpPointF{w, h}});
            break;
    }
    if (pen) GdipDeletePen(pen);
    if (brush) GdipDeleteBrush(brush);
}

bool ShapeControl::DrawsNothing() const {
    // Alpha is the top byte of an ARGB value: a fill of 0x00FFFFFF with a border of 0 gives true,
    // and any nonzero alpha in either colour gives false.
    return (m_fill_colour >> 24) == 0 && (m_border_colour >> 24) == 0;
}

void ShapeControl::OnDestroy() {
    m_kind = ShapeKind::Rectangle;
    m_radius = 0;
    m_border_width = 0;
    m_border_colour = 0;
    m_fill_colour = 0;
}
