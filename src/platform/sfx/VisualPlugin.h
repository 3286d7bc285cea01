#pragma once
// The interface between the visualisation library and its plug-ins (lib/RazorBlade.so...): a plain C
// table returned by the plug-in's one exported function, OrvoVisualPluginEntry.
// Threads: an instance is used by one caller at a time (the visualisation library's lock).

#include <cstddef>
#include <cstdint>

extern "C" {

#define ORVO_VISUAL_PLUGIN_ABI 1u

// What the channel has just played.
struct OrvoVisualFrame {
    const float* samples;  // interleaved, -1..1 (zeros when silent)
    uint32_t sample_count;
    const float* spectrum;  // FFT magnitudes, bin k = k x rate / 1024 Hz
    uint32_t bins;
    uint32_t level_left;  // 0..32768
    uint32_t level_right;
    int playing;       // 0: the idle picture
    uint64_t time_ms;  // the kernel clock, for movement
};

struct OrvoVisualPlugin {
    uint32_t abi;  // ORVO_VISUAL_PLUGIN_ABI
    const char* name;
    void* (*create)(int width, int height);
    // Premultiplied BGRA pixels (Cairo's ARGB32), rows top-down, `stride` bytes apart.
    void (*render)(void* instance, const OrvoVisualFrame* frame, uint32_t* pixels, int width, int height, int stride);
    void (*destroy)(void* instance);
};

using OrvoVisualPluginEntryFn = const OrvoVisualPlugin* (*)();
}
