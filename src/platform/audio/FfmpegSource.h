#pragma once
// A Source decoded by FFmpeg (libavformat, libavcodec, libswresample) from a file or from memory.
// Frames are counted from the first sample the decoder delivers, after the encoder delay that the
// container announces has been dropped; a container that states a sample-accurate duration (MP4 edit
// lists, FLAC, WAV, Ogg) also trims the padding at the end. Seeks are exact: the decoder is placed
// before the target and decodes forward to it.
// The demuxer reads the file without the pictures it would otherwise read whole at every open
// (PictureSkip.h). A length the container only estimates is measured: an MPEG audio stream's by walking
// its frame headers (Mp3FrameWalk.h) on a thread of its own that the open waits for a short while (the
// length comes in later from a slower disk) or, asked to, until it ends; any other's by counting
// packets at the open.
// Threads: one channel's source, used under the library lock only; the walk's thread reads the file
// and hands its result over through m_length_walk. StopWholeWalkWaits from any thread (an atomic).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/Mp3FrameWalk.h"
#include "platform/audio/Source.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace orvo::audio {

struct FfmpegApi;
class DemuxerBytes;

// How long an open waits for the frame-header walk: kShort answers a click in time (the length may
// come in later); kWhole waits for the walk to end, bounded by the stream's size (a reader of at
// least 4 MB/s) and cut short by StopWholeWalkWaits.
enum class LengthWait { kShort, kWhole };

class FfmpegSource final : public Source {
  public:
    // nullptr when the file is missing, holds no audio stream, or its first frame does not decode, and
    // when FFmpeg cannot be loaded (FfmpegLibrary.h: the first open loads it).
    // `offset` bytes at the start of the file are skipped (the stream begins there).
    static std::unique_ptr<FfmpegSource> OpenFile(const std::string& native_path, uint64_t offset,
                                                  LengthWait wait = LengthWait::kShort);
    static std::unique_ptr<FfmpegSource> OpenMemory(std::shared_ptr<const std::vector<uint8_t>> data,
                                                    const std::string& name_hint, LengthWait wait = LengthWait::kShort);
    // While `stop` holds, kWhole opens waiting now stop waiting within 20 ms and later ones wait
    // as kShort does.
    static void StopWholeWalkWaits(bool stop);
    ~FfmpegSource() override;

    // Takes in a length measured since the open.
    const SourceInfo& Info() const override;
    size_t Read(float* out, size_t frames) override;
    bool Seek(uint64_t frame) override;
    int64_t FileSize() const override;
    int64_t FilePosition() const override;
    const std::string& Id3v1() const override { return m_id3v1; }

  private:
    // A stream's length in frames counted from its packets, from the first packet on; scaled from the
    // part read when the stream is longer than the count goes (`whole` false). `walked`: every frame
    // header was read (Mp3FrameWalk.h) and every frame is of the output's rate and of one format, so the
    // count is the length that plays.
    struct PacketCount {
        int64_t frames = 0;
        bool whole = true;
        bool walked = false;
    };

    explicit FfmpegSource(const FfmpegApi& ff);
    bool Open(const std::string& url_hint);
    bool OpenDemuxer();
    void CloseDemuxer();
    // Reads the demuxer to the end (or its bound); nothing when a packet states no duration.
    std::optional<PacketCount> CountPackets();
    // m_info.length and m_cap from the container's duration or the count; after the first frame.
    void SetLength(const std::optional<PacketCount>& counted);
    // The frames that play of a count from the first packet on; after the first frame.
    uint64_t CountedLength(int64_t frames) const;
    // The count from the walk's result at the output rate; nothing when it failed.
    std::optional<PacketCount> TakeLengthWalk() const;
    // True when the walk started at `start` has ended within the wait m_length_wait allows.
    bool WaitForLengthWalk(std::chrono::steady_clock::time_point start) const;
    // Decodes the next frame into m_pending; false at the end of the stream.
    bool DecodeFrame();
    bool ConvertFrame();
    bool SeekOnce(uint64_t frame, uint64_t preroll, bool* overshot);
    void ReachedEnd();

    const FfmpegApi* m_ff;
    std::unique_ptr<DemuxerBytes> m_bytes;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_swr = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;

    mutable SourceInfo m_info;  // the length changes in Info() when the walk's result comes in
    std::string m_id3v1;
    std::string m_url_hint;
    bool m_lossless = false;
    bool m_reopen_to_seek = false;
    bool m_coarse_times = false;
    int m_frame_grid = 0;     // samples per frame when the codec's frames are all alike
    bool m_cap = false;       // stop at m_info.length (the container's sample-accurate duration)
    int64_t m_first_pts = 0;  // pts of the first decoded frame, in the stream's time base
    bool m_have_first_pts = false;
    int64_t m_first_packet_pts = 0;  // pts of the stream's first packet (AV_NOPTS_VALUE when it has none)
    bool m_have_first_packet = false;
    bool m_input_done = false;  // the demuxer has no more packets; the decoder is being drained
    bool m_ended = false;
    bool m_after_seek = false;     // the next frame's index comes from its pts
    int64_t m_next_index = 0;      // frame index of the next decoded sample
    uint64_t m_discard_until = 0;  // drop decoded frames before this index (exact seeks)

    // The frame-header walk from the open until Info() takes its result in; stopped when the source goes.
    mutable std::future<std::optional<Mp3Walk>> m_length_walk;
    std::atomic<bool> m_stop_walk{false};
    LengthWait m_length_wait = LengthWait::kShort;

    // Samples that need no zero-filling before they are written over.
    class SampleBuffer {
      public:
        size_t size() const { return m_size; }
        float* data() { return m_data.get(); }
        const float* data() const { return m_data.get(); }
        void clear() { m_size = 0; }
        // Room for `count` more samples after the present ones, uninitialised; the size includes them.
        float* Grow(size_t count);
        void Shrink(size_t size) { m_size = size < m_size ? size : m_size; }

      private:
        std::unique_ptr<float[]> m_data;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };

    // Converted frames waiting to be read: m_pending[m_pending_pos...], starting at m_pending_index.
    SampleBuffer m_pending;
    size_t m_pending_pos = 0;
    uint64_t m_pending_index = 0;

    // Swresample input shape, to rebuild the converter when a frame changes it.
    int m_swr_format = -1;
    int m_swr_rate = 0;
    int m_swr_channels = 0;
};

}  // namespace orvo::audio
