// A 1000 x 700 window holding 300 buttons (a 20 x 15 grid of 50 x 46 style-0 buttons with a caption)
// on the headless display: the hit test at a point, one 200 x 40 button's Refresh and the whole
// window's RepaintAll, the last two next
// to the same pixels made with Cairo and Pango directly: clear the button's surface, fill a rounded
// rectangle, lay out and draw the caption, restore the area from the background, blend the button
// over it and copy the area to the window's surface.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controls/Button.h"
#include "framework/ControlCode.h"
#include "framework/EntryList.h"
#include "framework/InputRouting.h"
#include "framework/SkinWindow.h"
#include "framework/Toolkit.h"
#include "framework/WideChars.h"
#include "platform/testing/WindowHooks.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kColumns = 20;
constexpr int kRows = 15;
constexpr int kCellWidth = 50;
constexpr int kCellHeight = 46;

struct Scene {
    SkinWindow window;
    std::vector<std::unique_ptr<Button>> buttons;
    Button wide;  // the 200 x 40 button that is refreshed
};

ButtonOptions Options(const char* caption) {
    ButtonOptions options;
    options.caption = orvo::text::WideTextFromUtf8(caption);
    options.corner_radius = 6;
    return options;
}

Scene& TheScene() {
    static Scene* scene = [] {
        orvo::testing::UseHeadlessDisplay();
        ToolkitStartup();
        auto* made = new Scene;
        SkinWindowOptions options;
        options.rect = RectRecord{0, 0, kWidth, kHeight};
        options.style = 0;
        options.background_colour = 0xFF204080;
        if (!made->window.Create(options)) std::fprintf(stderr, "the window was not made\n");
        made->window.Visible(true);
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                if (row == 0 && column < 4) continue;  // the wide button's place
                auto button = std::make_unique<Button>();
                button->Create(made->window.Handle(),
                               RectRecord{column * kCellWidth, row * kCellHeight, kCellWidth - 2, kCellHeight - 2},
                               Options("按钮"));
                made->buttons.push_back(std::move(button));
            }
        }
        made->wide.Create(made->window.Handle(), RectRecord{0, 0, 200, 40}, Options("按钮 Button"));
        made->window.RepaintAll();
        orvo::testing::PumpMessages();
        return made;
    }();
    return *scene;
}

// The hit test walks the window's controls from the topmost down: a point on the first control made
// is the longest walk (every control is passed), one on the last the shortest.
void BM_HitTestBottomControl(benchmark::State& state) {
    Scene& scene = TheScene();
    const PointRecord point{4 * kCellWidth + 10, 10};  // the first grid button
    ObjectHandle hit = 0;
    for (auto _ : state) benchmark::DoNotOptimize(hit = ControlAtPoint(scene.window.Hwnd(), point));
    if (hit != scene.buttons.front()->GetHandle()) state.SkipWithError("wrong control");
}
BENCHMARK(BM_HitTestBottomControl);

void BM_HitTestTopControl(benchmark::State& state) {
    Scene& scene = TheScene();
    const PointRecord point{50, 20};  // the wide button, made last
    ObjectHandle hit = 0;
    for (auto _ : state) benchmark::DoNotOptimize(hit = ControlAtPoint(scene.window.Hwnd(), point));
    if (hit != scene.wide.GetHandle()) state.SkipWithError("wrong control");
}
BENCHMARK(BM_HitTestTopControl);

void BM_ButtonRefresh200x40(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) scene.wide.Refresh();
}
BENCHMARK(BM_ButtonRefresh200x40)->Unit(benchmark::kMicrosecond);

void BM_RepaintAll300Controls(benchmark::State& state) {
    Scene& scene = TheScene();
    state.counters["controls"] = static_cast<double>(scene.buttons.size() + 1);
    for (auto _ : state) scene.window.RepaintAll();
}
BENCHMARK(BM_RepaintAll300Controls)->Unit(benchmark::kMillisecond);

