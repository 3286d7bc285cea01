// The now-playing views at their timer rates, on the headless display, while a sine plays on the
// audio library's silent output:
// - one level-meter frame (the level query through the engine, the repaint of the 110 x 30 control and
//   its presenting), next to a bare Cairo fill of the same 110 x 30 area and next to the five lamps and
//   rings drawn with bare Cairo calls;
// - one spinning-disc tick (the two bitmaps, the rotation, the texture-filled circle, the gloss, the
//   repaint of the disc's 156 x 156 area), next to a bare Cairo fill of that area and next to the same
//   rotation and circle fill done with bare Cairo calls; the tick with every fill painted Cairo's own
//   way (row by row, as before the coverage masks); the tick with the turned picture composited by
//   Cairo, and the rotation alone both ways; and the tick while the disc is hidden;
// - one drawing of the lyrics view without lyrics (the song's texts over the moving waveform, the
//   repaint of its 240 x 290 area), one tick of its waveform, also with every line stroked by Cairo,
//   and one step of a scrolling title marquee (250 x 14), reported.
// Goals: meter frame < 400 x its fill (about 0.2 ms) and < 2 x the bare lamps; disc tick < 400 x its
// fill (about 0.5 ms) and < 2 x the bare rotation; the hidden tick is reported.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "controls/TextLabel.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/Colour.h"
#include "framework/SkinWindow.h"
#include "framework/TextStyle.h"
#include "framework/Toolkit.h"
#include "platform/gdiplus/BlendOver.h"
#include "platform/gdiplus/CoverageFill.h"
#include "platform/gdiplus/MovedImage.h"
#include "platform/gdiplus/OwnLineStroke.h"
#include "platform/gdiplus/OwnRectCoverage.h"
#include "platform/gdiplus/TurnedImage.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/SineWav.h"
#include "platform/testing/WindowHooks.h"
#include "views/DiscPanel.h"
#include "views/LevelMeter.h"
#include "views/LyricsView.h"

namespace {

// A 156 x 156 24-bit BMP of a colour ramp: a song's own picture (so the gloss is drawn).
std::vector<std::uint8_t> PictureBmp() {
    constexpr int kSize = 156;
    const int row = (kSize * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> out;
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    for (const std::uint32_t v : {54u + row * kSize, 0u, 54u, 40u, 156u, 156u}) put(v, 4);
    put(1, 2);
    put(24, 2);
    for (const std::uint32_t v : {0u, static_cast<std::uint32_t>(row * kSize), 2835u, 2835u, 0u, 0u}) put(v, 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x)
            put(static_cast<std::uint32_t>((x * 1) | (y << 8) | ((x + y) << 16)) & 0xFFFFFF, 3);
        for (int pad = kSize * 3; pad < row; ++pad) out.push_back(0);
    }
    return out;
}

std::string SineWav(const std::string& folder) {
    const std::string path = folder + "/sine.wav";
    if (!orvo::testing::WriteSineWav(path, 10, 440.0, 16384.0)) std::abort();
    return path;
}

struct Scene {
    SkinWindow window;
    LevelMeter meter;
    DiscPanel record;  // record mode: the disc shows
    DiscPanel cover;   // cover mode: the disc is hidden
    SkinWindow playing;
    LyricsView lyrics;  // without lyrics: the waveform
    TextLabel title;    // a title wider than the label: the marquee runs
};

Scene& TheScene() {
    static Scene* scene = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("orvo-nowplaying-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "Bin" / "res");
        std::filesystem::copy_file(ORVO_BINARY_DIR "/bin/Bin/res/index.skn", folder / "Bin" / "res" / "index.skn",
                                   std::filesystem::copy_options::overwrite_existing);
        std::error_code ignored;
        std::filesystem::create_directory_symlink(ORVO_BINARY_DIR "/bin/lib", folder / "lib", ignored);
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseManual();
        orvo::path::SetProgramFolder(folder.string());
        ToolkitStartup();
        if (!MainAudioEngine.Init(0)) std::fprintf(stderr, "the no-sound device does not open\n");
        ChannelHandle = MainAudioEngine.Open(SineWav(folder.string()));
        MainAudioEngine.Play(ChannelHandle);
        orvo::testing::AdvanceAndPump(100);  // sound to measure

        auto* s = new Scene;
        SkinWindowOptions options;
        options.rect = RectRecord{0, 0, 560, 260};
        options.style = 0;
        options.background_colour = 0xFF204080;
        options.veil_off = true;
        if (!s->window.Create(options)) std::fprintf(stderr, "the window was not made\n");
        s->window.Visible(true);
        s->meter.Create(s->window.Handle(), RectRecord{0, 0, 110, 30}, LevelMeterStyle::FiveDots);
        const std::vector<std::uint8_t> picture = PictureBmp();
        s->record.Create(s->window.Handle(), RectRecord{0, 30, 240, 220}, "Orvo player", DiscViewMode::Disc);
        s->record.SetCover(picture, "Artist", 5, 320);
        s->cover.Create(s->window.Handle(), RectRecord{280, 30, 240, 220}, "Orvo player", DiscViewMode::Cover);
        s->cover.SetCover(picture, "Artist", 5, 320);
        options.rect = RectRecord{0, 300, 560, 320};
        if (!s->playing.Create(options)) std::fprintf(stderr, "the playing window was not made\n");
        s->playing.Visible(true);
        s->lyrics.Create(s->playing.Handle(), RectRecord{0, 0, 240, 290}, "hint");
        s->lyrics.SetSongInfo("Album", "3", "2024-01-01");
        s->lyrics.LoadLyrics({}, "Title", ChannelHandle);
        s->title.Create(s->playing.Handle(), RectRecord{260, 10, 250, 14},
                        NewWideText("A title that is a good deal wider than the label that shows it"),
                        LabelBackground::None, MakeTextStyle(1, std::nullopt, 13, MakeArgb(200, 255, 255, 255)), 30);
        orvo::testing::PumpMessages();
        std::atexit([] {
            std::error_code gone;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("orvo-nowplaying-bench-" + std::to_string(getpid())), gone);
        });
        return s;
    }();
    return *scene;
}

