// Classic GDI drawing with the selected pen, brush and font. GDI writes colour bytes and leaves the
// alpha byte of a 32-bpp DIB at 0, and draws shapes without anti-aliasing; both are kept here. The
// shape is rendered into a coverage mask first and then written into the pixels within the clip.

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/gdi/CairoUtil.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FontAlias.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/CodePage.h"

using namespace orvo::gdi;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Bundles the device context and the draw target that one drawing call resolves from its HDC; each
// public entry point fills one with Begin before touching pixels.
struct Op {
    DeviceContext* dc = nullptr;
    DrawTarget target;
};

// False when the handle names no usable device context, in which case op is not to be used; every
// drawing entry point returns its failure value on false.
bool Begin(HDC hdc, Op* op) {
    return AcquireDc(hdc, &op->target, &op->dc);
}

// Address of pixel (x, y) in the target's 32-bit image, found from the row stride, so rows may be
// padded; no bounds check, so callers keep x and y inside the clip.
uint32_t* PixelAt(const DrawTarget& t, int x, int y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(t.surface) +
                                       static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(t.surface)) +
           x;
}

// Packs a COLORREF as 0x00RRGGBB, leaving the top (alpha) byte 0 as GDI does in a 32-bpp DIB.
uint32_t GdiPixel(COLORREF c) {
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

COLORREF SysColour(uintptr_t index) {
    // The few system colours a brush handle of COLOR_x + 1 can name (classic Windows values).
    switch (index) {
        // Each case is the index after the +1 is removed by BrushColour; any index not listed
        // falls to the light grey default.
        case 1:
            return RGB(0, 0, 0);  // COLOR_BACKGROUND (desktop)
        case 5:
            return RGB(255, 255, 255);  // COLOR_WINDOW
        case 6:
            return RGB(100, 100, 100);  // COLOR_WINDOWFRAME
        case 8:
            return RGB(0, 0, 0);  // COLOR_WINDOWTEXT
        case 13:
            return RGB(0, 120, 215);  // COLOR_HIGHLIGHT
        case 14:
            return RGB(255, 255, 255);  // COLOR_HIGHLIGHTTEXT
        case 15:
            return RGB(240, 240, 240);  // COLOR_BTNFACE
        default:
            return RGB(192, 192, 192);
    }
}

// The colour of a brush handle as user32 reads it: a real brush, or COLOR_x + 1. False for a hollow
// or bad brush.
bool BrushColour(HGDIOBJ handle, COLORREF* colour) {
    // Handles 1 to 31 are read as COLOR_x + 1 rather than as objects, e.g. handle 6 gives
    // SysColour(5), white for COLOR_WINDOW.
    const auto value = reinterpret_cast<uintptr_t>(handle);
    if (value > 0 && value <= 31) {
        *colour = SysColour(value - 1);
        return true;
    }
    Brush* brush = Find<Brush>(handle);
    // Only solid brushes yield a colour; hatched, pattern and hollow brushes make the caller fail.
    if (!brush || brush->log.lbStyle != BS_SOLID) return false;
    *colour = brush->log.lbColor;
    return true;
}

bool SelectedBrush(const Op& op, COLORREF* colour) {
    // Uses the DC's copy of the selected brush, so a non-solid selection skips the fill rather
    // than failing the call.
    if (op.dc->brush_log.lbStyle != BS_SOLID) return false;
    *colour = op.dc->brush_log.lbColor;
    return true;
}

// Sets up the selected pen on cr; false for PS_NULL.
bool SelectedPen(const Op& op, cairo_t* cr, COLORREF* colour) {
    const LOGPEN& pen = op.dc->pen_log;
    // The low four bits hold the line style; the end-cap and join bits above them are not read.
    const UINT style = pen.lopnStyle & 0x0F;
    if (style == PS_NULL) return false;
    *colour = pen.lopnColor;
    // Widths below 1, including 0, draw as one pixel; wider pens get round caps and joins.
    const double width = std::max<LONG>(1, pen.lopnWidth.x);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, width > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    // Cosmetic dash patterns of one-pixel pens, in pixels.
    static const double dash[] = {18, 6}, dot[] = {3, 3}, dash_dot[] = {9, 6, 3, 6},
                        dash_dot_dot[] = {9, 3, 3, 3, 3, 3};
    // Dash patterns apply only to one-pixel pens, so a wide pen of any dashed style strokes solid.
    if (width <= 1) {
        switch (style) {
            case PS_DASH:
                cairo_set_dash(cr, dash, 2, 0);
                break;
            case PS_DOT:
                cairo_set_dash(cr, dot, 2, 0);
                break;
            case PS_DASHDOT:
                cairo_set_dash(cr, dash_dot, 4, 0);
                break;
            case PS_DASHDOTDOT:
                cairo_set_dash(cr, dash_dot_dot, 6, 0);
                break;
            default:
                break;
        }
    }
    return true;
}

// A coverage mask the size of the target, drawn by shape(cr) in device coordinates.
struct Mask {
    SurfacePtr surface;
    CairoPtr cr;
    explicit Mask(const DrawTarget& t) {
        // A8 surface covering the whole target, so mask and pixel coordinates match one to one and
        // Apply can index both with the same x and y.
        surface.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, t.width, t.height));
        cr.reset(cairo_create(surface.get()));
        // Shapes are drawn aliased, so their coverage is only 0 or 255; text turns grey
        // anti-aliasing back on for its own mask.
        cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    }
};

