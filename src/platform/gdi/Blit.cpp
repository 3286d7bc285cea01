// Block transfers between DCs: BitBlt, StretchBlt, AlphaBlend, TransparentBlt and GradientFill.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/CairoUtil.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PixmanComposite.h"

using namespace orvo::gdi;

namespace {

// Row y of a 32-bit image surface; the stride may be wider than width * 4, so rows are reached
// through it.
uint32_t* Row(cairo_surface_t* s, int y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                       static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
}

// Two DCs count as one bitmap when their pixel memory is the same, even through different surface
// objects.
bool SameSurface(cairo_surface_t* a, cairo_surface_t* b) {
    return cairo_image_surface_get_data(a) == cairo_image_surface_get_data(b);
}

// A copy of the source's pixels in r, so that a transfer within one surface reads what was there.
SurfacePtr CopyOfArea(cairo_surface_t* src, const cairo_rectangle_int_t& r) {
    // `r` must lie within `src`. This returns null when no surface could be made, which every
    // caller turns into FALSE.
    SurfacePtr copy = NewImageSurface(r.width, r.height);
    if (!copy) return nullptr;
    for (int y = 0; y < r.height; ++y) {
        std::memcpy(Row(copy.get(), y), Row(src, r.y + y) + r.x, static_cast<size_t>(r.width) * 4);
    }
    // Tells cairo the pixels were written directly, outside its own drawing.
    cairo_surface_mark_dirty(copy.get());
    return copy;
}

// Narrows `rect` to its overlap with `with` (empty: width and height 0).
void Intersect(cairo_rectangle_int_t* rect, const cairo_rectangle_int_t& with) {
    // Computed in 64 bits so that x + width cannot overflow int. For example, {0,0,10,10} with
    // {5,5,10,10} gives {5,5,5,5}; disjoint rectangles give width and height 0.
    const int64_t left = std::max<int64_t>(rect->x, with.x);
    const int64_t top = std::max<int64_t>(rect->y, with.y);
    const int64_t right = std::min<int64_t>(int64_t{rect->x} + rect->width, int64_t{with.x} + with.width);
    const int64_t bottom = std::min<int64_t>(int64_t{rect->y} + rect->height, int64_t{with.y} + with.height);
    *rect = cairo_rectangle_int_t{static_cast<int>(left), static_cast<int>(top),
                                  static_cast<int>(std::max<int64_t>(right - left, 0)),
                                  static_cast<int>(std::max<int64_t>(bottom - top, 0))};
}

// Narrows `rect` to `clip` when the clip is one rectangle (a memory DC without a clip region is
// clipped to its bounds), without building a region; false (rect unchanged) for any other clip.
bool ClipToOneRectangle(const cairo_region_t* clip, cairo_rectangle_int_t* rect) {
    // A null clip, or one of several rectangles, returns false, and the caller then builds a
    // region.
    if (!clip || cairo_region_num_rectangles(clip) != 1) return false;
    cairo_rectangle_int_t c;
    cairo_region_get_rectangle(clip, 0, &c);
    Intersect(rect, c);
    return true;
}

// Copies the rectangle of the target from the source, whose pixel (x, y) goes to (x + dx, y + dy).
void CopyRows(const DrawTarget& target, cairo_surface_t* from, int dx, int dy, const cairo_rectangle_int_t& r) {
    // `r` must lie within the target and, shifted by (-dx, -dy), within `from`: with dy = 10,
    // target row 15 reads source row 5. Rows are copied whole, alpha included.
    unsigned char* const target_data = cairo_image_surface_get_data(target.surface);
    const ptrdiff_t target_stride = cairo_image_surface_get_stride(target.surface);
    const unsigned char* const from_data = cairo_image_surface_get_data(from);
    const ptrdiff_t from_stride = cairo_image_surface_get_stride(from);
    for (int row = r.y; row < r.y + r.height; ++row) {
        std::memcpy(reinterpret_cast<uint32_t*>(target_data + row * target_stride) + r.x,
                    reinterpret_cast<const uint32_t*>(from_data + (row - dy) * from_stride) + (r.x - dx),
                    static_cast<size_t>(r.width) * 4);
    }
}

void Finish(DeviceContext* dc, const DrawTarget& target, const cairo_region_t* painted) {
    // Nothing painted means no Touched call.
    if (cairo_region_is_empty(painted)) return;
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(painted, &extents);
    // Only the bounding box is reported, so a region of many pieces reaches the DC as one
    // rectangle.
    dc->Touched(extents, target);
}

// Fills every pixel of the region with f(old pixel).
template <class F>
void ForEachPixel(const DrawTarget& target, const cairo_region_t* region, F f) {
    // `f` gets absolute surface coordinates along with the old pixel.
    const int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        for (int y = r.y; y < r.y + r.height; ++y) {
            uint32_t* row = Row(target.surface, y);
            for (int x = r.x; x < r.x + r.width; ++x) row[x] = f(x, y, row[x]);
        }
    }
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
    DeviceContext* dc = nullptr;
    DrawTarget target;
    if (!AcquireDc(dst, &target, &dc)) return FALSE;
    // Five operations read the source and three read only the destination; any other rop returns
    // FALSE.
    const bool uses_source =
        rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT || rop == NOTSRCCOPY;
    if (!uses_source && rop != BLACKNESS && rop != WHITENESS && rop != DSTINVERT) return FALSE;
    // Sizes of zero or below draw nothing but succeed.
    if (width <= 0 || height <= 0) return TRUE;

