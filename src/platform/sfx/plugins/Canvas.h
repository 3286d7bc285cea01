#pragma once
// Shared by the visualisation plug-ins: a Cairo context over the pixels the library hands in, making and
// freeing instances, and the spectrum helpers. Threads: one render at a time per instance.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sfx/VisualPlugin.h"

namespace orvo::sfx {

// Cairo drawing straight into the caller's premultiplied BGRA pixels.
class Canvas {
  public:
    Canvas(uint32_t* pixels, int width, int height, int stride)
        : m_surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32,
                                                        width, height, stride)),
          m_cr(cairo_create(m_surface)) {}
    ~Canvas() {
        cairo_destroy(m_cr);
        cairo_surface_flush(m_surface);
        cairo_surface_destroy(m_surface);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* Get() const { return m_cr; }
    bool Ok() const { return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS; }

  private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

// The plug-in entry points that make and free an instance: a `State` with `width` and `height`
// members, sized to the picture the library asks for (pixels).
template <typename State>
void* CreateState(int width, int height) {
    auto* state = new State();
    state->width = width;
    state->height = height;
    return state;
}

template <typename State>
void DestroyState(void* instance) {
    delete static_cast<State*>(instance);
}

// `bands` heights 0..1 from the spectrum: log-spaced bin ranges from about 40 Hz up, the loudest bin of
// each, on a 60 dB scale.
inline void SpectrumBands(const OrvoVisualFrame& frame, std::vector<float>* bands) {
    const size_t n = bands->size();
    const double first = 1.0;
    const double last = std::max<double>(2.0, frame.bins - 1);
    for (size_t b = 0; b < n; ++b) {
        const auto lo = static_cast<size_t>(first * std::pow(last / first, static_cast<double>(b) / n));
        const auto hi =
            std::max(lo + 1, static_cast<size_t>(first * std::pow(last / first, static_cast<double>(b + 1) / n)));
        float peak = 0;
        for (size_t k = lo; k < hi && k < frame.bins; ++k) peak = std::max(peak, frame.spectrum[k]);
        const float db = peak > 0 ? 20.0f * std::log10(peak) : -120.0f;
        (*bands)[b] = std::clamp((db + 60.0f) / 60.0f, 0.0f, 1.0f);
    }
}

}  // namespace orvo::sfx
