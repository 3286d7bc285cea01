// Solid, linear-gradient and texture brushes.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/gdi/ImageSurface.h"
#include "platform/gdiplus/GdiplusObjects.h"
#include "platform/gdiplus/GpObjects.h"

namespace orvo::gdiplus {
namespace {

// Cairo colour stops take non-premultiplied channels as doubles from 0 to 1, so each ARGB byte is
// divided by 255.
void AddStop(cairo_pattern_t* p, double offset, ARGB c) {
    cairo_pattern_add_color_stop_rgba(p, offset, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                      (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}

// Mixes the two colours byte by byte at t from 0 to 1. Example: channels 0 and 255 at t = 0.5 give
// 128 without gamma, and 0.5^(1/2.2) * 255 = 186 with gamma.
ARGB Lerp(ARGB a, ARGB b, double t, bool gamma) {
    ARGB out = 0;
    for (int s = 0; s < 32; s += 8) {
        double x = (a >> s) & 0xFF, y = (b >> s) & 0xFF;
        double v;
        if (gamma && s < 24) {  // colour channels blend in linear light (gamma 2.2), alpha linearly
            v = std::pow(std::pow(x / 255, 2.2) * (1 - t) + std::pow(y / 255, 2.2) * t, 1 / 2.2) * 255;
        } else {
            v = x + (y - x) * t;
        }
        // The clamp keeps a rounded value inside one byte before it is shifted into place.
        out |= static_cast<ARGB>(std::clamp(std::lround(v), 0L, 255L)) << s;
    }
    return out;
}

// Cairo has one extend per pattern, so each flipping mode reflects in both axes. Any value not
// listed, such as clamp, pads with the edge colours.
cairo_extend_t Extend(GpWrapMode wrap) {
    switch (wrap) {
        case WrapModeTile:
            return CAIRO_EXTEND_REPEAT;
        case WrapModeTileFlipX:
        case WrapModeTileFlipY:
        case WrapModeTileFlipXY:
            return CAIRO_EXTEND_REFLECT;
        default:
            return CAIRO_EXTEND_PAD;
    }
}

}  // namespace

// Patterns are cached in 16 slots chosen by hashing the colour. A different colour landing in a
// slot replaces its pattern. cairo_set_source takes its own reference, so a replaced pattern can
// be destroyed while a context still uses it. The table's destructor releases the patterns when
// the thread ends.
void SetSourceColour(cairo_t* cr, ARGB colour) {
    // The solid patterns of the colours drawn lately, made once each: a window draws a few colours again
    // and again, and making a pattern per call costs a fair part of a short line. One table per thread.
    struct Entry {
        ARGB colour = 0;
        cairo_pattern_t* pattern = nullptr;
    };
    struct Table {
        std::array<Entry, 16> entries;
        ~Table() {
            for (Entry& e : entries) {
                if (e.pattern) cairo_pattern_destroy(e.pattern);
            }
        }
    };
    thread_local Table table;
    // The unsigned product wraps modulo 2^32, and its top 4 bits give a slot from 0 to 15.
    Entry& entry = table.entries[(colour * 2654435761u) >> 28];
    // The pattern check comes first because an unused slot's colour of 0 would otherwise match a
    // request for colour 0.
    if (!entry.pattern || entry.colour != colour) {
        if (entry.pattern) cairo_pattern_destroy(entry.pattern);
        entry.pattern = cairo_pattern_create_rgba(((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                                                  (colour & 0xFF) / 255.0, (colour >> 24) / 255.0);
        entry.colour = colour;
    }
    cairo_set_source(cr, entry.pattern);
}

// With WrapModeClamp, pixels outside the texture are transparent (CAIRO_EXTEND_NONE). Every other
// mode goes through Extend.
cairo_extend_t Brush::TextureExtend() const {
    return wrap == WrapModeClamp ? CAIRO_EXTEND_NONE : Extend(wrap);
}

// Linear and texture brushes build a new pattern on each call. The context keeps its own
// reference, so the local one is dropped at the end.
void Brush::SetSource(cairo_t* cr) const {
    if (type == Type::Solid) {
        SetSourceColour(cr, colour);
        return;
    }
    cairo_pattern_t* pattern = nullptr;
    if (type == Type::Linear) {
        pattern = cairo_pattern_create_linear(start.X, start.Y, end.X, end.Y);
        // With a blend set, one stop is placed at each position, its colour taken from Lerp at the
        // matching factor.
        if (!blend_positions.empty()) {
            for (size_t i = 0; i < blend_positions.size(); ++i) {
                AddStop(pattern, blend_positions[i], Lerp(c1, c2, blend_factors[i], gamma));
            }
        } else {
            // Cairo interpolates linearly between stops, so a gamma-corrected gradient is
            // approximated with 17 stops at sixteenths. Without gamma, the two end stops are
            // exact.
            const int steps = gamma ? 16 : 1;
            for (int i = 0; i <= steps; ++i)
                AddStop(pattern, double(i) / steps, Lerp(c1, c2, double(i) / steps, gamma));
        }
        cairo_pattern_set_extend(pattern, Extend(wrap));
    } else {
        pattern = cairo_pattern_create_for_surface(texture.get());
        cairo_pattern_set_extend(pattern, TextureExtend());
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    }
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
}

}  // namespace orvo::gdiplus

using namespace orvo::gdiplus;
namespace gdi = orvo::gdi;
namespace codec = orvo::codec;

namespace {

Brush* B(const void* handle) {
    return Lookup<Brush>(handle);
}

// Returns null unless the handle is a linear brush, so the gradient setters reject solid and
// texture brushes.
Brush* Linear(GpLineGradient* handle) {
    Brush* b = B(handle);
    return b && b->type == Brush::Type::Linear ? b : nullptr;
}

// Relies on the wrap modes running in order from WrapModeTile to WrapModeClamp.
bool ValidWrap(GpWrapMode wrap) {
    return wrap >= WrapModeTile && wrap <= WrapModeClamp;
}

GpStatus NewLinear(GpPointF p1, GpPointF p2, ARGB c1, ARGB c2, GpWrapMode wrap, const GpRectF& rect,
                   GpLineGradient** out) {
    // Clamp is accepted for textures but rejected here for gradients.
    if (!out || !ValidWrap(wrap) || wrap == WrapModeClamp) return InvalidParameter;
    auto b = std::make_unique<Brush>(Brush::Type::Linear);
    b->start = p1;
    b->end = p2;
    b->c1 = c1;
    b->c2 = c2;
    b->wrap = wrap;
    b->rect = rect;
    *out = Publish<GpLineGradient>(std::move(b));
    return Ok;
}

}  // namespace

GpStatus GdipCreateSolidFill(ARGB colour, GpSolidFill** brush) {
    if (!brush) return InvalidParameter;
    auto b = std::make_unique<Brush>(Brush::Type::Solid);
    b->colour = colour;
    *brush = Publish<GpSolidFill>(std::move(b));
    return Ok;
}

GpStatus GdipCreateLineBrushFromRect(const GpRectF* rect, ARGB c1, ARGB c2, GpLinearGradientMode mode, GpWrapMode wrap,
                                     GpLineGradient** brush) {
    if (!rect || mode < LinearGradientModeHorizontal || mode > LinearGradientModeBackwardDiagonal) {
        return InvalidParameter;
    }
    // The negated tests also send NaN sizes to OutOfMemory.
    if (!(rect->Width > 0) || !(rect->Height > 0)) return OutOfMemory;  // GDI+'s answer for an empty rectangle
    const REAL x = rect->X, y = rect->Y, w = rect->Width, h = rect->Height;
    GpPointF p1{x, y}, p2{x + w, y};
    switch (mode) {
        case LinearGradientModeVertical:
            p2 = GpPointF{x, y + h};
            break;
        case LinearGradientModeForwardDiagonal:
        // f rises along g = (0.5/w, 0.5/h), so f reaches 1 at p1 + g/|g|^2. Example: w = 100 and h
        // = 50 give p2 = p1 + (40, 80), and f there is 0.5 * (0.4 + 1.6) = 1. The backward mode
        // starts at the top-right corner and runs its x direction leftwards.
        case LinearGradientModeBackwardDiagonal: {
            // The diagonal modes reach the halfway colour on the other diagonal: along the gradient,
            // f = 0.5 * (u / w + v / h) from the starting corner.
            const double gx = 0.5 / w, gy = 0.5 / h, len2 = gx * gx + gy * gy;
            const double sx = mode == LinearGradientModeForwardDiagonal ? 1.0 : -1.0;
            p1 = mode == LinearGradientModeForwardDiagonal ? GpPointF{x, y} : GpPointF{x + w, y};
            p2 = GpPointF{static_cast<REAL>(p1.X + sx * gx / len2), static_cast<REAL>(p1.Y + gy / len2)};
            break;
        }
        default:
            break;
    }
    return NewLinear(p1, p2, c1, c2, wrap, *rect, brush);
}

GpStatus GdipCreateLineBrushFromRectI(const GpRect* rect, ARGB c1, ARGB c2, GpLinearGradientMode mode, GpWrapMode wrap,
                                      GpLineGradient** brush) {
    if (!rect) return InvalidParameter;
    const GpRectF r{static_cast<REAL>(rect->X), static_cast<REAL>(rect->Y), static_cast<REAL>(rect->Width),
                    static_cast<REAL>(rect->Height)};
    return GdipCreateLineBrushFromRect(&r, c1, c2, mode, wrap, brush);
}

GpStatus GdipSetLineBlend(GpLineGradient* brush, const REAL* factors, const REAL* positions, INT count) {
    Brush* b = Linear(brush);
    // At least two entries are needed, the first position 0 and the last 1. The positions between,
    // and all factors, are stored as given.
    if (!b || !factors || !positions || count < 2 || positions[0] != 0.0f || positions[count - 1] != 1.0f) {
        return InvalidParameter;
    }
    b->blend_factors.assign(factors, factors + count);
    b->blend_positions.assign(positions, positions + count);
    return Ok;
}

GpStatus GdipSetLineGammaCorrection(GpLineGradient* brush, BOOL gamma) {
    Brush* b = Linear(brush);
    if (!b) return InvalidParameter;
    b->gamma = gamma != FALSE;
    return Ok;
}

GpStatus GdipCreateTexture(GpImage* image, GpWrapMode wrap, GpTexture** brush) {
    Image* i = Lookup<Image>(image);
    if (!i) return InvalidParameter;
    return GdipCreateTexture2(image, wrap, 0, 0, static_cast<REAL>(i->width()), static_cast<REAL>(i->height()), brush);
}

GpStatus GdipCreateTexture2(GpImage* image, GpWrapMode wrap, REAL x, REAL y, REAL width, REAL height,
                            GpTexture** brush) {
    Image* i = Lookup<Image>(image);
    if (!i || !brush || !ValidWrap(wrap)) return InvalidParameter;
    // The origin is floored and the size rounded. Example: x = 2.7 and width = 3.4 take columns 2
    // to 4.
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const int iw = static_cast<int>(std::lround(width)), ih = static_cast<int>(std::lround(height));
    // The bounds test is written as ix > width - iw so that ix + iw cannot overflow.
    if (iw <= 0 || ih <= 0 || ix < 0 || iy < 0 || ix > i->width() - iw || iy > i->height() - ih) return OutOfMemory;
    // A copy of the part, so that later drawing into the image does not change the brush: its rows as
    // they are (an opaque image's made opaque, as Cairo's copy into ARGB32 makes them), into pixels
    // that need no clearing first.
    codec::Image pixels;
    if (!pixels.Allocate(iw, ih)) return OutOfMemory;
    cairo_surface_t* source = i->surface.get();
    // Flushing first makes pending Cairo drawing visible in the pixel memory read below.
    cairo_surface_flush(source);
    const unsigned char* data = cairo_image_surface_get_data(source);
    const int stride = cairo_image_surface_get_stride(source);
    if (!data) return OutOfMemory;
    for (int r = 0; r < ih; ++r) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(iy + r) * stride) + ix;
        if (i->opaque()) {
            std::transform(row, row + iw, pixels.Row(r), [](std::uint32_t p) { return p | 0xFF000000u; });
        } else {
            std::memcpy(pixels.Row(r), row, static_cast<std::size_t>(iw) * 4);
        }
    }
    // The copied pixels move into the new surface, which the brush then owns alone.
    gdi::SurfacePtr part = gdi::SurfaceFromImage(std::move(pixels));
    if (!part) return OutOfMemory;
    auto b = std::make_unique<Brush>(Brush::Type::Texture);
    b->texture = std::move(part);
    b->wrap = wrap;
    *brush = Publish<GpTexture>(std::move(b));
    return Ok;
}

GpStatus GdipDeleteBrush(GpBrush* brush) {
    // Destroy checks that the handle is a brush, so other object kinds give InvalidParameter.
    return Destroy(brush, Kind::Brush) ? Ok : InvalidParameter;
}
