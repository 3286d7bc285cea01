#pragma once
// The interface between the audio library and its codec plug-ins (Plugins/cod_*.so): a plain C table
// that a plug-in returns from its one exported function, OrvoCodecPluginEntry. The library offers a
// source to FFmpeg first and to the plug-ins, in load order, when FFmpeg cannot decode it.
// Threads: a plug-in's streams are used under the library lock, one call at a time; open_* may run
// on any thread, concurrently with calls on other streams.

#include <cstddef>
#include <cstdint>

extern "C" {

#define ORVO_CODEC_PLUGIN_ABI 1u

struct OrvoCodecStreamInfo {
    uint32_t rate;      // Hz
    uint32_t channels;  // 1 or 2
    uint64_t length;    // frames; the stream ends there
};

struct OrvoCodecPlugin {
    uint32_t abi;  // ORVO_CODEC_PLUGIN_ABI
    const char* name;
    // A stream, or NULL when the bytes are not this plug-in's format. The memory stays valid while
    // the stream is open. `path` is a native (UTF-8) file name.
    void* (*open_file)(const char* path, OrvoCodecStreamInfo* info);
    void* (*open_memory)(const void* data, size_t size, OrvoCodecStreamInfo* info);
    // Interleaved float frames; fewer than asked only at the end.
    size_t (*read)(void* stream, float* out, size_t frames);
    // Exact to the frame; non-zero on success.
    int (*seek)(void* stream, uint64_t frame);
    void (*close)(void* stream);
};

using OrvoCodecPluginEntryFn = const OrvoCodecPlugin* (*)();
}
