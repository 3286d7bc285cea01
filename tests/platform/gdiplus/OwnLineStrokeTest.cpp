// Straight lines, which the GDI+ layer strokes in a pass of its own when the pen and the target allow,
// give the pixels Cairo's stroke gives, byte for byte.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdiplus/GraphicsObject.h"
#include "platform/gdiplus/OwnLineStroke.h"
#include "tests/platform/gdiplus/GdiplusTestSupport.h"

namespace {

using orvo::gdiplus::test::MixedAlphaPicture;

// Deterministic pseudo-random source: a given seed always gives the same sequence, so each case
// can be replayed and the back-buffer test can draw identical lines twice.
class Random {
  public:
    explicit Random(std::uint32_t seed) : m_state(seed * 2654435761u + 12345u) {}
    // Xorshift step on 32 bits with shifts 13, 17 and 5; each call advances the state and returns
    // the new state.
    std::uint32_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Maps Next() onto 1000001 evenly spaced steps, so both ends can be reached: for Between(-60,
    // 60), a draw of 250000 gives -60 + 120 * 0.25 = -30.
    float Between(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() % 1000001u) / 1000000.0f; }

  private:
    std::uint32_t m_state;
};

// One stroke drawn both ways; colour is a straight, not premultiplied, ARGB value handed to the
// pen, and width is in world units.
struct Line {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ARGB colour = 0;
    float width = 2;
};

enum class Shape { Waveform, Anywhere, Steep, Flat, SubPixel, Straight, Wide, Long };

// A line of the given shape on a target of width x height, reaching off it now and then.
Line MakeLine(Random& random, Shape shape, int width, int height) {
    Line l{};
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    switch (shape) {
        case Shape::Waveform: {
            // Now and then two samples almost equal: a piece so flat that its ends are upright.
            const float x = static_cast<float>(random.Next() % static_cast<std::uint32_t>(width / 6 + 2)) * 6;
            const float y = random.Between(-60, 60);
            // Each piece spans six pixels from x. On a 97-wide target x runs over 0, 6, ..., 102
            // (97 / 6 + 2 = 18 steps), so the last pieces end past the right edge, and y in
            // -60..60 often leaves a 41-high target. One piece in four keeps its second y within
            // 0.02 of the first.
            l = Line{x, y, x + 6, random.Next() % 4 == 0 ? y + random.Between(-0.02f, 0.02f) : random.Between(-60, 60)};
            break;
        }
        case Shape::Anywhere:
            // Each end falls anywhere within 30 pixels around the target, so neither end, one end
            // or both may lie off it.
            l = Line{random.Between(-30, w + 30), random.Between(-30, h + 30), random.Between(-30, w + 30),
                     random.Between(-30, h + 30)};
            break;
        case Shape::Steep: {
            const float x = random.Between(-3, w + 3);
            // Spans the whole height and more, with at most 0.6 pixel of horizontal drift between
            // the ends.
            l = Line{x, random.Between(-20, h + 20), x + random.Between(-0.6f, 0.6f), random.Between(-20, h + 20)};
            break;
        }
        case Shape::Flat: {
            const float y = random.Between(-3, h + 3);
            // Spans the whole width and more, with at most 0.6 pixel of vertical drift between the
            // ends.
            l = Line{random.Between(-20, w + 20), y, random.Between(-20, w + 20), y + random.Between(-0.6f, 0.6f)};
            break;
        }
        case Shape::SubPixel: {
            const float x = random.Between(-1, w + 1), y = random.Between(-1, h + 1);
            // The ends are within 0.9 pixel of each other on each axis, so the whole line may sit
            // inside one or two pixels.
            l = Line{x, y, x + random.Between(-0.9f, 0.9f), y + random.Between(-0.9f, 0.9f)};
            break;
        }
        case Shape::Straight: {  // horizontal, vertical and zero-length lines: Cairo strokes them as boxes
            // Both coordinates land on a quarter-pixel grid: 10.13 becomes round(40.52) / 4 =
            // 10.25.
            const float x = std::round(random.Between(-2, w + 2) * 4) / 4,
                        y = std::round(random.Between(-2, h + 2) * 4) / 4;
            const std::uint32_t kind = random.Next() % 3;
            // Kind 1 keeps x and moves y by up to 20. The other kinds keep y and move x by up to
            // 20.
            l = Line{x, y, kind == 1 ? x : x + random.Between(-20, 20),
                     kind == 0   ? y
                     : kind == 1 ? y + random.Between(-20, 20)
                                 : y};
            break;
        }
        case Shape::Wide:  // far across the target, both ends off it
            l = Line{random.Between(-900, -100), random.Between(-300, h + 300), random.Between(w + 100, w + 900),
                     random.Between(-300, h + 300)};
            // Half the time each end swaps its own coordinates, so the line runs top to bottom
            // across the target instead of left to right.
            if (random.Next() % 2) std::swap(l.x1, l.y1), std::swap(l.x2, l.y2);
            break;
        case Shape::Long:
            // The ends lie 1000 to 3000 pixels beyond the left and right edges, with y near the
            // target's height.
            l = Line{random.Between(-3000, -1000), random.Between(-50, h + 50), random.Between(w + 1000, w + 3000),
                     random.Between(-50, h + 50)};
            break;
    }
    // Each of the four colour kinds is picked with equal chance.
    switch (random.Next() % 4) {
        case 0:
            l.colour = 0xB4FFFFFFu;
            break;  // the waveform's white
        case 1:
            l.colour = 0xFF000000u | (random.Next() & 0xFFFFFFu);
            break;  // an opaque colour
        case 2:
            l.colour = random.Next();
            break;  // any alpha
        default:
            // Alpha of 0, 1 or 2 out of 255, with any colour bits.
            l.colour = (random.Next() % 3) << 24 | (random.Next() & 0xFFFFFFu);
            break;  // almost clear
    }
    // Width 2 fills three of the eight slots, so it is picked three times in eight.
    const float widths[] = {2, 2, 2, 1, 1.5f, 3, 0.5f, 7.25f};
    l.width = widths[random.Next() % 8];
    return l;
}

std::string Describe(const Line& l) {
    char text[200];
    // %.9g prints each float with nine significant digits, enough to rebuild the exact value when
    // replaying a failing line.
    std::snprintf(text, sizeof text, "line (%.9g, %.9g)-(%.9g, %.9g) colour %08X width %g", l.x1, l.y1, l.x2, l.y2,
                  l.colour, l.width);
    return text;
}

enum class Clip { None, Rect, TwoRects };
enum class Move { None, Whole, Fraction, HalfPixelOffset };

// One row of the line test's table; lines is how many random lines are drawn for the case.
struct StrokeCase {
    const char* what;
    int width, height;
    int background;  // 0 transparent, 1 translucent, 2 mixed, 3 opaque
    Clip clip;
    Move move;
    std::vector<Shape> shapes;
    int lines;
};

// Fresh starting pixels in premultiplied ARGB. The mixed picture varies with seed; the other
// backgrounds are uniform.
std::vector<std::uint32_t> Background(const StrokeCase& c, int seed) {
    const std::size_t n = static_cast<std::size_t>(c.width) * c.height;
    switch (c.background) {
        case 1:
            return std::vector<std::uint32_t>(n, 0x80402010u);
        case 2:
            return MixedAlphaPicture(c.width, c.height, seed);
        case 3:
            return std::vector<std::uint32_t>(n, 0xFF203040u);
        default:
            return std::vector<std::uint32_t>(n, 0);
    }
}

// A bitmap over `pixels` with a graphics in the case's state.
struct Target {
    // The stride is width * 4 for 32-bit pixels. The bitmap uses the vector's storage directly, so
    // the vector must outlive the target and must not be resized while it exists; this is also why
    // the test can compare the vectors themselves.
    Target(const StrokeCase& c, std::vector<std::uint32_t>& pixels, GpSmoothingMode smoothing) {
        EXPECT_EQ(GdipCreateBitmapFromScan0(c.width, c.height, c.width * 4, PixelFormat32bppPARGB,
                                            reinterpret_cast<BYTE*>(pixels.data()), &bitmap),
                  Ok);
        EXPECT_EQ(GdipGetImageGraphicsContext(bitmap, &graphics), Ok);
        GdipSetSmoothingMode(graphics, smoothing);
        switch (c.clip) {
            case Clip::Rect:
                // On a 97 by 41 target this keeps x from 5 to 85 and y from 3 to 35.
                GdipSetClipRectI(graphics, 5, 3, c.width - 17, c.height - 9, CombineModeReplace);
                break;
            case Clip::TwoRects:
                // The top-left quarter joined with the bottom-right one. On 97 by 41 both
                // rectangles are 48 by 20, at (0, 0) and (48, 20).
                GdipSetClipRectI(graphics, 0, 0, c.width / 2, c.height / 2, CombineModeReplace);
                GdipSetClipRectI(graphics, c.width / 2, c.height / 2, c.width / 2, c.height / 2, CombineModeUnion);
                break;
            case Clip::None:
                break;
        }
        switch (c.move) {
            case Move::Whole:
                // Prepended, so the shift applies to coordinates before the transform the graphics
                // already holds.
                GdipTranslateWorldTransform(graphics, 3, -2, MatrixOrderPrepend);
                break;
            case Move::Fraction:
                GdipTranslateWorldTransform(graphics, 0.375f, -1.2f, MatrixOrderPrepend);
                break;
            case Move::HalfPixelOffset:
                // Shifts sampling by half a pixel through the pixel offset mode instead of the
                // world transform.
                GdipSetPixelOffsetMode(graphics, PixelOffsetModeHalf);
                break;
            case Move::None:
                break;
        }
    }
    // The graphics is deleted before the bitmap it draws on.
    ~Target() {
        GdipDeleteGraphics(graphics);
        GdipDisposeImage(bitmap);
    }
    // The regular GdipDrawLine path. Which stroke it uses depends on the UseOwnLineStrokes setting
    // at the time of the call.
    void Draw(const Line& l) const {
        GpPen* pen = nullptr;
        EXPECT_EQ(GdipCreatePen1(l.colour, l.width, UnitWorld, &pen), Ok);
        EXPECT_EQ(GdipDrawLine(graphics, pen, l.x1, l.y1, l.x2, l.y2), Ok);
        GdipDeletePen(pen);
    }
    // Whether the own pass takes the line (drawing it into this target).
    bool DrawOwn(const Line& l) const {
        GpPen* pen = nullptr;
        EXPECT_EQ(GdipCreatePen1(l.colour, l.width, UnitWorld, &pen), Ok);
        using namespace orvo::gdiplus;
        // Reaches the layer's objects behind the GDI+ handles to call the own pass directly,
        // without going through GdipDrawLine.
        Graphics* g = Lookup<Graphics>(graphics);
        const Pen* p = Lookup<Pen>(pen);
        bool drawn = false;
        const cairo_matrix_t shape = g->ShapeDevice();
        // Returns true only if OwnLineFits accepts the graphics, the pen and the device shape,
        // BeginPixels succeeds and StrokeOwnLine reports a stroke. Any refusal returns false, and
        // the caller then draws the line with Draw.
        if (OwnLineFits(*g, *p, shape)) {
            DrawContext dc(g);
            drawn = dc.BeginPixels() && StrokeOwnLine(dc, *g, *p, shape, l.x1, l.y1, l.x2, l.y2);
        }
        GdipDeletePen(pen);
        return drawn;
    }
    GpBitmap* bitmap = nullptr;
    GpGraphics* graphics = nullptr;
};

// Each case runs once without smoothing and once antialiased. The same random lines go onto two
// identical buffers, one through the own pass and one through Cairo, and the buffers must match
// after every line.
TEST(GdiplusOwnLineStrokes, GiveThePixelsOfCairosStroke) {
    const std::vector<Shape> all = {Shape::Waveform, Shape::Anywhere, Shape::Steep, Shape::Flat,
                                    Shape::SubPixel, Shape::Straight, Shape::Wide,  Shape::Long};
    const StrokeCase cases[] = {
        {"waveform pieces over a transparent buffer", 97, 41, 0, Clip::None, Move::None, {Shape::Waveform}, 1500},
        {"waveform pieces over a mixed picture", 97, 41, 2, Clip::None, Move::None, {Shape::Waveform}, 1500},
        {"any lines over a transparent buffer", 97, 41, 0, Clip::None, Move::None, all, 1500},
        {"any lines over a translucent buffer", 64, 64, 1, Clip::None, Move::None, all, 1500},
        {"any lines over a mixed picture", 97, 41, 2, Clip::None, Move::None, all, 1500},
        {"any lines over an opaque buffer", 50, 80, 3, Clip::None, Move::None, all, 1500},
        {"a clip rectangle", 97, 41, 2, Clip::Rect, Move::None, all, 1500},
        {"horizontal, vertical and zero-length lines", 97, 41, 2, Clip::Rect, Move::None, {Shape::Straight}, 1500},
        {"a clip of two rectangles", 97, 41, 2, Clip::TwoRects, Move::None, all, 400},
        {"a whole-pixel translation", 97, 41, 2, Clip::None, Move::Whole, all, 1000},
        {"a fractional translation", 97, 41, 2, Clip::Rect, Move::Fraction, all, 1000},
        {"half-pixel offset", 97, 41, 2, Clip::None, Move::HalfPixelOffset, all, 1000},
    };
    // Incremented for each case and mode, so each of the 24 runs gets its own line sequence;
    // Background receives the already incremented value.
    int seed = 1;
    for (const GpSmoothingMode smoothing : {SmoothingModeNone, SmoothingModeAntiAlias}) {
        for (const StrokeCase& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(smoothing == SmoothingModeNone ? "without smoothing" : "antialiased");
            Random random(static_cast<std::uint32_t>(seed++));
            // Both buffers start from the same pixels; the copy is taken before either target
            // wraps them.
            std::vector<std::uint32_t> own = Background(c, seed), cairo = own;
            const Target own_target(c, own, smoothing), cairo_target(c, cairo, smoothing);
            int own_count = 0;
            for (int i = 0; i < c.lines; ++i) {
                const Line line = MakeLine(random, c.shapes[random.Next() % c.shapes.size()], c.width, c.height);
                // The switch is global, so it is set around each draw: on for the own target,
                // which also covers its fallback Draw, off for the Cairo target, and then back on
                // for the rest of the tests.
                orvo::gdiplus::UseOwnLineStrokes(true);
                if (own_target.DrawOwn(line)) {
                    ++own_count;
                } else {
                    own_target.Draw(line);
                }
                orvo::gdiplus::UseOwnLineStrokes(false);
                cairo_target.Draw(line);
                orvo::gdiplus::UseOwnLineStrokes(true);
                // Both drawn through GdipDrawLine as well, once the own pass is used by it.
                ASSERT_EQ(own, cairo) << "after " << Describe(line) << " (line " << i << ")";
            }
            // Most lines take the own pass; Cairo keeps those clipped by two rectangles and, antialiased,
            // the horizontal and vertical ones.
            const bool left_to_cairo = c.clip == Clip::TwoRects ||
                                       (smoothing != SmoothingModeNone && c.shapes == std::vector{Shape::Straight});
            if (!left_to_cairo) {
                // With 1500 lines, more than 750 must take the own pass.
                EXPECT_GT(own_count, c.lines / 2);
            }
        }
    }
}

// GdipDrawLine takes the own pass: a waveform drawn into a DC back buffer through it and through Cairo
// gives the same bytes, with and without smoothing, over a filled buffer and over a new one that
// nothing was drawn into yet (which Cairo knows to be clear until the layer marks it dirty).
TEST(GdiplusOwnLineStrokes, GdipDrawLineGivesCairosPixelsOnABackBuffer) {
    using orvo::gdiplus::test::BackBuffer;
    // Draws 40 six-pixel steps of a two-pen waveform across a 240 by 60 back buffer and returns
    // its pixels. Random(7) makes both calls draw the same lines, and the switch is set back on
    // before returning.
    const auto draw = [](bool own_pass, GpSmoothingMode smoothing, bool filled) {
        orvo::gdiplus::UseOwnLineStrokes(own_pass);
        BackBuffer buffer(240, 60);
        GdipSetSmoothingMode(buffer.graphics, smoothing);
        // A translucent fill over the whole buffer; the new-buffer variant skips it, so that
        // buffer is still untouched when the lines are drawn.
        if (filled) orvo::gdiplus::test::Fill(buffer.graphics, 0x60102030u, 0, 0, 240, 60);
        Random random(7);
        GpPen* white = nullptr;
        GpPen* coloured = nullptr;
        GdipCreatePen1(0xB4FFFFFFu, 2.0f, UnitWorld, &white);
        GdipCreatePen1(0xFF30C060u, 2.0f, UnitWorld, &coloured);
        for (int i = 0; i < 40; ++i) {
            const auto x = static_cast<float>(i * 6);
            // The y values span -50..50, so about half of the ends lie above the 60-high buffer.
            GdipDrawLine(buffer.graphics, white, x, random.Between(-50, 50), x + 6, random.Between(-50, 50));
            GdipDrawLine(buffer.graphics, coloured, x, random.Between(-50, 50), x + 6, random.Between(-50, 50));
        }
        GdipDeletePen(white);
        GdipDeletePen(coloured);
        orvo::gdiplus::UseOwnLineStrokes(true);
        return buffer.Read();
    };
    for (const GpSmoothingMode smoothing : {SmoothingModeNone, SmoothingModeAntiAlias}) {
        for (const bool filled : {true, false}) {
            SCOPED_TRACE(filled ? "filled" : "new");
            SCOPED_TRACE(smoothing == SmoothingModeNone ? "without smoothing" : "antialiased");
            // Each call draws on a fresh buffer, the own pass first and Cairo second.
            const orvo::testing::Pixels own = draw(true, smoothing, filled), cairo = draw(false, smoothing, filled);
            ASSERT_EQ(own.width, cairo.width);
            for (int y = 0; y < own.height; ++y) {
                // Compares pixel by pixel so that a failure reports its coordinates; ASSERT stops
                // at the first differing pixel.
                for (int x = 0; x < own.width; ++x) ASSERT_EQ(own.At(x, y), cairo.At(x, y)) << x << "," << y;
            }
        }
    }
}

}  // namespace
