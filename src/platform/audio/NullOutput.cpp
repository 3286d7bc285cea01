// The silent output ("no sound", and the headless mode): channels are decoded, mixed and consumed at
// the pace of the kernel clock, so positions and ends come out right with no sound card. On the
// manual clock the mixing happens inside orvo::clock::Advance, on the thread that advances it, so a
// test plays a song to its end in no real time. On the real clock the pacing thread rests while
// nothing needs the output (Engine::NeedsOutput) until Wake, which counts the frames from then on.
// Threads: our pacing thread (real clock) and whoever advances the manual clock call Pump, which
// takes the library lock; the pump's own state is guarded by that lock too. Syncs run after it.
// Wake comes under the library lock and takes m_wait_mutex: the pacing thread never holds
// m_wait_mutex while it takes the library lock.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/Engine.h"
#include "platform/kernel/Clock.h"

namespace orvo::audio {

namespace {

constexpr uint32_t kChunkMs = 10;         // mixed per step; attributes and slides move between steps
constexpr uint64_t kMaxCatchUpMs = 1000;  // on the real clock, a longer stall is skipped
constexpr auto kPace = std::chrono::milliseconds(10);

// Kept alive by the clock listener's copy, so a late Advance never touches a freed output.
struct PumpState {
    uint32_t rate = 44100;
    bool alive = true;
    bool manual = false;     // the clock's mode at the last pump
    uint64_t origin_ms = 0;  // clock time of frame 0
    uint64_t rendered = 0;   // frames mixed since origin_ms
    bool resting = false;    // real clock only: no pacing until Wake
    std::vector<float> scratch;
};

// True when the pacing may rest: the real clock, and nothing needs the output after this step.
bool Pump(const std::shared_ptr<PumpState>& state) {
    Engine& engine = Engine::Get();
    std::vector<DueSync> due;
    bool rest = false;
    {
        std::lock_guard lock(engine.Mutex());
        if (!state->alive) return false;
        const uint64_t now = orvo::clock::NowMs();
        const bool manual = orvo::clock::IsManual();
        if (manual != state->manual || now < state->origin_ms) {
            // The clock was switched (manual <-> real): count from here.
            state->manual = manual;
            state->origin_ms = now;
            state->rendered = 0;
        }
        uint64_t target = (now - state->origin_ms) * state->rate / 1000;
        if (!manual && target > state->rendered + kMaxCatchUpMs * state->rate / 1000) {
            state->rendered = target - kMaxCatchUpMs * state->rate / 1000;
        }
        const uint32_t chunk = std::max<uint32_t>(1, state->rate * kChunkMs / 1000);
        state->scratch.resize(static_cast<size_t>(chunk) * 2);
        while (state->rendered < target) {
            const auto n = static_cast<uint32_t>(std::min<uint64_t>(chunk, target - state->rendered));
            // Slides take their value at the middle of the step.
            engine.Tick(state->origin_ms + (state->rendered + n / 2) * 1000 / state->rate, &due);
            engine.FillPlaying(n);
            std::fill(state->scratch.begin(), state->scratch.end(), 0.0f);
            engine.MixPlaying(state->scratch.data(), n);
            state->rendered += n;
        }
        engine.Tick(now, &due);
        rest = state->resting = !manual && !engine.NeedsOutput();
    }
    RunSyncs(due);
    return rest;
}

class NullOutput final : public Output {
  public:
    explicit NullOutput(uint32_t rate) : m_state(std::make_shared<PumpState>()) {
        m_state->rate = rate;
        m_state->manual = orvo::clock::IsManual();
        m_state->origin_ms = orvo::clock::NowMs();
        std::shared_ptr<PumpState> state = m_state;
        m_listener = orvo::clock::AddListener([state] { (void)Pump(state); });
        m_thread = std::thread([this] { Run(); });
    }

    ~NullOutput() override { Stop(); }

    void Stop() override {
        if (m_listener) {
            orvo::clock::RemoveListener(m_listener);
            m_listener = 0;
        }
        {
            std::lock_guard lock(m_wait_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
        std::lock_guard lock(Engine::Get().Mutex());
        m_state->alive = false;
    }

    uint32_t Prefill() const override { return 0; }

    // Under the library lock, which guards m_state.
    void Wake() override {
        if (m_state->resting) {
            // Nothing was heard while resting: frames count from now.
            m_state->resting = false;
            m_state->origin_ms = orvo::clock::NowMs();
            m_state->rendered = 0;
        }
        {
            std::lock_guard lock(m_wait_mutex);
            m_woken = true;
        }
        m_wake.notify_one();
    }

    // Under the library lock.
    bool Resting() const override { return m_state->resting; }

  private:
    void Run() {
        bool resting = false;
        std::unique_lock lock(m_wait_mutex);
        while (!m_quit) {
            if (resting) {
                m_wake.wait(lock, [this] { return m_quit || m_woken; });
            } else {
                m_wake.wait_for(lock, kPace, [this] { return m_quit; });
            }
            m_woken = false;
            if (m_quit) break;
            // On the manual clock the pump runs inside Advance only, so that a test sees everything
            // (syncs included) done when Advance returns.
            // The library lock is never taken with m_wait_mutex held (Wake takes them the other way).
            lock.unlock();
            if (orvo::clock::IsManual()) {
                NoticeManualClock();
                resting = false;
            } else {
                resting = Pump(m_state);
            }
            lock.lock();
        }
    }

    // A switch to the manual clock made after Init counts from the moment it is noticed here (within
    // 10 ms); tests switch before Init.
    void NoticeManualClock() {
        std::lock_guard lock(Engine::Get().Mutex());
        if (m_state->manual) return;
        m_state->manual = true;
        m_state->origin_ms = orvo::clock::NowMs();
    }

    std::shared_ptr<PumpState> m_state;
    int m_listener = 0;
    std::thread m_thread;
    std::mutex m_wait_mutex;  // guards m_quit and m_woken, for the pacing wait
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_woken = false;
};

}  // namespace

std::unique_ptr<Output> StartNullOutput(uint32_t rate) {
    return std::make_unique<NullOutput>(rate);
}

}  // namespace orvo::audio