// Writes colour where the mask covers, inside the clip, and leaves alpha 0 there; reports the change.
void Apply(Op& op, Mask& mask, COLORREF colour) {
    // Drops the context so nothing more is drawn, and the flush makes all drawing visible in the
    // raw mask data read below.
    mask.cr.reset();
    cairo_surface_flush(mask.surface.get());
    const unsigned char* m = cairo_image_surface_get_data(mask.surface.get());
    const int mstride = cairo_image_surface_get_stride(mask.surface.get());
    const uint32_t c = GdiPixel(colour);
    const cairo_region_t* clip = op.target.clip.get();
    // Bounding box of the pixels written, start inverted so that x1 < x0 means nothing changed and
    // Touched is not called.
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;  // what changed
    const int n = cairo_region_num_rectangles(clip);
    // Walks only the clip's rectangles, so pixels outside the clip are never read or written even
    // where the mask covers.
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(clip, i, &r);
        for (int y = r.y; y < r.y + r.height; ++y) {
            uint32_t* row = PixelAt(op.target, 0, y);
            const unsigned char* mrow = m + static_cast<ptrdiff_t>(y) * mstride;
            for (int x = r.x; x < r.x + r.width; ++x) {
                const uint32_t cover = mrow[x];
                if (!cover) continue;
                // Full coverage stores the packed colour directly; partial coverage, which only
                // text masks produce, blends below.
                if (cover == 255) {
                    row[x] = c;
                } else {
                    const uint32_t old = row[x];
                    uint32_t out = 0;
                    // Blends the three colour bytes separately and rounds; alpha is never written,
                    // so it becomes 0. E.g. old 0, colour 255, cover 128 gives (0 + 255·128 + 127)
                    // / 255 = 128.
                    for (int s = 0; s < 24; s += 8) {
                        const uint32_t v =
                            (((old >> s) & 0xFF) * (255 - cover) + ((c >> s) & 0xFF) * cover + 127) / 255;
                        out |= v << s;
                    }
                    row[x] = out;
                }
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    // Reports one rectangle spanning all written pixels, e.g. pixels at x 3 and 7 on row 2 give
    // {3, 2, 5, 1}.
    if (x1 >= x0) op.dc->Touched(cairo_rectangle_int_t{x0, y0, x1 - x0 + 1, y1 - y0 + 1}, op.target);
}

// Fills the current path of a fresh mask with the brush, then strokes it with the pen.
template <class Path>
BOOL FillAndStroke(HDC hdc, Path path, bool fill) {
    // Calls path up to twice, once per mask, so path must build the same geometry each time and
    // must not rely on an existing current point.
    Op op;
    if (!Begin(hdc, &op)) return FALSE;
    COLORREF colour;
    // The fill runs before and in a separate mask from the stroke, so the outline is painted over
    // the filled interior; even-odd decides self-overlapping parts.
    if (fill && SelectedBrush(op, &colour)) {
        Mask mask(op.target);
        path(mask.cr.get());
        cairo_set_fill_rule(mask.cr.get(), CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(mask.cr.get());
        Apply(op, mask, colour);
    }
    // The stroke is tried even when there is no fill or the brush is not solid; the call still
    // returns TRUE when the pen is PS_NULL and nothing is drawn.
    Mask mask(op.target);
    if (SelectedPen(op, mask.cr.get(), &colour)) {
        path(mask.cr.get());
        cairo_stroke(mask.cr.get());
        Apply(op, mask, colour);
    }
    return TRUE;
}

// An ellipse inscribed in the pixel-centre box of [l, r) x [t, b).
void EllipsePath(cairo_t* cr, int l, int t, int r, int b) {
    // Centre and radii put the curve on pixel centres: l 0, r 10 gives cx 5, rx 4.5, spanning 0.5
    // to 9.5, the centres of pixels 0 through 9; radii never drop below half a pixel.
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    const double rx = std::max(0.5, (std::abs(r - l) - 1) / 2.0), ry = std::max(0.5, (std::abs(b - t) - 1) / 2.0);
    // Scaling a unit circle makes an ellipse; restoring the matrix before stroking keeps the pen
    // width uniform instead of scaled by rx and ry.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

enum class ArcKind { Arc, Chord };

BOOL ArcShape(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2, ArcKind kind) {
    // Uses the same centre and radii as EllipsePath so an arc lies on the matching ellipse.
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    const double rx = std::max(0.5, (std::abs(r - l) - 1) / 2.0), ry = std::max(0.5, (std::abs(b - t) - 1) / 2.0);
    // GDI draws counter-clockwise on screen from the radial through (x1, y1) to the one through
    // (x2, y2); with y pointing down that is a decreasing angle.
    const double a1 = std::atan2((y1 - cy) / ry, (x1 - cx) / rx);
    // Dividing by the radii maps the radial points onto the unit circle drawn below, so the angles
    // match the scaled path.
    double a2 = std::atan2((y2 - cy) / ry, (x2 - cx) / rx);
    // Forces a2 below a1 so the negative arc always runs the full way round from a1 to a2; equal
    // points give a whole ellipse.
    if (a2 >= a1) a2 -= 2 * kPi;
    auto path = [&](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, 0, 0, 1, a1, a2);
        // Closing a chord adds the straight line between the two arc ends; a plain arc stays open
        // and is not filled.
        if (kind != ArcKind::Arc) cairo_close_path(cr);
        cairo_restore(cr);
    };
    return FillAndStroke(hdc, path, kind != ArcKind::Arc);
}

BOOL FillRegionWith(HDC hdc, const cairo_region_t* region, COLORREF colour) {
    Op op;
    // A null region fails after the DC is resolved; an empty one draws nothing and still returns
    // TRUE.
    if (!Begin(hdc, &op) || !region) return FALSE;
    Mask mask(op.target);
    const int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        cairo_rectangle(mask.cr.get(), r.x, r.y, r.width, r.height);
    }
    // The region's rectangles do not overlap, so the default winding fill covers each pixel once;
    // Apply then trims to the clip.
    cairo_fill(mask.cr.get());
    Apply(op, mask, colour);
    return TRUE;
}

BOOL InvertRegion(HDC hdc, const cairo_region_t* region) {
    Op op;
    if (!Begin(hdc, &op) || !region) return FALSE;
    RegionPtr area(cairo_region_copy(region));
    // Inverting works on pixels directly, so the clip is applied here instead of through a mask.
    cairo_region_intersect(area.get(), op.target.clip.get());
    const int n = cairo_region_num_rectangles(area.get());
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(area.get(), i, &r);
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                // XOR flips the three colour bytes and the mask clears alpha, so inverting twice
                // restores the colour but not a nonzero alpha.
                uint32_t* p = PixelAt(op.target, x, y);
                *p = (*p ^ 0x00FFFFFFu) & 0x00FFFFFFu;
            }
        }
    }
    if (!cairo_region_is_empty(area.get())) {
        cairo_rectangle_int_t extents;
        cairo_region_get_extents(area.get(), &extents);
        op.dc->Touched(extents, op.target);
    }
    return TRUE;
}