    // A plain copy between two surfaces into a DC clipped to one rectangle (the common case: every
    // recompose and kept picture) lies in one rectangle, found without building a region.
    cairo_rectangle_int_t copied{x, y, width, height};
    // The fast path needs a SRCCOPY and a single clip rectangle. A transfer within one surface
    // still falls through to the region path below, which copies the source first.
    if (rop == SRCCOPY && ClipToOneRectangle(target.clip.get(), &copied)) {
        DrawTarget source;
        if (!AcquireDc(src, &source)) return FALSE;
        if (!SameSurface(source.surface, target.surface)) {
            // Where the source bitmap lands in destination coordinates: with x = 100 and sx = 20,
            // source column 0 falls at 80.
            Intersect(&copied, cairo_rectangle_int_t{x - sx, y - sy, source.width, source.height});
            if (copied.width > 0 && copied.height > 0) {
                CopyRows(target, source.surface, x - sx, y - sy, copied);
                dc->Touched(copied, target);
            }
            return TRUE;
        }
    }

    // The area to paint, built from the DC's clip and the destination rectangle.
    RegionPtr area = ClipRect(target.clip.get(), cairo_rectangle_int_t{x, y, width, height});
    if (!uses_source) {
        // All three results leave alpha at 0: BLACKNESS writes 0, WHITENESS 0x00FFFFFF, DSTINVERT
        // the inverted colour bits.
        ForEachPixel(target, area.get(), [rop](int, int, uint32_t p) -> uint32_t {
            if (rop == BLACKNESS) return 0;
            if (rop == WHITENESS) return 0x00FFFFFFu;
            return (p ^ 0x00FFFFFFu) & 0x00FFFFFFu;  // GDI leaves alpha 0 behind
        });
        Finish(dc, target, area.get());
        return TRUE;
    }
    // Only SRCCOPY keeps the source bytes whole; the logical operations are rarely used and are
    // applied to all four bytes.
    DrawTarget source;
    if (!AcquireDc(src, &source)) return FALSE;
    const cairo_rectangle_int_t source_bounds{x - sx, y - sy, source.width, source.height};
    // Destination pixels whose source lies outside the source bitmap are left as they were.
    cairo_region_intersect_rectangle(area.get(), &source_bounds);
    if (cairo_region_is_empty(area.get())) return TRUE;

