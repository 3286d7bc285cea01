// The equaliser on a 10-minute song (a tone chord with pink noise, made by ffmpeg once per run, MP3
// and FLAC): the whole file decoded to the audio library's silent output as fast as it goes with the
// equaliser applied through ApplyEqualizer (all fifteen band sliders away from the middle and the
// reverb slider moved), next to decoding the same file alone.
// Goal: at most 5 x for the MP3; the FLAC, whose decoding costs a fraction of the MP3's, is reported.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Paths.h"
#include "shell/EqualizerWindow.h"

namespace {

constexpr int kSeconds = 600;

struct Files {
    std::filesystem::path folder;
    std::string flac, mp3;

    Files() {
        folder = std::filesystem::temp_directory_path() / ("orvo-eq-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string source = (folder / "source.wav").string();
        const std::string d = std::to_string(kSeconds);
        const std::string make = "ffmpeg -v error -nostdin -y -f lavfi -i 'sine=f=220:d=" + d +
                                 "' -f lavfi -i 'sine=f=1000:d=" + d + "' -f lavfi -i 'anoisesrc=c=pink:a=0.05:d=" + d +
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
        std::filesystem::remove(source);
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

const char* Name(int64_t which) {
    return which == 0 ? "flac" : "mp3";
}

// The audio library bound from the build's lib/ through a program folder of the run's own, on the
// silent device and the manual clock; the sliders as a user left them.
void Start() {
    static const bool started = [] {
        const std::filesystem::path folder = TheFiles().folder / "program";
        std::filesystem::create_directories(folder);
        std::error_code ignored;
        std::filesystem::create_directory_symlink(ORVO_BINARY_DIR "/bin/lib", folder / "lib", ignored);
        orvo::path::SetProgramFolder(folder.string());
        orvo::clock::UseManual(1000);
        for (std::int32_t i = 1; i <= 15; ++i) StoredBandValues[static_cast<std::size_t>(i)] = i % 2 ? 5 : 25;
        ReverbParams = ReverbRecordFor(EffectSliderNumber::Reverb, 8, 15);
        return MainAudioEngine.Init(0) != FALSE;
    }();
    (void)started;
}

void Decode(benchmark::State& state, bool equalised) {
    Start();
    const std::string& file = TheFiles().Get(state.range(0));
    if (file.empty()) {
        state.SkipWithError("ffmpeg made no song");
        return;
    }
    for (auto _ : state) {
        ChannelHandle = MainAudioEngine.Open(file);
        if (equalised) ApplyEqualizer();
        MainAudioEngine.Play(ChannelHandle);
        orvo::clock::Advance((kSeconds + 1) * 1000);  // the whole song, mixed as fast as it decodes
        if (MainAudioEngine.IsActive(ChannelHandle) != BASS_ACTIVE_STOPPED)
            state.SkipWithError("did not reach the end");
        MainAudioEngine.FreeChannel(ChannelHandle);
        ChannelHandle = 0;
    }
    state.SetLabel(Name(state.range(0)));
}

void BM_DecodeWithEqualizer(benchmark::State& state) {
    Decode(state, true);
}
void BM_AnchorDecodeAlone(benchmark::State& state) {
    Decode(state, false);
}
BENCHMARK(BM_DecodeWithEqualizer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnchorDecodeAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
