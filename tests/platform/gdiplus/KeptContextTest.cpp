// A graphics draws call after call through one kept Cairo context. Every call must give the pixels it
// gives on a graphics made afresh for that call alone (with the same state set on it), whatever
// changed in between: the graphics' clip, transform and modes, the DC's clip and the bitmap selected
// into the DC.
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/platform/gdi/GdiTestCanvas.h"
#include "tests/platform/gdiplus/GdiplusTestSupport.h"

namespace {

// This is the size of both DIB sections in Drawn and of the buffers in the second test. The
// coordinates in Wave, Image and the clips assume it.
constexpr int kWidth = 96;
constexpr int kHeight = 64;

// What a step of a drawing sequence does: sets state on the graphics (set again on every fresh
// graphics before a drawing), changes the DC (once, in the order of the sequence), or draws.
enum class StepKind { State, Dc, Draw };

// Every step takes all four arguments; the wrappers below drop whatever their kind does not use.
struct Step {
    StepKind kind;
    std::function<void(GpGraphics*, HDC, HBITMAP first, HBITMAP second)> run;
};

// In FreshGraphicsPerDrawing, State steps are replayed onto each new graphics before every later
// Draw. They must therefore only change graphics state, and cumulative ones such as transforms
// rely on being replayed in the same order.
Step State(std::function<void(GpGraphics*)> f) {
    return Step{StepKind::State, [f](GpGraphics* g, HDC, HBITMAP, HBITMAP) { f(g); }};
}
// A Dc step receives a null graphics and runs exactly once in either mode.
Step Dc(std::function<void(HDC, HBITMAP, HBITMAP)> f) {
    return Step{StepKind::Dc, [f](GpGraphics*, HDC dc, HBITMAP a, HBITMAP b) { f(dc, a, b); }};
}
Step Draw(std::function<void(GpGraphics*)> f) {
    return Step{StepKind::Draw, [f](GpGraphics* g, HDC, HBITMAP, HBITMAP) { f(g); }};
}

// A new pen is made and deleted for each line, so consecutive draws never share a pen handle.
void Line(GpGraphics* g, ARGB colour, float x1, float y1, float x2, float y2) {
    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreatePen1(colour, 2.0f, UnitWorld, &pen), Ok);
    EXPECT_EQ(GdipDrawLine(g, pen, x1, y1, x2, y2), Ok);
    GdipDeletePen(pen);
}

void DashedLine(GpGraphics* g, ARGB colour, float x1, float y1, float x2, float y2) {
    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreatePen1(colour, 3.0f, UnitWorld, &pen), Ok);
    EXPECT_EQ(GdipSetPenDashStyle(pen, DashStyleDashDot), Ok);
    EXPECT_EQ(GdipDrawLine(g, pen, x1, y1, x2, y2), Ok);
    GdipDeletePen(pen);
}

void Ellipse(GpGraphics* g, ARGB colour, float x, float y, float w, float h) {
    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(colour, &brush), Ok);
    EXPECT_EQ(GdipFillEllipse(g, brush, x, y, w, h), Ok);
    GdipDeleteBrush(brush);
}

// One pen changed between the lines it draws.
void LinesOfAChangingPen(GpGraphics* g) {
    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreatePen1(0xB4FFFFFF, 2.0f, UnitWorld, &pen), Ok);
    EXPECT_EQ(GdipDrawLine(g, pen, 2, 2, 60, 50), Ok);
    EXPECT_EQ(GdipSetPenColor(pen, 0xFF00FF80), Ok);
    EXPECT_EQ(GdipDrawLine(g, pen, 2, 50, 60, 2), Ok);
    EXPECT_EQ(GdipSetPenDashStyle(pen, DashStyleDash), Ok);
    EXPECT_EQ(GdipDrawLine(g, pen, 10, 30, 90, 31), Ok);
    GdipDeletePen(pen);
}

// A pen of the given kind: width and unit.
struct PenKind {
    float width;
    GpUnit unit;
};

