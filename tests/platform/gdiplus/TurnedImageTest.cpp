// Turned images, which the GDI+ layer paints in one pass of its own through a coverage mask of its
// own, give the pixels of the same drawing filled and composited by Cairo (pixman).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdiplus/BlendOver.h"
#include "platform/gdiplus/OwnRectCoverage.h"
#include "platform/gdiplus/TurnedImage.h"
#include "tests/platform/gdiplus/GdiplusTestSupport.h"

namespace {

// A noisy premultiplied picture: sharp edges between unrelated neighbours, and (with `alpha`) a
// transparent band, a transparent corner and translucent pixels of every level.
std::vector<std::uint32_t> Picture(int width, int height, bool alpha, std::uint32_t seed) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    std::uint32_t state = seed * 2654435761u + 12345u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t a = 0xFF;
            if (alpha) {
                const std::uint32_t n = next();
                a = (y > height / 3 && y < height / 2) || (x < width / 5 && y < height / 5) ? 0 : (n >> 24);
                if ((n & 3) == 0) a = 0xFF;
            }
            const std::uint32_t c = next();
            const std::uint32_t r = ((c >> 16) & 0xFF) * a / 255, g = ((c >> 8) & 0xFF) * a / 255,
                                b = (c & 0xFF) * a / 255;
            pixels[static_cast<std::size_t>(y) * width + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return pixels;
}

// Who paints a turned image: this layer's pass (eight pixels at a time where the processor can, or
// four) through its own coverage mask, or Cairo's composite through Cairo's mask.
enum class Way { Own, OwnByFours, Cairo };

// The pixels of a picture drawn turned by `angle` degrees about the centre of a bitmap target filled
// with `background`, painted `way`.
std::vector<std::uint32_t> Turned(GpBitmap* picture, float draw_width, float draw_height, int width, int height,
                                  float angle, std::uint32_t background, Way way) {
    orvo::gdiplus::UseOwnTurnedImages(way != Way::Cairo);
    orvo::gdiplus::UseOwnRectCoverage(way != Way::Cairo);
    orvo::gdiplus::UseWidePasses(way == Way::Own);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, background);
    GpBitmap* target = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB,
                                        reinterpret_cast<BYTE*>(pixels.data()), &target),
              Ok);
    GpGraphics* graphics = nullptr;
    EXPECT_EQ(GdipGetImageGraphicsContext(target, &graphics), Ok);
    const float half_w = width / 2.0f, half_h = height / 2.0f;
    GdipTranslateWorldTransform(graphics, half_w, half_h, MatrixOrderPrepend);
    GdipRotateWorldTransform(graphics, angle, MatrixOrderPrepend);
    GdipTranslateWorldTransform(graphics, -half_w, -half_h, MatrixOrderPrepend);
    GdipTranslateWorldTransform(graphics, (width - draw_width) / 2, (height - draw_height) / 2, MatrixOrderPrepend);
    EXPECT_EQ(GdipDrawImageRect(graphics, picture, 0, 0, draw_width, draw_height), Ok);
    GdipDeleteGraphics(graphics);
    GdipDisposeImage(target);
    orvo::gdiplus::UseOwnTurnedImages(true);
    orvo::gdiplus::UseOwnRectCoverage(true);
    orvo::gdiplus::UseWidePasses(true);
    return pixels;
}

struct TurnCase {
    const char* what;
    int picture_width, picture_height;
    bool alpha;
    float draw_width, draw_height;
    int width, height;  // the target
    std::uint32_t background;
    std::vector<float> angles;  // empty: every whole degree from 1 to 360
};

TEST(GdiplusTurnedImages, GiveThePixelsOfCairosComposite) {
    const TurnCase cases[] = {
        {"an opaque disc picture", 156, 156, false, 156, 156, 156, 156, 0, {}},
        {"a disc picture with alpha", 156, 156, true, 156, 156, 156, 156, 0, {}},
        {"over a translucent target", 156, 156, true, 156, 156, 156, 156, 0x80402010u, {}},
        {"odd sizes", 121, 77, true, 121, 77, 133, 91, 0x20100804u, {0.5f, 1, 7.25f, 44, 89.9f, 135, 181, 300}},
        {"scaled and turned", 64, 48, true, 150, 90, 170, 130, 0, {3, 30, 123.5f, 250}},
        {"larger than the target", 156, 156, false, 300, 300, 156, 156, 0xFF000000u, {10, 80, 200}},
    };
    std::uint32_t seed = 0;
    for (const TurnCase& c : cases) {
        std::vector<std::uint32_t> pixels = Picture(c.picture_width, c.picture_height, c.alpha, ++seed);
        GpBitmap* picture = nullptr;
        ASSERT_EQ(GdipCreateBitmapFromScan0(c.picture_width, c.picture_height, c.picture_width * 4,
                                            PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.data()), &picture),
                  Ok);
        std::vector<float> angles = c.angles;
        if (angles.empty()) {
            for (int a = 1; a <= 360; ++a) angles.push_back(static_cast<float>(a));
        }
        int differing_angles = 0;
        for (const float angle : angles) {
            const std::vector<std::uint32_t> cairo =
                Turned(picture, c.draw_width, c.draw_height, c.width, c.height, angle, c.background, Way::Cairo);
            for (const Way way : {Way::Own, Way::OwnByFours}) {
                const std::vector<std::uint32_t> own =
                    Turned(picture, c.draw_width, c.draw_height, c.width, c.height, angle, c.background, way);
                if (own == cairo) continue;
                int first = 0;
                while (own[first] == cairo[first]) ++first;
                int count = 0;
                for (std::size_t i = 0; i < own.size(); ++i) count += own[i] != cairo[i];
                ADD_FAILURE() << c.what << (way == Way::Own ? "" : ", by fours") << ", angle " << angle << ": " << count
                              << " pixels differ, first at (" << first % c.width << ", " << first / c.width
                              << "): " << std::hex << own[first] << " against " << cairo[first];
                ++differing_angles;
            }
            if (differing_angles > 5) break;
        }
        GdipDisposeImage(picture);
    }
}

}  // namespace
