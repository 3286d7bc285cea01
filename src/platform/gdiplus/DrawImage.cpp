// Drawing images: natural size, stretched, source rectangles into destination rectangles or
// parallelograms, with the graphics' interpolation mode and the image attributes' colour matrix.

#include <algorithm>
#include <cmath>

#include "platform/gdi/PixmanComposite.h"
#include "platform/gdiplus/CoverageFill.h"
#include "platform/gdiplus/GdiplusGraphics.h"
#include "platform/gdiplus/GraphicsObject.h"
#include "platform/gdiplus/TurnedImage.h"
#include "platform/gdiplus/codec/ImageCodec.h"

using namespace orvo::gdiplus;
namespace gdi = orvo::gdi;
namespace codec = orvo::codec;

namespace {

// Picks the Cairo filter for the graphics' interpolation mode: NearestNeighbor gives nearest,
// HighQuality and HighQualityBilinear give GOOD, the two bicubic modes give BEST, and every other
// value, the default and unknown ones included, gives bilinear.
cairo_filter_t Filter(GpInterpolationMode mode) {
    switch (mode) {
        case InterpolationModeNearestNeighbor:
            return CAIRO_FILTER_NEAREST;
        case InterpolationModeHighQuality:
        case InterpolationModeHighQualityBilinear:
            return CAIRO_FILTER_GOOD;
        case InterpolationModeBicubic:
        case InterpolationModeHighQualityBicubic:
            return CAIRO_FILTER_BEST;
        default:
            return CAIRO_FILTER_BILINEAR;
    }
}

// True only when all 24 entries other than [3][3] equal the identity's exactly, with no tolerance;
// only then is m[3][3] written to *alpha. For example, the identity with m[3][3] = 0.5 gives true
// and 0.5, while any non-zero translation row gives false and leaves *alpha as it was. The value
// may be negative or above 1, and the caller deals with both.
bool IsAlphaScaleOnly(const ColorMatrix& m, double* alpha) {
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            if (r == 3 && c == 3) continue;
            const REAL expected = (r == c) ? 1.0f : 0.0f;
            if (m.m[r][c] != expected) return false;
        }
    }
    *alpha = m.m[3][3];
    return true;
}

// The source pixels with the colour matrix and colour keys applied (straight colours, as GDI+ does).
gdi::SurfacePtr Adjusted(cairo_surface_t* source, const cairo_rectangle_int_t& area, const Attributes& a) {
    // The result is area-sized, so the image pixel (area.x, area.y) lands at (0, 0) in it.
    gdi::SurfacePtr out = gdi::NewImageSurface(area.width, area.height);
    if (!out) return nullptr;
    // Pending drawing on the source must reach its memory before the raw bytes are read.
    cairo_surface_flush(source);
    // An RGB24 pixel's top byte carries no alpha, so such pixels are forced opaque below instead
    // of being unpremultiplied.
    const bool opaque = cairo_image_surface_get_format(source) == CAIRO_FORMAT_RGB24;
    const unsigned char* src = cairo_image_surface_get_data(source);
    const int sstride = cairo_image_surface_get_stride(source);
    auto* dst = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(out.get()));
    // Tests the bytes at shifts 0, 8 and 16 against the key bounds. The alpha byte at shift 24 is
    // read but never decides, so a pixel is keyed by its colour alone.
    auto in_range = [&](uint32_t p) {
        for (int s = 0; s < 32; s += 8) {
            const uint32_t v = (p >> s) & 0xFF, lo = (a.key_low >> s) & 0xFF, hi = (a.key_high >> s) & 0xFF;
            if (s < 24 && (v < lo || v > hi)) return false;
        }
        return true;
    };
    for (int y = 0; y < area.height; ++y) {
        // Row start: area.y + y rows down and area.x pixels in. The ptrdiff_t cast keeps the row
        // offset from overflowing int on tall images.
        const auto* row =
            reinterpret_cast<const uint32_t*>(src + static_cast<ptrdiff_t>(area.y + y) * sstride) + area.x;
        for (int x = 0; x < area.width; ++x) {
            // Keys and the matrix work on straight colours, so premultiplied pixels are
            // unpremultiplied first.
            uint32_t p = opaque ? (row[x] | 0xFF000000u) : codec::UnpremultiplyPixel(row[x]);
            if (a.has_keys && in_range(p)) {
                // A keyed pixel becomes fully transparent, and the matrix is skipped for it.
                dst[y * area.width + x] = 0;
                continue;
            }
            if (a.has_matrix) {
                // A row vector (R, G, B, A, 1) times the 5x5 matrix, with row 4 acting as the
                // translation. Output column c goes to bits shift[c]: red 16, green 8, blue 0,
                // alpha 24.
                const double in[5] = {((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0,
                                      (p >> 24) / 255.0, 1.0};
                uint32_t out_p = 0;
                const int shift[4] = {16, 8, 0, 24};
                for (int c = 0; c < 4; ++c) {
                    double v = 0;
                    for (int r = 0; r < 5; ++r) v += in[r] * a.matrix.m[r][c];
                    // Clamping before rounding makes overflowing sums saturate. For example, red
                    // 128 with m[0][0] = 0.5 gives 128/255 * 0.5 * 255 = 64.
                    out_p |= static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)) << shift[c];
                }
                p = out_p;
            }
            // Premultiplied again, as Cairo's ARGB32 format expects.
            dst[y * area.width + x] = codec::PremultiplyPixel(p);
        }
    }
    // The pixels were written behind Cairo's back, so it has to be told.
    cairo_surface_mark_dirty(out.get());
    return out;
}