// Short lines of one kind of pen in two colours, alternating as the waveform's two lines do.
void Strokes(GpGraphics* g, const PenKind& kind, float phase) {
    GpPen* pens[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(GdipCreatePen1(i == 0 ? 0xB4FFFFFF : 0xFF30C0F0, kind.width, kind.unit, &pens[i]), Ok);
    }
    for (int i = 0; i < 12; ++i) {
        const float x = static_cast<float>(i * 7) + 0.3f;
        const float y = 20 + 18 * std::sin(static_cast<float>(i) * 0.9f + phase);
        EXPECT_EQ(GdipDrawLine(g, pens[i % 2], x, y, x + 7, 40 - y * 0.5f), Ok);
    }
    GdipDeletePen(pens[0]);
    GdipDeletePen(pens[1]);
}

// A zig-zag of short smoothed lines across the whole target, as the waveform draws.
void Wave(GpGraphics* g, ARGB colour, float phase) {
    // For phase 0: i 0 runs from (0, 8) to (6, 50), and i 1 from (6, 10.59) to (12, 37).
    for (int i = 0; i < 16; ++i) {
        const float x = static_cast<float>(i * 6);
        Line(g, colour, x, 8 + (i * 7 + phase) * 0.37f * static_cast<float>(i % 5), x + 6,
             50 - static_cast<float>((i * 13) % 40));
    }
}

// A clip that is no set of whole pixels: the rectangle turned by 30 degrees about its centre, the
// world transform left as it was.
void ClipToTurnedRect(GpGraphics* g, float x, float y, float w, float h) {
    // Both moves are prepended, so the clip rectangle is given in a space centred on the rectangle
    // and turned 30 degrees. Prepending the inverse rotation and then the inverse translation
    // cancels them, leaving the earlier world transform.
    GdipTranslateWorldTransform(g, x + w / 2, y + h / 2, MatrixOrderPrepend);
    GdipRotateWorldTransform(g, 30, MatrixOrderPrepend);
    EXPECT_EQ(GdipSetClipRect(g, -w / 2, -h / 2, w, h, CombineModeReplace), Ok);
    GdipRotateWorldTransform(g, -30, MatrixOrderPrepend);
    GdipTranslateWorldTransform(g, -(x + w / 2), -(y + h / 2), MatrixOrderPrepend);
}

// A 20 x 14 premultiplied picture with translucent pixels.
GpBitmap* Picture() {
    // The pixels are static because the bitmap is made over this caller-owned buffer, which must
    // outlive each bitmap. They are also built only once.
    static std::vector<std::uint32_t> pixels = [] {
        std::vector<std::uint32_t> p(20 * 14);
        for (int i = 0; i < 20 * 14; ++i) {
            // Every third pixel has alpha 0x80. Red (from i * 37) and blue (from i * 11) are
            // scaled by a / 255 to premultiply, and green stays 0. For i 3: a is 0x80, red is 111
            // * 128 / 255 = 55, blue is 33 * 128 / 255 = 16.
            const std::uint32_t a = i % 3 == 0 ? 0x80 : 0xFF;
            p[static_cast<std::size_t>(i)] = a << 24 | ((i * 37) % 256) * a / 255 << 16 | ((i * 11) % 256) * a / 255;
        }
        return p;
    }();
    GpBitmap* bitmap = nullptr;
    // The stride is 20 pixels times 4 bytes.
    EXPECT_EQ(GdipCreateBitmapFromScan0(20, 14, 20 * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.data()),
                                        &bitmap),
              Ok);
    return bitmap;
}

// Each draw gets a newly made image handle, disposed right after.
void Image(GpGraphics* g, float x, float y, float w, float h) {
    GpBitmap* bitmap = Picture();
    EXPECT_EQ(GdipDrawImageRect(g, bitmap, x, y, w, h), Ok);
    GdipDisposeImage(bitmap);
}

// The negative height makes the DIB top-down, so bits[y * kWidth + x] is pixel (x, y).
HBITMAP NewBitmap(std::uint32_t** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    *bits = static_cast<std::uint32_t*>(p);
    return bitmap;
}

enum class Reuse { OneGraphics, FreshGraphicsPerDrawing };