// The parts of RepaintAll: every control repaints its buffer; the window rebuilds its buffers (which
// blends every control once); the controls' blends alone; the copy to the screen.
void BM_PartPaintBuffers(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) BroadcastToDescendants(scene.window.Handle(), kCodeRepaint, 0, 0);
}
BENCHMARK(BM_PartPaintBuffers)->Unit(benchmark::kMillisecond);
void BM_PartRebuild(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) scene.window.RebuildBackBuffers();
}
BENCHMARK(BM_PartRebuild)->Unit(benchmark::kMillisecond);
void BM_PartPresentAll(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) scene.window.PresentAllControls();
}
BENCHMARK(BM_PartPresentAll)->Unit(benchmark::kMillisecond);
void BM_PartRedraw(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) scene.window.Redraw(true);
}
BENCHMARK(BM_PartRedraw)->Unit(benchmark::kMillisecond);

// --- The floor: Cairo and Pango directly ---------------------------------------------------------

struct CairoScene {
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* compose = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* background = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei 9px");
};

CairoScene& TheCairoScene() {
    static CairoScene* scene = [] {
        auto* made = new CairoScene;
        cairo_t* cr = cairo_create(made->background);
        cairo_set_source_rgb(cr, 0x20 / 255.0, 0x40 / 255.0, 0x80 / 255.0);
        cairo_paint(cr);
        cairo_destroy(cr);
        return made;
    }();
    return *scene;
}

void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -G_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, G_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, G_PI / 2, G_PI);
    cairo_arc(cr, x + r, y + r, r, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
}

// One control: paint its own surface, compose it over the restored background, copy to the screen
// (when `present`).
void CairoControl(CairoScene& scene, cairo_surface_t* own, int x, int y, int w, int h, const char* caption,
                  bool present) {
    cairo_t* cr = cairo_create(own);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    RoundedRectangle(cr, 0, 0, w, h, 6);
    cairo_set_source_rgba(cr, 230 / 255.0, 76 / 255.0, 102 / 255.0, 254 / 255.0);
    cairo_fill(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, scene.font);
    pango_layout_set_text(layout, caption, -1);
    pango_layout_set_width(layout, w * PANGO_SCALE);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    cairo_set_source_rgb(cr, 1, 1, 1);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);

    cr = cairo_create(scene.compose);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, scene.background, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, own, x, y);
    cairo_paint(cr);
    cairo_destroy(cr);
    if (!present) return;
    cr = cairo_create(scene.screen);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, scene.compose, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

void BM_CairoButtonRefresh200x40(benchmark::State& state) {
    CairoScene& scene = TheCairoScene();
    cairo_surface_t* own = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 40);
    for (auto _ : state) CairoControl(scene, own, 0, 0, 200, 40, "按钮 Button", true);
    cairo_surface_destroy(own);
}
BENCHMARK(BM_CairoButtonRefresh200x40)->Unit(benchmark::kMicrosecond);

void BM_CairoRepaintAll300Controls(benchmark::State& state) {
    CairoScene& scene = TheCairoScene();
    std::vector<cairo_surface_t*> surfaces;
    for (int i = 0; i < kColumns * kRows; ++i) {
        surfaces.push_back(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCellWidth - 2, kCellHeight - 2));
    }
    for (auto _ : state) {
        cairo_t* cr = cairo_create(scene.compose);
        cairo_set_source_surface(cr, scene.background, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        int i = 0;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                CairoControl(scene, surfaces[static_cast<std::size_t>(i++)], column * kCellWidth, row * kCellHeight,
                             kCellWidth - 2, kCellHeight - 2, "按钮", false);
            }
        }
        cr = cairo_create(scene.screen);
        cairo_set_source_surface(cr, scene.compose, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    for (cairo_surface_t* surface : surfaces) cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoRepaintAll300Controls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
