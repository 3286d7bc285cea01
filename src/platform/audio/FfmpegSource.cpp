#include "platform/audio/FfmpegSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <string_view>

#include "platform/audio/DemuxerBytes.h"
#include "platform/audio/FfmpegLibrary.h"
#include "platform/audio/PictureSkip.h"
#include "platform/kernel/Log.h"

namespace orvo::audio {

namespace {

constexpr int kIoBufferSize = 64 * 1024;
// Bytes of packets in a row that the decoder refuses after which the rest of the stream counts as
// unreadable: a damaged stretch inside a song (false MPEG frame headers) is stepped over, and a file
// that holds no sound is given up within a bounded read.
constexpr int64_t kMaxBadBytes = 1 << 20;
// Lossy decoders are placed this many frames before a seek target (bit reservoir, MDCT overlap).
constexpr uint64_t kLossyPreroll = 8192;
// Packets and bytes read to count a duration the container only estimates (formats other than MPEG
// audio): about 6 minutes of AAC, read in some tens of milliseconds; a longer stream's count is scaled
// by its bytes.
constexpr int kMaxCountedPackets = 16384;
constexpr int64_t kMaxCountedBytes = 32 << 20;
// How long the open waits for the frame-header walk: a song starts on the UI thread, whose click is
// to be answered within 300 ms. A 2-hour MP3 from the page cache or a local SSD is walked within it.
constexpr std::chrono::milliseconds kLengthWalkWait{200};
// The whole walk's wait (LengthWait::kWhole): a base for a small file on a slow device, and a time per
// MiB that a USB stick, a network share or a disk spinning up reads well within (4 MiB/s). A 369 MiB
// 10-hour MP3 may take 94 s.
constexpr std::chrono::milliseconds kWholeWalkBase{2000};
constexpr std::chrono::milliseconds kWholeWalkPerMegabyte{250};
// How often a whole walk's wait looks at the stop setting.
constexpr std::chrono::milliseconds kWholeWaitSlice{20};

std::atomic<bool> s_whole_waits_stopped{false};

AVRational FrameBase(uint32_t rate) {
    return AVRational{1, static_cast<int>(rate)};
}

bool IsLossless(const FfmpegApi& ff, AVCodecID id) {
    const AVCodecDescriptor* d = ff.codec_descriptor_get(id);
    return d && (d->props & AV_CODEC_PROP_LOSSLESS) && !(d->props & AV_CODEC_PROP_LOSSY);
}

bool IsMpegAudio(AVCodecID id) {
    return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3;
}

// Takes the streams the player never decodes (cover pictures, video, subtitles) out before the streams
// are probed: the probe opens a decoder for each stream and decodes its first frame, and a 65-byte
// cover claiming 8000x8000 pixels costs 192 MB there. Discarding alone does not stop the probe; a
// stream marked as data without a codec is neither decoded nor waited for. Data streams and streams
// of a kind not known yet stay, since the probe may find them to be sound (MPEG-TS).
void SetAsidePictureAndVideoStreams(AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* st = format->streams[i];
        const AVMediaType type = st->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_SUBTITLE &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            continue;
        }
        st->discard = AVDISCARD_ALL;
        st->codecpar->codec_type = AVMEDIA_TYPE_DATA;
        st->codecpar->codec_id = AV_CODEC_ID_NONE;
    }
}

int ReadPacket(void* opaque, uint8_t* buf, int size) {
    return static_cast<DemuxerBytes*>(opaque)->Read(buf, size);
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence) {
    return static_cast<DemuxerBytes*>(opaque)->Seek(offset, whence);
}

}  // namespace

float* FfmpegSource::SampleBuffer::Grow(size_t count) {
    if (m_size + count > m_capacity) {
        const size_t capacity = std::max(m_size + count, m_capacity * 2);
        auto bigger = std::make_unique_for_overwrite<float[]>(capacity);
        if (m_size) std::memcpy(bigger.get(), m_data.get(), m_size * sizeof(float));
        m_data = std::move(bigger);
        m_capacity = capacity;
    }
    float* at = m_data.get() + m_size;
    m_size += count;
    return at;
}

FfmpegSource::FfmpegSource(const FfmpegApi& ff) : m_ff(&ff) {}

FfmpegSource::~FfmpegSource() {
    // The walk reads m_bytes: it ends before they go.
    m_stop_walk = true;
    if (m_length_walk.valid()) m_length_walk.wait();
    CloseDemuxer();
    m_ff->frame_free(&m_frame);
    m_ff->packet_free(&m_packet);
}

