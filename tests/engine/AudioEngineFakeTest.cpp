// AudioEngine against a recording stand-in of the audio library: which calls each operation makes,
// with which arguments, and how it converts the answers.

#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/Module.h"
#include "platform/kernel/Paths.h"

namespace {

// Each test starts from the same state. The program folder points at FAKE_PROGRAM_FOLDER, and the
// fake's two exported helpers are looked up from the copy loaded out of its lib folder. The fake
// is then reset to 1 764 000 bytes (10 s at 176 400 bytes a second) and a 320 000-byte file, with
// an empty log.
class AudioEngineCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::path::SetProgramFolder(FAKE_PROGRAM_FOLDER);
        HMODULE fake = LoadLibraryA(FAKE_PROGRAM_FOLDER "\\lib\\bass.dll");
        ASSERT_NE(fake, nullptr);
        m_log = orvo::kernel::GetProc<const char* (*)()>(fake, "FakeBassLog");
        m_reset = orvo::kernel::GetProc<void (*)(QWORD, QWORD)>(fake, "FakeBassReset");
        ASSERT_TRUE(m_log && m_reset);
        m_reset(1764000, 320000);
    }
    // Clears the program folder so that no later test binds its library from the fake's folder.
    void TearDown() override { orvo::path::SetProgramFolder(""); }

    // Copied at once, because the fake's pointer refers to its internal string, which changes with
    // the next logged call.
    std::string Log() const { return m_log(); }

    const char* (*m_log)() = nullptr;
    void (*m_reset)(QWORD, QWORD) = nullptr;
    AudioEngine m_engine;
};

TEST_F(AudioEngineCalls, OpenTakesTheFileThenTheDataThenTheAddress) {
    EXPECT_EQ(m_engine.Open(), 0u);
    EXPECT_EQ(Log(), "");  // nothing to open: no call at all
    // An existing path is opened as a file; the fourth argument -2 becomes the 64-bit offset,
    // which the fake prints in hex.
    EXPECT_EQ(m_engine.Open(FAKE_PROGRAM_FOLDER "\\lib\\bass.dll", {}, {}, -2), 7u);
    EXPECT_EQ(m_engine.Open(FAKE_PROGRAM_FOLDER "\\lib", {}, {}, 0), 7u);  // a folder exists too
    // With the path missing and data given, the data wins over the URL: mem is 1, 5 is the offset
    // and 3 is the data's size.
    EXPECT_EQ(m_engine.Open("/no/such/file.mp3", {1, 2, 3}, "http://x/y.mp3", 5), 7u);
    // With no data, the URL is tried with 5 as its offset; the fake answers 0 to every URL, so
    // Open returns 0.
    EXPECT_EQ(m_engine.Open("/no/such/file.mp3", {}, "http://x/y.mp3", 5), 0u);
    // Nothing usable at all, so no call is made, as the log below shows.
    EXPECT_EQ(m_engine.Open("/no/such/file.mp3"), 0u);
    EXPECT_EQ(Log(),
              "StreamCreateFile 0 " FAKE_PROGRAM_FOLDER
              "\\lib\\bass.dll fffffffffffffffe 0 0\n"  // sign-extended
              "StreamCreateFile 0 " FAKE_PROGRAM_FOLDER
              "\\lib 0 0 0\n"
              "StreamCreateFile 1 <memory> 5 3 0\n"
              "StreamCreateURL http://x/y.mp3 5 0 1\n");
}

// The getters, effects and sync calls return their empty answer for channel 0 without reaching the
// library. Play, SetVolume and GetFft256 still call it.
TEST_F(AudioEngineCalls, ChannelZeroEitherStopsOrPassesOn) {
    EXPECT_EQ(m_engine.GetBitrate(0), 0.0f);
    EXPECT_FALSE(m_engine.SlideFrequency(0, 1.5f));
    EXPECT_EQ(m_engine.GetVolumeAttribute(0), 0.0f);
    EXPECT_EQ(m_engine.GetFrequency(0), 0.0f);
    const BASS_DX8_REVERB reverb = m_engine.GetReverbParameters(0);
    EXPECT_EQ(reverb.fReverbMix, 0.0f);
    m_engine.AttachEffects(0);
    EXPECT_FALSE(m_engine.SetEqBand(0, 1, 70, 30, 15));
    m_engine.RemoveEffects(0);
    EXPECT_FALSE(m_engine.RemoveSync(0));
    EXPECT_FALSE(m_engine.SetReverb(0, reverb));
    float samples[8];
    EXPECT_EQ(m_engine.GetSamples(0, samples, 8), 0u);
    EXPECT_EQ(Log(), "");
    // These go to the library, which refuses channel 0.
    m_engine.Play(0);
    // The volume 40 arrives as attribute 2 with the value 0.4, that is 40 / 100.
    m_engine.SetVolume(0, 40);
    m_engine.GetFft256(0, samples);
    EXPECT_EQ(Log(),
              "MusicFree 0\nStreamFree 0\nChannelPlay 0 1\n"
              "ChannelSetAttribute 0 2 0.4\n"
              "ChannelGetData 0 80000000\n");
}

