#pragma once
// The timing of a standard MIDI file: its tempo map and the tick of its last event, read without
// playing it, so that a MIDI song has a length and a seek target before it is synthesised.
// Threads: any (no shared state).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvo::midi {

struct TempoChange {
    uint64_t tick = 0;
    uint32_t us_per_quarter = 500000;
};

class SmfTiming {
  public:
    // Nothing for bytes that are not a standard MIDI file; a damaged track ends where it breaks.
    static std::optional<SmfTiming> Parse(const uint8_t* data, size_t size);

    uint64_t LastTick() const { return m_last_tick; }
    double TickToSeconds(uint64_t tick) const;
    // The last tick at or before `seconds`.
    uint64_t SecondsToTick(double seconds) const;
    double Duration() const { return TickToSeconds(m_last_tick); }

  private:
    bool m_smpte = false;
    double m_ticks_per_second = 0;  // SMPTE division
    uint32_t m_ticks_per_quarter = 480;
    std::vector<TempoChange> m_tempo;  // sorted by tick, the first at tick 0
    uint64_t m_last_tick = 0;
};

}  // namespace orvo::midi
