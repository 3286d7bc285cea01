/*
 * Checks the GDI blit calls on in-memory canvases by reading their pixel words back directly. It
 * covers BitBlt with clips, edges and overlap, StretchBlt with mirroring, GdiTransparentBlt's key
 * colour, GdiGradientFill, and AlphaBlend. AlphaBlend is checked against hand-worked formulas and
 * against Cairo's paint of the same operation. Each test builds fresh canvases, fills them, makes
 * a call and compares chosen pixels or the whole buffer. A clip selected into a DC stays until
 * SelectClipRgn(dc, nullptr), so the tests clear it before the next step.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <vector>

#include "platform/testing/GdiInspect.h"
#include "tests/platform/gdi/GdiTestCanvas.h"

namespace {

using orvo::gdi::test::Canvas;
using orvo::gdi::test::Channel;
using orvo::gdi::test::ClipToFrame;

// Packs four 0-255 values with alpha in the top byte, e.g. Argb(0x40, 0x10, 0x20, 0x30) is
// 0x40102030; a value above 255 would spill into the next channel.
uint32_t Argb(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

// expected holds A, R, G, B, read at shifts 24, 16, 8 and 0; a difference of one is allowed to
// absorb the rounding of the blend formulas.
void ExpectNear(uint32_t actual, const int expected[4], const char* what) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_LE(std::abs(Channel(actual, 24 - 8 * i) - expected[i]), 1)
            << what << " channel " << i << " got " << std::hex << actual;
    }
}

TEST(Blit, BitBltCopiesAllFourBytesWithinClipAndSurfaces) {
    Canvas src(8, 8), dst(8, 8);
    src.Fill(Argb(0x40, 0x10, 0x20, 0x30));
    dst.Fill(Argb(0xFF, 0xFF, 0, 0));
    // The 4x4 copy covers (2, 2) up to but not including (6, 6), so (5, 5) changes while (6, 6)
    // and (1, 2) stay red.
    EXPECT_TRUE(BitBlt(dst.dc, 2, 2, 4, 4, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.at(2, 2), Argb(0x40, 0x10, 0x20, 0x30));  // alpha copied, not blended
    EXPECT_EQ(dst.at(5, 5), Argb(0x40, 0x10, 0x20, 0x30));
    EXPECT_EQ(dst.at(6, 6), Argb(0xFF, 0xFF, 0, 0));
    EXPECT_EQ(dst.at(1, 2), Argb(0xFF, 0xFF, 0, 0));

    // An empty rectangle copies nothing; a source partly outside copies only what exists.
    dst.Fill(0);
    // A zero width still returns true but must leave every pixel at 0.
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 0, 5, src.dc, 0, 0, SRCCOPY));
    // Starting at (6, 6) of an 8x8 source leaves only a 2x2 block, so destination (1, 1) gets
    // source (7, 7) while (2, 2) stays 0.
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 8, 8, src.dc, 6, 6, SRCCOPY));
    EXPECT_EQ(dst.at(1, 1), src.at(7, 7));
    EXPECT_EQ(dst.at(2, 2), 0u);

    // The destination's clip region limits the copy.
    dst.Fill(0);
    // Right and bottom are exclusive, so only pixels 1 and 2 on each axis may change; the clip
    // box's right of 3, and 8 once cleared, confirm this.
    HRGN clip = CreateRectRgn(1, 1, 3, 3);
    EXPECT_EQ(SelectClipRgn(dst.dc, clip), SIMPLEREGION);
    EXPECT_TRUE(DeleteObject(clip));  // the DC keeps its own copy
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.at(0, 0), 0u);
    EXPECT_EQ(dst.at(1, 1), src.at(1, 1));
    EXPECT_EQ(dst.at(3, 3), 0u);
    RECT box{};
    ASSERT_TRUE(orvo::testing::ReadClipBox(dst.dc, &box));
    EXPECT_EQ(box.right, 3);
    SelectClipRgn(dst.dc, nullptr);
    ASSERT_TRUE(orvo::testing::ReadClipBox(dst.dc, &box));
    EXPECT_EQ(box.right, 8);

    // A clip of two rectangles (the corner (5, 5)-(8, 8) left out) limits the copy as well.
    for (int y = 0; y < 8; ++y) {
        // Every source pixel gets its own colour (x = 7 gives red 112), so a copy from the wrong
        // place shows.
        for (int x = 0; x < 8; ++x) src.at(x, y) = Argb(0xFF, 16 * x, 16 * y, 0x33);
    }
    dst.Fill(0);
    // The frame is the outer rectangle minus the corner, which needs more than one rectangle; (4,
    // 7) and (7, 4) lie inside it, (5, 5) and (7, 7) in the hole.
    EXPECT_EQ(ClipToFrame(dst.dc, RECT{0, 0, 8, 8}, RECT{5, 5, 8, 8}), COMPLEXREGION);
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.at(4, 7), src.at(4, 7));
    EXPECT_EQ(dst.at(7, 4), src.at(7, 4));
    EXPECT_EQ(dst.at(5, 5), 0u);
    EXPECT_EQ(dst.at(7, 7), 0u);
    SelectClipRgn(dst.dc, nullptr);
    // Outside the target and the source nothing is copied, inside everything is.
    dst.Fill(0);
    // Destination x = -3 maps to source x = 1, so destination (0, 2) reads (4, 0) and (3, 7) reads
    // (7, 5); destination x = 4 would need source x = 8, past the edge.
    EXPECT_TRUE(BitBlt(dst.dc, -3, 2, 20, 20, src.dc, 1, 0, SRCCOPY));
    EXPECT_EQ(dst.at(0, 2), src.at(4, 0));
    EXPECT_EQ(dst.at(3, 7), src.at(7, 5));
    EXPECT_EQ(dst.at(4, 7), 0u) << "right of the source";
    EXPECT_EQ(dst.at(0, 1), 0u) << "above where the copy starts";
}

TEST(Blit, BitBltWithinOneBitmapReadsTheOldPixels) {
    Canvas c(6, 1);
    for (int x = 0; x < 6; ++x) c.at(x, 0) = static_cast<uint32_t>(x + 1);
    // Shifting right by one within a row: reading already-overwritten pixels would spread 1 along
    // the row, so getting x at each x shows the old pixels were read.
    EXPECT_TRUE(BitBlt(c.dc, 1, 0, 5, 1, c.dc, 0, 0, SRCCOPY));
    for (int x = 1; x < 6; ++x) EXPECT_EQ(c.at(x, 0), static_cast<uint32_t>(x)) << x;
}

TEST(Blit, AlphaBlendFollowsBothFormulas) {
    struct Case {
        uint32_t src, dst;
        int sca, format;
        int expected[4];  // A, R, G, B
    };
    // Per-pixel alpha: dst = src*SCA/255 + dst*(1 - srcA*SCA/255^2).
    // Constant alpha only: dst = src*SCA/255 + dst*(1 - SCA/255), alpha included.
    const Case cases[] = {
        {Argb(128, 64, 0, 128), Argb(255, 0, 255, 0), 255, AC_SRC_ALPHA, {255, 64, 127, 128}},
        {Argb(128, 64, 0, 128), Argb(255, 0, 255, 0), 128, AC_SRC_ALPHA, {255, 32, 191, 64}},
        {Argb(0, 0, 0, 0), Argb(200, 100, 50, 25), 255, AC_SRC_ALPHA, {200, 100, 50, 25}},
        {Argb(255, 255, 255, 255), Argb(0, 0, 0, 0), 0, AC_SRC_ALPHA, {0, 0, 0, 0}},
        {Argb(0, 200, 100, 50), Argb(255, 0, 0, 0), 255, 0, {0, 200, 100, 50}},
        {Argb(255, 200, 100, 50), Argb(255, 0, 0, 0), 155, 0, {255, 122, 61, 30}},
        {Argb(0, 0, 0, 0), Argb(255, 255, 255, 255), 100, 0, {155, 155, 155, 155}},
    };
    // Worked case two: red 64*128/255 is about 32, and green 255*(1 - 128*128/255^2) is about 191.
    // Constant case six: 200*155/255 is about 122, and its alpha 155 + 255*100/255 is 255.
    for (const Case& c : cases) {
        Canvas src(4, 4), dst(4, 4);
        src.Fill(c.src);
        dst.Fill(c.dst);
        // The fields are the operation, flags (0), the constant alpha and the alpha format.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(c.sca), static_cast<BYTE>(c.format)};
        // The 2x2 blend at (1, 1) covers (1, 1)-(2, 2), so the corners (0, 0) and (3, 3) must keep
        // the destination fill.
        EXPECT_TRUE(AlphaBlend(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, 2, 2, blend));
        ExpectNear(dst.at(1, 1), c.expected, "inside");
        EXPECT_EQ(dst.at(0, 0), c.dst);
        EXPECT_EQ(dst.at(3, 3), c.dst);
    }
}

// Premultiplied pixels of every kind: opaque, translucent, clear, and a few with colour above alpha.
void FillMixed(Canvas& c, uint32_t seed) {
    for (int i = 0; i < c.width * c.height; ++i) {
        // The multiplication wraps modulo 2^32 and scatters neighbouring indices; h % 5 picks
        // clear, opaque or a translucent alpha.
        const uint32_t h = (static_cast<uint32_t>(i) + seed) * 2654435761u;
        const uint32_t a = h % 5 == 0 ? 0 : h % 5 == 1 ? 255 : (h >> 8) & 0xFF;
        // Scaling each colour by a / 255 keeps it premultiplied; the h % 97 == 0 pixels take the
        // raw hash instead.
        const uint32_t r = ((h >> 16) & 0xFF) * a / 255, g = ((h >> 4) & 0xFF) * a / 255,
                       b = ((h >> 12) & 0xFF) * a / 255;
        c.bits[i] = h % 97 == 0 ? h : a << 24 | r << 16 | g << 8 | b;
    }
}

// What Cairo paints for the same blend: the source placed at whole pixels with the nearest filter,
// through the destination's clip rectangles, with the constant alpha as the paint's alpha.
std::vector<uint32_t> CairoBlend(const std::vector<uint32_t>& destination, int dw, int dh,
                                 const std::vector<uint32_t>& source, int sw_total, int sh_total,
                                 const cairo_region_t* clip, int x, int y, int sx, int sy, BLENDFUNCTION blend) {
    // Copies keep the inputs unchanged; the surfaces borrow these vectors' memory and are
    // destroyed before they go out of scope.
    std::vector<uint32_t> out = destination;
    std::vector<uint32_t> in = source;
    // The stride of four bytes per pixel matches the canvases' packed rows, and ARGB32 is Cairo's
    // premultiplied 32-bit format with alpha in the top byte.
    cairo_surface_t* target = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.data()),
                                                                  CAIRO_FORMAT_ARGB32, dw, dh, dw * 4);
    cairo_surface_t* from = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(in.data()),
                                                                CAIRO_FORMAT_ARGB32, sw_total, sh_total, sw_total * 4);
    cairo_t* cr = cairo_create(target);
    // All the region's rectangles go into one path, and cairo_clip then limits painting to their
    // union.
    for (int i = 0; i < cairo_region_num_rectangles(clip); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(clip, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
    // The offset puts source pixel (sx, sy) at destination (x, y).
    cairo_set_source_surface(cr, from, x - sx, y - sy);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    // Per-pixel alpha maps to OVER; without it SOURCE replaces the destination, blended toward it
    // by the paint's constant alpha, matching the second formula above.
    cairo_set_operator(cr, blend.AlphaFormat == AC_SRC_ALPHA ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    cairo_paint_with_alpha(cr, blend.SourceConstantAlpha / 255.0);
    cairo_destroy(cr);
    cairo_surface_destroy(from);
    cairo_surface_destroy(target);
    return out;
}

TEST(Blit, UnstretchedAlphaBlendsGiveThePixelsOfCairosPaint) {
    struct Case {
        const char* what;
        int x, y, width, height, sx, sy;
        BYTE constant_alpha;
        BYTE format;
        bool clipped;     // the destination DC clipped to a frame (four rectangles)
        bool one_bitmap;  // source and destination the same bitmap
    };
    const Case cases[] = {
        {"per-pixel alpha", 3, 2, 20, 12, 1, 4, 255, AC_SRC_ALPHA, false, false},
        {"per-pixel alpha through a clip frame", 0, 0, 32, 24, 0, 0, 255, AC_SRC_ALPHA, true, false},
        {"a copy (no per-pixel alpha)", 5, 7, 17, 9, 6, 2, 255, 0, false, false},
        {"a copy through a clip frame", 1, 1, 30, 22, 0, 0, 255, 0, true, false},
        {"past the destination's edges", -4, 18, 24, 12, 2, 0, 255, AC_SRC_ALPHA, false, false},
        {"within one bitmap, overlapping", 4, 3, 20, 15, 0, 0, 255, AC_SRC_ALPHA, false, true},
        {"within one bitmap, a copy", 2, 5, 20, 15, 6, 1, 255, 0, true, true},
        {"half constant alpha", 3, 2, 20, 12, 1, 4, 128, AC_SRC_ALPHA, true, false},
        {"half constant alpha, a copy", 3, 2, 20, 12, 1, 4, 100, 0, false, false},
    };
    uint32_t seed = 0;
    for (const Case& c : cases) {
        // The second canvas is larger than the destination, so the source can be read beyond the
        // destination's size.
        Canvas destination(32, 24), other(36, 28);
        FillMixed(destination, ++seed);
        FillMixed(other, seed * 7);
        // With one_bitmap, source and destination share pixels and the rectangles overlap.
        Canvas& source = c.one_bitmap ? destination : other;
        cairo_rectangle_int_t whole{0, 0, destination.width, destination.height};
        cairo_region_t* clip = cairo_region_create_rectangle(&whole);
        if (c.clipped) {
            ClipToFrame(destination.dc, RECT{2, 2, 29, 21}, RECT{8, 6, 20, 15});
            // Cairo takes width and height while RECT takes right and bottom: (2, 2, 29, 21)
            // becomes 27x19 and (8, 6, 20, 15) becomes 12x9.
            const cairo_rectangle_int_t inside{2, 2, 27, 19}, hole{8, 6, 12, 9};
            cairo_region_intersect_rectangle(clip, &inside);
            cairo_region_subtract_rectangle(clip, &hole);
        }
        // The snapshots come before the call because with one bitmap the source changes too, and
        // Cairo must blend the old pixels.
        const std::vector<uint32_t> before(destination.bits, destination.bits + 32 * 24);
        const std::vector<uint32_t> source_before(source.bits, source.bits + source.width * source.height);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, c.constant_alpha, c.format};
        ASSERT_TRUE(
            AlphaBlend(destination.dc, c.x, c.y, c.width, c.height, source.dc, c.sx, c.sy, c.width, c.height, blend))
            << c.what;
        const cairo_rectangle_int_t box{c.x, c.y, c.width, c.height};
        // Limiting the clip to the blend's rectangle stops Cairo painting the rest of the source
        // surface.
        cairo_region_intersect_rectangle(clip, &box);
        const std::vector<uint32_t> expected =
            CairoBlend(before, 32, 24, source_before, source.width, source.height, clip, c.x, c.y, c.sx, c.sy, blend);
        const std::vector<uint32_t> got(destination.bits, destination.bits + 32 * 24);
        EXPECT_EQ(got, expected) << c.what;
        // Keeps a case from passing when both sides leave the destination unchanged.
        EXPECT_NE(got, before) << c.what << ": something is drawn";
        cairo_region_destroy(clip);
    }
}

TEST(Blit, AlphaBlendRefusesBadRectanglesAndStretches) {
    Canvas src(4, 4), dst(8, 8);
    src.Fill(Argb(255, 10, 20, 30));
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    struct Case {
        int sx, sy, sw, sh, w, h;
    };
    // In order: a source running past the 4x4 bitmap (1 + 4), one 5 wide, a negative origin, a
    // negative width, and a zero source width; each must be refused.
    for (auto c : {Case{1, 0, 4, 4, 4, 4}, Case{0, 0, 5, 1, 5, 1}, Case{-1, 0, 2, 2, 2, 2}, Case{0, 0, 2, 2, -2, 2},
                   Case{0, 0, 0, 2, 2, 2}}) {
        EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, c.w, c.h, src.dc, c.sx, c.sy, c.sw, c.sh, blend));
    }
    EXPECT_EQ(dst.at(0, 0), 0u);  // nothing drawn by the refused calls
    // An operation of 1 is not AC_SRC_OVER, so the call must fail.
    const BLENDFUNCTION bad_op{1, 0, 255, AC_SRC_ALPHA};
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, bad_op));

    // 4x4 stretched to 8x8 covers the whole destination, like the zoom animation's canvas.
    EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, 4, 4, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
    // With no per-pixel alpha and a constant of 255, every stretched pixel equals the opaque
    // source.
    EXPECT_EQ(dst.at(0, 0), Argb(255, 10, 20, 30));
    EXPECT_EQ(dst.at(7, 7), Argb(255, 10, 20, 30));
    EXPECT_EQ(dst.at(4, 3), Argb(255, 10, 20, 30));
}

TEST(Blit, StretchTransparentAndGradient) {
    Canvas src(2, 1), dst(4, 2);
    src.at(0, 0) = Argb(255, 255, 0, 0);
    src.at(1, 0) = Argb(255, 0, 0, 255);
    // Each source pixel doubles on both axes: columns 0-1 red, 2-3 blue.
    EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dst.at(1, 1), Argb(255, 255, 0, 0));
    EXPECT_EQ(dst.at(2, 0), Argb(255, 0, 0, 255));
    // A negative width mirrors.
    EXPECT_TRUE(StretchBlt(dst.dc, 4, 0, -4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
    // Starting at x = 4 with width -4 puts source x = 0 on the right, so column 0 turns blue.
    EXPECT_EQ(dst.at(0, 0), Argb(255, 0, 0, 255));
    EXPECT_EQ(dst.at(3, 1), Argb(255, 255, 0, 0));

    // The key colour (blue, COLORREF 0x00FF0000) is left out.
    dst.Fill(Argb(1, 2, 3, 4));
    // The unmirrored stretch puts blue in columns 2-3; those are skipped, so (3, 0) keeps the
    // fill.
    EXPECT_TRUE(GdiTransparentBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, RGB(0, 0, 255)));
    EXPECT_EQ(dst.at(0, 0), Argb(255, 255, 0, 0));
    EXPECT_EQ(dst.at(3, 0), Argb(1, 2, 3, 4));

    // Colours here are 16-bit per channel; black at (0, 0) runs to red and alpha 0xFF00 at (4, 2),
    // so column 2 is halfway, 127.
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {4, 2, 0xFF00, 0, 0, 0xFF00}};
    GRADIENT_RECT r{0, 1};
    EXPECT_TRUE(GdiGradientFill(dst.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(dst.at(0, 0), 0u);
    EXPECT_EQ(Channel(dst.at(2, 1), 16), 127);
    EXPECT_EQ(Channel(dst.at(2, 1), 24), 127);
    // Index 5 names a vertex past the two given, so the fill must fail.
    GRADIENT_RECT bad{0, 5};
    EXPECT_FALSE(GdiGradientFill(dst.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}

}  // namespace