cairo_surface_t* Surface(int width, int height) {
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

void FillOnce(cairo_surface_t* target, int width, int height) {
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgba(cr, 0.1, 0.2, 0.3, 1.0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 1.5 * std::numbers::pi);
    cairo_close_path(cr);
}

// --- Level meter --------------------------------------------------------------------------------

void BM_LevelMeterFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) scene.meter.OnTimer(LevelMeter::kTimerKey, 0);
    state.SetLabel("lit " + std::to_string(scene.meter.Lit()));
}
BENCHMARK(BM_LevelMeterFrame)->Unit(benchmark::kMicrosecond);

void BM_AnchorCairoFillMeter(benchmark::State& state) {
    cairo_surface_t* target = Surface(110, 30);
    for (auto _ : state) FillOnce(target, 110, 30);
    cairo_surface_destroy(target);
}
BENCHMARK(BM_AnchorCairoFillMeter)->Unit(benchmark::kMicrosecond);

// The meter's picture with bare Cairo: the background, two lit lamps and the five rings.
void BM_AnchorCairoLamps(benchmark::State& state) {
    cairo_surface_t* target = Surface(110, 30);
    const int dot_x[5] = {7, 28, 48, 68, 88};
    const int ring_x[5] = {5, 26, 46, 66, 86};
    for (auto _ : state) {
        cairo_t* cr = cairo_create(target);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_set_source_rgba(cr, 0.1, 0.2, 0.3, 1.0);
        cairo_paint(cr);
        for (int n = 0; n < 2; ++n) {
            RoundedRect(cr, dot_x[n], 8, 8, 8, 4);
            cairo_set_source_rgba(cr, n == 0 ? 1.0 : 0.16, n == 0 ? 0.79 : 0.81, n == 0 ? 0.2 : 0.26, 1.0);
            cairo_fill(cr);
        }
        cairo_set_line_width(cr, 2);
        cairo_set_source_rgba(cr, 1, 1, 1, 100 / 255.0);
        for (int x : ring_x) {
            RoundedRect(cr, x, 6, 12, 12, 6);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
    }
    cairo_surface_destroy(target);
}
BENCHMARK(BM_AnchorCairoLamps)->Unit(benchmark::kMicrosecond);

// --- Spinning disc ------------------------------------------------------------------------------

void BM_DiscTick(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) scene.record.Disc().OnTimer(SpinningDisc::kTimerKey, 0);
    state.SetLabel("angle " + std::to_string(scene.record.Disc().Angle()));
}
BENCHMARK(BM_DiscTick)->Unit(benchmark::kMicrosecond);

