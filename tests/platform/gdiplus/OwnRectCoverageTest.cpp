// The coverage of a turned rectangle, which the GDI+ layer makes by its own scan conversion, is the
// mask Cairo's fill leaves byte for byte, and an image drawn turned through it keeps Cairo's pixels.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdiplus/OwnRectCoverage.h"
#include "platform/gdiplus/TurnedImage.h"
#include "tests/platform/gdiplus/GdiplusTestSupport.h"

namespace {

using orvo::gdiplus::test::MixedAlphaPicture;

struct RectF {
    double x, y, width, height;
};

// A rectangle placed on a target: turned by `angle` degrees about the target's centre (moved by
// `offset`), scaled and skewed about the rectangle's own centre first.
struct MaskCase {
    const char* what;
    int width, height;  // the target
    RectF rect;
    std::vector<double> angles;  // empty: every whole degree from 1 to 360
    double scale_x = 1, scale_y = 1, skew = 0;
    double offset_x = 0, offset_y = 0;
    bool left_to_cairo = false;  // whatever the angle
};

// Composes the placement so that a point of the rectangle is first moved to put the rectangle's
// centre at the origin, then skewed, scaled and rotated, and finally moved to the target centre
// plus the offset. Each cairo_matrix_rotate, scale and translate call applies before what m
// already holds.
cairo_matrix_t Placement(const MaskCase& c, double angle) {
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, c.width / 2.0 + c.offset_x, c.height / 2.0 + c.offset_y);
    cairo_matrix_rotate(&m, angle * M_PI / 180);
    cairo_matrix_scale(&m, c.scale_x, c.scale_y);
    cairo_matrix_t skew;
    // x' = x + skew * y: with a skew of 0.3, a point at y = 40 shifts 12 to the right.
    cairo_matrix_init(&skew, 1, 0, c.skew, 1, 0, 0);
    // The result is the skew followed by m, which keeps the skew inside the scale and rotation
    // like the other steps.
    cairo_matrix_multiply(&m, &skew, &m);
    cairo_matrix_translate(&m, -(c.rect.x + c.rect.width / 2), -(c.rect.y + c.rect.height / 2));
    return m;
}

std::vector<std::uint8_t> Bytes(cairo_surface_t* mask) {
    // Cairo requires a flush before its data is read directly.
    cairo_surface_flush(mask);
    const int width = cairo_image_surface_get_width(mask), height = cairo_image_surface_get_height(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const std::uint8_t* data = cairo_image_surface_get_data(mask);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height);
    // Copies row by row to drop the stride padding. A8 rows are padded to four bytes, so a
    // 133-wide mask has stride 136 while the result packs its rows 133 bytes apart.
    for (int y = 0; y < height; ++y) std::memcpy(&out[static_cast<std::size_t>(y) * width], data + y * stride, width);
    return out;
}

// What Cairo's fill of the rectangle leaves on a cleared A8 surface.
std::vector<std::uint8_t> CairoMask(const MaskCase& c, const cairo_matrix_t& m, cairo_fill_rule_t rule) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, c.width, c.height);
    cairo_t* cr = cairo_create(surface);
    // The check at the end of the test below requires OwnRectCoverage to return null for NONE,
    // FAST and DEFAULT.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    cairo_set_fill_rule(cr, rule);
    cairo_set_matrix(cr, &m);
    cairo_rectangle(cr, c.rect.x, c.rect.y, c.rect.width, c.rect.height);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    // An opaque source on a cleared A8 surface leaves exactly the coverage in each byte.
    cairo_fill(cr);
    cairo_destroy(cr);
    std::vector<std::uint8_t> out = Bytes(surface);
    cairo_surface_destroy(surface);
    return out;
}

