// Raising a quiet timer from any thread.

#include "platform/win/TimerWaker.h"

#include <utility>

#include "platform/kernel/Clock.h"
#include "platform/win/detail/BeatAlarm.h"

namespace orvo::win {

TimerWaker::TimerWaker(std::shared_ptr<BeatAlarm> alarm, uint64_t period_ms, uint64_t beat_ms)
    : m_alarm(std::move(alarm)), m_period_ms(period_ms), m_beat_ms(beat_ms) {}

void TimerWaker::Raise() {
    const uint64_t now = orvo::clock::NowMs();
    // The first beat that has not begun: on the real clock the beat of this very millisecond began
    // before the raise; on the manual clock the time stands still while it is advanced, and the
    // ticks of its new time come after everything the advance did.
    const uint64_t after = orvo::clock::IsManual() ? now : now + 1;
    uint64_t beat = 0;
    bool quiet = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_attached) return;
        if (after <= m_beat_ms) {
            beat = m_beat_ms - (m_beat_ms - after) / m_period_ms * m_period_ms;
        } else {
            beat = m_beat_ms + (after - m_beat_ms + m_period_ms - 1) / m_period_ms * m_period_ms;
        }
        if (m_raised_beat_ms == 0 || beat < m_raised_beat_ms) m_raised_beat_ms = beat;
        quiet = m_quiet;
    }
    // Counted before the alarm is set: a thread that takes an earlier alarm then sees this raise.
    m_alarm->NoteRaise();
    // A timer that is not quiet ticks at that beat anyway.
    if (quiet) m_alarm->ArmAt(beat);
}

bool TimerWaker::RaisedBy(uint64_t beat_ms) {
    std::lock_guard lock(m_mutex);
    return m_raised_beat_ms != 0 && m_raised_beat_ms <= beat_ms;
}

uint64_t TimerWaker::RaisedBeat() {
    std::lock_guard lock(m_mutex);
    return m_raised_beat_ms;
}

void TimerWaker::Delivered(uint64_t next_beat_ms) {
    std::lock_guard lock(m_mutex);
    m_raised_beat_ms = 0;
    m_beat_ms = next_beat_ms;
    m_quiet = false;
}

void TimerWaker::SetBeat(uint64_t next_beat_ms, bool quiet) {
    std::lock_guard lock(m_mutex);
    m_beat_ms = next_beat_ms;
    m_quiet = quiet;
}

void TimerWaker::Detach() {
    std::lock_guard lock(m_mutex);
    m_attached = false;
}

}  // namespace orvo::win
