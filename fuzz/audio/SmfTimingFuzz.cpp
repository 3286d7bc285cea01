// The MIDI timing reader on arbitrary bytes: it never reads outside them, and its conversions between
// ticks and seconds stay ordered and finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/audio/cod_midi/SmfTiming.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto timing = orvo::midi::SmfTiming::Parse(data, size);
    if (!timing) return 0;
    const double duration = timing->Duration();
    if (!std::isfinite(duration) || duration < 0) std::abort();
    const uint64_t tick = timing->SecondsToTick(duration / 2);
    if (tick > timing->LastTick() || timing->TickToSeconds(tick) > duration / 2 + 1e-6) std::abort();
    return 0;
}
