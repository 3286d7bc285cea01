// The audio library on the same 5-minute FLAC and MP3 (a tone chord with pink noise, made by ffmpeg
// once per run):
//  - decoding through the whole channel pipeline to the silent output as fast as it goes, next to
//    `ffmpeg -i FILE -f null -` decoding the same file (goal: within 1.2x of ffmpeg's time);
//  - the CPU cost of playing in real time with the 36 equaliser bands (15 of them boosting or cutting)
//    and the reverb on, as a percentage of one core (goal: under 3 %);
//  - decoding a 48 kHz copy through the pipeline onto the 44.1 kHz output, next to FFmpeg decoding it
//    and converting it with libswresample's default quality (goal: within 2x of that);
//  - a seek to a random position until the position reads back (goal: under 20 ms for MP3, 5 ms for
//    FLAC);
//  - opening and freeing a 2-second FLAC and MP3 whose cover is a 65-byte PNG claiming 8000 x 8000
//    pixels, next to the same song without it: the time, and how far the peak memory rises during the
//    first open of that file (peak_MB; FFmpeg is loaded before by the song without a cover);
//  - the same with a 42 MB cover in an MP3's ID3v2 tag and a 50 MB one in an Ogg Vorbis comment header
//    (base64), and 42 MB ones in a FLAC and an M4A: a song starts on the UI thread, so the open must
//    leave a click answered within 300 ms, ideally costing what the song alone costs (goal: peak memory
//    at most +100 MB);
//  - the same with a 49 MB picture attached to a Matroska audio file (.mka);
//  - opening a 10-minute 320 kbps MP3 without a Xing header, whose length the open measures from its
//    frame headers, next to the same song with one;
//  - opening a 2-hour variable-rate MP3 without a Xing header whose first 10 minutes are quiet (small
//    frames) and the rest loud, and one the other way round: the open's time, the length at the open and
//    the true one (length_s, true_s), and a length that comes in after the open (later_s, measured_ms
//    from the open's start; 0 when none came). Goal: the true length, measured well under a second for
//    100 MB from the page cache, and from the disk (the file's pages dropped from the cache first).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/Bass.h"
#include "platform/kernel/Clock.h"
#include "platform/testing/PeakMemory.h"
#include "tests/platform/audio/AudioFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr int kSeconds = 300;
constexpr int kBandCentres[] = {70, 80, 90, 100, 125, 250, 300, 400, 500, 800, 1000, 2000, 4000, 8000, 16000};

struct Files {
    std::filesystem::path folder;
    std::string flac, mp3;

    Files() {
        folder = std::filesystem::temp_directory_path() / ("orvo-audio-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string source = (folder / "source.wav").string();
        const std::string make = "ffmpeg -v error -nostdin -y -f lavfi -i 'sine=f=220:d=" + std::to_string(kSeconds) +
                                 "' -f lavfi -i 'sine=f=277:d=" + std::to_string(kSeconds) +
                                 "' -f lavfi -i 'anoisesrc=c=pink:a=0.05:d=" + std::to_string(kSeconds) +
                                 "' -filter_complex 'amix=inputs=3,aformat=channel_layouts=stereo' -ar 44100 '" +
                                 source + "' >/dev/null 2>&1";
        flac = (folder / "song.flac").string();
        mp3 = (folder / "song.mp3").string();
        if (std::system(make.c_str()) != 0 ||
            std::system(("ffmpeg -v error -nostdin -y -i '" + source + "' '" + flac + "'").c_str()) != 0 ||
            std::system(("ffmpeg -v error -nostdin -y -i '" + source + "' -b:a 256k '" + mp3 + "'").c_str()) != 0) {
            flac.clear();
            mp3.clear();
        }
    }
    ~Files() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    const std::string& Get(int64_t which) const { return which == 0 ? flac : mp3; }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

// The library on the silent device and the manual clock, once per run.
void Start() {
    static const bool started = [] {
        orvo::clock::UseManual(1000);
        return BASS_Init(0, 44100, 0, nullptr, nullptr) != FALSE;
    }();
    (void)started;
}

const char* Name(int64_t which) {
    return which == 0 ? "flac" : "mp3";
}

void BM_DecodeToSilentOutput(benchmark::State& state) {
    Start();
    const std::string& file = TheFiles().Get(state.range(0));
    for (auto _ : state) {
        const HSTREAM h = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, 0);
        BASS_ChannelPlay(h, TRUE);
        orvo::clock::Advance((kSeconds + 1) * 1000);  // the whole song, mixed as fast as it decodes
        if (BASS_ChannelIsActive(h) != BASS_ACTIVE_STOPPED) state.SkipWithError("did not reach the end");
        BASS_StreamFree(h);
    }
    state.SetLabel(Name(state.range(0)));
}
BENCHMARK(BM_DecodeToSilentOutput)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegToNull(benchmark::State& state) {
    const std::string command = "ffmpeg -v error -nostdin -i '" + TheFiles().Get(state.range(0)) + "' -f null -";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    }
    state.SetLabel(Name(state.range(0)));
}
BENCHMARK(BM_FfmpegToNull)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Resampling on the way (a 48 kHz file on the 44.1 kHz output) costs this much more.
const std::string& Resampled48File() {
    static const std::string file = [] {
        const std::string path = (TheFiles().folder / "song48.flac").string();
        const std::string command = "ffmpeg -v error -nostdin -y -i '" + TheFiles().flac + "' -ar 48000 '" + path + "'";
        return std::system(command.c_str()) == 0 ? path : std::string();
    }();
    return file;
}

