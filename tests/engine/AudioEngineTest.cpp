// AudioEngine over the real audio library (build/bin/lib/bass.so, bound by name) on the silent device
// and the manual clock: what the player and the folder scan rely on.

#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "../platform/audio/AudioFiles.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Paths.h"

namespace {

using orvo::testing::SineFile;

// Two seconds of 44.1 kHz audio at 4 bytes a frame, that is 352 800 bytes; the positions below use
// the same 4-byte frames.
constexpr QWORD kTwoSeconds = 88200 * 4;
// The equaliser's band centres (Hz), bands 1 to 15.
constexpr int kBandCentres[] = {70, 80, 90, 100, 125, 250, 300, 400, 500, 800, 1000, 2000, 4000, 8000, 16000};

// The real library is bound from the build's bin folder and initialised on device 0. The manual
// clock starts at 1000 ms and moves only when a test advances it. TearDown undoes these steps in
// reverse order.
class AudioEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::path::SetProgramFolder(ORVO_BINARY_DIR "/bin");
        orvo::clock::UseManual(1000);
        ASSERT_TRUE(MainAudioEngine.Init(0));
    }
    void TearDown() override {
        MainAudioEngine.Free();
        orvo::clock::UseReal();
        orvo::path::SetProgramFolder("");
    }

    // Mean power of 8192 floats, in dB: 10 × log10 of the mean of v². GetSamples counts bytes,
    // hence 8192 × 4. Only differences between two readings are compared.
    static double RmsDb(DWORD channel) {
        std::vector<float> samples(8192);
        EXPECT_EQ(MainAudioEngine.GetSamples(channel, samples.data(), 8192), 8192u * 4);
        double sum = 0;
        for (float v : samples) sum += static_cast<double>(v) * v;
        return 10.0 * std::log10(sum / 8192.0);
    }
};