TEST(GdiplusOwnRectCoverage, IsTheMaskCairosFillLeaves) {
    const RectF disc{0, 0, 156, 156};
    const MaskCase cases[] = {
        {"the disc", 156, 156, disc, {}},
        {"the disc at fractional angles", 156, 156, disc, {0.01, 0.5, 33.3, 89.99, 90.001, 179.5, 270.25, 359.9}},
        {"scaled up", 170, 130, {0, 0, 64, 48}, {3, 30, 123.5, 250}, 2.3, 1.9},
        {"scaled down", 90, 70, {0, 0, 156, 156}, {1, 17, 100, 333}, 0.37, 0.5},
        {"odd sizes", 133, 91, {0, 0, 121, 77}, {7.25, 44, 135, 181, 300}},
        {"at fractional positions", 140, 100, {0.3, 0.6, 100.5, 60.25}, {10, 100, 200, 290}, 1, 1, 0, 0.37, -0.81},
        {"larger than the target", 156, 156, {0, 0, 300, 300}, {10, 80, 200}},
        {"partly off the target", 156, 156, disc, {5, 45, 170}, 1, 1, 0, -60, 40.5},
        {"wholly off the target", 156, 156, disc, {5, 45}, 1, 1, 0, 400, 0},
        {"skewed", 200, 160, {0, 0, 100, 80}, {0, 45, 90, 180}, 1, 1, 0.3},
        {"mirrored", 156, 156, disc, {20, 200}, -1, 1},
        {"smaller than a pixel", 20, 20, {0, 0, 0.4, 0.7}, {15, 60}},
        {"long and thin", 240, 240, {0, 0, 200, 1.5}, {1, 5, 45, 89}},
        {"reaching too far", 156, 156, disc, {30}, 12, 12, 0, 0, 0, true},
        {"collapsed", 156, 156, disc, {30}, 0, 1, 0, 0, 0, true},
    };
    for (const MaskCase& c : cases) {
        std::vector<double> angles = c.angles;
        if (angles.empty()) {
            // An empty list expands to the angles 1 to 360; 90, 180, 270 and 360 fall under the
            // along-axes rule when there is no skew.
            for (int a = 1; a <= 360; ++a) angles.push_back(a);
        }
        // Counted per case; once there are more than five failures, the case tries no further
        // angles.
        int failures = 0;
        for (const double angle : angles) {
            const cairo_matrix_t m = Placement(c, angle);
            const orvo::gdi::SurfacePtr own = orvo::gdiplus::OwnRectCoverage(
                m, c.rect.x, c.rect.y, c.rect.width, c.rect.height, c.width, c.height, CAIRO_ANTIALIAS_GOOD);
            // Cairo fills a rectangle whose sides lie along the axes as boxes, left to it.
            const bool along_axes = std::fmod(angle, 90) == 0 && c.skew == 0;
            if (c.left_to_cairo || along_axes) {
                // A null result means the coverage declined and the fill stays with Cairo.
                EXPECT_EQ(own, nullptr) << c.what << ", angle " << angle;
                continue;
            }
            if (!own) {
                ADD_FAILURE() << c.what << ", angle " << angle << ": left to Cairo";
                ++failures;
                continue;
            }
            const std::vector<std::uint8_t> mine = Bytes(own.get());
            // The own mask must equal Cairo's under both fill rules, so a difference under either
            // rule counts as a failure.
            for (const cairo_fill_rule_t rule : {CAIRO_FILL_RULE_WINDING, CAIRO_FILL_RULE_EVEN_ODD}) {
                const std::vector<std::uint8_t> cairo = CairoMask(c, m, rule);
                if (mine == cairo) continue;
                std::size_t first = 0;
                while (mine[first] == cairo[first]) ++first;
                int count = 0;
                // Counts every differing byte; the first index converts to x = first % width and y
                // = first / width.
                for (std::size_t i = 0; i < mine.size(); ++i) count += mine[i] != cairo[i];
                ADD_FAILURE() << c.what << ", angle " << angle << (rule == CAIRO_FILL_RULE_WINDING ? "" : ", even-odd")
                              << ": " << count << " pixels differ, first at (" << first % c.width << ", "
                              << first / c.width << "): " << int{mine[first]} << " against " << int{cairo[first]};
                ++failures;
            }
            if (failures > 5) break;
        }
    }
    // Other antialiasing is Cairo's.
    const cairo_matrix_t turned = Placement(cases[0], 30);
    for (const cairo_antialias_t antialias : {CAIRO_ANTIALIAS_NONE, CAIRO_ANTIALIAS_FAST, CAIRO_ANTIALIAS_DEFAULT}) {
        EXPECT_EQ(orvo::gdiplus::OwnRectCoverage(turned, 0, 0, 156, 156, 156, 156, antialias), nullptr) << antialias;
    }
}