void FfmpegSource::StopWholeWalkWaits(bool stop) {
    s_whole_waits_stopped = stop;
}

std::unique_ptr<FfmpegSource> FfmpegSource::OpenFile(const std::string& native_path, uint64_t offset, LengthWait wait) {
    const FfmpegApi* ff = Ffmpeg();
    if (!ff) return nullptr;
    const int fd = ::open(native_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || offset > static_cast<uint64_t>(st.st_size)) {
        ::close(fd);
        return nullptr;
    }
    const auto base = static_cast<int64_t>(offset);
    auto bytes = std::make_unique<DemuxerBytes>(fd, base, st.st_size - base);

    std::unique_ptr<FfmpegSource> source(new FfmpegSource(*ff));
    // An ID3v1 block sits in the last 128 bytes of the file.
    if (bytes->BackingSize() >= 128) {
        char tag[128];
        if (::pread(fd, tag, sizeof tag, st.st_size - 128) == 128 && std::memcmp(tag, "TAG", 3) == 0) {
            source->m_id3v1.assign(tag, sizeof tag);
        }
    }
    source->m_bytes = std::move(bytes);
    source->m_length_wait = wait;
    if (!source->Open(native_path)) return nullptr;
    return source;
}

std::unique_ptr<FfmpegSource> FfmpegSource::OpenMemory(std::shared_ptr<const std::vector<uint8_t>> data,
                                                       const std::string& name_hint, LengthWait wait) {
    const FfmpegApi* ff = Ffmpeg();
    if (!ff || !data || data->empty()) return nullptr;
    std::unique_ptr<FfmpegSource> source(new FfmpegSource(*ff));
    if (data->size() >= 128 && std::memcmp(data->data() + data->size() - 128, "TAG", 3) == 0) {
        source->m_id3v1.assign(reinterpret_cast<const char*>(data->data() + data->size() - 128), 128);
    }
    source->m_bytes = std::make_unique<DemuxerBytes>(std::move(data));
    source->m_length_wait = wait;
    if (!source->Open(name_hint)) return nullptr;
    return source;
}

void FfmpegSource::CloseDemuxer() {
    m_ff->swr_free(&m_swr);
    m_swr_format = -1;
    m_ff->codec_free_context(&m_codec);
    m_ff->format_close_input(&m_format);
    if (m_io) {
        m_ff->freep(&m_io->buffer);
        m_ff->io_context_free(&m_io);
    }
}

bool FfmpegSource::OpenDemuxer() {
    m_bytes->Rewind();
    auto* buffer = static_cast<unsigned char*>(m_ff->malloc(kIoBufferSize));
    if (!buffer) return false;
    m_io = m_ff->io_alloc_context(buffer, kIoBufferSize, 0, m_bytes.get(), ReadPacket, nullptr, SeekBytes);
    if (!m_io) {
        m_ff->free(buffer);
        return false;
    }
    m_format = m_ff->format_alloc_context();
    if (!m_format) return false;
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The url only serves as a hint (file extension) for probing; the bytes come from m_io.
    if (m_ff->format_open_input(&m_format, m_url_hint.c_str(), nullptr, nullptr) < 0) {
        m_format = nullptr;  // freed by avformat_open_input on failure
        return false;
    }
    SetAsidePictureAndVideoStreams(m_format);
    if (m_ff->format_find_stream_info(m_format, nullptr) < 0) return false;
    m_stream = m_ff->find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_stream < 0) return false;
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        if (static_cast<int>(i) != m_stream) m_format->streams[i]->discard = AVDISCARD_ALL;
    }
    AVStream* st = m_format->streams[m_stream];
    const AVCodec* codec = m_ff->codec_find_decoder(st->codecpar->codec_id);
    if (!codec) return false;
    m_codec = m_ff->codec_alloc_context3(codec);
    if (!m_codec || m_ff->codec_parameters_to_context(m_codec, st->codecpar) < 0) return false;
    m_codec->pkt_timebase = st->time_base;
    if (m_ff->codec_open2(m_codec, codec, nullptr) < 0) return false;
    if (m_codec->sample_rate <= 0 || m_codec->ch_layout.nb_channels <= 0) return false;
    if (!m_packet) m_packet = m_ff->packet_alloc();
    if (!m_frame) m_frame = m_ff->frame_alloc();
    if (!m_packet || !m_frame) return false;
    // The Ogg demuxer can label the packets after a seek with the times of other packets once it has
    // read further (pages holding many packets); a fresh demuxer seeks right.
    m_reopen_to_seek = std::string_view(m_format->iformat->name) == "ogg";
    // Times counted in units longer than a sample (ASF's milliseconds) place a frame only roughly.
    m_coarse_times = av_q2d(st->time_base) * m_codec->sample_rate > 1.0;
    return true;
}