void BM_DecodeResampled(benchmark::State& state) {
    Start();
    const std::string& file = Resampled48File();
    for (auto _ : state) {
        const HSTREAM h = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, 0);
        BASS_ChannelPlay(h, TRUE);
        orvo::clock::Advance((kSeconds + 1) * 1000);
        if (BASS_ChannelIsActive(h) != BASS_ACTIVE_STOPPED) state.SkipWithError("did not reach the end");
        BASS_StreamFree(h);
    }
}
BENCHMARK(BM_DecodeResampled)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work by FFmpeg alone: decoding the 48 kHz file and converting it to 44.1 kHz stereo float
// with libswresample at its default quality (the anchor for the resampler's cost).
void BM_SwresampleDecodeResampled(benchmark::State& state) {
    const std::string& file = Resampled48File();
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0) {
            state.SkipWithError("cannot open the file");
            break;
        }
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const AVCodecParameters* params = format->streams[index]->codecpar;
        AVCodecContext* codec = avcodec_alloc_context3(avcodec_find_decoder(params->codec_id));
        avcodec_parameters_to_context(codec, params);
        avcodec_open2(codec, nullptr, nullptr);
        SwrContext* swr = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, 44100, &codec->ch_layout, codec->sample_fmt,
                            codec->sample_rate, 0, nullptr);
        swr_init(swr);
        std::vector<float> out(2 * 8192);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        int64_t frames_out = 0;
        auto drain = [&](const AVFrame* f) {
            uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
            const int n = swr_convert(swr, dst, 8192, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr,
                                      f ? f->nb_samples : 0);
            if (n > 0) frames_out += n;
            return n;
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0) {
                while (avcodec_receive_frame(codec, frame) >= 0) drain(frame);
            }
            av_packet_unref(packet);
        }
        while (drain(nullptr) > 0) {
        }
        benchmark::DoNotOptimize(frames_out);
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
}
BENCHMARK(BM_SwresampleDecodeResampled)->Unit(benchmark::kMillisecond)->UseRealTime();