// The bitrate is file bytes / (seconds × 125 + 0.5). With the reset values that is 1 764 000 / 176
// 400 = 10 s, so 320 000 / 1250.5, about 255.9.
TEST_F(AudioEngineCalls, BitRateUsesTheWholeLength) {
    // A 320 000-byte file lasting 10 s.
    EXPECT_FLOAT_EQ(m_engine.GetBitrate(7), static_cast<float>(320000.0 / 1250.5));
    // 3 x 2^31 bytes (about 10 h): the length does not fit in 32 bits and still counts whole.
    m_reset(QWORD{3} << 31, 500'000'000);
    // 6 442 450 944 bytes / 176 400 gives about 36 522 s. If the length were cut to 32 bits, this
    // would come out far shorter.
    const double seconds = static_cast<double>(QWORD{3} << 31) / 176400.0;
    EXPECT_DOUBLE_EQ(m_engine.GetDuration(7), seconds);
    EXPECT_FLOAT_EQ(m_engine.GetBitrate(7), static_cast<float>(500'000'000.0 / (seconds * 125.0 + 0.5)));
}

TEST_F(AudioEngineCalls, EffectsAreKeptPerChannelAndNeverStack) {
    // The fake answers 44100.7 for the frequency, so the saved 44100 shows that it is truncated,
    // not rounded. The effect handles come from the fake's counter, starting at 101.
    m_engine.PrepareChannel(7);
    EXPECT_EQ(m_engine.Effects(7).SavedRate, 44100);  // truncated
    const AudioEngine::EffectSet first = m_engine.Effects(7);
    EXPECT_NE(first.EqHandles[0], 0u);
    EXPECT_NE(first.ReverbHandle, 0u);
    m_reset(1764000, 320000);
    m_engine.AttachEffects(7);  // a repeat of the song: the old effects go first
    const std::string log = Log();
    EXPECT_EQ(log.find("ChannelRemoveFX 7 " + std::to_string(first.EqHandles[0]) + "\n"), 0u);
    EXPECT_NE(log.find("ChannelRemoveFX 7 " + std::to_string(first.ReverbHandle) + "\n"), std::string::npos);
    const AudioEngine::EffectSet second = m_engine.Effects(7);
    EXPECT_EQ(second.SavedRate, 44100);
    // The fake's handle counter survives the reset, so the re-attached effects must get new
    // numbers.
    EXPECT_NE(second.EqHandles[0], first.EqHandles[0]);

    EXPECT_TRUE(m_engine.SetEqBand(7, 11, 1000, 30, -15));
    // Band 11 is accepted while bands 37 and 0 are refused, and the refusals make no change to the
    // effects.
    EXPECT_FALSE(m_engine.SetEqBand(7, 37, 1000, 30, -15));
    EXPECT_FALSE(m_engine.SetEqBand(7, 0, 1000, 30, -15));
    m_reset(1764000, 320000);
    EXPECT_TRUE(m_engine.SlideFrequency(7, 1.5f));
    // 1.5 × the saved 44100 gives 66150, slid on attribute 1 with time 0.
    EXPECT_EQ(Log(), "ChannelSlideAttribute 7 1 66150 0\n");

    // Another channel measured and freed (the folder scan) leaves channel 7's state alone.
    EXPECT_NE(m_engine.Open(FAKE_PROGRAM_FOLDER "\\lib\\bass.dll"), 0u);
    // Every open in the fake answers 7, so freeing channel 8 is what must leave channel 7's record
    // alone.
    m_engine.FreeChannel(8);
    EXPECT_EQ(m_engine.Effects(7).SavedRate, 44100);
    EXPECT_EQ(m_engine.Effects(7).ReverbHandle, second.ReverbHandle);
    EXPECT_EQ(m_engine.Effects(7).EqHandles, second.EqHandles);

    m_engine.RemoveEffects(7);
    EXPECT_EQ(m_engine.Effects(7).EqHandles[0], 0u);
    m_reset(1764000, 320000);
    m_engine.SetSpeedAndReverb(7);  // the reverb is gone (handle 0); the rate returns to the saved one
    // The reverb record is still sent to handle 0 (the fake fails it): 0, -1 and 500 are its first
    // three floats. The rate then slides back to the saved 44100.
    EXPECT_EQ(Log(), "FXSetParameters 0 0 -1 500\nChannelSlideAttribute 7 1 44100 0\n");
    m_engine.FreeChannel(7);
    // Freeing the channel clears its saved rate to 0.
    EXPECT_EQ(m_engine.Effects(7).SavedRate, 0);
}

TEST_F(AudioEngineCalls, LevelsSplitIntoRightAndLeft) {
    struct Case {
        DWORD level;
        int32_t high, low;
    };
    // In the all-ones level, the high half gives -1 and the low half 65535, while 0x8000 in the
    // high half stays 32768.
    for (const Case c : {Case{(300u << 16) | 500u, 300, 500}, Case{0xFFFFFFFFu, -1, 65535},
                         Case{(32768u << 16) | 32768u, 32768, 32768}, Case{0, 0, 0}}) {
        const LevelPair pair = AudioEngine::SplitLevel(c.level);
        EXPECT_EQ(pair.high, c.high);
        EXPECT_EQ(pair.low, c.low);
    }
}

}  // namespace