// The pixels of both bitmaps after the sequence, drawn on one graphics over a memory DC or on a fresh
// graphics (with every state step before it set again) for each drawing.
std::vector<std::uint32_t> Drawn(const std::vector<Step>& steps, Reuse reuse) {
    std::uint32_t* first_bits = nullptr;
    std::uint32_t* second_bits = nullptr;
    HBITMAP first = NewBitmap(&first_bits);
    HBITMAP second = NewBitmap(&second_bits);
    // The first bitmap gets opaque pixels whose colour bytes vary with i and stay below 0x40 under
    // the mask. The second gets one uniform translucent value, so a draw landing on either one
    // changes it visibly.
    for (int i = 0; i < kWidth * kHeight; ++i) {
        first_bits[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8 & 0x3F3F3F);
        second_bits[i] = 0x80402010u;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    // The stock bitmap is kept so it can be selected back before the DC and bitmaps are deleted.
    HGDIOBJ stock = SelectObject(dc, first);
    GpGraphics* kept = nullptr;
    // The kept graphics is made while first is selected; Dc steps later change the clip and bitmap
    // under it.
    if (reuse == Reuse::OneGraphics) {
        EXPECT_EQ(GdipCreateFromHDC(dc, &kept), Ok);
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        // Dc steps run once, in sequence order, in both modes; they are never replayed, because
        // the DC keeps their effect.
        if (step.kind == StepKind::Dc) {
            step.run(nullptr, dc, first, second);
        } else if (reuse == Reuse::OneGraphics) {
            step.run(kept, dc, first, second);
        } else if (step.kind == StepKind::Draw) {
            GpGraphics* fresh = nullptr;
            EXPECT_EQ(GdipCreateFromHDC(dc, &fresh), Ok);
            for (std::size_t j = 0; j < i; ++j) {
                if (steps[j].kind == StepKind::State) steps[j].run(fresh, dc, first, second);
            }
            step.run(fresh, dc, first, second);
            GdipDeleteGraphics(fresh);
        }
    }
    if (kept) GdipDeleteGraphics(kept);
    // The result is first's pixels followed by second's, 2 * kWidth * kHeight values, so a draw
    // landing on the wrong bitmap shows up.
    std::vector<std::uint32_t> pixels(first_bits, first_bits + kWidth * kHeight);
    pixels.insert(pixels.end(), second_bits, second_bits + kWidth * kHeight);
    // The stock bitmap goes back into the DC first, so neither DIB is still selected when it is
    // deleted.
    SelectObject(dc, stock);
    DeleteDC(dc);
    DeleteObject(first);
    DeleteObject(second);
    return pixels;
}

struct Sequence {
    const char* what;
    std::vector<Step> steps;
};

TEST(GdiplusKeptContext, EveryCallGivesThePixelsOfAFreshGraphics) {
    const Sequence sequences[] = {
        {"lines, fills and images with nothing changed in between",
         {State([](GpGraphics* g) { GdipSetSmoothingMode(g, SmoothingModeAntiAlias); }),
          Draw([](GpGraphics* g) { Wave(g, 0xB4FFFFFF, 0); }), Draw([](GpGraphics* g) { Wave(g, 0xFF20C040, 3); }),
          Draw([](GpGraphics* g) { Ellipse(g, 0x90FF0000, 10.5f, 5, 40, 30); }),
          Draw([](GpGraphics* g) { Image(g, 30, 20, 35, 21); }),
          Draw([](GpGraphics* g) { EXPECT_EQ(GdipGraphicsClear(g, 0x40000080), Ok); }),
          Draw([](GpGraphics* g) { Wave(g, 0xB4FFFFFF, 1); })}},
        {"the graphics clip set, narrowed, made a shape and dropped",
         {State([](GpGraphics* g) { GdipSetSmoothingMode(g, SmoothingModeAntiAlias); }),
          Draw([](GpGraphics* g) { Wave(g, 0xB4FFFFFF, 0); }),
          State([](GpGraphics* g) { GdipSetClipRectI(g, 0, 0, kWidth, 20, CombineModeReplace); }),
          Draw([](GpGraphics* g) { Wave(g, 0xFF20C040, 2); }),
          State([](GpGraphics* g) { GdipSetClipRect(g, 10.5f, 4, 50, 40, CombineModeIntersect); }),
          Draw([](GpGraphics* g) { Ellipse(g, 0xC0FF8000, 0, 0, 80, 60); }),
          State([](GpGraphics* g) { ClipToTurnedRect(g, 20, 10, 50, 40); }),
          Draw([](GpGraphics* g) { Wave(g, 0xFFFFFF00, 5); }), Draw([](GpGraphics* g) { Image(g, 0, 0, 96, 64); }),
          Draw([](GpGraphics* g) { EXPECT_EQ(GdipGraphicsClear(g, 0x80008000), Ok); }),
          State([](GpGraphics* g) { GdipResetClip(g); }), Draw([](GpGraphics* g) { Wave(g, 0xB4FFFFFF, 7); })}},
        {"transforms and modes between calls",
         {Draw([](GpGraphics* g) { Wave(g, 0xB4FFFFFF, 0); }),
          State([](GpGraphics* g) { GdipSetSmoothingMode(g, SmoothingModeAntiAlias); }),
          State([](GpGraphics* g) { GdipTranslateWorldTransform(g, 48, 32, MatrixOrderPrepend); }),
          State([](GpGraphics* g) { GdipRotateWorldTransform(g, 30, MatrixOrderPrepend); }),
          Draw([](GpGraphics* g) { Image(g, -20, -10, 40, 20); }),
          Draw([](GpGraphics* g) { Ellipse(g, 0x9000FFFF, -30, -5, 60, 10); }),
          State([](GpGraphics* g) { GdipSetCompositingMode(g, CompositingModeSourceCopy); }),
          Draw([](GpGraphics* g) { Ellipse(g, 0x60FF00FF, -10, -10, 20, 20); }),
          Draw([](GpGraphics* g) { Image(g, -40, -25, 30, 21); }),
          Draw([](GpGraphics* g) { DashedLine(g, 0xFFFF4000, -48, -30, 40, 25); }),
          State([](GpGraphics* g) { GdipSetPixelOffsetMode(g, PixelOffsetModeHalf); }),
          Draw([](GpGraphics* g) { Wave(g, 0xFF2040FF, 4); }),
          State([](GpGraphics* g) { GdipSetSmoothingMode(g, SmoothingModeNone); }),
          Draw([](GpGraphics* g) { Wave(g, 0xFFFFFFFF, 6); })}},
        {"strokes of many pens one after another, and a pen changed between its strokes",
         {State([](GpGraphics* g) { GdipSetSmoothingMode(g, SmoothingModeAntiAlias); }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{2, UnitWorld}, 0);
          }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{0.5f, UnitWorld}, 1);
          }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{3.5f, UnitWorld}, 2);
          }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{1, UnitPixel}, 3);
          }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{2, UnitPoint}, 4);
          }),
          Draw([](GpGraphics* g) { DashedLine(g, 0xFFFF4000, 0, 30, 90, 35); }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{2, UnitWorld}, 6);
          }),
          Draw(LinesOfAChangingPen),
          Draw([](GpGraphics* g) { Ellipse(g, 0x9000FFFF, 20, 10, 30, 30); }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{2, UnitWorld}, 7);
          }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{2, UnitWorld}, 8);
          }),
          State([](GpGraphics* g) { GdipRotateWorldTransform(g, 20, MatrixOrderPrepend); }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{0.4f, UnitWorld}, 9);
          }),
          State([](GpGraphics* g) { GdipResetWorldTransform(g); }),
          State([](GpGraphics* g) { GdipSetSmoothingMode(g, SmoothingModeNone); }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{2, UnitWorld}, 10);
          }),
          State([](GpGraphics* g) { GdipSetSmoothingMode(g, SmoothingModeHighQuality); }),
          State([](GpGraphics* g) { GdipSetCompositingMode(g, CompositingModeSourceCopy); }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{2, UnitWorld}, 11);
          }),
          State([](GpGraphics* g) { GdipSetCompositingMode(g, CompositingModeSourceOver); }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{2, UnitWorld}, 15);
          }),
          State([](GpGraphics* g) { GdipSetPixelOffsetMode(g, PixelOffsetModeHalf); }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{2, UnitWorld}, 12);
          }),
          State([](GpGraphics* g) { GdipSetClipRectI(g, 10, 10, 50, 30, CombineModeReplace); }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{2, UnitWorld}, 13);
          }),
          State([](GpGraphics* g) { ClipToTurnedRect(g, 20, 5, 60, 50); }),
          Draw([](GpGraphics* g) {
              Strokes(g, PenKind{2, UnitWorld}, 14);
          })}},
        {"the DC's clip and bitmap changed under the graphics",
         {State([](GpGraphics* g) { GdipSetSmoothingMode(g, SmoothingModeAntiAlias); }),
          Draw([](GpGraphics* g) { Wave(g, 0xB4FFFFFF, 0); }), Dc([](HDC dc, HBITMAP, HBITMAP) {
              // The DC's clip changes after the graphics exists, and the draws that follow must
              // respect it in both modes.
              orvo::gdi::test::ClipToFrame(dc, RECT{8, 6, 70, 40}, RECT{});
          }),
          Draw([](GpGraphics* g) { Wave(g, 0xFF20C040, 1); }),
          Draw([](GpGraphics* g) { EXPECT_EQ(GdipGraphicsClear(g, 0x30303030), Ok); }),
          Dc([](HDC dc, HBITMAP, HBITMAP) {
              orvo::gdi::test::ClipToFrame(dc, RECT{8, 6, 70, 40}, RECT{20, 10, 40, 30});
          }),
          Draw([](GpGraphics* g) { Ellipse(g, 0xFFFF8000, 0, 0, 96, 64); }), Dc([](HDC dc, HBITMAP, HBITMAP second) {
              // With the DC clip dropped and second selected, the next two draws must land in
              // second. Reselecting first sends the last wave back there.
              SelectClipRgn(dc, nullptr);
              SelectObject(dc, second);
          }),
          Draw([](GpGraphics* g) { Wave(g, 0xFFFFFF00, 2); }), Draw([](GpGraphics* g) { Image(g, 10, 10, 60, 40); }),
          Dc([](HDC dc, HBITMAP first, HBITMAP) { SelectObject(dc, first); }),
          Draw([](GpGraphics* g) { Wave(g, 0xFF0000FF, 3); })}},
    };
    for (const Sequence& s : sequences) {
        const std::vector<std::uint32_t> one = Drawn(s.steps, Reuse::OneGraphics);
        const std::vector<std::uint32_t> fresh = Drawn(s.steps, Reuse::FreshGraphicsPerDrawing);
        EXPECT_EQ(one, fresh) << s.what;
        // A drawing of no steps keeps only the starting fills. Requiring a difference from it
        // stops a sequence that draws nothing from passing the equality check.
        std::vector<std::uint32_t> untouched = Drawn({}, Reuse::OneGraphics);
        EXPECT_NE(one, untouched) << s.what << ": something is drawn";
    }
}

