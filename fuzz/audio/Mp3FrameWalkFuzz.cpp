// The frame-header walk on arbitrary bytes: it ends, and what it counts are whole frames inside them.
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
    return 0;
}