bool FfmpegSource::Open(const std::string& url_hint) {
    m_url_hint = url_hint;
    m_bytes->SetPieces(PiecesWithoutPictures(*m_bytes));
    if (!OpenDemuxer()) return false;
    // A duration that the container only estimates (from the bit rate, or from the timestamps it found
    // near the end) is measured instead: an MPEG audio stream's frame headers are walked beside the rest
    // of the open; other streams' packets are counted, and the demuxer then starts again.
    std::optional<PacketCount> counted;
    const auto start = std::chrono::steady_clock::now();
    if (m_format->duration_estimation_method != AVFMT_DURATION_FROM_STREAM) {
        if (std::string_view(m_format->iformat->name) == "mp3") {
            const DemuxerBytes* bytes = m_bytes.get();
            const int64_t from = SoundStart(*bytes);
            m_length_walk = std::async(
                std::launch::async, [bytes, from, stop = &m_stop_walk] { return WalkMp3Frames(*bytes, from, *stop); });
        } else {
            counted = CountPackets();
            CloseDemuxer();
            if (!OpenDemuxer()) return false;
        }
    }
    const AVStream* st = m_format->streams[m_stream];
    m_lossless = IsLossless(*m_ff, st->codecpar->codec_id);
    m_info.rate = static_cast<uint32_t>(m_codec->sample_rate);
    m_info.channels = static_cast<uint32_t>(m_codec->ch_layout.nb_channels);
    m_info.out_channels = m_info.channels == 1 ? 1 : 2;

    // An undecodable file is refused here rather than failing at play time.
    if (!DecodeFrame()) return false;
    if (m_length_walk.valid() && WaitForLengthWalk(start)) counted = TakeLengthWalk();
    SetLength(counted);
    return true;
}

bool FfmpegSource::WaitForLengthWalk(std::chrono::steady_clock::time_point start) const {
    using std::chrono::steady_clock;
    const auto ready = [&](steady_clock::time_point until) {
        return m_length_walk.wait_until(until) == std::future_status::ready;
    };
    if (m_length_wait == LengthWait::kShort || s_whole_waits_stopped) return ready(start + kLengthWalkWait);
    const int64_t megabytes = m_bytes->BackingSize() >> 20;
    const steady_clock::time_point deadline = start + kWholeWalkBase + kWholeWalkPerMegabyte * megabytes;
    while (!s_whole_waits_stopped) {
        const steady_clock::time_point until = std::min(steady_clock::now() + kWholeWaitSlice, deadline);
        if (ready(until)) return true;
        if (until >= deadline) {
            OrvoLog("audio", "the frame headers of %s were not walked within %lld ms", m_url_hint.c_str(),
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - start).count()));
            return false;
        }
    }
    return false;
}

std::optional<FfmpegSource::PacketCount> FfmpegSource::TakeLengthWalk() const {
    const std::optional<Mp3Walk> walk = m_length_walk.get();
    if (!walk) {
        OrvoLog("audio", "the frame headers of %s give no length", m_url_hint.c_str());
        return std::nullopt;
    }
    // Frames of another rate are resampled to the output rate, and the resampler's joins move the count
    // by some samples: the length of a file whose frames change format is a close estimate.
    const bool exact = walk->one_format && walk->sample_rate == m_info.rate;
    return PacketCount{walk->SamplesAt(m_info.rate), true, exact};
}

const SourceInfo& FfmpegSource::Info() const {
    if (m_length_walk.valid() && m_length_walk.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        const std::optional<PacketCount> counted = TakeLengthWalk();
        // The decoder's own end, once reached, is the length already.
        if (counted && !m_ended) {
            m_info.length = CountedLength(counted->frames);
            m_info.length_exact = counted->walked;
        }
    }
    return m_info;
}

