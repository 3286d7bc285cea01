// Sound through SDL2 audio. Our mixer thread decodes ahead into each playing channel's ring; SDL's
// audio callback only mixes what is in the rings (volume applied there, so it acts at once) and wakes
// the mixer. A channel whose ring runs dry plays silence meanwhile and keeps its state.
// Once nothing has needed the output (Engine::NeedsOutput) for Engine::rest_after_ms (at once when
// nothing has sounded since the device opened), both rest: the mixer waits for Wake, and SDL's audio
// thread is held at the device lock (a paused SDL device still wakes for every buffer of silence), so
// an idle player costs no wake-ups; Wake lets both go on at once, the device with no reopening, so
// playback starts no later than before and with the same samples. Until then the device goes on
// playing silence, as through a pause or between songs.
// Threads: the mixer thread (fills, slides, syncs, resting the device) and SDL's audio thread (the
// callback) take the library lock for each step; Wake comes under the library lock from any thread.
// Start and Stop run under InitMutex, without the library lock (closing the device waits for a
// running callback, which may be waiting for that lock). Order: library lock, then m_wait_mutex; the
// mixer takes the device lock holding neither.

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/audio/Engine.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/SessionBusAddress.h"

namespace orvo::audio {

namespace {

constexpr int kDeviceFrames = 1024;                   // SDL's buffer: 23 ms at 44.1 kHz
constexpr uint32_t kAheadFrames = kDeviceFrames * 3;  // decoded ahead per channel
constexpr auto kPace = std::chrono::milliseconds(5);

class SdlOutput final : public Output {
  public:
    ~SdlOutput() override { Stop(); }

    bool Open(int device, uint32_t rate, std::string* error) {
        // SIGINT and SIGTERM keep ending the process (see the display backend).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // SDL's audio thread would ask the session bus for its priority (see the display backend).
        if (!orvo::kernel::StartSdlOffTheBus([] { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; })) {
            *error = SDL_GetError();
            return false;
        }
        m_sdl_started = true;
        const char* name = nullptr;
        if (device >= 1) {
            if (device > SDL_GetNumAudioDevices(0)) {
                *error = "no such output device";
                return false;
            }
            name = SDL_GetAudioDeviceName(device - 1, 0);
        }
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(rate);
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = kDeviceFrames;
        want.callback = &SdlOutput::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the hardware takes.
        m_device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (m_device == 0) {
            *error = SDL_GetError();
            return false;
        }
        // Backends that call back from a thread of their own (and JACK's whole graph) would stall behind
        // a held device lock: those are paused instead.
        const std::string_view driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
        m_rest_by_lock = driver != "pipewire" && driver != "jack";
        // Before the mixer may hold the device lock, which SDL_PauseAudioDevice takes.
        SDL_PauseAudioDevice(m_device, 0);
        m_thread = std::thread([this] { Run(); });
        return true;
    }

    void Stop() override {
        {
            std::lock_guard lock(m_wait_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
        if (m_device != 0) {
            SDL_CloseAudioDevice(m_device);
            m_device = 0;
        }
        if (m_sdl_started) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            m_sdl_started = false;
        }
    }

    uint32_t Prefill() const override { return kAheadFrames; }

    float Cpu() const override { return m_cpu.load(); }

    void Wake() override {
        {
            std::lock_guard lock(m_wait_mutex);
            m_woken = true;
        }
        m_wake.notify_one();
    }

    bool Resting() const override { return m_resting.load(); }

  private:
    static void Callback(void* user, Uint8* stream, int bytes) {
        auto* self = static_cast<SdlOutput*>(user);
        auto* out = reinterpret_cast<float*>(stream);
        const auto frames = static_cast<uint32_t>(bytes / static_cast<int>(2 * sizeof(float)));
        std::memset(stream, 0, static_cast<size_t>(bytes));
        {
            std::lock_guard lock(Engine::Get().Mutex());
            Engine::Get().MixPlaying(out, frames);
        }
        for (uint32_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
        self->m_wake.notify_one();
    }

    void Run() {
        using Clock = std::chrono::steady_clock;
        auto window_start = Clock::now();
        Clock::duration busy{};
        bool resting = false;
        Clock::time_point last_needed{};  // nothing sounded yet: no silence to go on with
        std::unique_lock wait_lock(m_wait_mutex);
        while (!m_quit) {
            if (resting) {
                m_wake.wait(wait_lock, [this] { return m_quit || m_woken; });
            } else {
                m_wake.wait_for(wait_lock, kPace);
            }
            m_woken = false;
            if (m_quit) break;
            wait_lock.unlock();
            const auto t0 = Clock::now();
            std::vector<DueSync> due;
            {
                Engine& engine = Engine::Get();
                std::lock_guard lock(engine.Mutex());
                engine.Tick(orvo::clock::NowMs(), &due);
                engine.FillPlaying(kAheadFrames);
                if (engine.NeedsOutput()) last_needed = t0;
                resting = t0 - last_needed >= std::chrono::milliseconds(engine.rest_after_ms);
            }
            RunSyncs(due);
            RestDevice(resting);
            m_resting = resting;
            const auto t1 = Clock::now();
            busy += t1 - t0;
            if (resting) {
                m_cpu = 0.0f;
                busy = {};
                window_start = t1;
            } else if (t1 - window_start >= std::chrono::seconds(1)) {
                m_cpu = 100.0f * std::chrono::duration<float>(busy).count() /
                        std::chrono::duration<float>(t1 - window_start).count();
                busy = {};
                window_start = t1;
            }
            wait_lock.lock();
        }
        wait_lock.unlock();
        RestDevice(false);
    }

    // Mixer thread only. Held at the device lock, SDL's thread stops after the buffer it has just
    // written, so everything mixed is heard; let go, it mixes its next buffer at once.
    void RestDevice(bool rest) {
        if (rest == m_device_resting) return;
        m_device_resting = rest;
        if (!m_rest_by_lock) {
            SDL_PauseAudioDevice(m_device, rest ? 1 : 0);
        } else if (rest) {
            SDL_LockAudioDevice(m_device);
        } else {
            SDL_UnlockAudioDevice(m_device);
        }
    }

    SDL_AudioDeviceID m_device = 0;
    bool m_sdl_started = false;
    std::thread m_thread;
    bool m_rest_by_lock = true;     // set by Open
    bool m_device_resting = false;  // mixer thread only
    std::mutex m_wait_mutex;        // guards m_quit and m_woken, for the pacing wait
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_woken = false;
    std::atomic<float> m_cpu{0.0f};
    std::atomic<bool> m_resting{false};
};

}  // namespace

std::unique_ptr<Output> StartSdlOutput(int device, uint32_t rate, std::string* error) {
    auto output = std::make_unique<SdlOutput>();
    if (!output->Open(device, rate, error)) return nullptr;
    return output;
}

}  // namespace orvo::audio
