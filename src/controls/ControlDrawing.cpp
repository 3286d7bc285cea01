/*
 * Implements the shared GDI+ drawing helpers as thin wrappers around the flat GDI+ API. The
 * rounded shapes build their outline with RoundRectPath and hand it to the path outline and fill
 * routines. With a radius of 0 or less they fall back to the plain rectangle routines. Every
 * drawing routine reports success only from the status of its final draw or fill call. The
 * coloured-text routines lend a temporary brush to the font set for the length of one DrawSkinText
 * call.
 */
#include "controls/ControlDrawing.h"

#include "framework/Drawing.h"

namespace {

// Tolerance used by PtInRectF, so a point within 1e-7 of an edge counts as outside.
constexpr double kPointMargin = 1e-7;

}  // namespace

GpPath* RoundRectPath(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                      std::int32_t radius) {
    // Corner diameter. For example, radius 4 on (0, 0, 20, 10) gives 8 x 8 arc boxes at (0, 0),
    // (12, 0), (12, 2) and (0, 2).
    const std::int32_t d = 2 * radius;
    GpPath* path = nullptr;
    // On failure nothing is added. Callers delete only a non-null path.
    if (GdipCreatePath(FillModeAlternate, &path) != Ok) return nullptr;
    // GDI+ measures angles clockwise from the x axis, so the arcs run top-left, top-right,
    // bottom-right, bottom-left. GDI+ joins consecutive arcs with straight edges, and closing the
    // figure adds the left edge.
    GdipAddPathArcI(path, left, top, d, d, 180, 90);
    GdipAddPathArcI(path, left + width - d, top, d, d, 270, 90);
    GdipAddPathArcI(path, left + width - d, top + height - d, d, d, 0, 90);
    GdipAddPathArcI(path, left, top + height - d, d, d, 90, 90);
    GdipClosePathFigure(path);
    return path;
}

bool DrawRectOutline(GpGraphics* graphics, ARGB colour, std::int32_t left, std::int32_t top, std::int32_t width,
                     std::int32_t height, std::optional<std::int32_t> pen_width) {
    // For example, absent or 0 gives 1 and 3 gives 3. Any other value, including a negative one,
    // is passed through unchanged.
    const std::int32_t pen_size = pen_width.value_or(0) == 0 ? 1 : *pen_width;
    GpPen* pen = nullptr;
    GdipCreatePen1(colour, static_cast<REAL>(pen_size), UnitPixel, &pen);
    const GpStatus status = GdipDrawRectangleI(graphics, pen, left, top, width, height);
    if (pen) GdipDeletePen(pen);
    return status == Ok;
}

bool DrawRoundRectOutline(GpGraphics* graphics, ARGB colour, std::int32_t left, std::int32_t top, std::int32_t width,
                          std::int32_t height, std::int32_t radius, std::optional<std::int32_t> pen_width) {
    const std::int32_t pen_size = pen_width.value_or(0) == 0 ? 1 : *pen_width;
    // Receives the already normalised size, so both branches draw with the same pen width.
    if (radius <= 0) return DrawRectOutline(graphics, colour, left, top, width, height, pen_size);
    GpPath* path = RoundRectPath(left, top, width, height, radius);
    const bool drawn = DrawPathOutline(graphics, path, colour, static_cast<float>(pen_size));
    if (path) GdipDeletePath(path);
    return drawn;
}

bool DrawPathOutline(GpGraphics* graphics, GpPath* path, ARGB colour, std::optional<float> pen_width) {
    GpPen* pen = nullptr;
    GdipCreatePen1(colour, pen_width.value_or(1.0f), UnitPixel, &pen);
    const GpStatus status = GdipDrawPath(graphics, pen, path);
    if (pen) GdipDeletePen(pen);
    return status == Ok;
}

bool FillRoundRect(GpGraphics* graphics, ARGB colour, std::int32_t left, std::int32_t top, std::int32_t width,
                   std::int32_t height, std::int32_t radius) {
    if (radius <= 0) return FillSolidRect(graphics, colour, left, top, width, height);
    GpPath* path = RoundRectPath(left, top, width, height, radius);
    const bool filled = FillPathSolid(graphics, path, colour);
    if (path) GdipDeletePath(path);
    return filled;
}

bool FillPathSolid(GpGraphics* graphics, GpPath* path, ARGB colour) {
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(colour, &brush);
    const GpStatus status = GdipFillPath(graphics, brush, path);
    if (brush) GdipDeleteBrush(brush);
    return status == Ok;
}

