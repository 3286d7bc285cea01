// Texture-brush fills and turned or scaled images, which the GDI+ layer paints through one coverage
// mask, give the pixels of the same drawing painted Cairo's own way (a fill, a clipped paint), the way
// they were painted before.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdiplus/CoverageFill.h"
#include "tests/platform/gdiplus/GdiplusTestSupport.h"

namespace {

using orvo::gdiplus::test::BackBuffer;
using orvo::gdiplus::test::MixedAlphaPicture;

// The pixels of `draw` on a translucent width x height buffer, through coverage masks or Cairo's way.
std::vector<std::uint32_t> Drawn(int width, int height, std::uint32_t background, bool through_coverage,
                                 const std::function<void(GpGraphics*)>& draw) {
    orvo::gdiplus::UseCoverageFills(through_coverage);
    BackBuffer buffer(width, height);
    buffer.Fill(background);
    const orvo::testing::Pixels before = buffer.Read();
    draw(buffer.graphics);
    orvo::gdiplus::UseCoverageFills(true);
    const orvo::testing::Pixels after = buffer.Read();
    EXPECT_NE(after.data, before.data) << "something is drawn";
    return after.data;
}

struct FillCase {
    const char* what;
    int width, height;  // the target
    int texture_width, texture_height;
    std::vector<GpPointF> polygon;  // empty: the ellipse
    GpRectF ellipse;
    float world_x, world_y;  // world translation
    float brush_x, brush_y;  // texture translation
    GpPixelOffsetMode offset;
    GpSmoothingMode smoothing;
    GpFillMode fill;
};

TEST(GdiplusCoverageFills, TextureFillsGiveThePixelsOfCairosFill) {
    const FillCase cases[] = {
        {"a disc", 156, 156, 156, 156, {}, {0, 0, 156, 156}, 0, 0, 0, 0, PixelOffsetModeDefault,
         SmoothingModeAntiAlias, FillModeAlternate},
        {"the same disc again", 156, 156, 156, 156, {}, {0, 0, 156, 156}, 0, 0, 0, 0, PixelOffsetModeDefault,
         SmoothingModeAntiAlias, FillModeAlternate},
        {"an odd-sized disc", 155, 121, 155, 121, {}, {0, 0, 155, 121}, 0, 0, 0, 0, PixelOffsetModeDefault,
         SmoothingModeAntiAlias, FillModeAlternate},
        {"a moved ellipse and texture", 160, 120, 64, 48, {}, {10.25f, 7.5f, 100, 80}, 1.5f, 2, 3, -2,
         PixelOffsetModeDefault, SmoothingModeAntiAlias, FillModeAlternate},
        {"half-pixel offset", 120, 100, 50, 70, {}, {5, 5, 90, 60}, 0, 0, 0.5f, 0, PixelOffsetModeHalf,
         SmoothingModeAntiAlias, FillModeAlternate},
        {"a winding polygon", 100, 100, 40, 40, {{5, 5}, {95, 20}, {30, 95}, {60, 2}, {10, 60}}, {}, 0, 0, 0, 0,
         PixelOffsetModeDefault, SmoothingModeAntiAlias, FillModeWinding},
        {"an alternate polygon past the edge", 100, 80, 40, 40, {{-20, 5}, {120, 20}, {30, 95}, {60, 2}, {10, 60}},
         {}, 0, 0, 0, 0, PixelOffsetModeDefault, SmoothingModeAntiAlias, FillModeAlternate},
        {"without smoothing", 100, 100, 40, 40, {}, {3.3f, 4.4f, 80, 70}, 0, 0, 0, 0, PixelOffsetModeDefault,
         SmoothingModeNone, FillModeAlternate},
    };
    int seed = 0;
    for (const FillCase& c : cases) {
        ++seed;
        std::vector<std::uint32_t> texture = MixedAlphaPicture(c.texture_width, c.texture_height, seed);
        GpBitmap* bitmap = nullptr;
        ASSERT_EQ(GdipCreateBitmapFromScan0(c.texture_width, c.texture_height, c.texture_width * 4,
                                            PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(texture.data()), &bitmap),
                  Ok);
        const auto draw = [&](GpGraphics* graphics) {
            GpTexture* brush = nullptr;
            ASSERT_EQ(GdipCreateTexture(bitmap, WrapModeTile, &brush), Ok);
            EXPECT_EQ(GdipTranslateTextureTransform(brush, c.brush_x, c.brush_y, MatrixOrderPrepend), Ok);
            GdipSetPixelOffsetMode(graphics, c.offset);
            GdipSetSmoothingMode(graphics, c.smoothing);
            GdipTranslateWorldTransform(graphics, c.world_x, c.world_y, MatrixOrderPrepend);
            if (c.polygon.empty()) {
                EXPECT_EQ(GdipFillEllipse(graphics, brush, c.ellipse.X, c.ellipse.Y, c.ellipse.Width,
                                          c.ellipse.Height),
                          Ok);
            } else {
                EXPECT_EQ(GdipFillPolygon(graphics, brush, c.polygon.data(), static_cast<INT>(c.polygon.size()),
                                          c.fill),
                          Ok);
            }
            GdipDeleteBrush(brush);
        };
        const std::uint32_t background = 0x80402010u + static_cast<std::uint32_t>(seed);  // premultiplied
        EXPECT_EQ(Drawn(c.width, c.height, background, true, draw), Drawn(c.width, c.height, background, false, draw))
            << c.what;
        GdipDisposeImage(bitmap);
    }
}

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
            const float half = kSize / 2.0f;
            GdipTranslateWorldTransform(graphics, half, half, MatrixOrderPrepend);
            GdipRotateWorldTransform(graphics, c.angle, MatrixOrderPrepend);
            GdipTranslateWorldTransform(graphics, -half, -half, MatrixOrderPrepend);
            GdipTranslateWorldTransform(graphics, (kSize - c.width) / 2, (kSize - c.height) / 2, MatrixOrderPrepend);
            EXPECT_EQ(GdipDrawImageRect(graphics, bitmap, 0, 0, c.width, c.height), Ok);
        };
        const std::uint32_t background = 0x60301808u + static_cast<std::uint32_t>(seed);
        EXPECT_EQ(Drawn(kSize, kSize, background, true, draw), Drawn(kSize, kSize, background, false, draw))
            << c.what;
        GdipDisposeImage(bitmap);
    }
}

}  // namespace
