// RazorBlade.so: the spectrum as a row of steel blades with falling peak marks and a reflection.

#include <cairo.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/sfx/plugins/Canvas.h"

namespace {

// Blade count: SpectrumBands fills one band per blade, and each State vector holds one entry per
// blade.
constexpr size_t kBlades = 48;
// A blade sinks at most this fraction of its height per frame, so from full height it needs about
// 29 frames (1 / 0.035) to reach zero.
constexpr float kFall = 0.035f;  // per frame, of the full height
constexpr float kPeakFall = 0.012f;
// A peak mark stays put this many frames after its blade last reached it, then sinks kPeakFall per
// frame.
constexpr int kPeakHold = 12;  // frames

struct State {
    int width = 0;
    int height = 0;
    std::vector<float> bands = std::vector<float>(kBlades, 0.0f);
    std::vector<float> shown = std::vector<float>(kBlades, 0.0f);
    std::vector<float> peaks = std::vector<float>(kBlades, 0.0f);
    std::vector<int> hold = std::vector<int>(kBlades, 0);
};

void Render(void* instance, const OrvoVisualFrame* frame, uint32_t* pixels, int width, int height, int stride) {
    auto* s = static_cast<State*>(instance);
    orvo::sfx::Canvas canvas(pixels, width, height, stride);
    if (!canvas.Ok()) return;
    cairo_t* cr = canvas.Get();
    // Drawing keeps within the smaller of the size given at creation and the picture handed in
    // now.
    const double w = std::min(width, s->width);
    const double h = std::min(height, s->height);

    cairo_pattern_t* back = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(back, 0, 0.04, 0.05, 0.10);
    cairo_pattern_add_color_stop_rgb(back, 1, 0.0, 0.0, 0.02);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, back);
    cairo_fill(cr);
    cairo_pattern_destroy(back);

    if (frame->playing) {
        orvo::sfx::SpectrumBands(*frame, &s->bands);
    } else {
        // Silence sets every target to zero, so the blades fall away at kFall instead of
        // vanishing.
        std::fill(s->bands.begin(), s->bands.end(), 0.0f);
    }
    // Blades stand on a floor at 78% of the height and rise at most 75% of it; the strip below the
    // floor holds the reflections.
    const double floor_y = h * 0.78;
    const double slot = w / kBlades;
    cairo_pattern_t* steel = cairo_pattern_create_linear(0, floor_y - h * 0.75, 0, floor_y);
    cairo_pattern_add_color_stop_rgb(steel, 0.0, 0.85, 0.95, 1.0);
    cairo_pattern_add_color_stop_rgb(steel, 0.5, 0.45, 0.60, 0.75);
    cairo_pattern_add_color_stop_rgb(steel, 1.0, 0.15, 0.25, 0.40);
    for (size_t b = 0; b < kBlades; ++b) {
        // A blade rises at once but sinks at most kFall: shown 0.80 with band 0.10 gives 0.765.
        s->shown[b] = std::max(s->bands[b], s->shown[b] - kFall);
        // hold counts down only while the blade is under its mark; once hold is below zero the
        // mark sinks, never below zero.
        if (s->shown[b] >= s->peaks[b]) {
            s->peaks[b] = s->shown[b];
            s->hold[b] = kPeakHold;
        } else if (--s->hold[b] < 0) {
            s->peaks[b] = std::max(0.0f, s->peaks[b] - kPeakFall);
        }
        // The blade fills the middle 60% of its slot, leaving 20% on each side.
        const double x = b * slot + slot * 0.2;
        const double bw = slot * 0.6;
        const double top = floor_y - s->shown[b] * h * 0.75;
        // The blade: a bar narrowing to an edge at its top.
        cairo_move_to(cr, x, floor_y);
        cairo_line_to(cr, x, top + bw * 0.5);
        cairo_line_to(cr, x + bw * 0.5, top);
        cairo_line_to(cr, x + bw, top + bw * 0.5);
        cairo_line_to(cr, x + bw, floor_y);
        cairo_close_path(cr);
        cairo_set_source(cr, steel);
        cairo_fill(cr);
        // Its reflection on the floor.
        cairo_rectangle(cr, x, floor_y + 2, bw, (floor_y - top) * 0.25);
        cairo_set_source_rgba(cr, 0.45, 0.60, 0.75, 0.25);
        cairo_fill(cr);
        // The peak mark.
        const double py = floor_y - s->peaks[b] * h * 0.75 - 4;
        cairo_rectangle(cr, x, py, bw, 2);
        cairo_set_source_rgb(cr, 1.0, 0.35, 0.25);
        cairo_fill(cr);
    }
    cairo_pattern_destroy(steel);
}

const OrvoVisualPlugin kPlugin = {ORVO_VISUAL_PLUGIN_ABI, "RazorBlade", orvo::sfx::CreateState<State>, Render,
                                  orvo::sfx::DestroyState<State>};

}  // namespace

extern "C" __attribute__((visibility("default"))) const OrvoVisualPlugin* OrvoVisualPluginEntry() {
    return &kPlugin;
}
