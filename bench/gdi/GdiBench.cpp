// The layer next to the libraries it stands on, in one run; each pair does the same work:
//   AlphaBlend of a 1000x700 buffer           vs cairo_paint_with_alpha     (goal: within 1.5x)
//   200 short CJK strings with GdipDrawString vs PangoCairo layouts         (goal: within 1.5x)
//   decoding a 1000x1000 PNG from a stream    vs libpng's row reader alone  (goal: within 1.2x)
// and the small calls a playing window makes many times a second, where the layer's fixed cost per
// call shows (goal: within 1.2x of Cairo doing the same drawing through one context):
//   a waveform frame: a clear and 88 smoothed 2-pixel lines on a back buffer
//   40 blends of a 40x20 picture at full alpha into a back buffer
//   40 copies (BitBlt SRCCOPY) of a 40x20 picture into a back buffer
//   a 156x156 picture drawn turned by a few degrees into a bitmap of its size (a spinning disc's frame)
// Run: build/bin/gdi_bench

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>
#include <png.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/gdiplus/codec/ImageCodec.h"
#include "tests/platform/gdi/GdiTestCanvas.h"

namespace {

constexpr int kW = 1000, kH = 700;

// A 32-bpp DIB section in a memory DC, filled with a pattern of half-transparent pixels.
struct Dib : orvo::gdi::test::Canvas {
    Dib(int w, int h) : Canvas(w, h) {
        for (int i = 0; i < w * h; ++i) bits[i] = 0x80402010u + static_cast<uint32_t>(i % 64);
    }
};

// The layer's AlphaBlend over the whole 1000 x 700 buffer, both DIBs made once outside the timing,
// so only the blend call itself is measured. Each iteration counts 700,000 pixels (kW * kH) as
// items, which makes items per second comparable with the Cairo run below.
void BM_AlphaBlend_Layer(benchmark::State& state) {
    Dib src(kW, kH), dst(kW, kH);
    // Constant alpha 200 together with AC_SRC_ALPHA scales the per-pixel alpha as well, matching
    // the 200 / 255 that the Cairo counterpart passes to cairo_paint_with_alpha.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA};
    for (auto _ : state) benchmark::DoNotOptimize(AlphaBlend(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, kW, kH, blend));
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_AlphaBlend_Layer);

// The Cairo side of the same blend: the source gets the same pixel pattern as Dib, and a context
// is made and destroyed every iteration, so Cairo's per-call setup is counted just as the layer's
// is.
void BM_AlphaBlend_Cairo(benchmark::State& state) {
    cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(src));
    for (int i = 0; i < kW * kH; ++i) px[i] = 0x80402010u + static_cast<uint32_t>(i % 64);
    // Pixels were written straight into the surface's memory, so Cairo must be told before it
    // reads them; without this it may keep state that ignores the new data.
    cairo_surface_mark_dirty(src);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(dst);
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_paint_with_alpha(cr, 200 / 255.0);
        cairo_destroy(cr);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
    cairo_surface_destroy(src);
    cairo_surface_destroy(dst);
}
BENCHMARK(BM_AlphaBlend_Cairo);

// The waveform of a playing song as a no-lyrics view draws it: 44 segments 6 pixels wide, white and
// coloured, the samples changing every frame.
constexpr int kWaveWidth = 264, kWaveHeight = 56, kWaveSegments = 44;

// Returns a value from -1 to 1 that shifts with the frame. For example, frame 1 and k 1 give (31 +
// 17) % 101 = 48, and (48 - 50) / 50 = -0.04. The callers scale it by 50, so y runs from -50 to
// 50.
float Sample(int frame, int k) {
    return static_cast<float>(((frame * 31 + k * 17) % 101) - 50) / 50.0f;
}

