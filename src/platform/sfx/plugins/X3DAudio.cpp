// X3DAudio.so: a landscape of recent spectra receding into the distance, seen from a slowly swaying
// camera: each row is one frame's spectrum, the nearest the newest.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "platform/sfx/plugins/Canvas.h"

namespace {

// Bands per row (one frame's spectrum) and the most rows kept, which sets the landscape's depth.
constexpr size_t kBands = 40;
constexpr size_t kRows = 32;

struct State {
    int width = 0;
    int height = 0;
    std::deque<std::vector<float>> rows;  // front: the newest
};

void Render(void* instance, const OrvoVisualFrame* frame, uint32_t* pixels, int width, int height, int stride) {
    auto* s = static_cast<State*>(instance);
    orvo::sfx::Canvas canvas(pixels, width, height, stride);
    if (!canvas.Ok()) return;
    cairo_t* cr = canvas.Get();
    const double w = std::min(width, s->width);
    const double h = std::min(height, s->height);

    std::vector<float> row(kBands, 0.0f);
    // When idle, the new row stays all zeros, so a flat row enters at the front and recedes.
    if (frame->playing) orvo::sfx::SpectrumBands(*frame, &row);
    s->rows.push_front(std::move(row));
    // At most kRows rows are kept; the oldest is dropped from the back.
    if (s->rows.size() > kRows) s->rows.pop_back();

    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.03);
    cairo_fill(cr);

    // The camera sways up to 15% of the width over a 16-second cycle, and farther rows shift more.
    const double sway = std::sin(static_cast<double>(frame->time_ms % 16000) / 16000.0 * 2 * 3.14159265) * 0.15;
    const double horizon = h * 0.25;
    // Back to front, so nearer rows cover farther ones.
    for (size_t i = s->rows.size(); i-- > 0;) {
        const double depth = static_cast<double>(i) / kRows;  // 0 near, 1 far
        // Perspective shrink: the nearest row has scale 1, and the farthest kept row (i = 31,
        // depth 0.97) has about 0.26.
        const double scale = 1.0 / (1.0 + depth * 3.0);
        // Rows lie between the horizon at 25% of the height and the nearest row at 95%.
        const double base_y = horizon + (h * 0.95 - horizon) * scale;
        const double row_w = w * 0.9 * scale;
        const double left = w / 2 - row_w / 2 + sway * w * depth;
        const std::vector<float>& r = s->rows[i];
        cairo_move_to(cr, left, base_y);
        for (size_t b = 0; b < kBands; ++b) {
            const double x = left + row_w * (b + 0.5) / kBands;
            cairo_line_to(cr, x, base_y - r[b] * h * 0.5 * scale);
        }
        cairo_line_to(cr, left + row_w, base_y);
        cairo_close_path(cr);
        // The outline is filled nearly opaque first, hiding the rows behind it; then the same path
        // is stroked as its edge.
        cairo_set_source_rgba(cr, 0.0, 0.02, 0.08, 0.9);
        cairo_fill_preserve(cr);
        // Farther rows fade toward a dim blue, and their lines thin with the scale.
        const double fade = 1.0 - depth * 0.8;
        cairo_set_source_rgba(cr, 0.2 * fade, 0.9 * fade, 0.6 * fade + 0.2, 1.0);
        cairo_set_line_width(cr, 1.2 * scale + 0.3);
        cairo_stroke(cr);
    }
}

const OrvoVisualPlugin kPlugin = {ORVO_VISUAL_PLUGIN_ABI, "X3DAudio", orvo::sfx::CreateState<State>, Render,
                                  orvo::sfx::DestroyState<State>};

}  // namespace

extern "C" __attribute__((visibility("default"))) const OrvoVisualPlugin* OrvoVisualPluginEntry() {
    return &kPlugin;
}
