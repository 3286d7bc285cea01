// Presenting a 1000 x 700 SkinWindow with a background picture on the headless display: a full
// repaint from the back buffers (WM_PAINT), a full rebuild of the buffers, and one 200 x 40
// rectangle through Msg_WM_UPDATERECT, each next to a bare cairo_paint of the same area.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include "TestImages.h"
#include "framework/SkinWindow.h"
#include "framework/Toolkit.h"
#include "platform/kernel/Clock.h"
#include "platform/testing/WindowHooks.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 700;

// A 1000 x 700 picture with a gradient, as PNG bytes.
orvo::Bytes BackgroundPicture() {
    return orvo::test::MakePng(kWidth, kHeight, [](int x, int y) {
        return 0xFF000000u | (static_cast<std::uint32_t>(x * 255 / kWidth) << 16) |
               (static_cast<std::uint32_t>(y * 255 / kHeight) << 8) | 0x60u;
    });
}

SkinWindow& Window() {
    static SkinWindow* window = [] {
        orvo::testing::UseHeadlessDisplay();
        ToolkitStartup();
        auto* made = new SkinWindow;
        SkinWindowOptions options;
        options.rect = RectRecord{0, 0, kWidth, kHeight};
        options.style = 15;
        const orvo::Bytes picture = BackgroundPicture();
        options.background_image = picture;
        made->Create(options);
        made->Visible(true);
        orvo::testing::PumpMessages();
        return made;
    }();
    return *window;
}

void BM_FullRepaintFromBackBuffers(benchmark::State& state) {
    SkinWindow& window = Window();
    for (auto _ : state) {
        InvalidateRect(window.Hwnd(), nullptr, FALSE);
        UpdateWindow(window.Hwnd());
    }
}
BENCHMARK(BM_FullRepaintFromBackBuffers)->Unit(benchmark::kMicrosecond);

void BM_RebuildBackBuffers(benchmark::State& state) {
    SkinWindow& window = Window();
    for (auto _ : state) window.RebuildBackBuffers();
}
BENCHMARK(BM_RebuildBackBuffers)->Unit(benchmark::kMicrosecond);

void BM_PresentRect200x40(benchmark::State& state) {
    SkinWindow& window = Window();
    RectRecord rect{300, 300, 200, 40};
    for (auto _ : state) {
        SendMessageW(window.Hwnd(), UpdateRectMessageId, 0, reinterpret_cast<LPARAM>(&rect));
    }
}
BENCHMARK(BM_PresentRect200x40)->Unit(benchmark::kMicrosecond);

// The floor: copying the same area with Cairo alone, surface to surface. The source holds real pixels
// (a surface Cairo knows to be clear would make the copy free).
cairo_surface_t* PaintedSurface() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) pixels[y * stride + x] = 0xFF000000u | static_cast<std::uint32_t>(x ^ y);
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

void CairoPaint(benchmark::State& state, int x, int y, int width, int height) {
    cairo_surface_t* source = PaintedSurface();
    cairo_surface_t* target = PaintedSurface();
    cairo_t* cr = cairo_create(target);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    for (auto _ : state) {
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_paint(cr);
        cairo_surface_flush(target);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
}

void BM_CairoPaintFull(benchmark::State& state) {
    CairoPaint(state, 0, 0, kWidth, kHeight);
}
BENCHMARK(BM_CairoPaintFull)->Unit(benchmark::kMicrosecond);

void BM_CairoPaint200x40(benchmark::State& state) {
    CairoPaint(state, 300, 300, 200, 40);
}
BENCHMARK(BM_CairoPaint200x40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
