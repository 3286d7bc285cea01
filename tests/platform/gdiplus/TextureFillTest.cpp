// Texture-brush fills that the GDI+ layer paints through one coverage mask give the pixels of Cairo's
// own fill of the same path with the same source (the way every fill was painted before).
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdiplus/PathData.h"
#include "tests/platform/gdiplus/GdiplusTestSupport.h"

namespace {

using orvo::gdiplus::PathData;
using orvo::gdiplus::test::BackBuffer;

// A premultiplied picture with transparent and translucent pixels among opaque ones.
std::vector<std::uint32_t> Picture(int width, int height, int seed) {
    // The size_t product keeps width × height from overflowing int.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The first test wins. At (0,0) with seed 0, alpha is 0x70 even though (x+y) % 17 is
            // also 0 there; all other pixels are opaque.
            const std::uint32_t a = (x * 3 + y * 5 + seed) % 11 == 0 ? 0x70 : (x + y) % 17 == 0 ? 0 : 0xFF;
            // Each channel is scaled by a/255 so it never exceeds alpha, which keeps the
            // premultiplied rule; a pixel with alpha 0 is all zero.
            const std::uint32_t r = ((x * 7 + y * 3 + seed) & 255) * a / 255;
            const std::uint32_t g = ((x * y + seed * 3) & 255) * a / 255;
            const std::uint32_t b = (((x ^ y) * 5 + seed) & 255) * a / 255;
            pixels[static_cast<std::size_t>(y) * width + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return pixels;
}

// One fill scenario: the target and texture sizes, the path, both translations, and the pixel
// offset and smoothing modes. what labels failures.
struct Case {
    const char* what;
    int width, height;        // the target
    int texture_width, texture_height;
    PathData path;
    float world_x, world_y;   // world translation
    float brush_x, brush_y;   // texture translation
    GpPixelOffsetMode offset;
    GpSmoothingMode smoothing;
};

PathData Ellipse(float x, float y, float w, float h) {
    PathData p;
    p.AddEllipse(x, y, w, h);
    return p;
}

PathData Polygon(std::vector<GpPointF> points, GpFillMode mode) {
    PathData p;
    // The fill mode goes to both the GDI+ path and the Cairo fill rule.
    p.AddPolygon(points.data(), points.size());
    p.fill = mode;
    return p;
}

// The fill as Cairo paints it: the path in the shape space, the texture repeated with its filter.
std::vector<std::uint32_t> CairoFill(const Case& c, const std::vector<std::uint32_t>& before,
                                     std::vector<std::uint32_t> texture) {
    // Cairo paints into this copy of the starting pixels, which is returned as the expected
    // result.
    std::vector<std::uint32_t> pixels = before;
    // Rows are packed 32-bit words, so the stride is width × 4. Cairo's ARGB32 is premultiplied,
    // as is the PARGB bitmap.
    cairo_surface_t* target = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                  CAIRO_FORMAT_ARGB32, c.width, c.height, c.width * 4);
    // The texture is taken by value because this call needs writable bytes; the caller's vector
    // stays intact.
    cairo_surface_t* picture = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(texture.data()),
                                                                   CAIRO_FORMAT_ARGB32, c.texture_width,
                                                                   c.texture_height, c.texture_width * 4);
    cairo_t* cr = cairo_create(target);
    // In the other offset modes, GDI+ pixel centres sit at integer coordinates while Cairo's sit
    // at half-integers, so a shift of 0.5 lines them up. Half and HighQuality already match and
    // need no shift.
    const double half = c.offset == PixelOffsetModeHalf || c.offset == PixelOffsetModeHighQuality ? 0 : 0.5;
    // For example, the moved-ellipse case translates by 1.5 + 0.5 = 2 and 2 + 0.5 = 2.5.
    cairo_translate(cr, c.world_x + half, c.world_y + half);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
    // REPEAT matches WrapModeTile on the brush.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_matrix_t inverse;
    // The pattern matrix maps user space to pattern space, so -brush moves the texture by +brush.
    // A brush at (3,-2) puts texel (0,0) at user (3,-2).
    cairo_matrix_init_translate(&inverse, -c.brush_x, -c.brush_y);
    cairo_pattern_set_matrix(pattern, &inverse);
    cairo_set_source(cr, pattern);
    // cr holds its own reference to the pattern after set_source.
    cairo_pattern_destroy(pattern);
    c.path.AppendTo(cr);
    cairo_set_fill_rule(cr, c.path.fill == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // GOOD anti-aliasing is used when smoothing is on, and none when it is off.
    cairo_set_antialias(cr, c.smoothing == SmoothingModeAntiAlias ? CAIRO_ANTIALIAS_GOOD : CAIRO_ANTIALIAS_NONE);
    cairo_fill(cr);
    // The surfaces do not own the vectors' memory, so pixels stays valid after they are destroyed.
    cairo_destroy(cr);
    cairo_surface_destroy(picture);
    cairo_surface_destroy(target);
    return pixels;
}

TEST(GdiplusTextureFills, GiveThePixelsOfCairosOwnFill) {
    // The disc is filled twice in a row, so a second identical fill is held to the same pixels as
    // the first.
    const Case cases[] = {
        {"a disc", 156, 156, 156, 156, Ellipse(0, 0, 156, 156), 0, 0, 0, 0, PixelOffsetModeDefault,
         SmoothingModeAntiAlias},
        {"the same disc again", 156, 156, 156, 156, Ellipse(0, 0, 156, 156), 0, 0, 0, 0, PixelOffsetModeDefault,
         SmoothingModeAntiAlias},
        {"an odd-sized disc", 155, 121, 155, 121, Ellipse(0, 0, 155, 121), 0, 0, 0, 0, PixelOffsetModeDefault,
         SmoothingModeAntiAlias},
        {"a moved ellipse and texture", 160, 120, 64, 48, Ellipse(10.25f, 7.5f, 100, 80), 1.5f, 2, 3, -2,
         PixelOffsetModeDefault, SmoothingModeAntiAlias},
        {"half-pixel offset", 120, 100, 50, 70, Ellipse(5, 5, 90, 60), 0, 0, 0.5f, 0, PixelOffsetModeHalf,
         SmoothingModeAntiAlias},
        {"a winding polygon", 100, 100, 40, 40,
         Polygon({{5, 5}, {95, 20}, {30, 95}, {60, 2}, {10, 60}}, FillModeWinding), 0, 0, 0, 0,
         PixelOffsetModeDefault, SmoothingModeAntiAlias},
        {"an alternate polygon past the edge", 100, 80, 40, 40,
         Polygon({{-20, 5}, {120, 20}, {30, 95}, {60, 2}, {10, 60}}, FillModeAlternate), 0, 0, 0, 0,
         PixelOffsetModeDefault, SmoothingModeAntiAlias},
        {"without smoothing", 100, 100, 40, 40, Ellipse(3.3f, 4.4f, 80, 70), 0, 0, 0, 0, PixelOffsetModeDefault,
         SmoothingModeNone},
    };
    int seed = 0;
    for (const Case& c : cases) {
        ++seed;
        BackBuffer buffer(c.width, c.height);
        // The seed runs 1 to 8 and varies the background per case; the first case gets 0x80402011.
        buffer.Fill(0x80402010u + static_cast<std::uint32_t>(seed));  // premultiplied, translucent
        const orvo::testing::Pixels before = buffer.Read();
        std::vector<std::uint32_t> texture = Picture(c.texture_width, c.texture_height, seed);
        GpBitmap* bitmap = nullptr;
        // The bitmap reads the texture's memory with a stride of width × 4. It is disposed at the
        // end of the iteration, while texture is still alive.
        ASSERT_EQ(GdipCreateBitmapFromScan0(c.texture_width, c.texture_height, c.texture_width * 4,
                                            PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(texture.data()), &bitmap),
                  Ok);
        GpTexture* brush = nullptr;
        ASSERT_EQ(GdipCreateTexture(bitmap, WrapModeTile, &brush), Ok);
        EXPECT_EQ(GdipTranslateTextureTransform(brush, c.brush_x, c.brush_y, MatrixOrderPrepend), Ok);
        GdipSetPixelOffsetMode(buffer.graphics, c.offset);
        GdipSetSmoothingMode(buffer.graphics, c.smoothing);
        // A fresh BackBuffer per case keeps transforms and modes from carrying over between cases.
        GdipTranslateWorldTransform(buffer.graphics, c.world_x, c.world_y, MatrixOrderPrepend);
        GpPath* path = nullptr;
        // The path is built from the PathData points and types, so both fills use the same figure.
        ASSERT_EQ(GdipCreatePath2(c.path.points.data(), c.path.types.data(), static_cast<INT>(c.path.points.size()),
                                  c.path.fill, &path),
                  Ok);
        EXPECT_EQ(GdipFillPath(buffer.graphics, brush, path), Ok);
        const orvo::testing::Pixels filled = buffer.Read();
        // The comparison is exact, with no tolerance.
        EXPECT_EQ(filled.data, CairoFill(c, before.data, texture)) << c.what;
        // This confirms the fill changed something, so two untouched buffers cannot pass the
        // comparison above.
        EXPECT_NE(filled.data, before.data) << c.what;
        GdipDeletePath(path);
        GdipDeleteBrush(brush);
        GdipDisposeImage(bitmap);
    }
}

}  // namespace