// The graphics object is made once for the run, while both pens are created and deleted inside
// every frame, so that per-frame object cost is part of the time. The Cairo version only changes
// its source colour instead.
void BM_WaveformFrame_Layer(benchmark::State& state) {
    Dib buffer(kWaveWidth, kWaveHeight);
    GpGraphics* graphics = nullptr;
    GdipCreateFromHDC(buffer.dc, &graphics);
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // Clearing to 0 leaves every pixel fully transparent black, the same state the Cairo
        // version paints with CAIRO_OPERATOR_SOURCE.
        GdipGraphicsClear(graphics, 0);
        GpPen* white = nullptr;
        GpPen* coloured = nullptr;
        // The white pen carries alpha 0xB4, the value Cairo gets as 0xB4 / 255.0; the coloured pen
        // is opaque.
        GdipCreatePen1(0xB4FFFFFF, 2.0f, UnitWorld, &white);
        GdipCreatePen1(0xFF30C0F0, 2.0f, UnitWorld, &coloured);
        // Segment i spans x from (i - 1) * 6 to i * 6, so the 44 segments cover 0 to 264, the
        // buffer's width. The coloured line samples at 2i and 2i + 2, which makes it move faster
        // than the white one.
        for (int i = 1; i <= kWaveSegments; ++i) {
            const auto x1 = static_cast<float>((i - 1) * 6), x2 = static_cast<float>(i * 6);
            GdipDrawLine(graphics, white, x1, Sample(frame, i) * 50, x2, Sample(frame, i + 1) * 50);
            GdipDrawLine(graphics, coloured, x1, Sample(frame, 2 * i) * 50, x2, Sample(frame, 2 * i + 2) * 50);
        }
        GdipDeletePen(white);
        GdipDeletePen(coloured);
    }
    GdipDeleteGraphics(graphics);
    // Items are lines: 2 * 44 = 88 per frame.
    state.SetItemsProcessed(state.iterations() * 2 * kWaveSegments);
}
BENCHMARK(BM_WaveformFrame_Layer);

// A single context serves the whole run. Each line is stroked on its own because the source colour
// changes between the white and coloured lines, which mirrors one GdipDrawLine per line.
void BM_WaveformFrame_Cairo(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWaveWidth, kWaveHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    cairo_set_line_width(cr, 2);
    cairo_translate(cr, 0.5, 0.5);  // GDI+'s pixel centres
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // SOURCE with a transparent colour replaces every pixel, which clears the buffer. OVER
        // must be restored before stroking, or each line would wipe out what lies under it.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        for (int i = 1; i <= kWaveSegments; ++i) {
            const double x1 = (i - 1) * 6, x2 = i * 6;
            cairo_move_to(cr, x1, Sample(frame, i) * 50);
            cairo_line_to(cr, x2, Sample(frame, i + 1) * 50);
            cairo_set_source_rgba(cr, 1, 1, 1, 0xB4 / 255.0);
            cairo_stroke(cr);
            cairo_move_to(cr, x1, Sample(frame, 2 * i) * 50);
            cairo_line_to(cr, x2, Sample(frame, 2 * i + 2) * 50);
            cairo_set_source_rgba(cr, 0x30 / 255.0, 0xC0 / 255.0, 0xF0 / 255.0, 1);
            cairo_stroke(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * 2 * kWaveSegments);
}
BENCHMARK(BM_WaveformFrame_Cairo);

constexpr int kPieceWidth = 40, kPieceHeight = 20, kPieces = 40;

