#pragma once
// Internal to the audio folder. The FFmpeg functions the decoder calls, bound from libavutil,
// libswresample, libavcodec and libavformat when the first stream is opened rather than when the
// library is loaded: the FFmpeg family with its codecs and network libraries (about 15 MB resident)
// is mapped only once a song is decoded. A family that cannot be loaded leaves one line in the
// diagnostics log and every stream is refused as one in a format no decoder reads.
// Threads: any; the table is loaded once under a mutex and never changes after (but for the test
// hook below).

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace orvo::audio {

struct FfmpegApi {
    decltype(&::av_log_set_level) log_set_level;
    decltype(&::av_malloc) malloc;
    decltype(&::av_free) free;
    decltype(&::av_freep) freep;
    decltype(&::av_rescale_q) rescale_q;
    decltype(&::av_frame_alloc) frame_alloc;
    decltype(&::av_frame_free) frame_free;
    decltype(&::av_frame_unref) frame_unref;
    decltype(&::av_channel_layout_copy) channel_layout_copy;
    decltype(&::av_channel_layout_default) channel_layout_default;
    decltype(&::av_channel_layout_uninit) channel_layout_uninit;
    decltype(&::swr_alloc_set_opts2) swr_alloc_set_opts2;
    decltype(&::swr_init) swr_init;
    decltype(&::swr_free) swr_free;
    decltype(&::swr_get_out_samples) swr_get_out_samples;
    decltype(&::swr_convert) swr_convert;
    decltype(&::av_packet_alloc) packet_alloc;
    decltype(&::av_packet_free) packet_free;
    decltype(&::av_packet_unref) packet_unref;
    decltype(&::avcodec_descriptor_get) codec_descriptor_get;
    decltype(&::avcodec_find_decoder) codec_find_decoder;
    decltype(&::avcodec_alloc_context3) codec_alloc_context3;
    decltype(&::avcodec_free_context) codec_free_context;
    decltype(&::avcodec_parameters_to_context) codec_parameters_to_context;
    decltype(&::avcodec_open2) codec_open2;
    decltype(&::avcodec_send_packet) codec_send_packet;
    decltype(&::avcodec_receive_frame) codec_receive_frame;
    decltype(&::avcodec_flush_buffers) codec_flush_buffers;
    decltype(&::avio_alloc_context) io_alloc_context;
    decltype(&::avio_context_free) io_context_free;
    decltype(&::avformat_alloc_context) format_alloc_context;
    decltype(&::avformat_open_input) format_open_input;
    decltype(&::avformat_find_stream_info) format_find_stream_info;
    decltype(&::avformat_close_input) format_close_input;
    decltype(&::av_find_best_stream) find_best_stream;
    decltype(&::av_read_frame) read_frame;
    decltype(&::av_seek_frame) seek_frame;
};

// The libraries' names, each with the major version the layer was built against.
struct FfmpegLibraryNames {
    std::string avutil;
    std::string swresample;
    std::string avcodec;
    std::string avformat;
};
FfmpegLibraryNames BuiltFfmpegLibraryNames();

// The table, loaded on the first call; nullptr when a library or function is missing (logged once).
const FfmpegApi* Ffmpeg();

// Tests: the next Ffmpeg() call loads from these names (BuiltFfmpegLibraryNames() restores). Only
// while no stream is open.
void ReloadFfmpegForTesting(const FfmpegLibraryNames& names);

}  // namespace orvo::audio
