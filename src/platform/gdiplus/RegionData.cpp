/*
 * Turns a region's list of elements into pixels and a bounding box. Rasterize folds the elements
 * from left to right, applying each one's combine mode, and clips the result to [0, width) x [0,
 * height). It produces an exact cairo integer rectangle set when no element, nested ones included,
 * is a path, and an aliased A8 mask otherwise. Bounds first tries a box worked out from the
 * elements alone. If that fails, it rasterises a copy of the region moved to the region's extent
 * and measures the set pixels. Combine keeps a single-element operand inline and wraps a larger
 * one as a shared nested region; Transform copies shared paths and regions before changing them,
 * so other holders keep the old data.
 */
#include "platform/gdiplus/RegionData.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/CairoUtil.h"

namespace orvo::gdiplus {
namespace {

using gdi::CairoPtr;
using gdi::RegionPtr;
using gdi::SurfacePtr;

// GDI+'s bounds of an infinite region.
constexpr GpRectF kInfiniteBounds{-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f};
// Largest raster side, in pixels, that Bounds will scan; beyond it Bounds returns the unrasterised
// extent.
constexpr int kMaxRasterSide = 8192;

// Infinite, Empty and Rect elements all count as rectangle-like. One path anywhere, nested regions
// included, makes the whole region need a mask.
bool RectLike(const RegionData& r) {
    for (const RegionElement& e : r.elements) {
        if (e.type == RegionElement::Type::Path) return false;
        if (e.type == RegionElement::Type::Region && !RectLike(*e.region)) return false;
    }
    return true;
}

int Round(double v) {
    return static_cast<int>(std::clamp(std::floor(v + 0.5), -1e8, 1e8));
}

// A width or height that is zero, negative or NaN gives an empty set. Otherwise both edges are
// rounded separately: X 0.4 and Width 2.2 give x0 0 and x1 round(2.6) = 3, a width of 3.
RegionPtr PixelRect(const GpRectF& r) {
    if (!(r.Width > 0) || !(r.Height > 0)) return RegionPtr(cairo_region_create());
    const int x0 = Round(r.X), y0 = Round(r.Y), x1 = Round(double(r.X) + r.Width), y1 = Round(double(r.Y) + r.Height);
    const cairo_rectangle_int_t rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    return RegionPtr(cairo_region_create_rectangle(&rect));
}

RegionPtr RectsOf(const RegionData& r, int width, int height);

// Infinite means the whole raster area. Path is only reached when RectLike was bypassed, and it
// yields nothing.
RegionPtr ElementRects(const RegionElement& e, int width, int height) {
    switch (e.type) {
        case RegionElement::Type::Infinite: {
            const cairo_rectangle_int_t all{0, 0, width, height};
            return RegionPtr(cairo_region_create_rectangle(&all));
        }
        case RegionElement::Type::Empty:
            return RegionPtr(cairo_region_create());
        case RegionElement::Type::Rect:
            return PixelRect(e.rect);
        case RegionElement::Type::Region:
            return RectsOf(*e.region, width, height);
        case RegionElement::Type::Path:
            break;
    }
    return RegionPtr(cairo_region_create());
}

// The first element's mode is ignored. Replace throws away everything before it, and Complement
// keeps what b has minus acc. The final intersection trims rectangles that reach past the raster.
RegionPtr RectsOf(const RegionData& r, int width, int height) {
    if (r.elements.empty()) return RegionPtr(cairo_region_create());
    RegionPtr acc = ElementRects(r.elements[0], width, height);
    for (size_t i = 1; i < r.elements.size(); ++i) {
        const RegionElement& e = r.elements[i];
        RegionPtr b = ElementRects(e, width, height);
        switch (e.mode) {
            case CombineModeReplace:
                acc = std::move(b);
                break;
            case CombineModeIntersect:
                cairo_region_intersect(acc.get(), b.get());
                break;
            case CombineModeUnion:
                cairo_region_union(acc.get(), b.get());
                break;
            case CombineModeXor:
                cairo_region_xor(acc.get(), b.get());
                break;
            case CombineModeExclude:
                cairo_region_subtract(acc.get(), b.get());
                break;
            case CombineModeComplement:
                cairo_region_subtract(b.get(), acc.get());
                acc = std::move(b);
                break;
        }
    }
    const cairo_rectangle_int_t all{0, 0, width, height};
    cairo_region_intersect_rectangle(acc.get(), &all);
    return acc;
}

SurfacePtr MaskOf(const RegionData& r, int width, int height);

// With antialiasing off, mask pixels are only 0 or 255. Empty and any other type leave the new
// surface untouched. A Rect goes through PixelRect, so it covers the same pixels as in RectsOf.
SurfacePtr ElementMask(const RegionElement& e, int width, int height) {
    if (e.type == RegionElement::Type::Region) return MaskOf(*e.region, width, height);
    SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    CairoPtr cr(cairo_create(mask.get()));
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    switch (e.type) {
        case RegionElement::Type::Infinite:
            cairo_paint(cr.get());
            break;
        case RegionElement::Type::Rect: {
            RegionPtr rects = PixelRect(e.rect);
            gdi::ClipToRegion(cr.get(), rects.get());
            cairo_paint(cr.get());
            break;
        }
        case RegionElement::Type::Path:
            e.path->AppendTo(cr.get());
            // The fill rule follows the path's fill mode: winding for FillModeWinding, even-odd
            // otherwise.
            cairo_set_fill_rule(cr.get(),
                                e.path->fill == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr.get());
            break;
        default:
            break;
    }
    return mask;
}

// An element-free region gives a surface that was never painted. Each later element is composited
// into acc: DEST_IN keeps only what b also has (intersect), OVER adds b (union), XOR keeps either
// but not both, and DEST_OUT removes b (exclude). Any other mode value also uses OVER, acting as
// union.
SurfacePtr MaskOf(const RegionData& r, int width, int height) {
    if (r.elements.empty()) return SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    SurfacePtr acc = ElementMask(r.elements[0], width, height);
    for (size_t i = 1; i < r.elements.size(); ++i) {
        const RegionElement& e = r.elements[i];
        SurfacePtr b = ElementMask(e, width, height);
        if (e.mode == CombineModeReplace) {
            acc = std::move(b);
            continue;
        }
        if (e.mode == CombineModeComplement) {  // what b has and acc has not
            // Paints acc out of b, then makes b the accumulator, so the operands swap for this one
            // mode.
            CairoPtr cr(cairo_create(b.get()));
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_DEST_OUT);
            cairo_set_source_surface(cr.get(), acc.get(), 0, 0);
            cairo_paint(cr.get());
            acc = std::move(b);
            continue;
        }
        CairoPtr cr(cairo_create(acc.get()));
        cairo_operator_t op = CAIRO_OPERATOR_OVER;
        switch (e.mode) {
            case CombineModeIntersect:
                op = CAIRO_OPERATOR_DEST_IN;
                break;
            case CombineModeUnion:
                op = CAIRO_OPERATOR_OVER;
                break;
            case CombineModeXor:
                op = CAIRO_OPERATOR_XOR;
                break;
            case CombineModeExclude:
                op = CAIRO_OPERATOR_DEST_OUT;
                break;
            default:
                break;
        }
        cairo_set_operator(cr.get(), op);
        cairo_set_source_surface(cr.get(), b.get(), 0, 0);
        cairo_paint(cr.get());
    }
    // Flushes so callers that read the surface's pixel data directly, as Bounds does, see every
    // paint.
    cairo_surface_flush(acc.get());
    return acc;
}

// The box of a region worked out without rasterising. exact_shape says the region fills its rect
// exactly, which is what lets two boxes be intersected exactly.
struct Box {
    bool infinite = false;
    bool empty = true;
    bool exact_shape = true;  // the region is exactly its box
    GpRectF rect{};
};

// An infinite operand makes the result infinite, and an empty operand gives the other box.
// Otherwise the result is the hull of both boxes, marked inexact because the hull may hold gaps.
Box UnionBox(const Box& a, const Box& b) {
    if (a.infinite || b.infinite) return Box{true, false, true, kInfiniteBounds};
    if (a.empty) return b;
    if (b.empty) return a;
    const REAL x0 = std::min(a.rect.X, b.rect.X), y0 = std::min(a.rect.Y, b.rect.Y);
    const REAL x1 = std::max(a.rect.X + a.rect.Width, b.rect.X + b.rect.Width);
    const REAL y1 = std::max(a.rect.Y + a.rect.Height, b.rect.Y + b.rect.Height);
    return Box{false, false, false, GpRectF{x0, y0, x1 - x0, y1 - y0}};
}

std::optional<Box> ExactBox(const RegionData& r);

// A path gives only its outer box, so it is inexact. nullopt arises only for a type value outside
// the enum.
std::optional<Box> ElementBox(const RegionElement& e) {
    switch (e.type) {
        case RegionElement::Type::Infinite:
            return Box{true, false, true, kInfiniteBounds};
        case RegionElement::Type::Empty:
            return Box{};
        case RegionElement::Type::Rect:
            if (!(e.rect.Width > 0) || !(e.rect.Height > 0)) return Box{};
            return Box{false, false, true, e.rect};
        case RegionElement::Type::Path: {
            GpRectF b;
            if (!e.path->Bounds(&b)) return Box{};
            return Box{false, false, false, b};
        }
        case RegionElement::Type::Region:
            return ExactBox(*e.region);
    }
    return std::nullopt;
}

// Returns nullopt when the box cannot be known without pixels. That happens when an intersection
// involves an inexact finite box, or when exclude, xor or complement has a non-empty operand. For
// example, (0,0,10,10) intersect (5,5,10,10) gives (5,5,5,5), and disjoint rectangles give an
// empty box. Intersecting a finite acc with an infinite box leaves acc unchanged.
std::optional<Box> ExactBox(const RegionData& r) {
    if (r.elements.empty()) return Box{};
    std::optional<Box> acc = ElementBox(r.elements[0]);
    for (size_t i = 1; acc && i < r.elements.size(); ++i) {
        std::optional<Box> b = ElementBox(r.elements[i]);
        if (!b) return std::nullopt;
        switch (r.elements[i].mode) {
            case CombineModeReplace:
                acc = b;
                break;
            case CombineModeUnion:
                acc = UnionBox(*acc, *b);
                break;
            case CombineModeIntersect: {
                if (acc->empty || b->empty) {
                    acc = Box{};
                } else if (acc->infinite) {
                    acc = b;
                } else if (!b->infinite) {
                    if (!acc->exact_shape || !b->exact_shape) return std::nullopt;
                    const REAL x0 = std::max(acc->rect.X, b->rect.X), y0 = std::max(acc->rect.Y, b->rect.Y);
                    const REAL x1 = std::min(acc->rect.X + acc->rect.Width, b->rect.X + b->rect.Width);
                    const REAL y1 = std::min(acc->rect.Y + acc->rect.Height, b->rect.Y + b->rect.Height);
                    acc = x1 > x0 && y1 > y0 ? Box{false, false, true, GpRectF{x0, y0, x1 - x0, y1 - y0}} : Box{};
                }
                break;
            }
            default:
                if (b->empty) break;  // combining with nothing changes nothing for exclude and xor
                return std::nullopt;
        }
    }
    return acc;
}

// The box that holds every shape of the region, or nullopt when a shape is infinite.
std::optional<GpRectF> Extent(const RegionData& r) {
    // Takes the hull of every shape whatever its combine mode, so the hull holds any result the
    // modes can give. A nested region counts as its own hull, marked inexact, and a failed
    // ElementBox counts as empty.
    Box acc;
    for (const RegionElement& e : r.elements) {
        Box b;
        if (e.type == RegionElement::Type::Region) {
            std::optional<GpRectF> inner = Extent(*e.region);
            if (!inner) return std::nullopt;
            b = Box{false, false, false, *inner};
        } else {
            b = ElementBox(e).value_or(Box{});
        }
        if (b.infinite) return std::nullopt;
        acc = UnionBox(acc, b);
    }
    // An element-free region, or one whose shapes are all empty, gives a zero rectangle.
    return acc.empty ? GpRectF{0, 0, 0, 0} : acc.rect;
}

}  // namespace