// Draws the source rectangle of the image through `map` (source pixels -> world).
// The exact placement of a whole source rectangle of whole pixels within the image, through a clip
// of rectangles: what Cairo's paint comes down to (one pixman composite per clip rectangle, nothing
// sampled past the rectangle, so the edge padding plays no part), made without its context, pattern
// and clip. False when the drawing is not of that kind (nothing drawn).
bool DrawCopiedPixels(DrawContext& dc, const Image& img, const cairo_matrix_t& full, double sx, double sy, double sw,
                      double sh, GpCompositingMode mode) {
    // A value is whole when it is integral and below 1e9 in size, so the int casts below cannot
    // overflow. NaN fails the floor test and infinity fails the size test.
    const auto whole = [](double v) { return v == std::floor(v) && std::fabs(v) < 1e9; };
    if (!DirectPixelsInUse() || dc.has_mask() || !whole(sx) || !whole(sy) || !whole(sw) || !whole(sh) ||
        !whole(full.x0) || !whole(full.y0)) {
        return false;
    }
    // The whole source rectangle must lie in the image, because nothing outside it is sampled on
    // this path.
    if (sx < 0 || sy < 0 || sx + sw > img.width() || sy + sh > img.height()) return false;
    cairo_surface_t* source = img.surface.get();
    cairo_surface_t* target = dc.surface();
    // Drawn onto itself Cairo reads a copy first.
    if (!target || cairo_image_surface_get_data(source) == cairo_image_surface_get_data(target)) return false;
    // The matrix here only translates, so source pixel (x, y) lands at (x + dx, y + dy).
    const int dx = static_cast<int>(full.x0), dy = static_cast<int>(full.y0);
    gdi::RegionPtr region = dc.ClipRegion();
    if (!region) return false;
    // For example, sx = 2, sy = 3, sw = 4, sh = 5 with full.x0 = 10 and full.y0 = 20 gives the
    // device rectangle {12, 23, 4, 5}.
    const cairo_rectangle_int_t placed{static_cast<int>(sx) + dx, static_cast<int>(sy) + dy, static_cast<int>(sw),
                                       static_cast<int>(sh)};
    // Clip region ∩ placed rectangle ∩ target bounds: the composite below touches only these
    // rectangles.
    cairo_region_intersect_rectangle(region.get(), &placed);
    const cairo_rectangle_int_t bounds{0, 0, dc.width(), dc.height()};
    cairo_region_intersect_rectangle(region.get(), &bounds);
    // Pending Cairo drawing on the target must be in memory before pixman writes to it.
    cairo_surface_flush(target);
    const gdi::CompositeOp op = mode == CompositingModeSourceCopy ? gdi::CompositeOp::Source : gdi::CompositeOp::Over;
    // On failure, false sends the caller back to Cairo's paint.
    if (!gdi::CompositeRects(op, source, dx, dy, target, region.get())) return false;
    // No dc.Paint call happens on this path, so the drawing is recorded on dc here.
    dc.NotePainted();
    return true;
}

