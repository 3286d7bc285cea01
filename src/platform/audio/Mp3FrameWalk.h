#pragma once
// The true length of an MPEG audio stream (MP3, MP2) whose file states none (no Xing, Info or VBRI
// header): its frame headers are walked from the first to the last, reading the file once in large
// blocks and decoding nothing. A scale from the bit rate of a part goes wrong for a variable bit rate
// (a quiet start of small frames, a loud one of large frames).
// Every frame that the decoder plays counts, each with its own samples and sample rate: files joined
// from parts change rate, layer or version part way, and the decoder plays them all. A frame whose
// side information the decoder refuses (false frame headers inside the audio) is stepped over
// uncounted. After bytes that are no frame (junk, a tag in the middle), the walk finds its way back
// only to a header that the next frame's header, of the same format, confirms. A last frame cut short
// counts: the decoder plays it whole.
// Threads: any; reads the backing only (DemuxerBytes::ReadBacking), so it may run beside the demuxer.

#include <array>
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
    uint32_t bits = 0;         // the four header bytes, big-endian
};

// Nothing for bytes that are no frame header (free format included: it states no frame size).
std::optional<Mp3FrameHeader> ParseMp3FrameHeader(const uint8_t bytes[4]);

// Bytes from a frame's start that hold its header, checksum and layer III side information.
constexpr size_t kMp3SideInfoEnd = 4 + 2 + 32;

// False when the decoder refuses the frame: layer III side information with a granule of more big
// values than a granule holds, or a window switch of the normal block type. `frame` holds `count`
// bytes from the frame's start (fewer than kMp3SideInfoEnd at a file's end: the rest reads as zeros,
// as in the decoder). Layers I and II always decode.
bool Mp3FrameDecodes(const Mp3FrameHeader& header, const uint8_t* frame, size_t count);

struct Mp3Walk {
    int64_t samples = 0;  // per channel, each frame at its own sample rate
    int64_t frames = 0;
    uint32_t sample_rate = 0;  // the first frame's
    bool one_format = true;    // every frame of the first frame's version, layer and sample rate
    // Samples per channel by sample rate: MPEG-1 44.1, 48, 32 kHz, MPEG-2 halves, MPEG-2.5 quarters.
    std::array<int64_t, 9> samples_by_rate{};

    // The frames the decoder gives at `rate` (Hz; it resamples every frame to one rate): each frame's
    // samples converted from its own rate.
    int64_t SamplesAt(uint32_t rate) const;
};

// The frames of the backing from `start` to its end. Nothing when no frame is found, or when `stop` is
// set meanwhile (checked between blocks) or the file cannot be read.
std::optional<Mp3Walk> WalkMp3Frames(const DemuxerBytes& bytes, int64_t start, const std::atomic<bool>& stop);

}  // namespace orvo::audio