TEST_F(AudioEngineTest, PlaysMeasuresAndSeeksASong) {
    ChannelHandle = MainAudioEngine.Open(SineFile("wav"));
    ASSERT_NE(ChannelHandle, 0u);
    const QWORD length = MainAudioEngine.GetLength(ChannelHandle);
    EXPECT_EQ(length, kTwoSeconds);
    EXPECT_DOUBLE_EQ(MainAudioEngine.BytesToSeconds(ChannelHandle, length), 2.0);
    EXPECT_NEAR(MainAudioEngine.GetDuration(ChannelHandle), 2.0, 1e-9);
    // 44 100 frames × 16 bits × 2 channels / 1000 is 1411.2 kbit/s; the file's header allows a few
    // more.
    EXPECT_NEAR(MainAudioEngine.GetBitrate(ChannelHandle), 1411.0, 3.0);  // CD audio, header included

    EXPECT_TRUE(MainAudioEngine.Play(ChannelHandle));
    EXPECT_TRUE(MainAudioEngine.SetVolume(ChannelHandle, 50));
    EXPECT_EQ(MainAudioEngine.GetVolumeAttribute(ChannelHandle), 0.5f);
    // 500 ms of manual clock is 22 050 frames, or 88 200 bytes, of position.
    orvo::clock::Advance(500);
    EXPECT_EQ(MainAudioEngine.GetPosition(ChannelHandle), 22050u * 4);
    const LevelPair level = MainAudioEngine.GetLevel(ChannelHandle);
    EXPECT_NEAR(level.high, 16384, 60);  // before the volume
    EXPECT_NEAR(level.low, 16384, 60);

    EXPECT_TRUE(MainAudioEngine.Pause(ChannelHandle));
    EXPECT_EQ(MainAudioEngine.IsActive(ChannelHandle), BASS_ACTIVE_PAUSED);
    // A paused channel's level reads -1 in its high half.
    EXPECT_EQ(MainAudioEngine.GetLevel(ChannelHandle).high, -1);
    // FALSE resumes from the paused position instead of restarting; then 1.5 s is 66 150 frames,
    // at 4 bytes each.
    EXPECT_TRUE(MainAudioEngine.Play(ChannelHandle, FALSE));
    EXPECT_TRUE(MainAudioEngine.SetPosition(ChannelHandle, MainAudioEngine.SecondsToBytes(ChannelHandle, 1.5)));
    EXPECT_EQ(MainAudioEngine.GetPosition(ChannelHandle), 66150u * 4);
    // 1.5 s plus 600 ms passes the 2-second end, so the channel stops with its position at the
    // full length.
    orvo::clock::Advance(600);
    EXPECT_EQ(MainAudioEngine.IsActive(ChannelHandle), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(MainAudioEngine.GetPosition(ChannelHandle), length);

    MainAudioEngine.Stop(ChannelHandle);
    // The number is kept so that the freed handle can still be queried: every query then gives its
    // failure answer.
    const DWORD old = ChannelHandle;
    MainAudioEngine.FreeChannel(ChannelHandle);
    EXPECT_EQ(MainAudioEngine.IsActive(old), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(MainAudioEngine.GetLength(old), ~QWORD{0});
    EXPECT_LT(MainAudioEngine.BytesToSeconds(old, 100), 0.0);
}

// A missing path with the file's bytes opens from memory. A missing path alone, a folder, an
// unreadable file and a local URL each give 0.
TEST_F(AudioEngineTest, OpensFromMemoryWhenThePathIsMissing) {
    std::ifstream in(SineFile("flac"), std::ios::binary);
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const DWORD channel = MainAudioEngine.Open("/no/such/song.flac", bytes);
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(MainAudioEngine.GetLength(channel), kTwoSeconds);
    EXPECT_EQ(MainAudioEngine.Open("/no/such/song.flac"), 0u);
    EXPECT_EQ(MainAudioEngine.Open(orvo::testing::AudioTempDir()), 0u);  // a folder exists, but is no song
    EXPECT_EQ(MainAudioEngine.Open(orvo::testing::GarbageFile()), 0u);
    EXPECT_EQ(MainAudioEngine.Open({}, {}, "http://127.0.0.1/song.mp3"), 0u);
    MainAudioEngine.FreeChannel(channel);
}

TEST_F(AudioEngineTest, TheEqualiserShapesThePlayingSong) {
    // A 4-second, 1000 Hz sine, measured dry after 300 ms of play.
    ChannelHandle = MainAudioEngine.Open(SineFile("wav", 4.0, 1000));
    MainAudioEngine.Play(ChannelHandle);
    orvo::clock::Advance(300);
    const double dry = RmsDb(ChannelHandle);

    // As at the start of a song with the equaliser on, twice (a repeat): the bands never stack.
    for (int start = 0; start < 2; ++start) {
        MainAudioEngine.PrepareChannel(ChannelHandle);
        EXPECT_FALSE(MainAudioEngine.SetReverb(ChannelHandle, BASS_DX8_REVERB{}));  // refused, stays silent
        for (int i = 1; i <= 15; ++i) {
            // Only band 11, at 1000 Hz on the sine's own frequency, is raised by 12 dB, and the
            // other bands stay at 0. If the bands stacked on the second pass, the rise would be
            // near 24 dB instead of 12.
            EXPECT_TRUE(MainAudioEngine.SetEqBand(ChannelHandle, i, kBandCentres[i - 1], 30, i == 11 ? 12 : 0));
        }
        orvo::clock::Advance(300);
        EXPECT_NEAR(RmsDb(ChannelHandle) - dry, 12.0, 1.0);
    }
    EXPECT_EQ(MainAudioEngine.Effects(ChannelHandle).SavedRate, 44100);
    EXPECT_EQ(MainAudioEngine.GetFrequency(ChannelHandle), 44100.0f);

    // The speed slider: 1.5 times the saved rate; switching off brings the rate back.
    EXPECT_TRUE(MainAudioEngine.SlideFrequency(ChannelHandle, 1.5f));
    EXPECT_EQ(MainAudioEngine.GetFrequency(ChannelHandle), 66150.0f);
    // Removing the effects and resetting the speed brings back the saved rate and the dry level to
    // within 0.01 dB.
    MainAudioEngine.RemoveEffects(ChannelHandle);
    MainAudioEngine.SetSpeedAndReverb(ChannelHandle);
    EXPECT_EQ(MainAudioEngine.GetFrequency(ChannelHandle), 44100.0f);
    EXPECT_EQ(MainAudioEngine.GetReverbParameters(ChannelHandle).fReverbTime, 0.0f);  // no reverb left
    orvo::clock::Advance(300);
    EXPECT_NEAR(RmsDb(ChannelHandle) - dry, 0.0, 0.01);

    // With the effects on, the fixed reverb record is taken.
    MainAudioEngine.PrepareChannel(ChannelHandle);
    // After PrepareChannel, the fixed reverb record has mix -1 and time 500, the same values the
    // fake test sees sent.
    MainAudioEngine.SetSpeedAndReverb(ChannelHandle);
    const BASS_DX8_REVERB reverb = MainAudioEngine.GetReverbParameters(ChannelHandle);
    EXPECT_EQ(reverb.fReverbMix, -1.0f);
    EXPECT_EQ(reverb.fReverbTime, 500.0f);
}

// Nine 2-second songs are opened, measured and freed on a second thread while a 4-second song
// plays with the equaliser on. Afterwards the playing channel's effect record must be unchanged
// and it must still accept a band.
TEST_F(AudioEngineTest, TheFolderScanMeasuresSongsWhileOneIsPlaying) {
    ChannelHandle = MainAudioEngine.Open(SineFile("wav", 4.0));
    MainAudioEngine.Play(ChannelHandle);
    MainAudioEngine.PrepareChannel(ChannelHandle);
    MainAudioEngine.SetEqBand(ChannelHandle, 11, 1000, 30, 6);
    const AudioEngine::EffectSet before = MainAudioEngine.Effects(ChannelHandle);

    std::atomic<bool> done = false;
    std::atomic<int> measured = 0;
    std::thread scan([&] {
        const std::string songs[] = {SineFile("mp3"), SineFile("ogg"), SineFile("flac")};
        for (int i = 0; i < 9; ++i) {
            const DWORD probe = MainAudioEngine.Open(songs[i % 3]);
            const double seconds = MainAudioEngine.BytesToSeconds(probe, MainAudioEngine.GetLength(probe));
            // The decoders' lengths may differ slightly from 2 s, so 0.05 s is allowed.
            if (std::abs(seconds - 2.0) < 0.05) ++measured;
            MainAudioEngine.FreeChannel(probe);
        }
        done = true;
    });
    // Moves the clock 5 ms every 200 µs while the scan runs. It stops moving at 3000 ms, so the
    // 4-second song is still playing at the end, and it keeps waiting until the scan finishes.
    for (int ms = 0; !done;) {
        if (ms < 3000) {
            orvo::clock::Advance(5);
            ms += 5;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    scan.join();
    EXPECT_EQ(measured.load(), 9);
    const AudioEngine::EffectSet after = MainAudioEngine.Effects(ChannelHandle);
    EXPECT_EQ(after.SavedRate, 44100);
    EXPECT_EQ(after.EqHandles, before.EqHandles);
    EXPECT_EQ(after.ReverbHandle, before.ReverbHandle);
    EXPECT_EQ(MainAudioEngine.IsActive(ChannelHandle), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(MainAudioEngine.SetEqBand(ChannelHandle, 11, 1000, 30, 0));
}

TEST_F(AudioEngineTest, SamplesAndSpectrumForTheViews) {
    ChannelHandle = MainAudioEngine.Open(SineFile("ogg"));
    MainAudioEngine.Play(ChannelHandle);
    orvo::clock::Advance(400);
    float samples[1326];
    // GetSamples answers in bytes, 4 per float.
    EXPECT_EQ(MainAudioEngine.GetSamples(ChannelHandle, samples, 1326), 1326u * 4);
    float fft[128];
    // The 256-point FFT fills 128 bins, and the read must not fail with all ones.
    EXPECT_NE(MainAudioEngine.GetFft256(ChannelHandle, fft), ~DWORD{0});
    EXPECT_EQ(std::max_element(std::begin(fft), std::end(fft)) - std::begin(fft), 6);
    EXPECT_GE(MainAudioEngine.GetCpu(), 0.0f);
    EXPECT_EQ(MainAudioEngine.GetMasterVolume(), 1.0f);
    EXPECT_EQ(MainAudioEngine.GetTags(ChannelHandle), "");
}

// Channel 0 fails everywhere, and Play(0) also leaves no saved rate. Its level is the library's
// all-ones error answer, which splits into -1 and 65535.
TEST_F(AudioEngineTest, PlayingChannelZeroClearsItsStateAndFails) {
    EXPECT_FALSE(MainAudioEngine.Play(0));
    EXPECT_EQ(MainAudioEngine.Effects(0).SavedRate, 0);
    EXPECT_EQ(MainAudioEngine.IsActive(0), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(MainAudioEngine.GetPosition(0), ~QWORD{0});
    EXPECT_EQ(MainAudioEngine.GetLength(0), ~QWORD{0});
    EXPECT_FALSE(MainAudioEngine.Pause(0));
    const LevelPair level = MainAudioEngine.GetLevel(0);
    EXPECT_EQ(level.high, -1);
    EXPECT_EQ(level.low, 65535);
}

}  // namespace