RegionData RegionData::Infinite() {
    // A default RegionElement is Infinite with mode Replace.
    return RegionData{{RegionElement{}}};
}

RegionData RegionData::Empty() {
    RegionElement e;
    e.type = RegionElement::Type::Empty;
    return RegionData{{e}};
}

RegionData RegionData::FromRect(const GpRectF& rect) {
    RegionElement e;
    e.type = RegionElement::Type::Rect;
    e.rect = rect;
    return RegionData{{e}};
}

// A Replace element, or the first element of an empty list, becomes the whole list with its mode
// forced to Replace. This keeps the first element's mode Replace.
void RegionData::Combine(RegionElement element) {
    if (element.mode == CombineModeReplace || elements.empty()) {
        element.mode = CombineModeReplace;
        elements.assign(1, std::move(element));
        return;
    }
    elements.push_back(std::move(element));
}

// An operand with one element is copied inline under the new mode, since the copy overwrites the
// mode set just before. A larger operand is copied into a shared nested region.
void RegionData::Combine(const RegionData& other, GpCombineMode mode) {
    RegionElement e;
    e.mode = mode;
    if (other.elements.size() == 1) {
        e = other.elements[0];
        e.mode = mode;
    } else {
        e.type = RegionElement::Type::Region;
        e.region = std::make_shared<RegionData>(other);
    }
    Combine(std::move(e));
}