RegionPtr RectRegion(const RECT& rc) {
    // Normalises a reversed rect, e.g. left 10, right 4 becomes x 4, width 6, so reversed input
    // fills the same pixels.
    const cairo_rectangle_int_t r{std::min(rc.left, rc.right), std::min(rc.top, rc.bottom),
                                  std::abs(rc.right - rc.left), std::abs(rc.bottom - rc.top)};
    return RegionPtr(cairo_region_create_rectangle(&r));
}

// --- Text ---

struct TextLayout {
    PangoLayout* layout = nullptr;
    int ascent = 0;  // pixels
    int height = 0;  // ascent + descent, the cell height
    int width = 0;   // logical width including the extra spacing
    // Owns one reference to the layout and drops it here; copying an instance would hand the same
    // reference to two owners.
    ~TextLayout() {
        if (layout) g_object_unref(layout);
    }
};

PangoFontDescription* FontFor(const LOGFONTW& f) {
    std::u16string face;
    // The face name ends at its first NUL or at LF_FACESIZE characters, whichever comes first.
    for (int i = 0; i < LF_FACESIZE && f.lfFaceName[i]; ++i) face.push_back(f.lfFaceName[i]);
    std::string family = ResolveFontFamily(face);
    // An unresolvable face falls back to the resolved dialog family, then to "Sans" if that too is
    // empty.
    if (family.empty()) family = ResolveFontFamilyUtf8("MS Shell Dlg");
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.empty() ? "Sans" : family.c_str());
    // Only two weights are used: 600 and above is bold, everything else normal.
    pango_font_description_set_weight(desc, f.lfWeight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, f.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

bool LayoutText(cairo_t* cr, const DeviceContext& dc, std::u16string_view text, TextLayout* out) {
    const LOGFONTW& f = dc.font_log;
    PangoFontDescription* desc = FontFor(f);
    // lfHeight < 0 is the em height; > 0 the cell height (ascent + descent); 0 a 16-pixel cell.
    const int requested = f.lfHeight == 0 ? 16 : std::abs(f.lfHeight);
    // First sizes the font so its em equals the requested height, which is right as it stands for
    // negative lfHeight.
    pango_font_description_set_absolute_size(desc, requested * PANGO_SCALE);
    out->layout = pango_cairo_create_layout(cr);
    // For a cell height the size is scaled by requested / cell: a 20-pixel request whose font
    // measures 24 pixels of ascent plus descent is resized to 20·20 / 24 ≈ 16.7 pixels, bringing
    // the cell back to about 20.
    if (f.lfHeight >= 0) {
        PangoFontMetrics* metrics = pango_context_get_metrics(pango_layout_get_context(out->layout), desc, nullptr);
        const int cell = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
        pango_font_metrics_unref(metrics);
        if (cell > 0) {
            pango_font_description_set_absolute_size(desc,
                                                     double(requested) * requested * PANGO_SCALE * PANGO_SCALE / cell);
        }
    }
    pango_layout_set_font_description(out->layout, desc);
    const std::string utf8 = orvo::cp::WideToUtf8(text);
    pango_layout_set_text(out->layout, utf8.c_str(), static_cast<int>(utf8.size()));
    PangoAttrList* attrs = pango_attr_list_new();
    if (f.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (f.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    // The extra character spacing is in pixels and converted to Pango units; it widens the logical
    // width measured below.
    if (dc.char_extra) pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(dc.char_extra * PANGO_SCALE));
    pango_layout_set_attributes(out->layout, attrs);
    pango_attr_list_unref(attrs);
    // Metrics are read again with the final size, so ascent and height match the font actually
    // laid out; PANGO_PIXELS rounds each to whole pixels.
    PangoFontMetrics* metrics = pango_context_get_metrics(pango_layout_get_context(out->layout), desc, nullptr);
    out->ascent = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics));
    out->height = out->ascent + PANGO_PIXELS(pango_font_metrics_get_descent(metrics));
    pango_font_metrics_unref(metrics);
    pango_font_description_free(desc);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(out->layout, nullptr, &logical);
    out->width = logical.width;
    // Always succeeds; callers do not check the result.
    return true;
}

