// The frame-header walk on arbitrary bytes: it ends, what it counts are frames inside them, and its tally
// by sample rate agrees with its count.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/audio/DemuxerBytes.h"
#include "platform/audio/Mp3FrameWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::atomic<bool> stop{false};
    const orvo::audio::DemuxerBytes bytes(std::make_shared<const std::vector<uint8_t>>(data, data + size));
    const auto walk = orvo::audio::WalkMp3Frames(bytes, 0, stop);
    if (!walk) return 0;
    if (walk->frames <= 0 || walk->frames > static_cast<int64_t>(size) / 4) std::abort();
    if (walk->samples < walk->frames * 384 || walk->samples > walk->frames * 1152) std::abort();
    if (walk->sample_rate < 8000 || walk->sample_rate > 48000) std::abort();
    // Every frame is in the tally by rate, and frames of one format are their own count at their rate.
    int64_t by_rate = 0;
    for (const int64_t samples : walk->samples_by_rate) by_rate += samples;
    if (by_rate != walk->samples) std::abort();
    if (walk->one_format && walk->SamplesAt(walk->sample_rate) != walk->samples) std::abort();
    if (walk->SamplesAt(48000) < walk->SamplesAt(8000)) std::abort();
    return 0;
}
