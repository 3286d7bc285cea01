#pragma once
// TimerWaker: ends the quiet of a thread timer (orvo::win::QuietTimer) from any thread. A raise means
// "what the timer's next tick looks at may have changed": the timer's first beat that has not begun at
// the raise reaches its thread as a WM_TIMER, and the thread, if it waits meanwhile, wakes at that beat
// and not at the raise. A raise while the timer ticks anyway is taken by its next tick.
// Threads: Raise from any thread, also under the audio library's lock (it takes only leaf locks:
// m_mutex, then the alarm's); the rest on the timer's thread. m_mutex guards every member below it.

#include <cstdint>
#include <memory>
#include <mutex>

namespace orvo::win {

class BeatAlarm;

class TimerWaker {
  public:
    TimerWaker(std::shared_ptr<BeatAlarm> alarm, uint64_t period_ms, uint64_t beat_ms);

    void Raise();

    // Timer's thread. Whether a raise not yet taken is for the beat at kernel clock time `beat_ms` or an
    // earlier one; the beat the earliest one not taken is for (0: none).
    bool RaisedBy(uint64_t beat_ms);
    uint64_t RaisedBeat();
    // A tick was handed out: every raise so far is taken (the tick reads after them). `next_beat_ms`
    // is the timer's next beat.
    void Delivered(uint64_t next_beat_ms);
    // The timer's next beat; whether it is quiet (only then does a raise set the alarm).
    void SetBeat(uint64_t next_beat_ms, bool quiet);
    // The timer is gone: raises do nothing more.
    void Detach();

  private:
    std::shared_ptr<BeatAlarm> m_alarm;
    const uint64_t m_period_ms;
    std::mutex m_mutex;
    uint64_t m_beat_ms;             // a beat of the timer: its beats lie m_period_ms apart from it
    uint64_t m_raised_beat_ms = 0;  // the beat the earliest raise not taken is for (0: none)
    bool m_quiet = false;
    bool m_attached = true;
};

}  // namespace orvo::win