BOOL TextOutWide(HDC hdc, int x, int y, std::u16string_view text) {
    Op op;
    if (!Begin(hdc, &op)) return FALSE;
    // Empty text succeeds only after the DC resolves, and paints no background.
    if (text.empty()) return TRUE;
    Mask mask(op.target);
    cairo_set_antialias(mask.cr.get(), CAIRO_ANTIALIAS_GRAY);
    TextLayout layout;
    LayoutText(mask.cr.get(), *op.dc, text, &layout);
    const UINT align = op.dc->text_align;
    // With TA_UPDATECP the current position replaces the given x and y.
    if (align & TA_UPDATECP) {
        x = op.dc->position.x;
        y = op.dc->position.y;
    }
    int left = x;
    // TA_CENTER includes the TA_RIGHT bit, so it is tested first with an equality check;
    // TA_BASELINE and TA_BOTTOM share a bit the same way.
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - layout.width / 2;
    else if (align & TA_RIGHT)
        left = x - layout.width;
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - layout.ascent;
    else if (align & TA_BOTTOM)
        top = y - layout.height;
    // The opaque background is applied before the text, so the text lands on top of it, and its
    // box uses the logical width and cell height.
    if (op.dc->bk_mode == OPAQUE) {
        Mask back(op.target);
        cairo_rectangle(back.cr.get(), left, top, layout.width, layout.height);
        cairo_fill(back.cr.get());
        Apply(op, back, op.dc->bk_color);
    }
    cairo_move_to(mask.cr.get(), left, top);
    pango_cairo_show_layout(mask.cr.get(), layout.layout);
    Apply(op, mask, op.dc->text_color);
    // Only left-aligned output advances the current position; centred text carries the TA_RIGHT
    // bit, so it leaves the position unchanged too.
    if ((align & TA_UPDATECP) && !(align & TA_RIGHT)) op.dc->position.x += layout.width;
    return TRUE;
}