std::optional<FfmpegSource::PacketCount> FfmpegSource::CountPackets() {
    const AVRational time_base = m_format->streams[m_stream]->time_base;
    const AVRational frame_base = FrameBase(static_cast<uint32_t>(m_codec->sample_rate));
    PacketCount count;
    int64_t first_byte = -1;
    int64_t bytes_end = -1;
    for (int read = 0;; ++read) {
        if (read == kMaxCountedPackets || m_bytes->RowPosition() > kMaxCountedBytes) {
            count.whole = false;
            break;
        }
        if (m_ff->read_frame(m_format, m_packet) < 0) break;
        if (m_packet->stream_index == m_stream) {
            const int64_t duration = m_packet->duration;
            if (m_packet->pos >= 0) {
                if (first_byte < 0) first_byte = m_packet->pos;
                bytes_end = m_packet->pos + m_packet->size;
            }
            m_ff->packet_unref(m_packet);
            if (duration <= 0) return std::nullopt;  // a packet of unknown length: nothing to count
            // Packet by packet: a time base coarser than a sample (MPEG-TS's 90 kHz) rounds each one.
            count.frames += m_ff->rescale_q(duration, time_base, frame_base);
        } else {
            m_ff->packet_unref(m_packet);
        }
    }
    if (!count.whole) {
        // The rest of the stream at the bit rate of the part counted.
        if (first_byte < 0 || bytes_end <= first_byte) return std::nullopt;
        const double scale =
            static_cast<double>(m_bytes->RowSize() - first_byte) / static_cast<double>(bytes_end - first_byte);
        count.frames = static_cast<int64_t>(static_cast<double>(count.frames) * scale);
    }
    return count;
}

void FfmpegSource::SetLength(const std::optional<PacketCount>& counted) {
    const AVStream* st = m_format->streams[m_stream];
    const AVRational frame_base = FrameBase(m_info.rate);
    auto frames = [&](int64_t duration) {
        return static_cast<uint64_t>(std::max<int64_t>(0, m_ff->rescale_q(duration, st->time_base, frame_base)));
    };
    m_cap = false;
    // Timestamps found near the end of a long stream beat a count scaled by its bit rate.
    const bool use_count =
        counted && (counted->whole || m_format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE);
    if (use_count) {
        m_info.length = CountedLength(counted->frames);
    } else if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
        // The stream's duration less the start that the decoder drops (MP3's encoder delay, which the
        // demuxer states as a start time past the first packet). A timeline that begins late (MPEG-TS
        // starts at 1.4 s) has its duration counted from its start already.
        int64_t d = st->duration;
        if (st->start_time != AV_NOPTS_VALUE && m_first_packet_pts != AV_NOPTS_VALUE) {
            d -= std::max<int64_t>(0, st->start_time - std::max<int64_t>(m_first_packet_pts, 0));
        }
        m_info.length = frames(d);
        // A time base that counts whole samples means the container states the exact sample count;
        // decoding stops there, which drops the padding of the last packet (MP4 edit lists).
        const bool sample_accurate =
            st->time_base.num == 1 && st->time_base.den > 0 && st->time_base.den % static_cast<int>(m_info.rate) == 0;
        m_cap = sample_accurate && m_format->duration_estimation_method == AVFMT_DURATION_FROM_STREAM;
    } else if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0) {
        m_info.length =
            static_cast<uint64_t>(m_ff->rescale_q(m_format->duration, AV_TIME_BASE_Q, FrameBase(m_info.rate)));
    }
    // A walk over every frame is the length that plays.
    m_info.length_exact = m_cap || (use_count && counted->walked);
}

uint64_t FfmpegSource::CountedLength(int64_t frames) const {
    // Counted from the first packet; the decoder's first sample may come later (a start it drops).
    int64_t dropped = 0;
    if (m_first_packet_pts != AV_NOPTS_VALUE) dropped = std::max<int64_t>(0, m_first_pts - m_first_packet_pts);
    const AVRational time_base = m_format->streams[m_stream]->time_base;
    dropped = m_ff->rescale_q(dropped, time_base, FrameBase(m_info.rate));
    return static_cast<uint64_t>(std::max<int64_t>(0, frames - dropped));
}

