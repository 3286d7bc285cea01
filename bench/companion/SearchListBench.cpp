// A 480 x 220 SearchResultList holding 1,000 rows scrolled to the middle, repainted with
// Control::Refresh, next to the bare Cairo and Pango drawing of the 8 rows that show (two fills, a
// line and two texts each) into a surface of the same size. Goal: within 3x the bare drawing.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>

#include "companion/SearchResultList.h"
#include "framework/SkinWindow.h"
#include "framework/Toolkit.h"
#include "platform/testing/WindowHooks.h"

namespace {

// Built on the first call and kept for the whole run, so every iteration repaints the same list: a
// headless display, a 500 x 460 window and a 480 x 220 list at (10, 230) filled with 1,000 rows.
SearchResultList& List() {
    static SearchResultList* list = [] {
        orvo::testing::UseHeadlessDisplay();
        ToolkitStartup();
        static SkinWindow window;
        SkinWindowOptions options;
        options.rect = RectRecord{0, 0, 500, 460};
        (void)window.Create(options);
        auto* made = new SearchResultList();
        (void)made->Create(window.Handle(), 10, 230, 480, 220, true, false, 30, "empty");
        for (int i = 0; i < 1000; ++i) made->AddItem("Song title " + std::to_string(i), "Artist " + std::to_string(i));
        made->Update();
        // Scrolls to the middle: 1,000 rows of 30 px make 30,000 px, minus the 220 shown leaves
        // 29,780 of travel, half of which is 14,890.
        made->GetScrollBar().SetValue((1000 * 30 - 220) / 2);
        made->Update();
        // A current row and a mouse position are set before any timing, so each repaint draws the
        // list in that state.
        made->SetCurrent(501);
        made->OnMouseMove(PointRecord{100, 100});
        return made;
    }();
    return *list;
}

void BM_SearchListRefresh(benchmark::State& state) {
    SearchResultList& list = List();
    for (auto _ : state) list.Refresh();
}
BENCHMARK(BM_SearchListRefresh)->Unit(benchmark::kMicrosecond);

void BM_BareCairoPangoRows(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 480, 220);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("sans bold 9");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, 150 * PANGO_SCALE);
    // The same view as the list: 14,890 / 30 gives row 496 at the top, starting at -14,890 +
    // 14,880 = -10, so 8 rows of 30 px (from -10 to 230) cover the 220 px shown.
    const int first = (1000 * 30 - 220) / 2 / 30;
    const double offset = -((1000 * 30 - 220) / 2.0) + first * 30;
    for (auto _ : state) {
        // Clears the surface to transparent, then washes all of it in white at alpha 20/255.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgba(cr, 1, 1, 1, 20 / 255.0);
        cairo_paint(cr);
        for (int i = 0; i < 8; ++i) {
            const double y = offset + i * 30;
            cairo_set_source_rgba(cr, 0, 0, 0, 45 / 255.0);
            cairo_rectangle(cr, 0, y, 480, 30);
            cairo_fill(cr);
            cairo_set_source_rgba(cr, 25 / 255.0, 181 / 255.0, 240 / 255.0, 1);
            cairo_rectangle(cr, 0, y, 5, 30);
            cairo_fill(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, 180 / 255.0);
            const std::string title = "Song title " + std::to_string(first + i);
            pango_layout_set_text(layout, title.c_str(), -1);
            cairo_move_to(cr, 20, y + 7);
            pango_cairo_show_layout(cr, layout);
            const std::string artist = "Artist " + std::to_string(first + i);
            pango_layout_set_text(layout, artist.c_str(), -1);
            cairo_move_to(cr, 330, y + 7);
            pango_cairo_show_layout(cr, layout);
            cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 70 / 255.0);
            cairo_set_line_width(cr, 1);
            // The half-pixel offset centres the 1 px line on one pixel row instead of spreading it
            // over two.
            cairo_move_to(cr, 0, y + 0.5);
            cairo_line_to(cr, 480, y + 0.5);
            cairo_stroke(cr);
        }
        // Flushing makes the iteration include any drawing Cairo has not yet finished on the
        // image.
        cairo_surface_flush(surface);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_BareCairoPangoRows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
