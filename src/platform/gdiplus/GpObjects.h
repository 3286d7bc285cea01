#pragma once
// The objects behind the GDI+ handles (images, brushes, pens, paths, regions, matrices, image
// attributes, graphics). Internal; text objects are in TextObjects.h.

#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdiplus/GpRegistry.h"
#include "platform/gdiplus/PathData.h"
#include "platform/gdiplus/RegionData.h"

namespace orvo::gdiplus {

// Every bitmap keeps a Cairo surface: ARGB32 (premultiplied) for formats with alpha, RGB24 for the
// opaque ones. Surfaces are reference-counted, so graphics and DCs made on a bitmap keep its pixels
// alive even if the bitmap is disposed first.
class Image final : public Object {
  public:
    static constexpr Kind kKind = Kind::Image;
    Image(gdi::SurfacePtr s, PixelFormat f, const GUID& raw)
        : Object(kKind), surface(std::move(s)), format(f), raw_format(raw) {}
    int width() const { return cairo_image_surface_get_width(surface.get()); }
    int height() const { return cairo_image_surface_get_height(surface.get()); }
    bool opaque() const { return cairo_image_surface_get_format(surface.get()) == CAIRO_FORMAT_RGB24; }

    gdi::SurfacePtr surface;
    PixelFormat format;
    GUID raw_format;
    REAL dpi_x = 96;
    REAL dpi_y = 96;
};

// A surface for a pixel format: RGB24 for formats without alpha, ARGB32 otherwise.
gdi::SurfacePtr NewSurfaceFor(PixelFormat format, int width, int height);
bool PixelFormatHasAlpha(PixelFormat format);

// Sets cr's source to the colour (straight ARGB), as cairo_set_source_rgba would.
void SetSourceColour(cairo_t* cr, ARGB colour);

class Brush final : public Object {
  public:
    static constexpr Kind kKind = Kind::Brush;
    enum class Type { Solid, Linear, Texture };
    explicit Brush(Type t) : Object(kKind), type(t) {}

    Type type;
    ARGB colour = 0;  // solid
    // Linear gradients: the line from start to end carries c1..c2 (through the blend when set).
    GpPointF start{}, end{};
    GpRectF rect{};
    ARGB c1 = 0, c2 = 0;
    std::vector<double> blend_factors, blend_positions;
    bool gamma = false;
    GpWrapMode wrap = WrapModeTile;
    // Textures: a copy of the image (or of its part).
    gdi::SurfacePtr texture;

    // Sets cr's source in its current user space (world, with the pixel offset when asked): a brush's
    // space is the world's.
    void SetSource(cairo_t* cr) const;
    // Textures: how the source SetSource sets extends beyond the texture's bounds.
    cairo_extend_t TextureExtend() const;
};

// Every pen strokes centred on the line in its colour, with GDI+'s default ends and corners: flat
// caps (the dashes' too) and mitred joins cut off at kPenMiterLimit widths.
inline constexpr double kPenMiterLimit = 10;

class Pen final : public Object {
  public:
    static constexpr Kind kKind = Kind::Pen;
    Pen() : Object(kKind) {}

    ARGB colour = 0xFF000000u;
    REAL width = 1;
    GpUnit unit = UnitWorld;
    GpDashStyle dash_style = DashStyleSolid;
};

class Path final : public Object {
  public:
    static constexpr Kind kKind = Kind::Path;
    Path() : Object(kKind) {}
    PathData data;
};

class Region final : public Object {
  public:
    static constexpr Kind kKind = Kind::Region;
    explicit Region(RegionData d) : Object(kKind), data(std::move(d)) {}
    RegionData data;
};

class Attributes final : public Object {
  public:
    static constexpr Kind kKind = Kind::ImageAttributes;
    Attributes() : Object(kKind) {}
    bool has_matrix = false;
    ColorMatrix matrix{};
    bool has_keys = false;
    ARGB key_low = 0, key_high = 0;
    GpWrapMode wrap = WrapModeClamp;
    bool wrap_set = false;
};

// Matrix order helper: prepend (op first) or append (op last).
void Combine(cairo_matrix_t* m, const cairo_matrix_t& op, GpMatrixOrder order);

GpStatus CheckOrder(GpMatrixOrder order);

}  // namespace orvo::gdiplus