// The same tick with every fill and turned image painted Cairo's own way (row by row), as before the
// coverage masks.
void BM_DiscTickCairoFills(benchmark::State& state) {
    Scene& scene = TheScene();
    orvo::gdiplus::UseCoverageFills(false);
    for (auto _ : state) scene.record.Disc().OnTimer(SpinningDisc::kTimerKey, 0);
    orvo::gdiplus::UseCoverageFills(true);
}
BENCHMARK(BM_DiscTickCairoFills)->Unit(benchmark::kMicrosecond);

// The same tick with the turned picture composited by Cairo, as before the layer's own pass for it.
void BM_DiscTickCairoTurn(benchmark::State& state) {
    Scene& scene = TheScene();
    orvo::gdiplus::UseOwnTurnedImages(false);
    for (auto _ : state) scene.record.Disc().OnTimer(SpinningDisc::kTimerKey, 0);
    orvo::gdiplus::UseOwnTurnedImages(true);
}
BENCHMARK(BM_DiscTickCairoTurn)->Unit(benchmark::kMicrosecond);

// The same tick with the turned picture's coverage mask filled by Cairo, as before the layer's own
// scan conversion for turned rectangles.
void BM_DiscTickCairoMask(benchmark::State& state) {
    Scene& scene = TheScene();
    orvo::gdiplus::UseOwnRectCoverage(false);
    for (auto _ : state) scene.record.Disc().OnTimer(SpinningDisc::kTimerKey, 0);
    orvo::gdiplus::UseOwnRectCoverage(true);
}
BENCHMARK(BM_DiscTickCairoMask)->Unit(benchmark::kMicrosecond);

// The same tick with the disc's texture painted through its coverage by Cairo, as before the layer's
// own pass for moved images.
void BM_DiscTickCairoMove(benchmark::State& state) {
    Scene& scene = TheScene();
    orvo::gdiplus::UseOwnMovedImages(false);
    for (auto _ : state) scene.record.Disc().OnTimer(SpinningDisc::kTimerKey, 0);
    orvo::gdiplus::UseOwnMovedImages(true);
}
BENCHMARK(BM_DiscTickCairoMove)->Unit(benchmark::kMicrosecond);

// The rotation alone, as each tick draws it: the disc's 156 x 156 picture turned one more degree into
// a kept bitmap of its size; by the layer's own pass for turned images, and composited by Cairo.
void DiscTurn(benchmark::State& state, bool own, bool wide = true) {
    GpBitmap* picture = nullptr;
    GpBitmap* turned = nullptr;
    std::vector<std::uint32_t> pixels(156 * 156);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u);
    if (GdipCreateBitmapFromScan0(156, 156, 156 * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.data()),
                                  &picture) != Ok ||
        GdipCreateBitmapFromScan0(156, 156, 0, PixelFormat32bppPARGB, nullptr, &turned) != Ok) {
        state.SkipWithError("no bitmaps");
        return;
    }
    orvo::gdiplus::UseOwnTurnedImages(own);
    orvo::gdiplus::UseWidePasses(wide);
    int angle = 0;
    for (auto _ : state) {
        angle = angle % 360 + 1;
        DrawRotatedImage(turned, static_cast<float>(angle), RotatedSize{156, 156}, std::nullopt, picture);
    }
    orvo::gdiplus::UseOwnTurnedImages(true);
    orvo::gdiplus::UseWidePasses(true);
    GdipDisposeImage(turned);
    GdipDisposeImage(picture);
}
void BM_DiscTurn(benchmark::State& state) {
    DiscTurn(state, true);
}
BENCHMARK(BM_DiscTurn)->Unit(benchmark::kMicrosecond);
// The pass four pixels at a time, as on a processor without 256-bit integer arithmetic.
void BM_DiscTurnByFours(benchmark::State& state) {
    DiscTurn(state, true, false);
}
BENCHMARK(BM_DiscTurnByFours)->Unit(benchmark::kMicrosecond);
// The pass through Cairo's coverage mask, as before the layer's own coverage of turned rectangles.
void BM_DiscTurnCairoMask(benchmark::State& state) {
    orvo::gdiplus::UseOwnRectCoverage(false);
    DiscTurn(state, true);
    orvo::gdiplus::UseOwnRectCoverage(true);
}
BENCHMARK(BM_DiscTurnCairoMask)->Unit(benchmark::kMicrosecond);
void BM_DiscTurnCairo(benchmark::State& state) {
    DiscTurn(state, false);
}
BENCHMARK(BM_DiscTurnCairo)->Unit(benchmark::kMicrosecond);