// One iteration is 10 s of real-time playback; cpu_percent is the time it took per second played.
void BM_PlaybackWithEqualiserAndReverb(benchmark::State& state) {
    Start();
    const HSTREAM h = BASS_StreamCreateFile(FALSE, TheFiles().Get(state.range(0)).c_str(), 0, 0, 0);
    HFX bands[36];
    for (HFX& band : bands) band = BASS_ChannelSetFX(h, BASS_FX_DX8_PARAMEQ, 1);
    for (int i = 0; i < 15; ++i) {
        const BASS_DX8_PARAMEQ params{static_cast<float>(kBandCentres[i]), 30.0f, static_cast<float>((i % 7) - 3) * 3};
        BASS_FXSetParameters(bands[i], &params);
    }
    const HFX reverb = BASS_ChannelSetFX(h, BASS_FX_DX8_REVERB, 1);
    const BASS_DX8_REVERB params{0.0f, -6.4f, 2500.0f, 0.001f};
    BASS_FXSetParameters(reverb, &params);
    BASS_ChannelPlay(h, TRUE);
    double seconds_played = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        orvo::clock::Advance(10000);
        seconds_played += 10;
        if (BASS_ChannelIsActive(h) != BASS_ACTIVE_PLAYING) BASS_ChannelPlay(h, TRUE);
    }
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    BASS_StreamFree(h);
    // The mixing runs on this thread, so the time spent is the CPU time of one core.
    state.counters["cpu_percent"] = 100.0 * spent / seconds_played;
    state.SetLabel(Name(state.range(0)));
    state.SetItemsProcessed(static_cast<int64_t>(seconds_played));  // items: seconds of sound
}
BENCHMARK(BM_PlaybackWithEqualiserAndReverb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SeekUntilThePositionReadsBack(benchmark::State& state) {
    Start();
    const HSTREAM h = BASS_StreamCreateFile(FALSE, TheFiles().Get(state.range(0)).c_str(), 0, 0, 0);
    const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    BASS_ChannelPlay(h, TRUE);
    std::mt19937_64 random(7);
    for (auto _ : state) {
        const QWORD target = (random() % (length - 4 * 44100)) / 4 * 4;
        BASS_ChannelSetPosition(h, target, BASS_POS_BYTE);
        if (BASS_ChannelGetPosition(h, BASS_POS_BYTE) != target) state.SkipWithError("position did not read back");
        // And the first 10 ms heard from there (the decoder reaching the exact frame).
        orvo::clock::Advance(10);
    }
    BASS_StreamFree(h);
    state.SetLabel(Name(state.range(0)));
}
BENCHMARK(BM_SeekUntilThePositionReadsBack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opens and frees the song once per iteration, after a first open of the plain song; the peak
// memory one open of `file` adds goes in the counter peak_MB.
void MeasureOpens(benchmark::State& state, const std::string& plain, const std::string& file) {
    auto open_and_free = [&](const std::string& path) {
        const HSTREAM h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
        if (!h) state.SkipWithError("the song did not open");
        BASS_StreamFree(h);
    };
    open_and_free(plain);
    const int64_t growth = orvo::testing::PeakMemoryGrowth([&] { open_and_free(file); });
    for (auto _ : state) open_and_free(file);
    state.counters["peak_MB"] = static_cast<double>(growth) / 1e6;
}

void BM_OpenWithCover(benchmark::State& state) {
    Start();
    const char* extension = state.range(0) == 0 ? "flac" : "mp3";
    const std::string plain = orvo::testing::SineFile(extension);
    const std::string file =
        state.range(1) == 0 ? plain : orvo::testing::WithCoverPicture(plain, orvo::testing::PngClaiming(8000, 8000));
    if (file.empty()) {
        state.SkipWithError("the song could not be made");
        return;
    }
    MeasureOpens(state, plain, file);
    state.SetLabel(std::string(extension) + (state.range(1) ? " with cover" : " plain"));
}
BENCHMARK(BM_OpenWithCover)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The song of each kind, and with its large cover: 42 MB in an MP3's ID3v2 tag, 50 MB in an Ogg Vorbis
// comment header, 42 MB in a FLAC picture block and in an M4A's cover item.
constexpr const char* kLargeCoverKinds[] = {"mp3", "ogg", "flac", "m4a"};

const std::string& SongWithLargeCover(int64_t kind) {
    static std::map<int64_t, std::string> made;
    if (auto it = made.find(kind); it != made.end()) return it->second;
    const std::string plain = orvo::testing::SineFile(kLargeCoverKinds[kind]);
    const size_t picture = kind == 1 ? 50'000'000 : 42'000'000;
    return made[kind] =
               plain.empty() ? plain : orvo::testing::WithCoverPicture(plain, orvo::testing::PictureBytes(picture));
}

void BM_OpenWithLargeCover(benchmark::State& state) {
    Start();
    const char* extension = kLargeCoverKinds[state.range(0)];
    const std::string plain = orvo::testing::SineFile(extension);
    const std::string file = state.range(1) == 0 ? plain : SongWithLargeCover(state.range(0));
    if (file.empty()) {
        state.SkipWithError("the song could not be made");
        return;
    }
    MeasureOpens(state, plain, file);
    state.SetLabel(std::string(extension) + (state.range(1) ? " with a large cover" : " plain"));
}
BENCHMARK(BM_OpenWithLargeCover)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenWithAttachment(benchmark::State& state) {
    Start();
    static const std::string plain = orvo::testing::MatroskaCopy(orvo::testing::SineFile("flac"), "plain.mka", "");
    static const std::string attached = orvo::testing::MatroskaCopy(orvo::testing::SineFile("flac"), "attached.mka",
                                                                    orvo::testing::PictureBytes(49'000'000));
    const std::string& file = state.range(0) ? attached : plain;
    if (plain.empty() || file.empty()) {
        state.SkipWithError("the song could not be made");
        return;
    }
    MeasureOpens(state, plain, file);
    state.SetLabel(state.range(0) ? "mka with a 49 MB attachment" : "mka plain");
}
BENCHMARK(BM_OpenWithAttachment)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCountingTheLength(benchmark::State& state) {
    Start();
    const bool xing = state.range(0) != 0;
    const std::string file =
        orvo::testing::SineFileWith(xing ? "ten-minutes.mp3" : "ten-minutes-no-xing.mp3",
                                    std::string("-c:a libmp3lame -b:a 320k") + (xing ? "" : " -write_xing 0"), 600);
    if (file.empty()) {
        state.SkipWithError("the song could not be made");
        return;
    }
    for (auto _ : state) {
        const HSTREAM h = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, 0);
        if (!h) state.SkipWithError("the song did not open");
        BASS_StreamFree(h);
    }
    state.SetLabel(xing ? "Xing header: length stated" : "no Xing header: length measured");
}
BENCHMARK(BM_OpenCountingTheLength)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2 hours of MP3 frames (silent, SilentMp3Frames), 10 minutes of one loudness then the rest of the
// other: quiet frames of 32-48 kbit/s, loud ones of 128-160 kbit/s.
constexpr int kTwoHourFrames = 7200 * 44100 / 1152;
constexpr int kTenMinuteFrames = 600 * 44100 / 1152;

const std::string& TwoHourMp3(int64_t quiet_first) {
    static std::map<int64_t, std::string> made;
    if (auto it = made.find(quiet_first); it != made.end()) return it->second;
    std::vector<int> kbps;
    kbps.reserve(kTwoHourFrames);
    for (int i = 0; i < kTwoHourFrames; ++i) {
        const bool quiet = (i < kTenMinuteFrames) == (quiet_first != 0);
        kbps.push_back(quiet ? 32 + 8 * (i % 3) : (i % 2 ? 128 : 160));
    }
    const std::string name = quiet_first ? "two-hours-quiet-first.mp3" : "two-hours-loud-first.mp3";
    return made[quiet_first] = orvo::testing::WriteTempFile(name, orvo::testing::SilentMp3Frames(kbps));
}

void BM_OpenMeasuringTheLength(benchmark::State& state) {
    Start();
    const std::string& file = TwoHourMp3(state.range(0));
    const bool cold = state.range(1) != 0;
    QWORD length = 0;
    QWORD measured = 0;
    double measured_ms = 0;
    for (auto _ : state) {
        if (cold) {
            // The file's pages out of the page cache: read from the disk as at the first play.
            state.PauseTiming();
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::fdatasync(fd);
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                ::close(fd);
            }
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        const HSTREAM h = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, 0);
        if (!h) state.SkipWithError("the song did not open");
        length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        state.PauseTiming();
        // A length that comes in after the open (none comes within 3 s when the open gave the final one).
        measured = length;
        const auto deadline = start + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            measured = BASS_ChannelGetLength(h, BASS_POS_BYTE);
            if (measured != length) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        measured_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        BASS_StreamFree(h);
        state.ResumeTiming();
    }
    state.counters["length_s"] = static_cast<double>(length) / (44100.0 * 4);
    state.counters["later_s"] = static_cast<double>(measured) / (44100.0 * 4);
    state.counters["measured_ms"] = measured == length ? 0.0 : measured_ms;
    state.counters["true_s"] = kTwoHourFrames * 1152.0 / 44100.0;
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    state.SetLabel(std::string(state.range(0) ? "quiet first 10 minutes" : "loud first 10 minutes") +
                   (cold ? ", from the disk" : ", from the page cache"));
}
BENCHMARK(BM_OpenMeasuringTheLength)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
