// WaveOnBall.so: the waveform wound around a ball that swells with the level, its colour turning.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/sfx/plugins/Canvas.h"

namespace {

// The loop visits kPoints + 1 points, and the last maps back to point 0, which closes the ring.
constexpr int kPoints = 256;

struct State {
    int width = 0;
    int height = 0;
    float swell = 0;  // smoothed level, 0..1
};

// A colour on the wheel: hue 0..1.
void Hue(double hue, double* r, double* g, double* b) {
    // The fractional part of the hue, times six: a hue of 1.25 acts as 0.25 and gives h = 1.5.
    const double h = (hue - std::floor(hue)) * 6.0;
    // x ramps up and down within each sixth of the wheel; for h = 1.5, fmod gives 1.5 and x = 1 -
    // 0.5 = 0.5.
    const double x = 1.0 - std::abs(std::fmod(h, 2.0) - 1.0);
    // The sector picks which channel is full, which ramps and which is off; h = 1.5 is sector 1,
    // giving (0.5, 1, 0).
    const int sector = static_cast<int>(h);
    const double table[6][3] = {{1, x, 0}, {x, 1, 0}, {0, 1, x}, {0, x, 1}, {x, 0, 1}, {1, 0, x}};
    *r = table[sector % 6][0];
    *g = table[sector % 6][1];
    *b = table[sector % 6][2];
}

void Render(void* instance, const OrvoVisualFrame* frame, uint32_t* pixels, int width, int height, int stride) {
    auto* s = static_cast<State*>(instance);
    orvo::sfx::Canvas canvas(pixels, width, height, stride);
    if (!canvas.Ok()) return;
    cairo_t* cr = canvas.Get();
    const double w = std::min(width, s->width);
    const double h = std::min(height, s->height);
    const double cx = w / 2, cy = h / 2;
    const double side = std::min(w, h);

    // The louder channel scaled to 0..1 (16384 gives 0.5), or zero when idle.
    const float level = frame->playing ? std::max(frame->level_left, frame->level_right) / 32768.0f : 0.0f;
    // The swell jumps up to a louder level at once and otherwise decays 10% per frame: 0.5, then
    // silence, gives 0.45 and then 0.405.
    s->swell = std::max(level, s->swell * 0.9f);
    double r, g, b;
    // The kernel clock turns the hue once round the wheel every 20 seconds.
    Hue(static_cast<double>(frame->time_ms % 20000) / 20000.0, &r, &g, &b);

    cairo_pattern_t* back = cairo_pattern_create_radial(cx, cy, 0, cx, cy, side * 0.75);
    cairo_pattern_add_color_stop_rgb(back, 0, r * 0.15, g * 0.15, b * 0.15);
    cairo_pattern_add_color_stop_rgb(back, 1, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, back);
    cairo_fill(cr);
    cairo_pattern_destroy(back);

    // The ball's radius ranges from 18% of the shorter side at rest to 26% at full swell.
    const double radius = side * (0.18 + 0.08 * s->swell);
    cairo_pattern_t* ball =
        cairo_pattern_create_radial(cx - radius * 0.3, cy - radius * 0.3, radius * 0.1, cx, cy, radius);
    cairo_pattern_add_color_stop_rgb(ball, 0, 0.9, 0.9, 0.95);
    cairo_pattern_add_color_stop_rgb(ball, 1, r * 0.5, g * 0.5, b * 0.5);
    cairo_arc(cr, cx, cy, radius, 0, 2 * std::numbers::pi);
    cairo_set_source(cr, ball);
    cairo_fill(cr);
    cairo_pattern_destroy(ball);

    // The wave: radius out from the ball by each sample.
    const uint32_t step = std::max<uint32_t>(1, frame->sample_count / kPoints);
    // Both passes trace the same path, because cairo_stroke clears it after each pass.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i <= kPoints; ++i) {
            const int k = i % kPoints;
            // step spreads kPoints readings over the buffer, and indices past sample_count read as
            // silence; with 2048 samples, step is 8 and point 10 reads sample 80.
            const float sample =
                static_cast<uint32_t>(k) * step < frame->sample_count ? frame->samples[k * step] : 0.0f;
            const double a = 2 * std::numbers::pi * k / kPoints;
            // The wave sits 15% outside the ball and moves in or out by up to 20% of the side for
            // full-scale samples.
            const double rr = radius * 1.15 + sample * side * 0.2;
            const double x = cx + std::cos(a) * rr, y = cy + std::sin(a) * rr;
            if (i == 0) {
                cairo_move_to(cr, x, y);
            } else {
                cairo_line_to(cr, x, y);
            }
        }
        // A wide faint stroke for the glow, then the line itself.
        cairo_set_line_width(cr, pass == 0 ? 6.0 : 1.5);
        cairo_set_source_rgba(cr, r, g, b, pass == 0 ? 0.25 : 1.0);
        cairo_stroke(cr);
    }
}

const OrvoVisualPlugin kPlugin = {ORVO_VISUAL_PLUGIN_ABI, "WaveOnBall", orvo::sfx::CreateState<State>, Render,
                                  orvo::sfx::DestroyState<State>};

}  // namespace

extern "C" __attribute__((visibility("default"))) const OrvoVisualPlugin* OrvoVisualPluginEntry() {
    return &kPlugin;
}