BOOL TextExtentWide(HDC hdc, std::u16string_view text, SIZE* size) {
    DeviceContext* dc = FindDc(hdc);
    if (!dc || !size) return FALSE;
    // A 1×1 surface is enough: the context only supplies a font map for measuring.
    SurfacePtr scratch(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    CairoPtr cr(cairo_create(scratch.get()));
    TextLayout layout;
    LayoutText(cr.get(), *dc, text, &layout);
    *size = SIZE{text.empty() ? 0 : layout.width, layout.height};
    return TRUE;
}

std::u16string_view WideText(LPCWSTR text, int length) {
    // A null pointer or non-positive length gives an empty view.
    if (!text || length <= 0) return {};
    return std::u16string_view(text, static_cast<size_t>(length));
}

}  // namespace

COLORREF GetPixel(HDC hdc, int x, int y) {
    Op op;
    // Points outside the clip, including any outside the surface, return CLR_INVALID rather than
    // reading memory.
    if (!Begin(hdc, &op) || !cairo_region_contains_point(op.target.clip.get(), x, y)) return CLR_INVALID;
    const uint32_t p = *PixelAt(op.target, x, y);
    // Unpacks 0x00RRGGBB back into COLORREF byte order, ignoring the alpha byte.
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
    Op op;
    if (!Begin(hdc, &op) || !cairo_region_contains_point(op.target.clip.get(), x, y)) return CLR_INVALID;
    *PixelAt(op.target, x, y) = GdiPixel(colour);
    op.dc->Touched(cairo_rectangle_int_t{x, y, 1, 1}, op.target);
    // Returns the colour written, with the top byte cleared.
    return colour & 0x00FFFFFFu;
}

