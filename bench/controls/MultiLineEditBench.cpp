// MultiLineTextEdit of 480 x 190 (the about window's box, made editable) holding a 10,000-line text
// (lines of 20 to 60 units, ASCII and Chinese mixed, CR LF breaks), scrolled to the middle with the
// caret there, on the headless display:
//  - typing: one character through the box's character handling until its repaint returns, the
//    caret on a line shown (the lines are broken again from the changed line on);
//  - scrolling: one press of the Down key until the repaint returns;
//  - the first layout of the whole text (SetTextAnsi), reported without a goal;
// next to the anchor: the same visible lines in one PangoLayout with the box's font and wrap width,
// laid out and drawn with Cairo into a cleared image surface of the box's size.
// Goals: scrolling within 4x the anchor, typing within 10x.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <random>
#include <string>

#include "controls/MultiLineTextEdit.h"
#include "framework/SkinWindow.h"
#include "framework/Toolkit.h"
#include "framework/WideChars.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace {

constexpr int kLines = 10000;

std::string MakeText(int lines) {
    std::mt19937 random(5);
    const char* pieces[] = {"abc ", "音乐 ", "player ", "播放器", "12345 ", "歌词 "};
    std::string utf8;
    for (int i = 0; i < lines; ++i) {
        std::string line;
        const int units = 20 + static_cast<int>(random() % 41);
        while (static_cast<int>(orvo::cp::Utf8ToWide(line).size()) < units) line += pieces[random() % 6];
        utf8 += line + "\r\n";
    }
    return utf8;
}

struct Scene {
    SkinWindow window;
    MultiLineTextEdit box;
    std::string utf8 = MakeText(kLines);
    Scene() {
        orvo::testing::UseHeadlessDisplay();
        ToolkitStartup();
        SkinWindowOptions options;
        options.rect = RectRecord{0, 0, 520, 260};
        options.caption_drag = false;
        if (!window.Create(options)) std::fprintf(stderr, "the window was not made\n");
        window.Visible(true);
        box.Create(window.Handle(), RectRecord{11, 10, 480, 190}, orvo::text::WideTextFromUtf8(utf8),
                   MakeTextStyle(544), {}, true);
        box.SetFocus();
        box.Bar().SetValue(box.Bar().SetMax() / 2);
        box.Draw(box.GetGraphics());
        // The caret where a click in the middle of the box puts it, on a line shown (a caret outside
        // the view would make every change scroll the view to the end, as the layout does).
        box.OnLeftDown(PointRecord{240, 95});
        box.OnLeftUp(PointRecord{240, 95});
    }
    bool CaretShown() const { return box.CaretPointNow().y != 0; }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_Typing(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.CaretShown()) state.SkipWithError("the caret is not on a line shown");
    for (auto _ : state) {
        scene.box.OnChar('x');
        state.PauseTiming();
        scene.box.OnKeyDown(VK_BACK);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Typing)->Unit(benchmark::kMillisecond);

void BM_ScrollDown(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        scene.box.OnKeyDown(VK_DOWN);
        state.PauseTiming();
        scene.box.OnKeyDown(VK_UP);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScrollDown)->Unit(benchmark::kMicrosecond);

void BM_FirstLayout(benchmark::State& state) {
    Scene& scene = TheScene();
    const std::string ansi = orvo::cp::Utf8ToAnsi(scene.utf8);
    for (auto _ : state) {
        scene.box.SetTextAnsi(ansi);
    }
}
BENCHMARK(BM_FirstLayout)->Unit(benchmark::kMillisecond);

void BM_PangoAnchor(benchmark::State& state) {
    Scene& scene = TheScene();
    // About the lines the box shows: 190 px of ~16 px lines.
    std::string visible;
    size_t at = scene.utf8.size() / 2;
    at = scene.utf8.find("\r\n", at) + 2;
    for (int i = 0; i < 12; ++i) {
        const size_t end = scene.utf8.find("\r\n", at) + 2;
        visible += scene.utf8.substr(at, end - at);
        at = end;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 480, 190);
    PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei 12px");
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, 466 * PANGO_SCALE);
        pango_layout_set_text(layout, visible.c_str(), static_cast<int>(visible.size()));
        cairo_set_source_rgb(cr, 0, 0, 0);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
        cairo_destroy(cr);
    }
    pango_font_description_free(font);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_PangoAnchor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
