#pragma once
// The library's state: the device, the channels, the effect and sync handles, the plug-ins.
// Threads: the UI thread, the folder-scan thread, the mixer thread and the output all call in.
// One lock (Engine::Mutex) guards everything here and in every Channel; the output takes it for each
// mix, the mixer for each fill step. Init and Free are also serialised by InitMutex, taken first.
// Decoders are opened and destroyed outside the lock; syncs are called after it is released.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/Bass.h"
#include "platform/audio/Channel.h"
#include "platform/audio/CodecPlugin.h"

namespace orvo::audio {

// A sound output: the silent device timed by the kernel clock, or SDL2 audio.
class Output {
  public:
    virtual ~Output() = default;
    // Ends the output's threads; called without the library lock.
    virtual void Stop() = 0;
    // Device frames to decode ahead when a channel starts (0: the output decodes as it goes).
    virtual uint32_t Prefill() const = 0;
    // Percentage of the real time spent mixing.
    virtual float Cpu() const { return 0.0f; }
    // Called under the library lock after a change that may give the output work (Engine::NeedsOutput)
    // while it rests; must not wait.
    virtual void Wake() {}
    // True while the output rests (nothing needed it at its last step); for tests.
    virtual bool Resting() const { return false; }
};

struct LoadedPlugin {
    HPLUGIN handle = 0;
    std::string path;
    const OrvoCodecPlugin* api = nullptr;
};

class Engine {
  public:
    static Engine& Get();

    std::mutex& Mutex() { return m_mutex; }
    std::mutex& InitMutex() { return m_init_mutex; }

    // Never reused, never 0.
    DWORD NewHandle();

    // ---- under the lock ----
    bool initialised = false;
    uint32_t rate = 44100;  // device frames per second
    std::unique_ptr<Output> output;
    std::map<DWORD, std::unique_ptr<Channel>> channels;
    // Fade-outs of channels freed before they were heard to their end (stereo device frames, volume
    // applied), played out by the mixes that follow, each from `played` on.
    struct FreedTail {
        std::vector<float> samples;
        size_t played = 0;
    };
    std::vector<FreedTail> freed_tails;
    std::map<HFX, DWORD> effect_owner;
    std::vector<LoadedPlugin> plugins;
    // Tests: sees every mixed step (stereo device frames), called by the output under the lock.
    std::function<void(const float* stereo, uint32_t frames)> mix_tap;
    // The host's watch of the sample data (OrvoBassWatchData): called under the lock, on the thread that
    // made the change, whenever what BASS_ChannelGetData returns for some channel may have changed.
    void (*data_watch)(void* user) = nullptr;
    void* data_watch_user = nullptr;
    void NoteDataMoved() const {
        if (data_watch) data_watch(data_watch_user);
    }
    // How long a sound output goes on playing silence after the last sound before it rests (ms); long
    // enough for a pause or the step to the next song, which keep one steady output. Tests shorten it.
    uint32_t rest_after_ms = 10000;

    Channel* FindChannel(DWORD handle);
    // Removes a channel with its effect handles, keeping its fade-out to be played; the caller destroys
    // it outside the lock.
    std::unique_ptr<Channel> TakeChannel(DWORD handle);

    // The output's side: decode ahead, mix and consume, advance slides and collect due syncs.
    void FillPlaying(uint32_t frames);
    void MixPlaying(float* out, uint32_t frames);
    void Tick(uint64_t now_ms, std::vector<DueSync>* due);
    // A channel needs the output, or a freed channel's fade-out is still to be played.
    bool NeedsOutput() const;

  private:
    Engine() = default;

    std::mutex m_mutex;
    std::mutex m_init_mutex;
    std::atomic<uint32_t> m_next_handle{0x10000};
};

// The outputs (NullOutput.cpp, SdlOutput.cpp). Both are started and stopped under InitMutex.
std::unique_ptr<Output> StartNullOutput(uint32_t rate);
// `device` -1 for the default, n >= 1 for the n-th. nullptr with *error set on failure.
std::unique_ptr<Output> StartSdlOutput(int device, uint32_t rate, std::string* error);

// Calls each sync; never with the lock held.
void RunSyncs(const std::vector<DueSync>& due);

// The error code of the calling thread's last call.
void SetError(int code);
int LastError();

}  // namespace orvo::audio