COLORREF GetNearestColor(HDC hdc, COLORREF colour) {
    // There is no palette reduction: any colour is its own nearest, less its top byte.
    return FindDc(hdc) ? colour & 0x00FFFFFFu : CLR_INVALID;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return FALSE;
    // previous is optional and receives the position before the move.
    if (previous) *previous = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    DeviceContext* dc = FindDc(hdc);
    // The DC is looked up here as well so the start point can be read before FillAndStroke runs.
    if (!dc) return FALSE;
    const POINT from = dc->position;
    const BOOL ok = FillAndStroke(
        hdc,
        [&](cairo_t* cr) {
            // Half-pixel offsets put a one-pixel line on pixel centres, so the aliased stroke
            // covers whole pixels.
            cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
            cairo_line_to(cr, x + 0.5, y + 0.5);
        },
        false);
    // The position moves only on success, so a failed call leaves it where it was.
    if (ok) dc->position = POINT{x, y};
    return ok;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    if (!points || count < 2) return FALSE;
    return FillAndStroke(
        hdc,
        [&](cairo_t* cr) {
            // On the fresh path the first line_to acts as a move to the first point, so no
            // separate move is needed.
            for (int i = 0; i < count; ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
            cairo_close_path(cr);
        },
        true);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    // Corners may come in any order; they are sorted before the path is built twice.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return FillAndStroke(
        hdc, [&](cairo_t* cr) { cairo_rectangle(cr, left + 0.5, top + 0.5, right - left - 1, bottom - top - 1); },
        true);
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    return FillAndStroke(
        hdc, [&](cairo_t* cr) { EllipsePath(cr, left, top, right, bottom); }, true);
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const double l = left + 0.5, t = top + 0.5, r = right - 0.5, b = bottom - 0.5;
    // The corner ellipse radii are half the given corner size, capped at half the box so opposite
    // corners cannot overlap.
    const double rx = std::min(std::abs(width) / 2.0, (r - l) / 2), ry = std::min(std::abs(height) / 2.0, (b - t) / 2);
    return FillAndStroke(
        hdc,
        [&](cairo_t* cr) {
            // A zero radius on either axis turns the shape into a plain rectangle.
            if (rx <= 0 || ry <= 0) {
                cairo_rectangle(cr, l, t, r - l, b - t);
                return;
            }
            auto corner = [&](double cx, double cy, double a0) {
                cairo_save(cr);
                cairo_translate(cr, cx, cy);
                cairo_scale(cr, rx, ry);
                cairo_arc(cr, 0, 0, 1, a0, a0 + kPi / 2);
                cairo_restore(cr);
            };
            cairo_new_sub_path(cr);
            // Corners are traced clockwise on screen from the top right, each a quarter arc
            // continuing from the last, so close_path only joins the top edge.
            corner(r - rx, t + ry, -kPi / 2);
            corner(r - rx, b - ry, 0);
            corner(l + rx, b - ry, kPi / 2);
            corner(l + rx, t + ry, kPi);
            cairo_close_path(cr);
        },
        true);
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return ArcShape(hdc, l, t, r, b, x1, y1, x2, y2, ArcKind::Arc);
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return ArcShape(hdc, l, t, r, b, x1, y1, x2, y2, ArcKind::Chord);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    Op op;
    COLORREF colour;
    // Fails for a null rect, an unresolved DC or a brush with no solid colour, before any region
    // is built.
    if (!rect || !Begin(hdc, &op) || !BrushColour(brush, &colour)) return FALSE;
    RegionPtr region = RectRegion(*rect);
    return FillRegionWith(hdc, region.get(), colour);
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    if (!rect) return FALSE;
    RegionPtr region = RectRegion(*rect);
    return InvertRegion(hdc, region.get());
}