// Checks the handles and normalises the source rectangle, then chooses between a plain alpha scale
// and per-pixel attributes. It then tries, in order, an exact pixel copy, a coverage-mask paint
// for turned or scaled images, and finally a clip and paint.
GpStatus DrawMapped(GpGraphics* graphics, GpImage* image, const cairo_matrix_t& map, double sx, double sy, double sw,
                    double sh, const GpImageAttributes* attributes) {
    Graphics* g = Lookup<Graphics>(graphics);
    Image* img = Lookup<Image>(image);
    // A non-null attributes handle that does not resolve is rejected rather than ignored.
    Attributes* attrs = attributes ? Lookup<Attributes>(attributes) : nullptr;
    if (!g || !img || (attributes && !attrs)) return InvalidParameter;
    // Zero, NaN or infinite source sizes draw nothing and still return Ok.
    if (sw == 0 || sh == 0 || !std::isfinite(sw) || !std::isfinite(sh)) return Ok;
    // A negative size flips the rectangle: sx = 10 with sw = -4 becomes sx = 6 with sw = 4.
    if (sw < 0) sx += sw, sw = -sw;
    if (sh < 0) sy += sh, sh = -sh;

    double alpha = 1.0;
    bool per_pixel = false;
    if (attrs) {
        if (attrs->has_keys) per_pixel = true;
        if (attrs->has_matrix && !IsAlphaScaleOnly(attrs->matrix, &alpha)) per_pixel = true;
        // The per-pixel path applies the whole matrix, alpha included, in Adjusted, so alpha is
        // reset to avoid scaling twice.
        if (per_pixel) alpha = 1.0;
    }
    if (alpha <= 0) return Ok;  // an alpha scale of 0 draws nothing
    alpha = std::min(alpha, 1.0);

    // The pixels that the source rectangle touches (within the image).
    const int x0 = std::max(0, static_cast<int>(std::floor(sx))), y0 = std::max(0, static_cast<int>(std::floor(sy)));
    // Fractional edges widen the area outward. For example, sx = 1.5 with sw = 2 gives x0 = 1 and
    // x1 = ceil(3.5) = 4, a width of 3.
    const int x1 = std::min(img->width(), static_cast<int>(std::ceil(sx + sw)));
    const int y1 = std::min(img->height(), static_cast<int>(std::ceil(sy + sh)));
    // The area is empty when the source rectangle lies wholly outside the image.
    if (x1 <= x0 || y1 <= y0) return Ok;
    const cairo_rectangle_int_t area{x0, y0, x1 - x0, y1 - y0};

    DrawContext dc(g);
    if (!dc.Begin()) return Ok;
    cairo_t* cr = dc.cr();
    const cairo_matrix_t device = g->Device();
    cairo_matrix_t full;
    // Applies map first and the device matrix second, so the path and source below are in source
    // pixel coordinates.
    cairo_matrix_multiply(&full, &map, &device);
    cairo_set_matrix(cr, &full);

    cairo_surface_flush(img->surface.get());
    // Tells Cairo that the image's pixels may have changed outside it, so no stale cached copy is
    // used.
    cairo_surface_mark_dirty(img->surface.get());
    // A placement at whole pixels and natural size copies pixels exactly.
    const bool exact = full.xx == 1 && full.yy == 1 && full.xy == 0 && full.yx == 0 && full.x0 == std::floor(full.x0) &&
                       full.y0 == std::floor(full.y0);
    // Only full alpha without per-pixel work can be a plain copy. Otherwise, or when the copy
    // declines, drawing goes through Cairo.
    if (exact && alpha >= 1.0 && !per_pixel && DrawCopiedPixels(dc, *img, full, sx, sy, sw, sh, g->state.compositing)) {
        return Ok;
    }
    // Either a new area-sized surface of adjusted pixels or a view onto the image's area. Both are
    // placed at (area.x, area.y), so source coordinates still name image pixels, and padding
    // repeats the area's edge rather than pixels beyond it.
    gdi::SurfacePtr part = per_pixel ? Adjusted(img->surface.get(), area, *attrs)
                                     : gdi::SurfacePtr(cairo_surface_create_for_rectangle(
                                           img->surface.get(), area.x, area.y, area.width, area.height));
    if (!part) return OutOfMemory;
    cairo_set_source_surface(cr, part.get(), area.x, area.y);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, exact ? CAIRO_FILTER_NEAREST : Filter(g->state.interpolation));
    // Edges repeat their own pixels rather than fade into transparency, so that adjacent pieces (a
    // nine-grid) join without seams.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // At whole-pixel placement, the rectangle's edges fall on pixel boundaries, so no antialiasing
    // is needed.
    cairo_set_antialias(cr, exact ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GOOD);
    dc.Paint([&](cairo_t* c) {
        cairo_new_path(c);
        // The source rectangle, in source pixel coordinates, is mapped to the device by `full`.
        cairo_rectangle(c, sx, sy, sw, sh);
        // Turned or scaled at full alpha: the rectangle's coverage as a mask (see CoverageFill.h).
        if (!exact && alpha >= 1.0 && CoverageFits(dc, g->state.compositing)) {
            // `whole` means the unadjusted, complete image, the only case the turned-image
            // painters are given.
            const bool whole =
                !per_pixel && area.x == 0 && area.y == 0 && area.width == img->width() && area.height == img->height();
            const cairo_filter_t filter = Filter(g->state.interpolation);
            // The turned paths are tried first, then the generic mask paint. The mask built once
            // is shared by PaintTurnedImage and PaintThroughCoverage.
            if (whole &&
                PaintTurnedRect(dc, img->surface.get(), full, filter, sx, sy, sw, sh, cairo_get_antialias(c))) {
                return;
            }
            const gdi::SurfacePtr mask = RectCoverageMask(c, full, sx, sy, sw, sh);
            if (whole && PaintTurnedImage(dc, img->surface.get(), full, filter, mask.get())) return;
            PaintThroughCoverage(c, mask.get());
            return;
        }
        // The fallback clips to the rectangle and paints, scaling by alpha only when it is below
        // 1.
        cairo_clip(c);
        if (alpha < 1.0) {
            cairo_paint_with_alpha(c, alpha);
        } else {
            cairo_paint(c);
        }
    });
    return Ok;
}

