// Clears and unscaled image drawings at whole pixels, which the GDI+ layer writes straight into the
// target's pixels, give the pixels of the same drawing made through Cairo, on a DC's buffer and on an
// image, through rectangle clips, mask clips and either compositing mode.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gdiplus/GraphicsObject.h"
#include "tests/platform/gdiplus/GdiplusTestSupport.h"

namespace {

using orvo::gdiplus::test::BackBuffer;
using orvo::gdiplus::test::MixedAlphaPicture;

// Clip shapes of increasing difficulty. The last one is turned, so it cannot be held as a set of
// axis-aligned rectangles.
enum class Clip { None, Rect, TwoRects, TurnedRect };

void SetClip(GpGraphics* graphics, Clip clip) {
    switch (clip) {
        case Clip::None:
            break;
        case Clip::Rect:
            GdipSetClipRectI(graphics, 7, 5, 40, 30, CombineModeReplace);
            break;
        case Clip::TwoRects:
            GdipSetClipRectI(graphics, 0, 0, 30, 20, CombineModeReplace);
            // Unioned with the first rectangle, which it overlaps in x 25..30 and y 15..20, so the
            // clip is an L-like region of two rectangles.
            GdipSetClipRectI(graphics, 25, 15, 50, 40, CombineModeUnion);
            break;
        case Clip::TurnedRect:
            // A 60x45 rectangle centred on (33.5, 24.75) and turned by 30 degrees. The clip is set
            // while the turned transform is in place, and the transform is reset afterwards. The
            // clip stays turned, but the drawing that follows uses no rotation.
            GdipTranslateWorldTransform(graphics, 33.5f, 24.75f, MatrixOrderPrepend);
            GdipRotateWorldTransform(graphics, 30, MatrixOrderPrepend);
            GdipSetClipRect(graphics, -30, -22.5f, 60, 45, CombineModeReplace);
            GdipResetWorldTransform(graphics);
            break;
    }
}

// The pixels of `draw` on a translucent buffer (a DC's, or an image's when `on_image`), written
// straight or through Cairo.
std::vector<std::uint32_t> Drawn(bool on_image, bool direct, const std::function<void(GpGraphics*)>& draw) {
    // Both targets are 80x60. The image path starts from a fixed picture (seed 99) and the DC path
    // from a uniform translucent fill, so the direct and Cairo runs on each target start from the
    // same pixels.
    constexpr int kWidth = 80, kHeight = 60;
    // Direct writes are switched for this one draw and turned back on before returning.
    orvo::gdiplus::UseDirectPixels(direct);
    std::vector<std::uint32_t> result;
    if (on_image) {
        std::vector<std::uint32_t> start = MixedAlphaPicture(kWidth, kHeight, 99);
        GpBitmap* image = nullptr;
        // The image is made over `start`'s memory, which outlives it until it is disposed below.
        EXPECT_EQ(GdipCreateBitmapFromScan0(kWidth, kHeight, kWidth * 4, PixelFormat32bppPARGB,
                                            reinterpret_cast<BYTE*>(start.data()), &image),
                  Ok);
        GpGraphics* graphics = nullptr;
        EXPECT_EQ(GdipGetImageGraphicsContext(image, &graphics), Ok);
        draw(graphics);
        // The graphics is deleted before the image's pixels are read back.
        GdipDeleteGraphics(graphics);
        result.resize(start.size());
        // Read pixel by pixel into row-major order, so pixel (x, y) lands at y * 80 + x.
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                ARGB pixel = 0;
                orvo::testing::ReadImagePixel(image, x, y, &pixel);
                result[static_cast<std::size_t>(y) * kWidth + x] = pixel;
            }
        }
        GdipDisposeImage(image);
    } else {
        BackBuffer buffer(kWidth, kHeight);
        buffer.Fill(0x80402010u);
        draw(buffer.graphics);
        result = buffer.Read().data;
    }
    orvo::gdiplus::UseDirectPixels(true);
    return result;
}

// One unscaled image drawing. A source rectangle is drawn at its own size, and may lie partly past
// the picture's 47x33.
struct ImageCase {
    const char* what;
    float x, y;              // where the image (or its source rectangle) is drawn
    float sx, sy, sw, sh;    // source rectangle; sw 0: the whole image at natural size
    float world_x, world_y;  // world translation
    Clip clip;
    GpCompositingMode mode;
};