    cairo_surface_t* from = source.surface;
    int dx = x - sx, dy = y - sy;  // source pixel = destination pixel - (dx, dy)
    SurfacePtr copy;
    // On one surface, the source area is copied first so that overlapping rows read the original
    // pixels. dx and dy are then moved to the copy's origin: with dx = 5, destination x 20 reads
    // source x 15, which becomes copy column 0, so dx becomes 20.
    if (SameSurface(from, target.surface)) {
        cairo_rectangle_int_t extents;
        cairo_region_get_extents(area.get(), &extents);
        extents.x -= dx;
        extents.y -= dy;
        copy = CopyOfArea(from, extents);
        if (!copy) return FALSE;
        from = copy.get();
        dx += extents.x;
        dy += extents.y;
    }
    // The surfaces' row starts and strides, read once rather than per row.
    unsigned char* const target_data = cairo_image_surface_get_data(target.surface);
    const ptrdiff_t target_stride = cairo_image_surface_get_stride(target.surface);
    const unsigned char* const from_data = cairo_image_surface_get_data(from);
    const ptrdiff_t from_stride = cairo_image_surface_get_stride(from);
    const int n = cairo_region_num_rectangles(area.get());
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(area.get(), i, &r);
        // SRCCOPY copies rows whole; the other operations work pixel by pixel below.
        if (rop == SRCCOPY) {
            CopyRows(target, from, dx, dy, r);
            continue;
        }
        for (int row = r.y; row < r.y + r.height; ++row) {
            uint32_t* d = reinterpret_cast<uint32_t*>(target_data + row * target_stride) + r.x;
            const uint32_t* s = reinterpret_cast<const uint32_t*>(from_data + (row - dy) * from_stride) + (r.x - dx);
            for (int k = 0; k < r.width; ++k) {
                switch (rop) {
                    case SRCPAINT:
                        d[k] |= s[k];
                        break;
                    case SRCAND:
                        d[k] &= s[k];
                        break;
                    case SRCINVERT:
                        d[k] ^= s[k];
                        break;
                    default:
                        // All 32 bits are inverted, alpha included.
                        d[k] = ~s[k];
                        break;  // NOTSRCCOPY
                }
            }
        }
    }
    Finish(dc, target, area.get());
    return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    // Only SRCCOPY stretches; any other rop fails here, even at equal sizes.
    if (rop != SRCCOPY) return FALSE;
    // Equal positive sizes are a plain copy. Equal negative sizes still take the stretch path,
    // which mirrors.
    if (width == sw && height == sh && width > 0 && height > 0)
        return BitBlt(dst, x, y, width, height, src, sx, sy, rop);
    DeviceContext* dc = nullptr;
    DrawTarget target, source;
    if (!AcquireDc(dst, &target, &dc) || !AcquireDc(src, &source)) return FALSE;
    // Zero sizes succeed with nothing drawn; negative sizes mirror through a negative scale.
    if (width == 0 || height == 0 || sw == 0 || sh == 0) return TRUE;

    // The destination box, then what of it maps into the source bitmap.
    const int left = std::min(x, x + width), right = std::max(x, x + width);
    const int top = std::min(y, y + height), bottom = std::max(y, y + height);
    RegionPtr area = ClipRect(target.clip.get(), cairo_rectangle_int_t{left, top, right - left, bottom - top});
    const double scale_x = static_cast<double>(sw) / width, scale_y = static_cast<double>(sh) / height;
    // ax and bx are the destination x values where source x = 0 and source x = source.width land.
    // For example, x = 0, sx = 0, width 100 from sw 200 (scale 2), on a bitmap 200 wide, gives 0
    // and 100. Ceil and floor keep only destination pixels that lie wholly within the bitmap.
    const double ax = x - sx / scale_x, bx = x + (source.width - sx) / scale_x;
    const double ay = y - sy / scale_y, by = y + (source.height - sy) / scale_y;
    const int vx0 = static_cast<int>(std::ceil(std::min(ax, bx))), vx1 = static_cast<int>(std::floor(std::max(ax, bx)));
    const int vy0 = static_cast<int>(std::ceil(std::min(ay, by))), vy1 = static_cast<int>(std::floor(std::max(ay, by)));
    const cairo_rectangle_int_t visible{vx0, vy0, std::max(0, vx1 - vx0), std::max(0, vy1 - vy0)};
    cairo_region_intersect_rectangle(area.get(), &visible);
    if (cairo_region_is_empty(area.get())) return TRUE;

    SurfacePtr copy;
    cairo_surface_t* from = source.surface;
    if (SameSurface(from, target.surface)) {
        // The whole bitmap is copied, because the pattern matrix addresses source coordinates
        // directly.
        copy = CopyOfArea(from, cairo_rectangle_int_t{0, 0, source.width, source.height});
        if (!copy) return FALSE;
        from = copy.get();
    }
    CairoPtr cr(cairo_create(target.surface));
    ClipToRegion(cr.get(), area.get());
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(from);
    cairo_matrix_t m;
    // Maps destination (px, py) to source (sx + (px - x) * scale_x, sy + (py - y) * scale_y) and
    // takes the nearest pixel.
    cairo_matrix_init(&m, scale_x, 0, 0, scale_y, sx - x * scale_x, sy - y * scale_y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    // Samples at the edge of the visible box repeat the border pixels instead of reading
    // transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr.get(), pattern);
    // SOURCE replaces the destination pixels, alpha included.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    cairo_pattern_destroy(pattern);
    cr.reset();
    Finish(dc, target, area.get());
    return TRUE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend) {
    // Only AC_SRC_OVER with flags 0 and an AlphaFormat of 0 or AC_SRC_ALPHA is accepted; anything
    // else returns FALSE.
    if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 || blend.AlphaFormat > AC_SRC_ALPHA) return FALSE;
    // Unlike BitBlt, sizes of zero or below fail.
    if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return FALSE;
    DeviceContext* dc = nullptr;
    DrawTarget target, source;
    if (!AcquireDc(dst, &target, &dc) || !AcquireDc(src, &source)) return FALSE;
    // The source rectangle must lie wholly within the bitmap; sx > width - sw is the form that
    // cannot overflow the sum.
    if (sx < 0 || sy < 0 || sx > source.width - sw || sy > source.height - sh) return FALSE;

    RegionPtr area = ClipRect(target.clip.get(), cairo_rectangle_int_t{x, y, width, height});
    if (cairo_region_is_empty(area.get())) return TRUE;
    SurfacePtr copy;
    cairo_surface_t* from = source.surface;
    if (SameSurface(from, target.surface)) {
        // Only the source rectangle is copied, and sx and sy are reset because the copy starts at
        // that corner.
        copy = CopyOfArea(from, cairo_rectangle_int_t{sx, sy, sw, sh});
        if (!copy) return FALSE;
        from = copy.get();
        sx = sy = 0;
    }
    const bool stretched = width != sw || height != sh;
    // When CompositeRects reports false, the cairo path below draws the same thing instead.
    if (!stretched && blend.SourceConstantAlpha == 255) {
        // Per-pixel alpha at full constant alpha is OVER; constant alpha only, at 255, a copy.
        const CompositeOp op = blend.AlphaFormat == AC_SRC_ALPHA ? CompositeOp::Over : CompositeOp::Source;
        if (CompositeRects(op, from, x - sx, y - sy, target.surface, area.get())) {
            Finish(dc, target, area.get());
            return TRUE;
        }
    }
    CairoPtr cr(cairo_create(target.surface));
    ClipToRegion(cr.get(), area.get());
    SurfacePtr sub;
    if (stretched) {
        // The source rectangle alone, so that stretching pads with its own edge pixels.
        sub.reset(cairo_surface_create_for_rectangle(from, sx, sy, sw, sh));
        // Maps sub's pixels onto the destination rectangle: width 200 from sw 100 scales by 2.
        cairo_translate(cr.get(), x, y);
        cairo_scale(cr.get(), static_cast<double>(width) / sw, static_cast<double>(height) / sh);
        cairo_set_source_surface(cr.get(), sub.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    } else {
        // The clip keeps the copy within the (checked) source rectangle.
        cairo_set_source_surface(cr.get(), from, x - sx, y - sy);
        cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
    }
    // Per-pixel alpha: OVER with the constant alpha as mask. Constant alpha only: SOURCE with a mask
    // is a per-channel blend dst = src * m + dst * (1 - m), alpha included.
    cairo_set_operator(cr.get(), blend.AlphaFormat == AC_SRC_ALPHA ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    // Constant alpha as a fraction: 128 gives about 0.502, and 255 gives 1.
    cairo_paint_with_alpha(cr.get(), blend.SourceConstantAlpha / 255.0);
    cr.reset();
    Finish(dc, target, area.get());
    return TRUE;
}

BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                    UINT transparent) {
    // As in AlphaBlend, sizes of zero or below and a source rectangle outside the bitmap fail.
    if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return FALSE;
    DeviceContext* dc = nullptr;
    DrawTarget target, source;
    if (!AcquireDc(dst, &target, &dc) || !AcquireDc(src, &source)) return FALSE;
    if (sx < 0 || sy < 0 || sx > source.width - sw || sy > source.height - sh) return FALSE;
    RegionPtr area = ClipRect(target.clip.get(), cairo_rectangle_int_t{x, y, width, height});
    SurfacePtr copy;
    cairo_surface_t* from = source.surface;
    if (SameSurface(from, target.surface)) {
        // The whole bitmap is copied, so sx and sy stay valid in the copy.
        copy = CopyOfArea(from, cairo_rectangle_int_t{0, 0, source.width, source.height});
        if (!copy) return FALSE;
        from = copy.get();
    }
    // COLORREF 0x00BBGGRR is reordered into the pixel's 0x00RRGGBB, so 0x000000FF (red) becomes
    // 0x00FF0000.
    const uint32_t key = ((transparent & 0xFFu) << 16) | (transparent & 0xFF00u) | ((transparent >> 16) & 0xFFu);
    ForEachPixel(target, area.get(), [&](int px, int py, uint32_t old) -> uint32_t {
        // Nearest source pixel of the destination pixel's centre.
        const int u = sx + static_cast<int>((int64_t{2 * (px - x) + 1} * sw) / (2 * int64_t{width}));
        // For example, width 4 from sw 2: px - x = 1 gives 3 * 2 / 8 = 0, and px - x = 2 gives 5 *
        // 2 / 8 = 1. Rows follow the same rule, and the products are 64-bit.
        const int v = sy + static_cast<int>((int64_t{2 * (py - y) + 1} * sh) / (2 * int64_t{height}));
        const uint32_t p = Row(from, v)[u];
        // The key ignores the alpha byte; every other pixel is written whole, alpha included.
        return (p & 0x00FFFFFFu) == key ? old : p;
    });
    Finish(dc, target, area.get());
    return TRUE;
}