// Maps the source rectangle onto the destination: x' = dx + (x - sx) * dw / sw. For example,
// source (0, 0, 10, 10) onto destination (5, 5, 20, 20) gives a scale of 2 and offset 5, so source
// x = 10 lands at 25.
cairo_matrix_t RectMap(double dx, double dy, double dw, double dh, double sx, double sy, double sw, double sh) {
    cairo_matrix_t m;
    const double kx = dw / sw, ky = dh / sh;
    cairo_matrix_init(&m, kx, 0, 0, ky, dx - sx * kx, dy - sy * ky);
    return m;
}

GpStatus DrawRectRect(GpGraphics* graphics, GpImage* image, double dx, double dy, double dw, double dh, double sx,
                      double sy, double sw, double sh, const GpImageAttributes* attributes) {
    // Zero sizes draw nothing, and returning here keeps RectMap from dividing by zero. Bad handles
    // are still reported.
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) {
        // Still refuse bad handles.
        if (!Lookup<Graphics>(graphics) || !Lookup<Image>(image)) return InvalidParameter;
        return Ok;
    }
    return DrawMapped(graphics, image, RectMap(dx, dy, dw, dh, sx, sy, sw, sh), sx, sy, sw, sh, attributes);
}

}  // namespace

// Natural size: the whole image, with a destination rectangle of the same size at (x, y).
GpStatus GdipDrawImage(GpGraphics* graphics, GpImage* image, REAL x, REAL y) {
    Image* img = Lookup<Image>(image);
    if (!img) return InvalidParameter;
    const double w = img->width(), h = img->height();
    return DrawRectRect(graphics, image, x, y, w, h, 0, 0, w, h, nullptr);
}

GpStatus GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y) {
    return GdipDrawImage(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y));
}

// The whole image stretched into the destination rectangle.
GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height) {
    Image* img = Lookup<Image>(image);
    if (!img) return InvalidParameter;
    return DrawRectRect(graphics, image, x, y, width, height, 0, 0, img->width(), img->height(), nullptr);
}

GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height) {
    return GdipDrawImageRect(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                             static_cast<REAL>(height));
}

// The unit, the abort callback and its data are not used; the rectangles are taken as they are.
GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dx, REAL dy, REAL dw, REAL dh, REAL sx,
                               REAL sy, REAL sw, REAL sh, GpUnit, const GpImageAttributes* attributes, DrawImageAbort,
                               void*) {
    return DrawRectRect(graphics, image, dx, dy, dw, dh, sx, sy, sw, sh, attributes);
}

GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dx, INT dy, INT dw, INT dh, INT sx, INT sy,
                                INT sw, INT sh, GpUnit unit, const GpImageAttributes* attributes,
                                DrawImageAbort callback, void* callback_data) {
    return GdipDrawImageRectRect(graphics, image, static_cast<REAL>(dx), static_cast<REAL>(dy), static_cast<REAL>(dw),
                                 static_cast<REAL>(dh), static_cast<REAL>(sx), static_cast<REAL>(sy),
                                 static_cast<REAL>(sw), static_cast<REAL>(sh), unit, attributes, callback,
                                 callback_data);
}