TEST(GdiplusDirectPixels, UnscaledImagesGiveThePixelsOfCairosPaint) {
    const ImageCase cases[] = {
        {"whole image", 5, 4, 0, 0, 0, 0, 0, 0, Clip::None, CompositingModeSourceOver},
        {"part of the target off the edge", -9, 40, 0, 0, 0, 0, 0, 0, Clip::None, CompositingModeSourceOver},
        {"a source rectangle", 10, 3, 6, 4, 20, 15, 0, 0, Clip::None, CompositingModeSourceOver},
        {"a source rectangle past the image (padded)", 10, 3, 30, 20, 30, 30, 0, 0, Clip::None,
         CompositingModeSourceOver},
        {"world translation", 2, 2, 0, 0, 0, 0, 11, 7, Clip::None, CompositingModeSourceOver},
        {"half-pixel position", 2.5f, 2, 0, 0, 0, 0, 0, 0, Clip::None, CompositingModeSourceOver},
        {"half-pixel world translation", 2, 2, 0, 0, 0, 0, 0.5f, 0, Clip::None, CompositingModeSourceOver},
        {"rectangle clip", 0, 0, 0, 0, 0, 0, 0, 0, Clip::Rect, CompositingModeSourceOver},
        {"two-rectangle clip", 3, 1, 0, 0, 0, 0, 0, 0, Clip::TwoRects, CompositingModeSourceOver},
        {"mask clip", 3, 1, 0, 0, 0, 0, 0, 0, Clip::TurnedRect, CompositingModeSourceOver},
        {"copied", 5, 4, 0, 0, 0, 0, 0, 0, Clip::TwoRects, CompositingModeSourceCopy},
        {"copied without a clip, part off the edge", -9, 40, 0, 0, 0, 0, 0, 0, Clip::None, CompositingModeSourceCopy},
        {"a source rectangle copied", 10, 3, 6, 4, 20, 15, 0, 0, Clip::Rect, CompositingModeSourceCopy},
        {"copied through a mask", 5, 4, 0, 0, 0, 0, 0, 0, Clip::TurnedRect, CompositingModeSourceCopy},
    };
    constexpr int kImageWidth = 47, kImageHeight = 33;
    int seed = 0;
    for (const ImageCase& c : cases) {
        ++seed;
        std::vector<std::uint32_t> picture = MixedAlphaPicture(kImageWidth, kImageHeight, seed);
        GpBitmap* bitmap = nullptr;
        ASSERT_EQ(GdipCreateBitmapFromScan0(kImageWidth, kImageHeight, kImageWidth * 4, PixelFormat32bppPARGB,
                                            reinterpret_cast<BYTE*>(picture.data()), &bitmap),
                  Ok);
        const auto draw = [&](GpGraphics* graphics) {
            SetClip(graphics, c.clip);
            GdipSetCompositingMode(graphics, c.mode);
            GdipTranslateWorldTransform(graphics, c.world_x, c.world_y, MatrixOrderPrepend);
            // The whole 47x33 image at its natural size, offset only by position and world
            // translation.
            if (c.sw == 0) {
                EXPECT_EQ(GdipDrawImageRect(graphics, bitmap, c.x, c.y, kImageWidth, kImageHeight), Ok);
            } else {
                // Source and destination are both sw x sh in pixels, so nothing is scaled. In the
                // padded case the source (30, 20, 30, 30) reaches x 60 and y 50, past the 47x33
                // picture.
                EXPECT_EQ(GdipDrawImageRectRect(graphics, bitmap, c.x, c.y, c.sw, c.sh, c.sx, c.sy, c.sw, c.sh,
                                                UnitPixel, nullptr, nullptr, nullptr),
                          Ok);
            }
        };
        // Each drawing is checked on a DC's buffer and on an image, direct against Cairo.
        for (const bool on_image : {false, true}) {
            EXPECT_EQ(Drawn(on_image, true, draw), Drawn(on_image, false, draw))
                << c.what << (on_image ? " (on an image)" : " (on a DC)");
        }
        GdipDisposeImage(bitmap);
    }
}

TEST(GdiplusDirectPixels, ClearsGiveThePixelsOfCairosPaint) {
    // The colours are: fully transparent, transparent but with colour bytes, opaque black and
    // white, other opaque colours, half alpha, and alpha 1, so clears are checked across the whole
    // range of alpha.
    const ARGB colours[] = {0, 0x00FFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF102030, 0xFF80FF7F, 0x80FF0000, 0x01020304};
    for (const Clip clip : {Clip::None, Clip::Rect, Clip::TwoRects, Clip::TurnedRect}) {
        for (const ARGB colour : colours) {
            const auto draw = [&](GpGraphics* graphics) {
                SetClip(graphics, clip);
                EXPECT_EQ(GdipGraphicsClear(graphics, colour), Ok);
            };
            for (const bool on_image : {false, true}) {
                // The colour is printed in hex so a failing case can be read as an ARGB value.
                EXPECT_EQ(Drawn(on_image, true, draw), Drawn(on_image, false, draw))
                    << std::hex << colour << " clip " << static_cast<int>(clip) << (on_image ? " on an image" : "");
            }
        }
    }
}

}  // namespace