bool FillGradientRect(GpGraphics* graphics, const RectRecord& gradient, ARGB start, ARGB end, std::int32_t mode,
                      std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                      std::optional<std::int32_t> radius, std::span<const float> positions, std::optional<bool> gamma) {
    // The brush's own rectangle, which may differ from the filled area below.
    const GpRect brush_rect{gradient.left, gradient.top, gradient.width, gradient.height};
    GpLineGradient* brush = nullptr;
    GdipCreateLineBrushFromRectI(&brush_rect, start, end, static_cast<GpLinearGradientMode>(mode), WrapModeTile,
                                 &brush);
    if (positions.size() == 3) {
        // GdipSetLineBlend takes factors first, then positions. For example, positions {0, 0.3, 1}
        // place the colour halfway between start and end at 30% of the gradient's length.
        static constexpr REAL kFactors[3] = {0.0f, 0.5f, 1.0f};
        GdipSetLineBlend(brush, kFactors, positions.data(), 3);
    }
    GdipSetLineGammaCorrection(brush, gamma.value_or(false) ? TRUE : FALSE);
    GpStatus status = GenericError;
    // Testing value_or first means dereferencing radius is reached only when a radius is present.
    if (radius.value_or(0) > 0) {
        GpPath* path = RoundRectPath(left, top, width, height, *radius);
        status = GdipFillPath(graphics, brush, path);
        if (path) GdipDeletePath(path);
    } else {
        status = GdipFillRectangleI(graphics, brush, left, top, width, height);
    }
    if (brush) GdipDeleteBrush(brush);
    return status == Ok;
}

void DrawStyledLine(GpGraphics* graphics, std::optional<ARGB> colour, float x1, float y1, float x2, float y2,
                    std::optional<float> pen_width, std::optional<bool> dashed,
                    std::optional<std::int32_t> dash_style) {
    GpPen* pen = nullptr;
    // A world-unit pen, so the line width follows the graphics transform. The outline routines use
    // pixel pens instead.
    GdipCreatePen1(colour.value_or(0xFF000000u), pen_width.value_or(1.0f), UnitWorld, &pen);
    if (dashed.value_or(false)) GdipSetPenDashStyle(pen, static_cast<GpDashStyle>(dash_style.value_or(DashStyleDash)));
    GdipDrawLine(graphics, pen, x1, y1, x2, y2);
    if (pen) GdipDeletePen(pen);
}

void DrawTextInColour(GpGraphics* graphics, FontSet& set, const WideText& text, const RectF& rect, bool exact,
                      ARGB colour) {
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(colour, &brush);
    GpSolidFill* own = set.textBrush;
    // The temporary brush is installed only for the call. The set's own brush is restored before
    // the temporary one is deleted, so the set never points at a deleted brush.
    set.textBrush = brush;
    DrawSkinText(graphics, set, text, rect, exact);
    set.textBrush = own;
    if (brush) GdipDeleteBrush(brush);
}

void DrawTextInColour(GpGraphics* graphics, FontSet& set, const WideText& text, const std::optional<RectF>& rect,
                      ARGB colour) {
    // With no rectangle this passes an empty RectF and exact false.
    DrawTextInColour(graphics, set, text, rect.value_or(RectF{}), rect.has_value(), colour);
}

RectF MakeRectF(float x, float y, float width, float height) {
    return RectF{x, y, width, height};
}

bool PtInRectF(const RectF& rect, const PointRecord& point) {
    const double x = point.x;
    const double y = point.y;
    // The comparisons are done in double. For example, with x 0 and width 10: x 0 gives 0 > 1e-7,
    // false; x 10 gives 0 < -1e-7, false; x 5 passes both tests.
    return x - rect.x > kPointMargin && x - (static_cast<double>(rect.x) + rect.width) < -kPointMargin &&
           y - rect.y > kPointMargin && y - (static_cast<double>(rect.y) + rect.height) < -kPointMargin;
}

std::int32_t ImageWidth(GpImage* image) {
    UINT width = 0;
    if (GdipGetImageWidth(image, &width) != Ok) return 0;
    return static_cast<std::int32_t>(width);
}

std::int32_t ImageHeight(GpImage* image) {
    UINT height = 0;
    if (GdipGetImageHeight(image, &height) != Ok) return 0;
    return static_cast<std::int32_t>(height);
}

void ReplaceFontSet(FontSet& set, TextStyle& style, std::optional<bool> no_wrap, std::optional<bool> typographic) {
    // The old set is released first, and then the whole set is replaced by value.
    FreeFontSet(set);
    set = CreateFontSet(style, no_wrap, typographic);
}

std::int32_t MinInt(std::int32_t a, std::int32_t b) {
    return a < b ? a : b;
}
std::int32_t MaxInt(std::int32_t a, std::int32_t b) {
    return a > b ? a : b;
}
