// The visualisation library: plug-in instances by handle, rendered from a channel of the audio
// library (bass.so, the same instance the program loaded) into a DC of the program's GDI.
// Threads: the UI thread in practice; the table of instances is guarded by s_mutex, held while a
// plug-in renders. The audio library is called with it held (it takes only its own lock).
//
// The DC's pixels come from the host program's GDI (orvo::gdi::GetDcPixels, exported by the
// executable); a host without it gets FALSE from every render.

#include "platform/sfx/BassSfx.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/Bass.h"
#include "platform/gdi/DcPixels.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Paths.h"
#include "platform/sfx/VisualPlugin.h"

// Bound weakly: resolved against the host program when it exports its GDI.
namespace orvo::gdi {
bool GetDcPixels(HDC hdc, DcPixels* out) __attribute__((weak));
}

namespace {

constexpr uint32_t kSampleCount = 2048;  // floats: 1024 stereo frames
constexpr uint32_t kBins = 512;
constexpr int kMaxSide = 8192;

struct Instance {
    const OrvoVisualPlugin* api = nullptr;
    void* state = nullptr;
    bool started = false;
    ~Instance() {
        if (state) api->destroy(state);
    }
};

std::mutex s_mutex;
bool s_initialised = false;
DWORD s_next_handle = 0x20000;
std::map<HSFX, std::unique_ptr<Instance>> s_instances;

}  // namespace

BOOL BASS_SFX_Init(HINSTANCE, HWND) {
    std::lock_guard lock(s_mutex);
    s_initialised = true;
    return TRUE;
}

HSFX BASS_SFX_PluginCreate(const char* file, HWND, int width, int height, DWORD) {
    if (!file || !*file || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return 0;
    const std::string native = orvo::path::ToNativePath(file);
    // Plug-in modules stay loaded for the life of the process (a handle may outlive a free).
    void* module = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return 0;
    auto entry = reinterpret_cast<OrvoVisualPluginEntryFn>(::dlsym(module, "OrvoVisualPluginEntry"));
    const OrvoVisualPlugin* api = entry ? entry() : nullptr;
    if (!api || api->abi != ORVO_VISUAL_PLUGIN_ABI || !api->create || !api->render || !api->destroy) {
        ::dlclose(module);
        return 0;
    }
    auto instance = std::make_unique<Instance>();
    instance->api = api;
    instance->state = api->create(width, height);
    if (!instance->state) return 0;
    std::lock_guard lock(s_mutex);
    if (!s_initialised) return 0;
    const HSFX handle = ++s_next_handle;
    s_instances.emplace(handle, std::move(instance));
    return handle;
}

BOOL BASS_SFX_PluginStart(HSFX handle) {
    std::lock_guard lock(s_mutex);
    auto it = s_instances.find(handle);
    if (it == s_instances.end()) return FALSE;
    it->second->started = true;
    return TRUE;
}

BOOL BASS_SFX_PluginRender(HSFX handle, DWORD channel, HDC dc) {
    std::lock_guard lock(s_mutex);
    auto it = s_instances.find(handle);
    if (it == s_instances.end() || !it->second->started) return FALSE;
    orvo::gdi::DcPixels pixels;
    if (!orvo::gdi::GetDcPixels || !orvo::gdi::GetDcPixels(dc, &pixels) || !pixels.data) return FALSE;

    std::vector<float> samples(kSampleCount, 0.0f);
    std::vector<float> spectrum(kBins, 0.0f);
    OrvoVisualFrame frame{};
    const DWORD level = BASS_ChannelGetLevel(channel);
    frame.playing = level != ~DWORD{0};
    if (frame.playing) {
        frame.level_left = level & 0xFFFF;
        frame.level_right = level >> 16;
        if (BASS_ChannelGetData(channel, samples.data(), BASS_DATA_FLOAT | (kSampleCount * 4)) == ~DWORD{0}) {
            std::fill(samples.begin(), samples.end(), 0.0f);
        }
        if (BASS_ChannelGetData(channel, spectrum.data(), BASS_DATA_FFT1024) == ~DWORD{0}) {
            std::fill(spectrum.begin(), spectrum.end(), 0.0f);
        }
    }
    frame.samples = samples.data();
    frame.sample_count = kSampleCount;
    frame.spectrum = spectrum.data();
    frame.bins = kBins;
    frame.time_ms = orvo::clock::NowMs();
    it->second->api->render(it->second->state, &frame, pixels.data, pixels.width, pixels.height, pixels.stride);
    return TRUE;
}

BOOL BASS_SFX_PluginFree(HSFX handle) {
    std::unique_ptr<Instance> gone;
    std::lock_guard lock(s_mutex);
    auto it = s_instances.find(handle);
    if (it == s_instances.end()) return FALSE;
    gone = std::move(it->second);
    s_instances.erase(it);
    return TRUE;
}

BOOL BASS_SFX_Free() {
    std::lock_guard lock(s_mutex);
    s_instances.clear();
    s_initialised = false;
    return TRUE;
}