// A picture drawn turned through GDI+ onto a bitmap target with the case's background, clip and
// world transform.
struct DrawCase {
    const char* what;
    int width, height;  // the target
    float draw_width, draw_height;
    std::uint32_t background;
    bool clipped;
    float move_x, move_y;
    std::vector<float> angles;
};

// Draws the 64 by 48 picture scaled to draw_width by draw_height, centred on the target centre
// plus the move and turned by the angle. Both switches are set from own and set back on
// afterwards.
std::vector<std::uint32_t> Drawn(const DrawCase& c, GpBitmap* picture, float angle, bool own) {
    orvo::gdiplus::UseOwnRectCoverage(own);
    orvo::gdiplus::UseOwnTurnedImages(own);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width) * c.height, c.background);
    GpBitmap* target = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromScan0(c.width, c.height, c.width * 4, PixelFormat32bppPARGB,
                                        reinterpret_cast<BYTE*>(pixels.data()), &target),
              Ok);
    GpGraphics* graphics = nullptr;
    EXPECT_EQ(GdipGetImageGraphicsContext(target, &graphics), Ok);
    // The clip keeps x from 7 to width - 13 and y from 5 to height - 8.
    if (c.clipped) GdipSetClipRectI(graphics, 7, 5, c.width - 20, c.height - 13, CombineModeReplace);
    const float half_w = c.width / 2.0f, half_h = c.height / 2.0f;
    // The steps are prepended, so a point is first shifted by minus half the drawn size, then
    // rotated, then moved to the centre plus the move.
    GdipTranslateWorldTransform(graphics, half_w + c.move_x, half_h + c.move_y, MatrixOrderPrepend);
    GdipRotateWorldTransform(graphics, angle, MatrixOrderPrepend);
    GdipTranslateWorldTransform(graphics, -c.draw_width / 2, -c.draw_height / 2, MatrixOrderPrepend);
    EXPECT_EQ(GdipDrawImageRect(graphics, picture, 0, 0, c.draw_width, c.draw_height), Ok);
    GdipDeleteGraphics(graphics);
    // The target is disposed before pixels is returned.
    GdipDisposeImage(target);
    orvo::gdiplus::UseOwnRectCoverage(true);
    orvo::gdiplus::UseOwnTurnedImages(true);
    return pixels;
}

TEST(GdiplusOwnRectCoverage, KeepsThePixelsOfImagesDrawnTurned) {
    const DrawCase cases[] = {
        {"the disc", 156, 156, 156, 156, 0, false, 0, 0, {1, 2, 45, 89, 91, 134.5f, 200, 359}},
        {"onto a clipped target", 156, 156, 156, 156, 0x80402010u, true, 0, 0, {3, 60, 181, 300}},
        {"moved by a fraction", 150, 120, 121, 77, 0xFF000000u, false, 0.37f, -0.81f, {7.25f, 44, 90, 135, 250}},
        {"scaled and clipped", 170, 130, 150, 90, 0, true, -3.5f, 2.25f, {3, 30, 123.5f}},
    };
    const std::vector<std::uint32_t> pixels = MixedAlphaPicture(64, 48, 5);
    GpBitmap* picture = nullptr;
    // The const_cast is there because the call takes a non-const pointer. The picture reads from
    // pixels, which stays alive until GdipDisposeImage.
    ASSERT_EQ(GdipCreateBitmapFromScan0(64, 48, 64 * 4, PixelFormat32bppPARGB,
                                        reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(pixels.data())), &picture),
              Ok);
    for (const DrawCase& c : cases) {
        for (const float angle : c.angles) {
            // Cairo draws first and the own pass second, each from a fresh background.
            const std::vector<std::uint32_t> cairo = Drawn(c, picture, angle, false);
            const std::vector<std::uint32_t> own = Drawn(c, picture, angle, true);
            if (own == cairo) continue;
            std::size_t first = 0;
            while (own[first] == cairo[first]) ++first;
            // The pixels are printed in hex. ADD_FAILURE does not stop the test, so every angle of
            // every case is still tried.
            ADD_FAILURE() << c.what << ", angle " << angle << ": first difference at (" << first % c.width << ", "
                          << first / c.width << "): " << std::hex << own[first] << " against " << cairo[first];
        }
    }
    GdipDisposeImage(picture);
}

}  // namespace