bool FfmpegSource::ConvertFrame() {
    AVFrame* f = m_frame;
    if (f->nb_samples <= 0) return true;
    AVChannelLayout in_layout{};
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels <= 0) {
        m_ff->channel_layout_default(
            &in_layout, f->ch_layout.nb_channels > 0 ? f->ch_layout.nb_channels : static_cast<int>(m_info.channels));
    } else if (m_ff->channel_layout_copy(&in_layout, &f->ch_layout) < 0) {
        return false;
    }
    // The MPEG audio decoder labels the first frame after a change of sample rate (files joined from
    // parts) with the rate before it; its context holds the rate of the frame just decoded.
    int in_rate = f->sample_rate;
    if (IsMpegAudio(m_codec->codec_id) && m_codec->sample_rate > 0) in_rate = m_codec->sample_rate;
    if (in_rate <= 0) in_rate = static_cast<int>(m_info.rate);
    if (!m_swr || f->format != m_swr_format || in_rate != m_swr_rate || in_layout.nb_channels != m_swr_channels) {
        m_ff->swr_free(&m_swr);
        AVChannelLayout out_layout{};
        m_ff->channel_layout_default(&out_layout, static_cast<int>(m_info.out_channels));
        const int r =
            m_ff->swr_alloc_set_opts2(&m_swr, &out_layout, AV_SAMPLE_FMT_FLT, static_cast<int>(m_info.rate), &in_layout,
                                      static_cast<AVSampleFormat>(f->format), in_rate, 0, nullptr);
        m_ff->channel_layout_uninit(&out_layout);
        if (r < 0 || m_ff->swr_init(m_swr) < 0) {
            m_ff->channel_layout_uninit(&in_layout);
            m_ff->swr_free(&m_swr);
            return false;
        }
        m_swr_format = f->format;
        m_swr_rate = in_rate;
        m_swr_channels = in_layout.nb_channels;
    }
    m_ff->channel_layout_uninit(&in_layout);
    const int capacity = m_ff->swr_get_out_samples(m_swr, f->nb_samples);
    if (capacity <= 0) return true;
    const size_t oc = m_info.out_channels;
    const size_t old = m_pending.size();
    auto* out = reinterpret_cast<uint8_t*>(m_pending.Grow(static_cast<size_t>(capacity) * oc));
    const int got =
        m_ff->swr_convert(m_swr, &out, capacity, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    m_pending.Shrink(old + static_cast<size_t>(std::max(got, 0)) * oc);
    return got >= 0;
}

bool FfmpegSource::DecodeFrame() {
    int64_t bad = 0;
    for (;;) {
        const int r = m_ff->codec_receive_frame(m_codec, m_frame);
        if (r == 0) break;
        if (r != AVERROR(EAGAIN) || m_input_done) return false;  // drained, or a broken decoder
        if (m_ff->read_frame(m_format, m_packet) < 0) {
            m_input_done = true;
            m_ff->codec_send_packet(m_codec, nullptr);  // drain the frames the decoder still holds
            continue;
        }
        if (m_packet->stream_index != m_stream) {
            m_ff->packet_unref(m_packet);
            continue;
        }
        if (!m_have_first_packet) {
            m_have_first_packet = true;
            m_first_packet_pts = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
        }
        const int s = m_ff->codec_send_packet(m_codec, m_packet);
        const int size = m_packet->size;
        m_ff->packet_unref(m_packet);
        // Corrupt packets are skipped.
        if (s < 0 && s != AVERROR(EAGAIN) && (bad += std::max(size, 1)) > kMaxBadBytes) return false;
    }

    const AVStream* st = m_format->streams[m_stream];
    const int64_t pts = m_frame->pts != AV_NOPTS_VALUE ? m_frame->pts : m_frame->best_effort_timestamp;
    if (!m_have_first_pts) {
        m_have_first_pts = true;
        m_first_pts = pts != AV_NOPTS_VALUE ? pts : 0;
        m_frame_grid = m_codec->frame_size > 0 ? m_codec->frame_size : m_frame->nb_samples;
    }
    // Frames follow on by count; only the first one after a seek is placed by its timestamp. Frames
    // before the first one (encoder priming that a seek to the start reaches) have negative indexes.
    int64_t index = m_next_index;
    if (m_after_seek && pts != AV_NOPTS_VALUE) {
        index = m_ff->rescale_q(pts - m_first_pts, st->time_base, FrameBase(m_info.rate));
        // Codecs of a fixed frame size lay frames on a grid of that size: a rough time is snapped to it.
        if (m_coarse_times && m_frame_grid > 1) {
            const int64_t size = m_frame_grid;
            index = (index >= 0 ? index + size / 2 : index - size / 2) / size * size;
        }
    }
    m_after_seek = false;

    m_pending.clear();
    m_pending_pos = 0;
    const bool ok = ConvertFrame();
    m_ff->frame_unref(m_frame);
    if (!ok) return false;
    const auto frames = static_cast<int64_t>(m_pending.size() / m_info.out_channels);
    m_next_index = index + frames;
    if (index < 0) {
        const int64_t drop = std::min(-index, frames);
        m_pending_pos = static_cast<size_t>(drop) * m_info.out_channels;
        index += drop;
    }
    m_pending_index = static_cast<uint64_t>(std::max<int64_t>(index, 0));
    return true;
}