BOOL PaintDesktop(HDC hdc) {
    Op op;
    if (!Begin(hdc, &op)) return FALSE;
    // Fills the whole clip with black, the same colour SysColour gives COLOR_BACKGROUND.
    return FillRegionWith(hdc, op.target.clip.get(), RGB(0, 0, 0));
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    Op op;
    COLORREF colour;
    Region* r = Find<Region>(region);
    if (!r || !Begin(hdc, &op) || !BrushColour(brush, &colour)) return FALSE;
    return FillRegionWith(hdc, r->region.get(), colour);
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
    Op op;
    COLORREF colour;
    Region* r = Find<Region>(region);
    if (!r || width <= 0 || height <= 0 || !Begin(hdc, &op) || !BrushColour(brush, &colour)) return FALSE;
    // The frame is what the region loses when shrunk by width and height from each side.
    RegionPtr inner(cairo_region_copy(r->region.get()));
    // Intersecting the region with copies shifted left, right, up and down leaves the inner part:
    // a span [0, 10) with width 2 gives [2, 8), so the frame is [0, 2) and [8, 10).
    for (auto [dx, dy] : {std::pair{width, 0}, {-width, 0}, {0, height}, {0, -height}}) {
        RegionPtr moved(cairo_region_copy(r->region.get()));
        cairo_region_translate(moved.get(), dx, dy);
        cairo_region_intersect(inner.get(), moved.get());
    }
    RegionPtr frame(cairo_region_copy(r->region.get()));
    cairo_region_subtract(frame.get(), inner.get());
    return FillRegionWith(hdc, frame.get(), colour);
}

BOOL InvertRgn(HDC hdc, HRGN region) {
    Region* r = Find<Region>(region);
    // An unknown region handle fails before the DC is looked up.
    return r ? InvertRegion(hdc, r->region.get()) : FALSE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length) {
    // A negative length, or text missing for a positive length, fails; length 0 with null text is
    // allowed.
    if (length < 0 || (length > 0 && !text)) return FALSE;
    return TextOutWide(hdc, x, y, WideText(text, length));
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    if (length < 0 || (length > 0 && !text)) return FALSE;
    // Converts through the ANSI code page; a null pointer with length 0 is read as an empty
    // string.
    const std::u16string wide = orvo::cp::AnsiToWide(std::string_view(text ? text : "", static_cast<size_t>(length)));
    return TextOutWide(hdc, x, y, wide);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size) {
    if (length < 0 || (length > 0 && !text)) return FALSE;
    return TextExtentWide(hdc, WideText(text, length), size);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size) {
    if (length < 0 || (length > 0 && !text)) return FALSE;
    const std::u16string wide = orvo::cp::AnsiToWide(std::string_view(text ? text : "", static_cast<size_t>(length)));
    return TextExtentWide(hdc, wide, size);
}

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    // Stores the colour with its top byte cleared and returns the previous one.
    return std::exchange(dc->text_color, colour & 0x00FFFFFFu);
}
int SetBkMode(HDC hdc, int mode) {
    DeviceContext* dc = FindDc(hdc);
    // Only TRANSPARENT and OPAQUE are accepted; anything else returns 0 and keeps the current
    // mode.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->bk_mode, mode);
}
int GetBkMode(HDC hdc) {
    DeviceContext* dc = FindDc(hdc);
    return dc ? dc->bk_mode : 0;
}
UINT SetTextAlign(HDC hdc, UINT align) {
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return GDI_ERROR;
    // Flags are stored as given, with no check.
    return std::exchange(dc->text_align, align);
}
UINT GetTextAlign(HDC hdc) {
    DeviceContext* dc = FindDc(hdc);
    return dc ? dc->text_align : GDI_ERROR;
}
int SetTextCharacterExtra(HDC hdc, int extra) {
    DeviceContext* dc = FindDc(hdc);
    // This value is the failure result for both the setter and the getter.
    if (!dc) return static_cast<int>(0x80000000u);
    return std::exchange(dc->char_extra, extra);
}
int GetTextCharacterExtra(HDC hdc) {
    DeviceContext* dc = FindDc(hdc);
    return dc ? dc->char_extra : static_cast<int>(0x80000000u);
}
int SetGraphicsMode(HDC hdc, int mode) {
    DeviceContext* dc = FindDc(hdc);
    // Returns 0 for an unknown DC or a mode other than the two accepted, leaving the mode
    // unchanged.
    if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
    return std::exchange(dc->graphics_mode, mode);
}
int GetGraphicsMode(HDC hdc) {
    DeviceContext* dc = FindDc(hdc);
    return dc ? dc->graphics_mode : 0;
}
