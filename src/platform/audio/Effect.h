#pragma once
// A channel effect: DSP of our own on float frames at the source's rate, before the speed change and
// the volume. Parameters are the library's records; a refused record leaves the old ones in force.
// Threads: used under the library lock only.

#include <cstddef>
#include <cstdint>

namespace orvo::audio {

class Effect {
  public:
    virtual ~Effect() = default;
    Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // In place: `frames` interleaved frames of `channels` (1 or 2) samples.
    virtual void Process(float* data, size_t frames, uint32_t channels) = 0;
    // False (and nothing changed) for a record out of range or holding NaN.
    virtual bool SetParameters(const void* record) = 0;
    virtual void GetParameters(void* record) const = 0;
};

}  // namespace orvo::audio