size_t FfmpegSource::Read(float* out, size_t frames) {
    const size_t oc = m_info.out_channels;
    size_t done = 0;
    while (done < frames && !m_ended) {
        size_t avail = (m_pending.size() - m_pending_pos) / oc;
        if (avail == 0) {
            if (!DecodeFrame()) {
                ReachedEnd();
                break;
            }
            continue;
        }
        // Frames before a seek target are dropped.
        if (m_pending_index < m_discard_until) {
            const size_t drop = static_cast<size_t>(std::min<uint64_t>(avail, m_discard_until - m_pending_index));
            m_pending_pos += drop * oc;
            m_pending_index += drop;
            continue;
        }
        m_discard_until = 0;
        if (m_cap && m_pending_index >= m_info.length) {
            ReachedEnd();
            break;
        }
        size_t n = std::min(avail, frames - done);
        if (m_cap) n = static_cast<size_t>(std::min<uint64_t>(n, m_info.length - m_pending_index));
        std::memcpy(out + done * oc, m_pending.data() + m_pending_pos, n * oc * sizeof(float));
        m_pending_pos += n * oc;
        m_pending_index += n;
        done += n;
    }
    return done;
}

void FfmpegSource::ReachedEnd() {
    if (m_ended) return;
    m_ended = true;
    // The decoder's end is the true length (an estimate from the container is replaced).
    const auto decoded = static_cast<uint64_t>(std::max<int64_t>(m_next_index, 0));
    m_info.length = m_cap ? std::min(m_info.length, decoded) : decoded;
    m_info.length_exact = true;
}

bool FfmpegSource::SeekOnce(uint64_t frame, uint64_t preroll, bool* overshot) {
    *overshot = false;
    m_discard_until = 0;
    if (m_reopen_to_seek) {
        CloseDemuxer();
        if (!OpenDemuxer()) return false;
    }
    const AVStream* st = m_format->streams[m_stream];
    // The start may lie before the first frame: a lossy decoder needs the priming packets too.
    const int64_t start = static_cast<int64_t>(frame) - static_cast<int64_t>(preroll);
    const int64_t ts = m_ff->rescale_q(start, FrameBase(m_info.rate), st->time_base) + m_first_pts;
    if (m_ff->seek_frame(m_format, m_stream, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        if (start > 0) return false;
        // Some demuxers cannot seek by time; the start of the data is always reachable.
        if (m_ff->seek_frame(m_format, m_stream, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD) < 0) return false;
    }
    m_ff->codec_flush_buffers(m_codec);
    m_input_done = false;
    m_ended = false;
    m_after_seek = true;
    if (!DecodeFrame()) {
        // Nothing decodes after the landing point: the end (the length keeps its estimate).
        m_pending.clear();
        m_pending_pos = 0;
        m_pending_index = frame;
        m_ended = true;
        return true;
    }
    if (m_pending_index > frame) {
        *overshot = true;
        return false;
    }
    m_discard_until = frame;
    return true;
}

bool FfmpegSource::Seek(uint64_t frame) {
    const SourceInfo& info = Info();
    if (info.length_exact && frame >= info.length) {
        // At or past the end: nothing more to read.
        m_pending.clear();
        m_pending_pos = 0;
        m_pending_index = m_info.length;
        m_ended = true;
        return frame == m_info.length;
    }
    uint64_t preroll = 0;
    if (!m_lossless)
        preroll = std::max<uint64_t>(kLossyPreroll, 2 * static_cast<uint64_t>(std::max(0, m_codec->seek_preroll)));
    for (int attempt = 0; attempt < 4; ++attempt) {
        bool overshot = false;
        if (SeekOnce(frame, preroll, &overshot)) return true;
        if (!overshot) break;
        preroll = preroll * 8 + 8192;
    }
    // The demuxer lands past the target however early we ask: decode forward from the start.
    bool overshot = false;
    if (!SeekOnce(0, 0, &overshot) || overshot) return false;
    m_discard_until = frame;
    return true;
}

int64_t FfmpegSource::FileSize() const {
    return m_bytes ? m_bytes->BackingSize() : -1;
}

int64_t FfmpegSource::FilePosition() const {
    return m_bytes ? m_bytes->BackingPosition() : -1;
}

}  // namespace orvo::audio