// The turned square's coverage alone, as each tick makes it: the disc's 156 x 156 square one more
// degree turned, by the layer's own scan conversion and by Cairo's fill.
void DiscMask(benchmark::State& state, bool own) {
    const orvo::gdi::SurfacePtr target = orvo::gdi::NewImageSurface(156, 156);
    const orvo::gdi::CairoPtr cr(cairo_create(target.get()));
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_GOOD);
    orvo::gdiplus::UseOwnRectCoverage(own);
    int angle = 0;
    for (auto _ : state) {
        angle = angle % 359 + 1;
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, 78, 78);
        cairo_matrix_rotate(&m, angle * M_PI / 180);
        cairo_matrix_translate(&m, -78, -78);
        benchmark::DoNotOptimize(orvo::gdiplus::RectCoverageMask(cr.get(), m, 0, 0, 156, 156));
    }
    orvo::gdiplus::UseOwnRectCoverage(true);
}
void BM_DiscMask(benchmark::State& state) {
    DiscMask(state, true);
}
BENCHMARK(BM_DiscMask)->Unit(benchmark::kMicrosecond);
void BM_DiscMaskCairo(benchmark::State& state) {
    DiscMask(state, false);
}
BENCHMARK(BM_DiscMaskCairo)->Unit(benchmark::kMicrosecond);

// The circle alone, as each tick fills it: a transparent 156 x 156 buffer filled through the kept disc
// coverage with a texture of the turned picture; by the layer's own pass for moved images, and by Cairo.
void DiscFill(benchmark::State& state, bool own, bool wide = true) {
    GpBitmap* picture = nullptr;
    GpBitmap* buffer = nullptr;
    std::vector<std::uint32_t> pixels(156 * 156);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u);
    GpGraphics* graphics = nullptr;
    GpTexture* brush = nullptr;
    if (GdipCreateBitmapFromScan0(156, 156, 156 * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.data()),
                                  &picture) != Ok ||
        GdipCreateBitmapFromScan0(156, 156, 0, PixelFormat32bppPARGB, nullptr, &buffer) != Ok ||
        GdipGetImageGraphicsContext(buffer, &graphics) != Ok ||
        GdipCreateTexture(picture, WrapModeTile, &brush) != Ok) {
        state.SkipWithError("no bitmaps");
        return;
    }
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    orvo::gdiplus::UseOwnMovedImages(own);
    orvo::gdiplus::UseWidePasses(wide);
    for (auto _ : state) {
        GdipGraphicsClear(graphics, 0);
        GdipFillEllipse(graphics, brush, 0, 0, 156, 156);
    }
    orvo::gdiplus::UseOwnMovedImages(true);
    orvo::gdiplus::UseWidePasses(true);
    GdipDeleteBrush(brush);
    GdipDeleteGraphics(graphics);
    GdipDisposeImage(buffer);
    GdipDisposeImage(picture);
}
void BM_DiscFill(benchmark::State& state) {
    DiscFill(state, true);
}
BENCHMARK(BM_DiscFill)->Unit(benchmark::kMicrosecond);
void BM_DiscFillByFours(benchmark::State& state) {
    DiscFill(state, true, false);
}
BENCHMARK(BM_DiscFillByFours)->Unit(benchmark::kMicrosecond);
void BM_DiscFillCairo(benchmark::State& state) {
    DiscFill(state, false);
}
BENCHMARK(BM_DiscFillCairo)->Unit(benchmark::kMicrosecond);

void BM_DiscTickHidden(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) scene.cover.Disc().OnTimer(SpinningDisc::kTimerKey, 0);
}
BENCHMARK(BM_DiscTickHidden)->Unit(benchmark::kMicrosecond);

void BM_AnchorCairoFillDisc(benchmark::State& state) {
    cairo_surface_t* target = Surface(156, 156);
    for (auto _ : state) FillOnce(target, 156, 156);
    cairo_surface_destroy(target);
}
BENCHMARK(BM_AnchorCairoFillDisc)->Unit(benchmark::kMicrosecond);

