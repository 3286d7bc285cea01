// Texture-brush fills and turned or scaled images, which the GDI+ layer paints through one coverage
// mask, give the pixels of the same drawing painted Cairo's own way (a fill, a clipped paint), the way
// they were painted before.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdiplus/BlendOver.h"
#include "platform/gdiplus/CoverageFill.h"
#include "platform/gdiplus/codec/ImageCodec.h"
#include "tests/platform/gdiplus/GdiplusTestSupport.h"

namespace {

using orvo::gdiplus::test::BackBuffer;
using orvo::gdiplus::test::MixedAlphaPicture;

// The pixels of `draw` on a translucent width x height buffer, through coverage masks or Cairo's way.
std::vector<std::uint32_t> Drawn(int width, int height, std::uint32_t background, bool through_coverage,
                                 const std::function<void(GpGraphics*)>& draw) {
    // The switch picks the path for this one draw. It is set before the buffer is made, so
    // everything drawn into the buffer goes the chosen way. It is put back to coverage masks once
    // the draw is done.
    orvo::gdiplus::UseCoverageFills(through_coverage);
    BackBuffer buffer(width, height);
    buffer.Fill(background);
    // Read before drawing so the check below can tell an empty draw from a real one. If both ways
    // painted nothing, the two results would match without testing anything.
    const orvo::testing::Pixels before = buffer.Read();
    draw(buffer.graphics);
    // Restored before the pixels are read; they are already painted by then. A Cairo-way call
    // therefore leaves coverage fills on for whatever is drawn next.
    orvo::gdiplus::UseCoverageFills(true);
    const orvo::testing::Pixels after = buffer.Read();
    EXPECT_NE(after.data, before.data) << "something is drawn";
    return after.data;
}

// One texture fill: a texture_width x texture_height picture used as a brush to fill an ellipse or
// a polygon on a width x height target. The offset, smoothing, world translation and optional clip
// are set on the graphics first.
struct FillCase {
    const char* what;
    int width, height;  // the target
    int texture_width, texture_height;
    // When the polygon is given, the ellipse is not read. The fill mode below only reaches
    // polygons, because the ellipse call takes none.
    std::vector<GpPointF> polygon;  // empty: the ellipse
    GpRectF ellipse;
    // Prepended to the world transform, so shape coordinates move by this much. The moved ellipse
    // at x 10.25 with world_x 1.5 lands at 11.75.
    float world_x, world_y;  // world translation
    GpPixelOffsetMode offset;
    GpSmoothingMode smoothing;
    GpFillMode fill;
    // Cases that give only twelve values take tiling, and no clip.
    GpWrapMode wrap = WrapModeTile;
    // Only the width is tested: a clip whose width is not above zero sets no clip at all.
    GpRect clip{};  // empty: none
};

TEST(GdiplusCoverageFills, TextureFillsGiveThePixelsOfCairosFill) {
    // The first two cases ask for the same disc twice in a row. Each run has its own texture and
    // background, since the seed differs per case.
    const FillCase cases[] = {
        {"a disc",
         156,
         156,
         156,
         156,
         {},
         {0, 0, 156, 156},
         0,
         0,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate},
        {"the same disc again",
         156,
         156,
         156,
         156,
         {},
         {0, 0, 156, 156},
         0,
         0,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate},
        {"an odd-sized disc",
         155,
         121,
         155,
         121,
         {},
         {0, 0, 155, 121},
         0,
         0,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate},
        {"a moved ellipse",
         160,
         120,
         64,
         48,
         {},
         {10.25f, 7.5f, 100, 80},
         1.5f,
         2,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate},
        {"half-pixel offset",
         120,
         100,
         50,
         70,
         {},
         {5, 5, 90, 60},
         0,
         0,
         PixelOffsetModeHalf,
         SmoothingModeAntiAlias,
         FillModeAlternate},
        {"a winding polygon",
         100,
         100,
         40,
         40,
         {{5, 5}, {95, 20}, {30, 95}, {60, 2}, {10, 60}},
         {},
         0,
         0,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeWinding},
        {"an alternate polygon past the edge",
         100,
         80,
         40,
         40,
         {{-20, 5}, {120, 20}, {30, 95}, {60, 2}, {10, 60}},
         {},
         0,
         0,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate},
        {"without smoothing",
         100,
         100,
         40,
         40,
         {},
         {3.3f, 4.4f, 80, 70},
         0,
         0,
         PixelOffsetModeDefault,
         SmoothingModeNone,
         FillModeAlternate},
        // The same disc's coverage on a target of another size, then moved: the kept mask is not reused.
        {"the disc on a wider target",
         170,
         156,
         156,
         156,
         {},
         {0, 0, 156, 156},
         0,
         0,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate},
        {"the disc moved on it",
         170,
         156,
         156,
         156,
         {},
         {0, 0, 156, 156},
         9,
         -4,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate},
        {"the disc inside a clip",
         170,
         156,
         156,
         156,
         {},
         {0, 0, 156, 156},
         9,
         -4,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate,
         WrapModeTile,
         {2, 0, 168, 156}},
        {"the disc cut by a clip",
         170,
         156,
         156,
         156,
         {},
         {0, 0, 156, 156},
         9,
         -4,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate,
         WrapModeTile,
         {30, 20, 100, 90}},
        // Textures smaller than the shape, moved by whole pixels either way, with each way of extending.
        {"tiles moved with the world",
         150,
         130,
         37,
         29,
         {},
         {4, 3, 140, 120},
         2,
         3,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate},
        {"tiles flipped both ways",
         150,
         130,
         37,
         29,
         {},
         {4, 3, 140, 120},
         -2,
         1,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate,
         WrapModeTileFlipXY},
        {"tiles flipped across",
         150,
         130,
         37,
         29,
         {{3, 3}, {147, 10}, {120, 127}, {8, 100}},
         {},
         0,
         0,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate,
         WrapModeTileFlipX},
        {"clamped: nothing beyond the texture",
         150,
         130,
         60,
         50,
         {},
         {4, 3, 140, 120},
         0,
         0,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate,
         WrapModeClamp},
        {"moved by quarters of a pixel",
         150,
         130,
         37,
         29,
         {},
         {4, 3, 140, 120},
         0.25f,
         0.75f,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate},
        {"moved by a tenth of a pixel",
         150,
         130,
         37,
         29,
         {},
         {4, 3, 140, 120},
         0.1f,
         0,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate},
        {"clamped, moved with the world",
         150,
         130,
         60,
         50,
         {},
         {4, 3, 140, 120},
         3,
         0,
         PixelOffsetModeDefault,
         SmoothingModeAntiAlias,
         FillModeAlternate,
         WrapModeClamp},
    };
    // Raised at the start of each case, so case n gets picture n and the background 0x80402010 +
    // n.
    int seed = 0;
    for (const FillCase& c : cases) {
        ++seed;
        std::vector<std::uint32_t> texture = MixedAlphaPicture(c.texture_width, c.texture_height, seed);
        GpBitmap* bitmap = nullptr;
        // The stride is four bytes a pixel. The bitmap is made over `texture`'s memory, which
        // stays alive until the bitmap is disposed at the end of the loop body.
        ASSERT_EQ(GdipCreateBitmapFromScan0(c.texture_width, c.texture_height, c.texture_width * 4,
                                            PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(texture.data()), &bitmap),
                  Ok);
        // Both paths call this once per background and pass a fresh buffer's graphics. The brush
        // is made and deleted inside, so every draw starts from a new brush and untouched graphics
        // state.
        const auto draw = [&](GpGraphics* graphics) {
            GpTexture* brush = nullptr;
            ASSERT_EQ(GdipCreateTexture(bitmap, c.wrap, &brush), Ok);
            if (c.clip.Width > 0) {
                EXPECT_EQ(
                    GdipSetClipRectI(graphics, c.clip.X, c.clip.Y, c.clip.Width, c.clip.Height, CombineModeReplace),
                    Ok);
            }
            // All state is set before the shape is filled, since the fill reads it.
            GdipSetPixelOffsetMode(graphics, c.offset);
            GdipSetSmoothingMode(graphics, c.smoothing);
            GdipTranslateWorldTransform(graphics, c.world_x, c.world_y, MatrixOrderPrepend);
            if (c.polygon.empty()) {
                EXPECT_EQ(GdipFillEllipse(graphics, brush, c.ellipse.X, c.ellipse.Y, c.ellipse.Width, c.ellipse.Height),
                          Ok);
            } else {
                EXPECT_EQ(
                    GdipFillPolygon(graphics, brush, c.polygon.data(), static_cast<INT>(c.polygon.size()), c.fill), Ok);
            }
            GdipDeleteBrush(brush);
        };
        // Over a translucent target (premultiplied) and a transparent one.
        for (const std::uint32_t background : {0x80402010u + static_cast<std::uint32_t>(seed), 0u}) {
            // The Cairo picture is drawn once per background and serves as the reference for both
            // pass widths.
            const std::vector<std::uint32_t> cairo = Drawn(c.width, c.height, background, false, draw);
            // The coverage path is checked with wide passes on and off, and each must equal the
            // Cairo pixels.
            for (const bool wide : {true, false}) {
                orvo::gdiplus::UseWidePasses(wide);
                EXPECT_EQ(Drawn(c.width, c.height, background, true, draw), cairo)
                    << c.what << (wide ? "" : ", by fours") << (background ? "" : ", over transparency");
                // Put back to wide passes after each comparison so later draws and tests use that
                // setting.
                orvo::gdiplus::UseWidePasses(true);
            }
        }
        // Disposed after every draw that used it. `texture` still holds the pixels at this point.
        GdipDisposeImage(bitmap);
    }
}

// What a texture brush paints: a rectangle of the target filled with it, moved by whole pixels.
std::vector<std::uint32_t> FilledWith(GpTexture* brush) {
    // Always the same 90x70 buffer and translucent background, so two results differ only by what
    // the brush paints. The filled rectangle covers whole pixels and the antialiased ellipse adds
    // edge coverage, so both kinds of painting show the brush.
    BackBuffer buffer(90, 70);
    buffer.Fill(0x80402010u);
    GdipSetSmoothingMode(buffer.graphics, SmoothingModeAntiAlias);
    EXPECT_EQ(GdipFillRectangle(buffer.graphics, brush, 3, 2, 80, 60), Ok);
    EXPECT_EQ(GdipFillEllipse(buffer.graphics, brush, 10, 5, 70, 60), Ok);
    return buffer.Read().data;
}

// One bitmap kind. It sets the pixel format, and whether the bitmap's pixels sit in the caller's
// vector or are copied into memory of the bitmap's own.
struct KeptPictureCase {
    const char* what;
    PixelFormat format;
    bool caller_memory;  // the bitmap's pixels are the caller's, changed by writing them
};

// A brush keeps the picture its bitmap held when it was made: drawing into the bitmap (or writing
// the caller's pixels under it) afterwards changes what a new brush paints, not what it paints.
TEST(GdiplusCoverageFills, TextureBrushesPaintTheirBitmapAsItWasWhenMade) {
    const KeptPictureCase cases[] = {
        {"a premultiplied bitmap", PixelFormat32bppPARGB, false},
        {"an opaque bitmap", PixelFormat32bppRGB, false},
        {"a bitmap with straight alpha", PixelFormat32bppARGB, false},
        {"the caller's pixels", PixelFormat32bppPARGB, true},
        {"the caller's pixels, opaque", PixelFormat32bppRGB, true},
    };
    int seed = 0;
    for (const KeptPictureCase& c : cases) {
        ++seed;
        // (An opaque format ignores the picture's alpha.)
        std::vector<std::uint32_t> picture = MixedAlphaPicture(40, 30, seed);
        // The same picture in a bitmap of its own (the pixels copied in), and in the one to change.
        const auto bitmap_of = [&](std::vector<std::uint32_t>& pixels, bool caller) {
            GpBitmap* bitmap = nullptr;
            if (caller) {
                EXPECT_EQ(GdipCreateBitmapFromScan0(40, 30, 40 * 4, c.format, reinterpret_cast<BYTE*>(pixels.data()),
                                                    &bitmap),
                          Ok);
                return bitmap;
            }
            EXPECT_EQ(GdipCreateBitmapFromScan0(40, 30, 0, c.format, nullptr, &bitmap), Ok);
            // Stored as the format reads them: straight alpha premultiplied, an opaque format's alpha full.
            orvo::testing::Pixels stored{40, 30, pixels};
            // Written pixels are compared with what the format reads back. Straight-alpha pixels
            // are premultiplied first, and an opaque format gets alpha 0xFF, so the kept bitmap
            // holds what the format yields.
            for (std::uint32_t& p : stored.data) {
                if (c.format == PixelFormat32bppARGB) p = orvo::codec::PremultiplyPixel(p);
                if (c.format == PixelFormat32bppRGB) p |= 0xFF000000u;
            }
            EXPECT_TRUE(orvo::testing::WriteImagePixels(bitmap, stored));
            return bitmap;
        };
        // Two separate copies, so writing `changed_pixels` can never touch the memory behind the
        // kept bitmap.
        std::vector<std::uint32_t> kept_pixels = picture, changed_pixels = picture;
        // Always in the bitmap's own memory, so it keeps the original picture whatever the case.
        GpBitmap* kept = bitmap_of(kept_pixels, false);
        GpBitmap* changed = bitmap_of(changed_pixels, c.caller_memory);
        const auto brush_of = [&](GpBitmap* bitmap) {
            GpTexture* brush = nullptr;
            EXPECT_EQ(GdipCreateTexture(bitmap, WrapModeTile, &brush), Ok);
            return brush;
        };
        // Made before the change; the test expects it to paint the original picture.
        GpTexture* made_before = brush_of(changed);
        if (c.caller_memory) {
            // Every third pixel of the caller's vector becomes opaque green, written under the
            // bitmap with no GDI+ call.
            for (std::size_t i = 0; i < changed_pixels.size(); i += 3) changed_pixels[i] = 0xFF00FF00u;
        } else {
            GpGraphics* graphics = nullptr;
            ASSERT_EQ(GdipGetImageGraphicsContext(changed, &graphics), Ok);
            // Rows 0 to 14, the top half of the 30-row bitmap, are painted opaque green through a
            // graphics on the bitmap.
            orvo::gdiplus::test::Fill(graphics, 0xFF00FF00u, 0, 0, 40, 15);
            GdipDeleteGraphics(graphics);
        }
        GpTexture* made_after = brush_of(changed);
        GpTexture* of_the_picture = brush_of(kept);
        // Equal to the kept bitmap's painting means the change after the brush was made did not
        // reach it.
        const std::vector<std::uint32_t> painted = FilledWith(made_before);
        EXPECT_EQ(painted, FilledWith(of_the_picture)) << c.what;
        if (c.format == PixelFormat32bppRGB) {
            // Pixel (45, 35) is the ellipse's centre, inside both the rectangle (3..83, 2..62) and
            // the ellipse. An opaque brush over the 0x80 background must leave alpha 0xFF there.
            EXPECT_EQ(painted[35 * 90 + 45] >> 24, 0xFFu) << c.what << ": opaque";
        }
        // A brush made after the change must show it, otherwise the comparison above proves
        // nothing.
        EXPECT_NE(painted, FilledWith(made_after)) << c.what << ": the change shows in a new brush";
        // Brushes are deleted before the bitmaps they were made from are disposed.
        for (GpTexture* brush : {made_before, made_after, of_the_picture}) GdipDeleteBrush(brush);
        GdipDisposeImage(changed);
        GdipDisposeImage(kept);
    }
}

// One image drawing: the 156x156 picture drawn at the given size, centred on the 200x200 target
// and turned about its centre.
struct ImageCase {
    const char* what;
    float angle;          // degrees about the target's centre
    float width, height;  // the drawn size (the picture is 156 x 156)
    GpInterpolationMode interpolation;
    GpPixelOffsetMode offset;
};

TEST(GdiplusCoverageFills, TurnedAndScaledImagesGiveThePixelsOfCairosClippedPaint) {
    const ImageCase cases[] = {
        {"turned by 1", 1, 156, 156, InterpolationModeBilinear, PixelOffsetModeDefault},
        {"turned by 30", 30, 156, 156, InterpolationModeBilinear, PixelOffsetModeDefault},
        {"turned by 45", 45, 156, 156, InterpolationModeBilinear, PixelOffsetModeDefault},
        {"turned by 90", 90, 156, 156, InterpolationModeBilinear, PixelOffsetModeDefault},
        {"turned by 179", 179, 156, 156, InterpolationModeBilinear, PixelOffsetModeDefault},
        {"turned by 270", 270, 156, 156, InterpolationModeBilinear, PixelOffsetModeDefault},
        {"turned by 359", 359, 156, 156, InterpolationModeBilinear, PixelOffsetModeDefault},
        {"turned and scaled", 17, 130, 101, InterpolationModeBilinear, PixelOffsetModeDefault},
        {"scaled up, high quality", 0, 190, 170, InterpolationModeHighQualityBicubic, PixelOffsetModeDefault},
        {"turned, high quality, half-pixel offset", 33, 156, 156, InterpolationModeHighQualityBicubic,
         PixelOffsetModeHalf},
    };
    // The target is larger than the picture, so unscaled and slightly turned drawings leave
    // background around them.
    constexpr int kSize = 200;
    int seed = 0;
    for (const ImageCase& c : cases) {
        ++seed;
        std::vector<std::uint32_t> picture = MixedAlphaPicture(156, 156, seed);
        GpBitmap* bitmap = nullptr;
        ASSERT_EQ(GdipCreateBitmapFromScan0(156, 156, 156 * 4, PixelFormat32bppPARGB,
                                            reinterpret_cast<BYTE*>(picture.data()), &bitmap),
                  Ok);
        const auto draw = [&](GpGraphics* graphics) {
            GdipSetInterpolationMode(graphics, c.interpolation);
            GdipSetPixelOffsetMode(graphics, c.offset);
            // Each transform is prepended, so points go through them in reverse order: centre the
            // drawn rectangle, move the target centre to the origin, turn, and move back. For
            // 130x101 the shift is (35, 49.5), so the rectangle's centre (65, 50.5) goes to (100,
            // 100), then to (0, 0), turns in place, and returns to (100, 100).
            const float half = kSize / 2.0f;
            GdipTranslateWorldTransform(graphics, half, half, MatrixOrderPrepend);
            GdipRotateWorldTransform(graphics, c.angle, MatrixOrderPrepend);
            GdipTranslateWorldTransform(graphics, -half, -half, MatrixOrderPrepend);
            GdipTranslateWorldTransform(graphics, (kSize - c.width) / 2, (kSize - c.height) / 2, MatrixOrderPrepend);
            EXPECT_EQ(GdipDrawImageRect(graphics, bitmap, 0, 0, c.width, c.height), Ok);
        };
        // Alpha 0x60 with every colour byte below it, so the background is a translucent
        // premultiplied pixel that differs per case.
        const std::uint32_t background = 0x60301808u + static_cast<std::uint32_t>(seed);
        // Each Drawn call sets its own path and starts from a fresh buffer, so the order the two
        // calls run in does not matter.
        EXPECT_EQ(Drawn(kSize, kSize, background, true, draw), Drawn(kSize, kSize, background, false, draw)) << c.what;
        GdipDisposeImage(bitmap);
    }
}

}  // namespace