void RegionData::Transform(const cairo_matrix_t& m) {
    // Only when xy and yx are both zero (scale and translate) does a rectangle stay a rectangle.
    const bool axis_aligned = m.xy == 0 && m.yx == 0;
    for (RegionElement& e : elements) {
        switch (e.type) {
            case RegionElement::Type::Rect:
                if (axis_aligned) {
                    // Both corners are transformed and then ordered, so a negative scale still
                    // gives a positive size. For example, an x scale of -1 on X 1, Width 3 maps
                    // the corners to -1 and -4, giving X -4, Width 3.
                    double x0 = e.rect.X, y0 = e.rect.Y, x1 = double(e.rect.X) + e.rect.Width,
                           y1 = double(e.rect.Y) + e.rect.Height;
                    cairo_matrix_transform_point(&m, &x0, &y0);
                    cairo_matrix_transform_point(&m, &x1, &y1);
                    e.rect = GpRectF{static_cast<REAL>(std::min(x0, x1)), static_cast<REAL>(std::min(y0, y1)),
                                     static_cast<REAL>(std::abs(x1 - x0)), static_cast<REAL>(std::abs(y1 - y0))};
                } else {
                    // Under rotation or shear, the rectangle is replaced by a transformed
                    // rectangle path.
                    PathData path;
                    path.AddRectangle(e.rect.X, e.rect.Y, e.rect.Width, e.rect.Height);
                    path.Transform(m);
                    e.type = RegionElement::Type::Path;
                    e.path = std::make_shared<PathData>(std::move(path));
                }
                break;
            case RegionElement::Type::Path: {
                // The path may be held by other regions through its shared pointer, so a copy is
                // transformed and swapped in.
                auto path = std::make_shared<PathData>(*e.path);
                path->Transform(m);
                e.path = std::move(path);
                break;
            }
            case RegionElement::Type::Region: {
                auto region = std::make_shared<RegionData>(*e.region);
                region->Transform(m);
                e.region = std::move(region);
                break;
            }
            default:
                break;
        }
    }
}