// The tick with bare Cairo: the picture copied into a square, rotated (bilinear) about its centre into
// a second one of the same size, that one filling a circle as a repeating pattern, and the gloss.
void BM_AnchorCairoDisc(benchmark::State& state) {
    cairo_surface_t* picture = Surface(156, 156);
    FillOnce(picture, 156, 156);
    cairo_surface_t* gloss = Surface(150, 150);
    FillOnce(gloss, 150, 150);
    cairo_surface_t* target = Surface(156, 156);
    int angle = 0;
    for (auto _ : state) {
        angle = angle % 360 + 1;
        cairo_surface_t* square = Surface(156, 156);
        cairo_t* sq = cairo_create(square);
        cairo_set_source_surface(sq, picture, 0, 0);
        cairo_paint(sq);
        cairo_destroy(sq);
        cairo_surface_t* turned = Surface(156, 156);
        cairo_t* tr = cairo_create(turned);
        cairo_translate(tr, 78, 78);
        cairo_rotate(tr, angle * std::numbers::pi / 180.0);
        cairo_translate(tr, -78, -78);
        cairo_set_source_surface(tr, square, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(tr), CAIRO_FILTER_BILINEAR);  // the disc gives no mode
        cairo_paint(tr);
        cairo_destroy(tr);
        cairo_t* cr = cairo_create(target);
        cairo_set_source_rgba(cr, 0.1, 0.2, 0.3, 1.0);
        cairo_paint(cr);
        cairo_set_source_surface(cr, turned, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        cairo_arc(cr, 78, 78, 78, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        cairo_set_source_surface(cr, gloss, 3, 2);
        cairo_paint_with_alpha(cr, 0.5);
        cairo_destroy(cr);
        cairo_surface_destroy(turned);
        cairo_surface_destroy(square);
    }
    cairo_surface_destroy(target);
    cairo_surface_destroy(gloss);
    cairo_surface_destroy(picture);
}
BENCHMARK(BM_AnchorCairoDisc)->Unit(benchmark::kMicrosecond);

// --- Lyrics view without lyrics, title marquee -----------------------------------------------------

void BM_NoLyricsDrawing(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) scene.lyrics.Refresh();
}
BENCHMARK(BM_NoLyricsDrawing)->Unit(benchmark::kMicrosecond);

// One timer tick of the lyrics view without lyrics, the song 23 ms further on (the samples move about
// that often while playing): the rows the waveform reaches drawn again and shown. Moving the song on
// (the silent output mixes those 23 ms) is not timed; the song starts over before it ends. With
// `own_lines` false every line piece is stroked by Cairo, as before the layer's own pass for lines.
void NoLyricsWaveTick(benchmark::State& state, bool own_lines) {
    Scene& scene = TheScene();
    MainAudioEngine.SetPosition(ChannelHandle, 0);
    orvo::gdiplus::UseOwnLineStrokes(own_lines);
    std::int64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (++ticks % 300 == 0) MainAudioEngine.SetPosition(ChannelHandle, 0);
        orvo::clock::Advance(23);
        state.ResumeTiming();
        scene.lyrics.OnTimer(LyricsView::kTimerKey, 0);
    }
    orvo::gdiplus::UseOwnLineStrokes(true);
}
void BM_NoLyricsWaveTick(benchmark::State& state) {
    NoLyricsWaveTick(state, true);
}
BENCHMARK(BM_NoLyricsWaveTick)->Unit(benchmark::kMicrosecond);
void BM_NoLyricsWaveTickCairoLines(benchmark::State& state) {
    NoLyricsWaveTick(state, false);
}
BENCHMARK(BM_NoLyricsWaveTickCairoLines)->Unit(benchmark::kMicrosecond);

void BM_MarqueeStep(benchmark::State& state) {
    Scene& scene = TheScene();
    TextLabel& title = scene.title;
    for (auto _ : state) {
        if (!title.Scrolling()) {
            // The pause's 100 resting ticks, which draw nothing, are not timed.
            state.PauseTiming();
            for (int tick = 0; tick < 100 && !title.Scrolling(); ++tick) title.OnTimer(kMarqueeTimerKey, 0);
            state.ResumeTiming();
        }
        title.OnTimer(kMarqueeTimerKey, 0);
    }
}
BENCHMARK(BM_MarqueeStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