// The same call under its other name.
BOOL GdiTransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                       UINT transparent) {
    return TransparentBlt(dst, x, y, width, height, src, sx, sy, sw, sh, transparent);
}

namespace {

// TRIVERTEX channels are 16-bit, and the top 8 bits are kept: 0xFF00 becomes 0xFF. The clamp
// bounds interpolated values that fall outside the range.
uint32_t VertexPixel(double r, double g, double b, double a) {
    auto c = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 65535.0)) >> 8; };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

}  // namespace

BOOL GradientFill(HDC hdc, TRIVERTEX* vertices, ULONG vertex_count, void* mesh, ULONG mesh_count, ULONG mode) {
    DeviceContext* dc = nullptr;
    DrawTarget target;
    // Null arrays or a mode above GRADIENT_FILL_TRIANGLE fail before any drawing.
    if (!vertices || !mesh || mode > GRADIENT_FILL_TRIANGLE || !AcquireDc(hdc, &target, &dc)) return FALSE;
    RegionPtr touched(cairo_region_create());
    for (ULONG i = 0; i < mesh_count; ++i) {
        if (mode == GRADIENT_FILL_TRIANGLE) {
            const GRADIENT_TRIANGLE& t = static_cast<const GRADIENT_TRIANGLE*>(mesh)[i];
            // An index past vertex_count returns FALSE at that entry.
            if (t.Vertex1 >= vertex_count || t.Vertex2 >= vertex_count || t.Vertex3 >= vertex_count) return FALSE;
            const TRIVERTEX& a = vertices[t.Vertex1];
            const TRIVERTEX& b = vertices[t.Vertex2];
            const TRIVERTEX& c = vertices[t.Vertex3];
            // Twice the signed area; zero for a degenerate triangle, which is skipped.
            const double det = double(b.y - c.y) * (a.x - c.x) + double(c.x - b.x) * (a.y - c.y);
            if (det == 0) continue;
            const int x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
            const int y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
            // The bounding box as a rectangle of width x1 - x0, so column x1 and row y1 are not
            // filled.
            RegionPtr area = ClipRect(target.clip.get(), cairo_rectangle_int_t{x0, y0, x1 - x0, y1 - y0});
            ForEachPixel(target, area.get(), [&](int px, int py, uint32_t old) -> uint32_t {
                const double fx = px + 0.5, fy = py + 0.5;
                // Barycentric weights at the pixel's centre. Dividing by the signed det makes them
                // all non-negative inside the triangle, whichever way it winds.
                const double l1 = (double(b.y - c.y) * (fx - c.x) + double(c.x - b.x) * (fy - c.y)) / det;
                const double l2 = (double(c.y - a.y) * (fx - c.x) + double(a.x - c.x) * (fy - c.y)) / det;
                const double l3 = 1 - l1 - l2;
                // Pixels outside the triangle keep their old value.
                if (l1 < 0 || l2 < 0 || l3 < 0) return old;
                return VertexPixel(l1 * a.Red + l2 * b.Red + l3 * c.Red, l1 * a.Green + l2 * b.Green + l3 * c.Green,
                                   l1 * a.Blue + l2 * b.Blue + l3 * c.Blue, l1 * a.Alpha + l2 * b.Alpha + l3 * c.Alpha);
            });
            // The painted areas are gathered so that Finish reports them once.
            cairo_region_union(touched.get(), area.get());
            continue;
        }
        const GRADIENT_RECT& r = static_cast<const GRADIENT_RECT*>(mesh)[i];
        if (r.UpperLeft >= vertex_count || r.LowerRight >= vertex_count) return FALSE;
        const TRIVERTEX& a = vertices[r.UpperLeft];
        const TRIVERTEX& b = vertices[r.LowerRight];
        const int x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
        const int y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
        RegionPtr area = ClipRect(target.clip.get(), cairo_rectangle_int_t{x0, y0, x1 - x0, y1 - y0});
        const bool horizontal = mode == GRADIENT_FILL_RECT_H;
        // Signed distance between the two corners along the fill direction. With a.x = 0, b.x = 10
        // and px = 5, t is 0.5; px is used, not the pixel's centre.
        const double span = horizontal ? double(b.x - a.x) : double(b.y - a.y);
        ForEachPixel(target, area.get(), [&](int px, int py, uint32_t) -> uint32_t {
            // A zero span gives t = 0, which is the upper-left vertex's colour.
            const double t = span == 0 ? 0 : std::clamp(((horizontal ? px - a.x : py - a.y)) / span, 0.0, 1.0);
            return VertexPixel(a.Red + t * (b.Red - a.Red), a.Green + t * (b.Green - a.Green),
                               a.Blue + t * (b.Blue - a.Blue), a.Alpha + t * (b.Alpha - a.Alpha));
        });
        cairo_region_union(touched.get(), area.get());
    }
    // One Touched call covers the union of every entry's area.
    Finish(dc, target, touched.get());
    return TRUE;
}

// The same call under its other name.
BOOL GdiGradientFill(HDC hdc, TRIVERTEX* vertices, ULONG vertex_count, void* mesh, ULONG mesh_count, ULONG mode) {
    return GradientFill(hdc, vertices, vertex_count, mesh, mesh_count, mode);
}