// A run of lines (the waveform's many short lines in two colours) on one graphics gives the pixels of
// each line drawn on a graphics of its own with the same state: for pens of many kinds, changed
// between their lines, under transforms, smoothing on and off, the pixel offset, copying, and clips.
TEST(GdiplusKeptContext, ARunOfLinesGivesThePixelsOfEachLineOnItsOwn) {
    // One configuration applied to each graphics before any line is drawn on it.
    struct Setting {
        const char* what;
        std::function<void(GpGraphics*)> set;
    };
    const Setting settings[] = {
        {"smoothed", [](GpGraphics* g) { GdipSetSmoothingMode(g, SmoothingModeAntiAlias); }},
        {"not smoothed", [](GpGraphics*) {}},
        {"smoothed and turned",
         [](GpGraphics* g) {
             GdipSetSmoothingMode(g, SmoothingModeAntiAlias);
             // Append rotates about the device origin after any earlier transform.
             GdipRotateWorldTransform(g, 15, MatrixOrderAppend);
         }},
        {"smoothed, half-pixel offset",
         [](GpGraphics* g) {
             GdipSetSmoothingMode(g, SmoothingModeHighQuality);
             GdipSetPixelOffsetMode(g, PixelOffsetModeHalf);
         }},
        {"smoothed, copying",
         [](GpGraphics* g) {
             GdipSetSmoothingMode(g, SmoothingModeAntiAlias);
             GdipSetCompositingMode(g, CompositingModeSourceCopy);
         }},
        {"smoothed, clipped to a rectangle",
         [](GpGraphics* g) {
             GdipSetSmoothingMode(g, SmoothingModeAntiAlias);
             GdipSetClipRectI(g, 6, 4, 60, 40, CombineModeReplace);
         }},
        {"smoothed, clipped to a turned rectangle",
         [](GpGraphics* g) {
             GdipSetSmoothingMode(g, SmoothingModeAntiAlias);
             ClipToTurnedRect(g, 10, 5, 70, 50);
         }},
    };
    const PenKind kinds[] = {{2, UnitWorld}, {0.5f, UnitWorld}, {3.5f, UnitWorld}, {1, UnitPixel}, {2, UnitPoint}};
    // What changes on a line's pen before it is drawn.
    const std::function<void(GpPen*, const PenKind&)> changes[] = {
        [](GpPen*, const PenKind&) {},
        [](GpPen*, const PenKind&) {},
        [](GpPen* pen, const PenKind&) { GdipSetPenColor(pen, 0x80FF2040); },
        [](GpPen*, const PenKind&) {},
        [](GpPen* pen, const PenKind&) { GdipSetPenDashStyle(pen, DashStyleDash); },
        [](GpPen* pen, const PenKind&) { GdipSetPenDashStyle(pen, DashStyleSolid); },
        [](GpPen*, const PenKind&) {},
    };
    // The seven changes cycle by i % 7 while pens alternate by i % 2. Each pen therefore meets
    // them at varying points and keeps every change: pen 0 turns colour 0x80FF2040 at i 2 and
    // dashed at i 4, and pen 1 returns to solid at i 5.
    constexpr int kLines = 40;
    // Both calls for the same setting and pen kind rebuild the background and pens from scratch,
    // so the only difference is whether the lines share one graphics.
    const auto drawn = [&](const Setting& setting, const PenKind& kind, bool own_graphics) {
        orvo::gdiplus::test::BackBuffer buffer(kWidth, kHeight);
        // Every seventh pixel index starts a 3x2 opaque block at (i % kWidth, i / kWidth), giving
        // a varied background for translucent and copied strokes.
        for (int i = 0; i < kWidth * kHeight; i += 7) {
            orvo::gdiplus::test::Fill(buffer.graphics, 0xFF000000u | static_cast<ARGB>(i * 2654435761u >> 8),
                                      i % kWidth, i / kWidth, 3, 2);
        }
        GpPen* pens[2] = {nullptr, nullptr};
        for (int i = 0; i < 2; ++i) {
            GdipCreatePen1(i == 0 ? 0xB4FFFFFF : 0xFF30C0F0, kind.width, kind.unit, &pens[i]);
        }
        GpGraphics* run = nullptr;
        if (!own_graphics) {
            EXPECT_EQ(GdipCreateFromHDC(buffer.dc, &run), Ok);
            setting.set(run);
        }
        for (int i = 0; i < kLines; ++i) {
            GpPen* pen = pens[i % 2];
            changes[static_cast<std::size_t>(i) % std::size(changes)](pen, kind);
            GpGraphics* g = run;
            if (own_graphics) {
                EXPECT_EQ(GdipCreateFromHDC(buffer.dc, &g), Ok);
                setting.set(g);
            }
            // x steps by 6 across 16 columns with a quarter-pixel offset; for i 17 that gives 6 +
            // 0.5 = 6.5.
            const float x = static_cast<float>(i % 16 * 6) + 0.25f * static_cast<float>(i % 3);
            // y ranges from -6 to 54, so some lines start above the target; each ends at 64 -
            // 0.8y.
            const float y = 24 + 30 * std::sin(static_cast<float>(i) * 1.7f);
            EXPECT_EQ(GdipDrawLine(g, pen, x, y, x + 6, 64 - y * 0.8f), Ok);
            if (own_graphics) GdipDeleteGraphics(g);
        }
        if (run) GdipDeleteGraphics(run);
        GdipDeletePen(pens[0]);
        GdipDeletePen(pens[1]);
        return buffer.Read().data;
    };
    for (const Setting& setting : settings) {
        for (const PenKind& kind : kinds) {
            const std::string what = std::string(setting.what) + ", pen width " + std::to_string(kind.width) +
                                     " unit " + std::to_string(kind.unit);
            // The shared-graphics run must match the one-graphics-per-line run exactly for each
            // pen kind under each setting.
            EXPECT_EQ(drawn(setting, kind, false), drawn(setting, kind, true)) << what;
        }
    }
}

}  // namespace
