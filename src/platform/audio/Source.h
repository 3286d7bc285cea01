#pragma once
// A decoded sound source: float frames at the source's own rate. FFmpeg decodes most formats; codec
// plug-ins decode the rest. A source belongs to one channel; callers hold the library lock.

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvo::audio {

struct SourceInfo {
    uint32_t rate = 0;          // Hz
    uint32_t channels = 0;      // the source's own channel count (the byte unit counts these)
    uint32_t out_channels = 0;  // channels of the frames Read gives: 1 or 2 (more are mixed down to 2)
    uint64_t length = 0;        // frames
    bool length_exact = false;  // false: an estimate until Read reaches the end
};

class Source {
  public:
    virtual ~Source() = default;
    Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    virtual const SourceInfo& Info() const = 0;
    // Up to `frames` interleaved frames (Info().out_channels each) into out; fewer only at the end,
    // 0 once the end is reached. The frames follow on from the last Read or Seek.
    virtual size_t Read(float* out, size_t frames) = 0;
    // The next Read starts exactly at `frame` (frames past the end give an immediate end).
    virtual bool Seek(uint64_t frame) = 0;
    // The file's size in bytes and the decoder's read position in it; -1 when unknown.
    virtual int64_t FileSize() const { return -1; }
    virtual int64_t FilePosition() const { return -1; }
    // The raw 128-byte ID3v1 block at the file's end ("TAG"...), empty when there is none.
    virtual const std::string& Id3v1() const {
        static const std::string empty;
        return empty;
    }
};

}  // namespace orvo::audio