void RegionData::Translate(REAL dx, REAL dy) {
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, dx, dy);
    Transform(m);
}

// Exactly one of rects and mask is filled, chosen by RectLike.
RegionRaster RegionData::Rasterize(int width, int height) const {
    RegionRaster raster;
    if (RectLike(*this)) {
        raster.rects = RectsOf(*this, width, height);
    } else {
        raster.mask = MaskOf(*this, width, height);
    }
    return raster;
}

std::optional<GpRectF> RegionData::Bounds() const {
    if (std::optional<Box> box = ExactBox(*this)) {
        // Only this exact branch returns nullopt for an infinite region.
        if (box->infinite) return std::nullopt;
        return box->empty ? GpRectF{0, 0, 0, 0} : box->rect;
    }
    // Rasterise over the box that holds every shape and take the box of the pixels.
    std::optional<GpRectF> extent = Extent(*this);
    // When some shape is infinite but the exact box failed, the fixed infinite bounds are returned
    // instead of nullopt.
    if (!extent) return kInfiniteBounds;
    // Covers the extent with whole pixels. For example, an extent of X 0.5, Width 2 gives x0 0 and
    // w ceil(2.5) - 0 = 3.
    const int x0 = static_cast<int>(std::floor(extent->X)), y0 = static_cast<int>(std::floor(extent->Y));
    const int w = static_cast<int>(std::ceil(extent->X + extent->Width)) - x0;
    const int h = static_cast<int>(std::ceil(extent->Y + extent->Height)) - y0;
    if (w <= 0 || h <= 0) return GpRectF{0, 0, 0, 0};
    if (w > kMaxRasterSide || h > kMaxRasterSide) return extent;
    RegionData moved = *this;
    // Moves the copy so the extent's top-left pixel lands at (0, 0) of the raster.
    moved.Translate(static_cast<REAL>(-x0), static_cast<REAL>(-y0));
    RegionRaster raster = moved.Rasterize(w, h);
    // The limits start inverted, so the first covered pixel sets all four. bx1 still below 0
    // afterwards means no pixel was set.
    int bx0 = w, by0 = h, bx1 = -1, by1 = -1;
    if (raster.rects) {
        if (cairo_region_is_empty(raster.rects.get())) return GpRectF{0, 0, 0, 0};
        cairo_rectangle_int_t e;
        cairo_region_get_extents(raster.rects.get(), &e);
        // The extents are converted to inclusive last-pixel coordinates to match the mask scan.
        bx0 = e.x, by0 = e.y, bx1 = e.x + e.width - 1, by1 = e.y + e.height - 1;
    } else {
        const unsigned char* data = cairo_image_surface_get_data(raster.mask.get());
        const int stride = cairo_image_surface_get_stride(raster.mask.get());
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // A8 data holds one byte per pixel, and rows are stride bytes apart.
                if (!data[y * stride + x]) continue;
                bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x), by1 = std::max(by1, y);
            }
        }
        if (bx1 < 0) return GpRectF{0, 0, 0, 0};
    }
    // Adds x0 and y0 back to return to the region's own coordinates. The inclusive limits become
    // widths by adding 1.
    return GpRectF{static_cast<REAL>(x0 + bx0), static_cast<REAL>(y0 + by0), static_cast<REAL>(bx1 - bx0 + 1),
                   static_cast<REAL>(by1 - by0 + 1)};
}

}  // namespace orvo::gdiplus
