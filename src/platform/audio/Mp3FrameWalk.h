#pragma once
// The true length of an MPEG audio stream (MP3, MP2) whose file states none (no Xing, Info or VBRI
// header): its frame headers are walked from the first to the last, reading the file once in large
// blocks and decoding nothing. A scale from the bit rate of a part goes wrong for a variable bit rate
// (a quiet start of small frames, a loud one of large frames).
// A frame counts when its header is consistent with the stream's first frame (version, layer, sample
// rate) and it lies wholly in the file; after bytes that are no frame (junk, a tag at the end), the
// walk finds its way back only to a header that the next frame's header confirms.
// Threads: any; reads the backing only (DemuxerBytes::ReadBacking), so it may run beside the demuxer.

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/audio/DemuxerBytes.h"

namespace orvo::audio {

// One MPEG audio frame header, from its four bytes.
struct Mp3FrameHeader {
    uint32_t sample_rate = 0;  // Hz
    uint32_t samples = 0;      // per channel, in this frame
    uint32_t bytes = 0;        // the whole frame, header included
    uint32_t format = 0;       // version, layer and sample rate bits: equal for frames of one stream
};

// Nothing for bytes that are no frame header (free format included: it states no frame size).
std::optional<Mp3FrameHeader> ParseMp3FrameHeader(const uint8_t bytes[4]);

struct Mp3Walk {
    int64_t samples = 0;  // per channel, at the first frame's sample rate
    int64_t frames = 0;
    uint32_t sample_rate = 0;
};

// The frames of the backing from `start` to its end. Nothing when no frame is found, or when `stop` is
// set meanwhile (checked between blocks) or the file cannot be read.
std::optional<Mp3Walk> WalkMp3Frames(const DemuxerBytes& bytes, int64_t start, const std::atomic<bool>& stop);

}  // namespace orvo::audio
