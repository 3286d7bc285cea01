// The thread's alarm for the beats of its quiet timers.

#include "platform/win/detail/BeatAlarm.h"

#include <sys/timerfd.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Log.h"
#include "platform/win/detail/State.h"

namespace orvo::win {

// The timer is monotonic and non-blocking. When it cannot be made, m_fd is empty and every ArmAt
// falls back to waking the queue.
BeatAlarm::BeatAlarm(const std::shared_ptr<ThreadQueue>& queue)
    : m_queue(queue), m_fd(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {
    if (!m_fd) OrvoLog("win", "no timerfd for quiet timers (%s): each raise wakes the thread", std::strerror(errno));
}

void BeatAlarm::ArmAt(uint64_t beat_ms) {
    // The alarm is armed only with an fd, while the timer is watched and on the real clock. In
    // every other case the code falls through to an immediate wake, so the thread checks its
    // timers itself.
    if (m_fd && m_watched.load() && !orvo::clock::IsManual()) {
        std::lock_guard lock(m_mutex);
        // Keeps the earliest deadline. Armed at 500, a request for 700 returns here, while a
        // request for 300 arms again.
        if (m_armed_ms != 0 && m_armed_ms <= beat_ms) return;  // goes off earlier; the thread then looks again
        const int64_t ns = orvo::clock::MonotonicNsAt(beat_ms);
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        when.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        if (::timerfd_settime(m_fd.get(), TFD_TIMER_ABSTIME, &when, nullptr) == 0) {
            m_armed_ms = beat_ms;
            return;
        }
        if (!m_failure_logged) {
            OrvoLog("win", "a quiet timer's alarm was not set (%s): the thread is woken at once", std::strerror(errno));
            m_failure_logged = true;
        }
    }
    // Reached when the alarm was not armed for any of the reasons above, including a failed
    // timerfd_settime.
    if (const std::shared_ptr<ThreadQueue> queue = m_queue.lock()) WakeQueue(*queue);
}

void BeatAlarm::Consume() {
    if (!m_fd) return;
    std::lock_guard lock(m_mutex);
    uint64_t expiries = 0;
    // The non-blocking read succeeds only after the timer has fired. Only then is m_armed_ms
    // cleared, so the next ArmAt sets a new time.
    if (::read(m_fd.get(), &expiries, sizeof expiries) == static_cast<ssize_t>(sizeof expiries)) m_armed_ms = 0;
}

}  // namespace orvo::win
