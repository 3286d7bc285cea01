/*
 * Reads a standard MIDI file's header and tracks only far enough to learn its timing. Parse checks
 * the MThd header, keeps the division (ticks per quarter, or SMPTE ticks per second), and walks
 * each MTrk chunk with ReadTrack, which collects tempo meta events and raises the greatest event
 * tick. The tempo changes are then sorted and given an entry at tick 0. TickToSeconds and
 * SecondsToTick both walk this piecewise-constant tempo map and rely on it being sorted and
 * starting at zero.
 */
#include "platform/audio/cod_midi/SmfTiming.h"

#include <algorithm>
#include <cmath>

namespace orvo::midi {

namespace {

constexpr uint32_t kMaxTracks = 1024;
// One counter runs across all tracks, so this bounds the total parsing work, not each track's.
constexpr uint64_t kMaxEvents = 4'000'000;  // over all tracks: far past any real song

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t Be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// A variable-length quantity of at most four bytes; false when it runs past `end`.
bool ReadVarLen(const uint8_t*& p, const uint8_t* end, uint32_t* value) {
    *value = 0;
    // Seven bits per byte, up to 28 bits: 0x81 0x00 gives 128.
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        const uint8_t b = *p++;
        *value = (*value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    // A fourth byte that still has its continuation bit set counts as damage.
    return false;
}

// Reads one track's events; keeps its tempo changes and its end. Stops at a damaged event.
void ReadTrack(const uint8_t* p, const uint8_t* end, std::vector<TempoChange>* tempo, uint64_t* last_tick,
               uint64_t* events) {
    // Delta times add up within one track only; each track starts again at tick 0.
    uint64_t tick = 0;
    uint8_t running = 0;
    while (p < end && *events < kMaxEvents) {
        ++*events;
        uint32_t delta;
        if (!ReadVarLen(p, end, &delta)) return;
        tick += delta;
        if (p >= end) return;
        uint8_t status = *p;
        if (status & 0x80) {
            ++p;
        } else if (running) {
            status = running;  // running status: the byte is data
        } else {
            // A data byte with no running status to fall back on means the track is damaged.
            return;
        }
        if (status == 0xFF) {
            if (end - p < 1) return;
            const uint8_t type = *p++;
            uint32_t length;
            if (!ReadVarLen(p, end, &length) || length > static_cast<size_t>(end - p)) return;
            // The tempo meta event carries microseconds per quarter in three bytes: 0x07 0xA1 0x20
            // is 500000. A tempo of zero is dropped.
            if (type == 0x51 && length == 3) {
                const uint32_t us = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
                if (us > 0) tempo->push_back(TempoChange{tick, us});
            }
            p += length;
            *last_tick = std::max(*last_tick, tick);
            // End of track stops reading even when bytes remain in the chunk.
            if (type == 0x2F) return;  // end of track
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            if (!ReadVarLen(p, end, &length) || length > static_cast<size_t>(end - p)) return;
            p += length;
            // A system exclusive message cancels running status.
            running = 0;
            *last_tick = std::max(*last_tick, tick);
            continue;
        }
        if (status >= 0xF0) return;  // system messages do not belong in a file
        running = status;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte; the other channel
        // messages carry two.
        const int data_bytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (end - p < data_bytes) return;
        p += data_bytes;
        *last_tick = std::max(*last_tick, tick);
    }
}

}  // namespace

std::optional<SmfTiming> SmfTiming::Parse(const uint8_t* data, size_t size) {
    if (!data || size < 14 || Be32(data) != 0x4D546864 /* MThd */) return std::nullopt;
    const uint32_t header_length = Be32(data + 4);
    // size is at least 14 here, so size - 8 cannot wrap.
    if (header_length < 6 || header_length > size - 8) return std::nullopt;
    const uint16_t tracks = Be16(data + 10);
    const uint16_t division = Be16(data + 12);
    if (division == 0) return std::nullopt;

    SmfTiming timing;
    if (division & 0x8000) {
        // SMPTE: frames per second (as a negative byte) times ticks per frame.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int per_frame = division & 0xFF;
        if (fps <= 0 || per_frame == 0) return std::nullopt;
        timing.m_smpte = true;
        timing.m_ticks_per_second = (fps == 29 ? 29.97 : fps) * per_frame;
    } else {
        timing.m_ticks_per_quarter = division;
    }

    std::vector<TempoChange> tempo;
    uint64_t events = 0;
    size_t pos = 8 + header_length;
    // Stops when fewer than 8 bytes remain for a chunk header, or after kMaxTracks chunks.
    for (uint32_t t = 0; t < std::min<uint32_t>(tracks, kMaxTracks) && size - pos >= 8; ++t) {
        const uint32_t id = Be32(data + pos);
        const uint32_t length = Be32(data + pos + 4);
        pos += 8;
        const size_t available = std::min<size_t>(length, size - pos);  // a cut-short track is read as far as it goes
        // Chunks of any other type are skipped by their length.
        if (id == 0x4D54726B /* MTrk */)
            ReadTrack(data + pos, data + pos + available, &tempo, &timing.m_last_tick, &events);
        pos += available;
    }
    // The stable sort keeps the file order of changes at the same tick. Each of them makes a
    // zero-length segment, so the last one listed is the one that applies.
    std::stable_sort(tempo.begin(), tempo.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // Before the first tempo event, 500000 microseconds per quarter is assumed.
    if (tempo.empty() || tempo.front().tick != 0) tempo.insert(tempo.begin(), TempoChange{0, 500000});
    timing.m_tempo = std::move(tempo);
    return timing;
}

double SmfTiming::TickToSeconds(uint64_t tick) const {
    if (m_smpte) return static_cast<double>(tick) / m_ticks_per_second;
    double seconds = 0;
    for (size_t i = 0; i < m_tempo.size(); ++i) {
        const uint64_t from = m_tempo[i].tick;
        // Sums the segments up to `tick`. At 480 ticks per quarter and 500000 microseconds, tick
        // 960 gives 960 × 0.5 / 480 = 1.0 s.
        if (from >= tick) break;
        const uint64_t to = i + 1 < m_tempo.size() ? std::min(m_tempo[i + 1].tick, tick) : tick;
        seconds += static_cast<double>(to - from) * m_tempo[i].us_per_quarter / 1e6 / m_ticks_per_quarter;
    }
    return seconds;
}

uint64_t SmfTiming::SecondsToTick(double seconds) const {
    // Zero, negative values and NaN all give tick 0.
    if (!(seconds > 0)) return 0;
    if (m_smpte) return static_cast<uint64_t>(seconds * m_ticks_per_second);
    double at = 0;
    for (size_t i = 0; i < m_tempo.size(); ++i) {
        const double per_tick = m_tempo[i].us_per_quarter / 1e6 / m_ticks_per_quarter;
        const bool last = i + 1 == m_tempo.size();
        // The last tempo reaches on without end, so only an infinite `seconds` falls through to
        // the final return. The truncation rounds down: 1.25 s at 480 ticks per quarter and 500000
        // microseconds gives tick 1200.
        const double span = last ? INFINITY : static_cast<double>(m_tempo[i + 1].tick - m_tempo[i].tick) * per_tick;
        if (seconds < at + span) return m_tempo[i].tick + static_cast<uint64_t>((seconds - at) / per_tick);
        at += span;
    }
    return m_last_tick;
}

}  // namespace orvo::midi
