/*
 * Loads FFmpeg's four shared libraries at run time and binds the functions the audio code calls
 * into one FfmpegApi table. The first Ffmpeg() call does the work under a mutex and keeps the
 * outcome, a table or null, so later calls return it without trying again. ReloadFfmpegForTesting
 * clears that outcome and swaps the library names, so the next call binds afresh. Sonames come
 * from the major versions of the FFmpeg headers the code was compiled against.
 */
#include "platform/audio/FfmpegLibrary.h"

#include <memory>
#include <mutex>

#include "platform/kernel/LibraryBinder.h"
#include "platform/kernel/Log.h"

namespace orvo::audio {
namespace {

// With stem libavutil and major 58 this gives libavutil.so.58.
std::string Soname(const char* stem, int major) {
    return std::string(stem) + ".so." + std::to_string(major);
}

// Process-wide loading state; the names start as the sonames built from the headers.
struct Loaded {
    std::mutex mutex;
    FfmpegLibraryNames names = BuiltFfmpegLibraryNames();
    // Set at the first attempt whether or not it succeeds, so a failed load is not retried until
    // the test reload clears it.
    bool tried = false;
    std::unique_ptr<const FfmpegApi> api;  // null until tried, and after a failed try
};

// A function-local static, created on first use.
Loaded& State() {
    static Loaded loaded;
    return loaded;
}

// Binds every function; false with the first failure logged.
bool Bind(const FfmpegLibraryNames& names, FfmpegApi& api) {
    using orvo::kernel::LibraryBinder;
    // Every binder is created and every symbol bound before any result is checked; the loop at the
    // end then logs the first library whose binder is not Ok, checked in the order avutil,
    // swresample, avcodec, avformat.
    LibraryBinder avutil(names.avutil);
    avutil.Bind(api.log_set_level, "av_log_set_level");
    avutil.Bind(api.malloc, "av_malloc");
    avutil.Bind(api.free, "av_free");
    avutil.Bind(api.freep, "av_freep");
    avutil.Bind(api.rescale_q, "av_rescale_q");
    avutil.Bind(api.frame_alloc, "av_frame_alloc");
    avutil.Bind(api.frame_free, "av_frame_free");
    avutil.Bind(api.frame_unref, "av_frame_unref");
    avutil.Bind(api.channel_layout_copy, "av_channel_layout_copy");
    avutil.Bind(api.channel_layout_default, "av_channel_layout_default");
    avutil.Bind(api.channel_layout_uninit, "av_channel_layout_uninit");
    LibraryBinder swresample(names.swresample);
    swresample.Bind(api.swr_alloc_set_opts2, "swr_alloc_set_opts2");
    swresample.Bind(api.swr_init, "swr_init");
    swresample.Bind(api.swr_free, "swr_free");
    swresample.Bind(api.swr_get_out_samples, "swr_get_out_samples");
    swresample.Bind(api.swr_convert, "swr_convert");
    LibraryBinder avcodec(names.avcodec);
    avcodec.Bind(api.packet_alloc, "av_packet_alloc");
    avcodec.Bind(api.packet_free, "av_packet_free");
    avcodec.Bind(api.packet_unref, "av_packet_unref");
    avcodec.Bind(api.codec_descriptor_get, "avcodec_descriptor_get");
    avcodec.Bind(api.codec_find_decoder, "avcodec_find_decoder");
    avcodec.Bind(api.codec_alloc_context3, "avcodec_alloc_context3");
    avcodec.Bind(api.codec_free_context, "avcodec_free_context");
    avcodec.Bind(api.codec_parameters_to_context, "avcodec_parameters_to_context");
    avcodec.Bind(api.codec_open2, "avcodec_open2");
    avcodec.Bind(api.codec_send_packet, "avcodec_send_packet");
    avcodec.Bind(api.codec_receive_frame, "avcodec_receive_frame");
    avcodec.Bind(api.codec_flush_buffers, "avcodec_flush_buffers");
    LibraryBinder avformat(names.avformat);
    avformat.Bind(api.io_alloc_context, "avio_alloc_context");
    avformat.Bind(api.io_context_free, "avio_context_free");
    avformat.Bind(api.format_alloc_context, "avformat_alloc_context");
    avformat.Bind(api.format_open_input, "avformat_open_input");
    avformat.Bind(api.format_find_stream_info, "avformat_find_stream_info");
    avformat.Bind(api.format_close_input, "avformat_close_input");
    avformat.Bind(api.find_best_stream, "av_find_best_stream");
    avformat.Bind(api.read_frame, "av_read_frame");
    avformat.Bind(api.seek_frame, "av_seek_frame");
    for (const LibraryBinder* library : {&avutil, &swresample, &avcodec, &avformat}) {
        if (!library->Ok()) {
            OrvoLog("audio", "no decoder: FFmpeg could not be loaded (%s); every stream is refused",
                    library->Error().c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

FfmpegLibraryNames BuiltFfmpegLibraryNames() {
    return FfmpegLibraryNames{
        Soname("libavutil", LIBAVUTIL_VERSION_MAJOR), Soname("libswresample", LIBSWRESAMPLE_VERSION_MAJOR),
        Soname("libavcodec", LIBAVCODEC_VERSION_MAJOR), Soname("libavformat", LIBAVFORMAT_VERSION_MAJOR)};
}

const FfmpegApi* Ffmpeg() {
    Loaded& loaded = State();
    // Every call takes the mutex, so concurrent first calls bind only once and the cached pointer
    // is read under it.
    std::lock_guard lock(loaded.mutex);
    if (!loaded.tried) {
        loaded.tried = true;
        // The table is filled in a local and moved into the state only when Bind reports success,
        // so a partly bound table is never returned.
        auto api = std::make_unique<FfmpegApi>();
        if (Bind(loaded.names, *api)) {
            // FFmpeg's own messages (probing guesses, damaged frames) would flood the terminal;
            // failures are reported through the results.
            api->log_set_level(AV_LOG_QUIET);
            loaded.api = std::move(api);
        }
    }
    // Null after a failed load.
    return loaded.api.get();
}

void ReloadFfmpegForTesting(const FfmpegLibraryNames& names) {
    Loaded& loaded = State();
    std::lock_guard lock(loaded.mutex);
    // The new names take effect at the next Ffmpeg() call; the previous table is destroyed here.
    loaded.names = names;
    loaded.tried = false;
    loaded.api.reset();
}

}  // namespace orvo::audio