// The positions (i * 37) % 360 and (i * 13) % 100 keep every 40 x 20 piece inside the 400 x 120
// buffer: the largest x is 359, and 359 + 40 = 399; the largest y is 99, and 99 + 20 = 119.
// Constant alpha 255 leaves only the per-pixel alpha.
void BM_SmallBlends_Layer(benchmark::State& state) {
    Dib picture(kPieceWidth, kPieceHeight), buffer(400, 120);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    for (auto _ : state) {
        for (int i = 0; i < kPieces; ++i) {
            benchmark::DoNotOptimize(AlphaBlend(buffer.dc, (i * 37) % 360, (i * 13) % 100, kPieceWidth, kPieceHeight,
                                                picture.dc, 0, 0, kPieceWidth, kPieceHeight, blend));
        }
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
}
BENCHMARK(BM_SmallBlends_Layer);

// Cairo's default operator is OVER, matching AlphaBlend with AC_SRC_OVER. The source offset places
// each piece, and because the pattern does not extend past the picture, nothing outside the
// piece's area changes.
void BM_SmallBlends_Cairo(benchmark::State& state) {
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPieceWidth, kPieceHeight);
    cairo_surface_t* buffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 120);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(picture));
    for (int i = 0; i < kPieceWidth * kPieceHeight; ++i) px[i] = 0x80402010u + static_cast<uint32_t>(i % 64);
    cairo_surface_mark_dirty(picture);
    cairo_t* cr = cairo_create(buffer);
    for (auto _ : state) {
        for (int i = 0; i < kPieces; ++i) {
            cairo_set_source_surface(cr, picture, (i * 37) % 360, (i * 13) % 100);
            cairo_paint(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(picture);
    cairo_surface_destroy(buffer);
    state.SetItemsProcessed(state.iterations() * kPieces);
}
BENCHMARK(BM_SmallBlends_Cairo);

// SRCCOPY replaces the destination pixels with no blending, so this pair measures each call's
// fixed cost with the least per-pixel work.
void BM_SmallCopies_Layer(benchmark::State& state) {
    Dib picture(kPieceWidth, kPieceHeight), buffer(400, 120);
    for (auto _ : state) {
        for (int i = 0; i < kPieces; ++i) {
            benchmark::DoNotOptimize(BitBlt(buffer.dc, (i * 37) % 360, (i * 13) % 100, kPieceWidth, kPieceHeight,
                                            picture.dc, 0, 0, SRCCOPY));
        }
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
}
BENCHMARK(BM_SmallCopies_Layer);

// SOURCE replaces pixels the way SRCCOPY does. The rectangle fill confines it to the piece: an
// unclipped paint with SOURCE would clear the rest of the buffer as well.
void BM_SmallCopies_Cairo(benchmark::State& state) {
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPieceWidth, kPieceHeight);
    cairo_surface_t* buffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 120);
    cairo_t* cr = cairo_create(buffer);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    for (auto _ : state) {
        for (int i = 0; i < kPieces; ++i) {
            const int x = (i * 37) % 360, y = (i * 13) % 100;
            cairo_set_source_surface(cr, picture, x, y);
            cairo_rectangle(cr, x, y, kPieceWidth, kPieceHeight);
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(picture);
    cairo_surface_destroy(buffer);
    state.SetItemsProcessed(state.iterations() * kPieces);
}
BENCHMARK(BM_SmallCopies_Cairo);

constexpr int kDisc = 156;

// Both bitmaps are premultiplied ARGB of the disc's size, and the picture is filled with one
// opaque colour once. A graphics object is taken for the turned bitmap every frame, as a frame of
// a spinning disc would do.
void BM_TurnedPicture_Layer(benchmark::State& state) {
    GpBitmap* picture = nullptr;
    GpBitmap* turned = nullptr;
    GdipCreateBitmapFromScan0(kDisc, kDisc, 0, PixelFormat32bppPARGB, nullptr, &picture);
    GdipCreateBitmapFromScan0(kDisc, kDisc, 0, PixelFormat32bppPARGB, nullptr, &turned);
    GpGraphics* fill = nullptr;
    GdipGetImageGraphicsContext(picture, &fill);
    GdipGraphicsClear(fill, 0xFF336699);
    GdipDeleteGraphics(fill);
    int angle = 0;
    for (auto _ : state) {
        // Keeps the angle between 3 and 360: 357 becomes 360, and 360 wraps to 0 + 3 = 3.
        angle = angle % 360 + 3;
        GpGraphics* graphics = nullptr;
        GdipGetImageGraphicsContext(turned, &graphics);
        GdipGraphicsClear(graphics, 0);
        // With prepend, the last transform added acts first on each point: move by -78, rotate,
        // then move by +78. The picture therefore turns about its centre at (78, 78) instead of
        // about the corner.
        GdipTranslateWorldTransform(graphics, kDisc / 2.0f, kDisc / 2.0f, MatrixOrderPrepend);
        GdipRotateWorldTransform(graphics, static_cast<float>(angle), MatrixOrderPrepend);
        GdipTranslateWorldTransform(graphics, -kDisc / 2.0f, -kDisc / 2.0f, MatrixOrderPrepend);
        GdipDrawImageRect(graphics, picture, 0, 0, kDisc, kDisc);
        GdipDeleteGraphics(graphics);
    }
    GdipDisposeImage(picture);
    GdipDisposeImage(turned);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TurnedPicture_Layer);

// The same frame through Cairo, with a context per frame. The turn is built in the same order as
// above, since each later Cairo transform call also acts first on points.
void BM_TurnedPicture_Cairo(benchmark::State& state) {
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kDisc, kDisc);
    cairo_surface_t* turned = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kDisc, kDisc);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(picture));
    for (int i = 0; i < kDisc * kDisc; ++i) px[i] = 0xFF336699u;
    cairo_surface_mark_dirty(picture);
    int angle = 0;
    for (auto _ : state) {
        angle = angle % 360 + 3;
        cairo_t* cr = cairo_create(turned);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_translate(cr, kDisc / 2.0, kDisc / 2.0);
        // cairo_rotate takes radians, so the degrees are converted here.
        cairo_rotate(cr, angle * 3.14159265358979323846 / 180.0);
        cairo_translate(cr, -kDisc / 2.0, -kDisc / 2.0);
        cairo_matrix_t turn;
        // The turned user space is saved so the mask context below draws the square with exactly
        // the same transform.
        cairo_get_matrix(cr, &turn);
        // The turned square's coverage as a mask, and the picture painted through it in one composite.
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, kDisc, kDisc);
        cairo_t* coverage = cairo_create(mask);
        cairo_set_matrix(coverage, &turn);
        cairo_rectangle(coverage, 0, 0, kDisc, kDisc);
        cairo_fill(coverage);
        cairo_destroy(coverage);
        cairo_set_source_surface(cr, picture, 0, 0);
        // The source pattern keeps the matrix that was current when it was set. PAD repeats the
        // edge pixels, so bilinear sampling at the border does not fade into transparency; the
        // antialiased edge comes from the mask alone.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        // Resetting to identity affects only how the mask is placed, putting it at device (0, 0).
        // The source keeps the turned matrix it was given above.
        cairo_identity_matrix(cr);
        cairo_mask_surface(cr, mask, 0, 0);
        cairo_surface_destroy(mask);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(picture);
    cairo_surface_destroy(turned);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TurnedPicture_Cairo);

