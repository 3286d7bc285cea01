#pragma once
// BeatAlarm: a thread's alarm for the beats of its quiet timers (see TimerWaker.h): a kernel timer
// (timerfd on the monotonic clock) that another thread sets for the first beat a raise needs, so the
// thread, waiting, wakes at that beat and not at the raise. The display backend's wait watches its fd.
// Threads: ArmAt from any thread; Consume and SetWatched on the owning thread. m_mutex guards the armed
// time and the failure note and orders the fd's settings; it is a leaf lock (ArmAt runs under the
// audio library's lock).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/kernel/UniqueFd.h"

namespace orvo::win {

struct ThreadQueue;

class BeatAlarm {
  public:
    // An alarm of `queue`'s; without a timerfd (logged) a raise wakes the thread at once instead.
    explicit BeatAlarm(const std::shared_ptr<ThreadQueue>& queue);

    // -1 when the alarm has no timerfd.
    int Fd() const { return m_fd.get(); }
    // The owning thread waits watching Fd (so a raise needs no wake of its own), or it does not.
    void SetWatched(bool watched) { m_watched.store(watched); }

    // Any thread, after a raise of one of the thread's timers that is to be delivered at kernel clock
    // time `beat_ms`: the alarm goes off then unless it is set for an earlier time already; a thread
    // that waits without watching the alarm (or on the manual clock) is woken at once.
    void ArmAt(uint64_t beat_ms);
    // Counts the raises of the thread's timers: the owning thread looks at its timers again when it moved.
    void NoteRaise() { m_raises.fetch_add(1); }
    uint64_t Raises() const { return m_raises.load(); }

    // Owning thread, after a wait: takes a pending expiry, so the fd no longer reads as ready.
    void Consume();

  private:
    std::weak_ptr<ThreadQueue> m_queue;
    kernel::UniqueFd m_fd;
    std::atomic<bool> m_watched{false};
    std::atomic<uint64_t> m_raises{0};
    std::mutex m_mutex;
    uint64_t m_armed_ms = 0;  // 0: not set, or gone off and taken
    bool m_failure_logged = false;
};

}  // namespace orvo::win