// Builds 200 strings of 6 characters each, picked from the pool at (i * 7 + k * 3) % pool.size().
// For i = 0 this gives indices 0, 3, 6, 9, 12 and 15. The strings are deterministic, so both text
// runs draw the same text.
std::vector<std::u16string> CjkStrings() {
    const std::u16string pool = u"歌曲列表播放器专辑歌手时长评分收藏最近播放我的音乐本地下载设置主题关于更新搜索歌词";
    std::vector<std::u16string> out;
    for (int i = 0; i < 200; ++i) {
        std::u16string s;
        for (int k = 0; k < 6; ++k) s.push_back(pool[static_cast<size_t>((i * 7 + k * 3) % pool.size())]);
        out.push_back(s);
    }
    return out;
}

// The family is looked up by the name in the call, and the size 12 is in world units to match
// Pango's absolute 12 px. Grid fitting with antialiasing is set once, before the timing starts.
void BM_CjkText_Layer(benchmark::State& state) {
    Dib buffer(kW, kH);
    GpGraphics* g = nullptr;
    GdipCreateFromHDC(buffer.dc, &g);
    GdipSetTextRenderingHint(g, TextRenderingHintAntiAliasGridFit);
    GpFontFamily* family = nullptr;
    GdipCreateFontFamilyFromName(u"微软雅黑", nullptr, &family);
    GpFont* font = nullptr;
    GdipCreateFont(family, 12, FontStyleRegular, UnitWorld, &font);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(0xFFFFFFFFu, &brush);
    const std::vector<std::u16string> texts = CjkStrings();
    for (auto _ : state) {
        for (size_t i = 0; i < texts.size(); ++i) {
            // Cell i sits in a grid of 10 columns of 100 px and rows of 30 px: i = 37 is at (700,
            // 90). The 200 strings fill 1000 x 600 of the buffer.
            const GpRectF layout{static_cast<REAL>((i % 10) * 100), static_cast<REAL>((i / 10) * 30), 100, 30};
            GdipDrawString(g, texts[i].c_str(), static_cast<INT>(texts[i].size()), font, &layout, nullptr, brush);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
    GdipDeleteBrush(brush);
    GdipDeleteFont(font);
    GdipDeleteFontFamily(family);
    GdipDeleteGraphics(g);
}
BENCHMARK(BM_CjkText_Layer);

// The UTF-16 strings are converted to UTF-8 once, outside the timing. Each iteration makes one
// context and a fresh layout per string, so layout creation and shaping are timed the same way as
// GdipDrawString.
void BM_CjkText_PangoCairo(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    PangoFontDescription* desc = pango_font_description_from_string("WenQuanYi Micro Hei");
    // The absolute size is in device units times PANGO_SCALE, so 12 here means 12 pixels.
    pango_font_description_set_absolute_size(desc, 12 * PANGO_SCALE);
    std::vector<std::string> texts;
    for (const std::u16string& s : CjkStrings()) {
        gchar* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(s.data()), static_cast<glong>(s.size()),
                                      nullptr, nullptr, nullptr);
        texts.emplace_back(utf8);
        g_free(utf8);
    }
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        for (size_t i = 0; i < texts.size(); ++i) {
            PangoLayout* layout = pango_cairo_create_layout(cr);
            pango_layout_set_font_description(layout, desc);
            // A width of 100 px wraps text at the same width as the layer's layout rectangle.
            pango_layout_set_width(layout, 100 * PANGO_SCALE);
            pango_layout_set_text(layout, texts[i].c_str(), -1);
            cairo_move_to(cr, static_cast<double>((i % 10) * 100), static_cast<double>((i / 10) * 30));
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
        }
        cairo_destroy(cr);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
    pango_font_description_free(desc);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CjkText_PangoCairo);

// A 1000x1000 RGBA photo-like PNG (smooth gradients with noise).
const std::vector<uint8_t>& TestPng() {
    // Built once, on first use, and shared by both decode runs. The fixed seed makes the image and
    // its PNG bytes the same on every run. For x = 500, y = 0 and noise 3, red is (127 + 3) % 256
    // = 130, green is 3 and blue is 500 % 256 = 244.
    static const std::vector<uint8_t> png = [] {
        orvo::codec::Image image;
        image.Allocate(1000, 1000);
        image.has_alpha = true;
        std::mt19937 rng(7);
        for (int y = 0; y < 1000; ++y) {
            for (int x = 0; x < 1000; ++x) {
                const uint32_t noise = rng() % 16;
                image.Row(y)[x] = 0xFF000000u | ((x * 255 / 1000 + noise) % 256) << 16 |
                                  ((y * 255 / 1000 + noise) % 256) << 8 | ((x + y) % 256);
            }
        }
        std::vector<uint8_t> bytes;
        orvo::codec::EncodePng(image, &bytes);
        return bytes;
    }();
    return png;
}

// Each iteration wraps the same bytes in a new memory stream and releases it once the bitmap is
// made. Bytes per second count the PNG's packed size.
void BM_PngDecode_Layer(benchmark::State& state) {
    const std::vector<uint8_t>& png = TestPng();
    for (auto _ : state) {
        IStream* stream = SHCreateMemStream(png.data(), static_cast<UINT>(png.size()));
        GpBitmap* bitmap = nullptr;
        GdipCreateBitmapFromStream(stream, &bitmap);
        stream->Release();
        GdipDisposeImage(bitmap);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(png.size()));
}
BENCHMARK(BM_PngDecode_Layer);

// A read cursor over the PNG bytes, handed to libpng as its I/O pointer. The value at never
// exceeds size.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
};

// Refuses any request longer than what remains, which keeps at within size and stops a read past
// the end of the data.
void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (n > r->size - r->at) png_error(png, "truncated");
    std::memcpy(out, r->data + r->at, n);
    r->at += n;
}

// The pixel buffer is made once at 1000 * 1000 * 4 bytes. The expand and filler transforms turn
// every row into 4 bytes per pixel, so after png_read_update_info each row is 4000 bytes and the
// rows fit the buffer exactly.
void BM_PngDecode_Libpng(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = TestPng();
    std::vector<uint8_t> pixels(1000 * 1000 * 4);
    for (auto _ : state) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        Reader reader{bytes.data(), bytes.size(), 0};
        png_set_read_fn(png, &reader, ReadBytes);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        const png_uint_32 h = png_get_image_height(png, info);
        const size_t stride = png_get_rowbytes(png, info);
        // Rows are read one at a time, each into its own place in the shared buffer.
        for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, pixels.data() + y * stride, nullptr);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        // Keeps the decoded rows from being discarded as unused, so the decode cannot be optimized
        // away.
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PngDecode_Libpng);

}  // namespace

BENCHMARK_MAIN();
