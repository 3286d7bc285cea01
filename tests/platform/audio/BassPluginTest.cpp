// Codec plug-ins: cod_midi.so plays standard MIDI files through FluidSynth; the MIDI timing reader.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "AudioFiles.h"
#include "NullOutputTest.h"
#include "platform/audio/Bass.h"
#include "platform/audio/cod_midi/SmfTiming.h"
#include "platform/kernel/Clock.h"

namespace {

// The plug-ins sit in the build tree; the test below loads one by a "\" path with a ".dll" name,
// which must still resolve to the same shared object.
const std::string kPluginDir = std::string(ORVO_BINARY_DIR) + "/bin/Plugins";

// Freeing with handle 0 unloads every plug-in before the null output is torn down, so a plug-in
// loaded by one test is not left to open files in the next.
class BassPlugin : public orvo::testing::NullOutputTest {
  protected:
    void TearDown() override {
        BASS_PluginFree(0);
        NullOutputTest::TearDown();
    }
};

// With RTLD_NOLOAD, dlopen maps nothing and only returns a handle if the library is already in the
// process; dlclose drops the reference that this check took.
bool FluidSynthMapped() {
    void* handle = ::dlopen("libfluidsynth.so.3", RTLD_LAZY | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

TEST_F(BassPlugin, MidiNeedsItsPluginAndThenPlays) {
    const std::string midi = orvo::testing::MidiFile(1.0);
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, midi.c_str(), 0, 0, 0), 0u);  // FFmpeg alone cannot

    // Loaded with the program's own path style: "\" separators, the ".dll" name.
    const std::string windows_path = kPluginDir + "\\cod_midi.dll";
    const HPLUGIN plugin = BASS_PluginLoad(windows_path.c_str(), 0);
    ASSERT_NE(plugin, 0u);
    // A second load of the same plug-in fails with BASS_ERROR_ALREADY rather than returning a
    // second handle.
    EXPECT_EQ(BASS_PluginLoad(windows_path.c_str(), 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    // The plug-in loads FluidSynth for its first MIDI file (run alone, as ctest runs each test,
    // nothing has loaded it before).
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
        EXPECT_FALSE(FluidSynthMapped());
    }

    const HSTREAM h = BASS_StreamCreateFile(FALSE, midi.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(FluidSynthMapped());
    // One second of notes and a second for them to die away.
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, BASS_ChannelGetLength(h, BASS_POS_BYTE)), 2.0, 0.01);
    BASS_ChannelPlay(h, TRUE);
    orvo::clock::Advance(300);
    const DWORD level = BASS_ChannelGetLevel(h);
    // The low word of the level is the left channel.
    EXPECT_GT(level & 0xFFFF, 500u);  // the piano sounds
    // 44100 * 4 / 4 is 44100 bytes, a quarter second of 16-bit stereo; the position reads back
    // exactly, so the seek lands on a frame boundary.
    EXPECT_TRUE(BASS_ChannelSetPosition(h, 44100 * 4 / 4, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 44100u);
    EXPECT_TRUE(BASS_ChannelSetPosition(h, 0, BASS_POS_BYTE));
    // After rewinding, 2100 ms covers the 2 s length with 100 ms to spare, so the stream must have
    // stopped at exactly its length.
    orvo::clock::Advance(2100);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), BASS_ChannelGetLength(h, BASS_POS_BYTE));

    // The plug-in is offered the garbage too, and refuses it.
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, orvo::testing::GarbageFile().c_str(), 0, 0, 0), 0u);
    // Once the plug-in is freed, the same MIDI file is refused again.
    EXPECT_TRUE(BASS_PluginFree(plugin));
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, midi.c_str(), 0, 0, 0), 0u);
}

TEST_F(BassPlugin, OnlyOurPluginsLoad) {
    // A missing file gives BASS_ERROR_FILEOPEN, an existing library that is not a plug-in gives
    // BASS_ERROR_FILEFORM, and a null path is refused too.
    EXPECT_EQ(BASS_PluginLoad((kPluginDir + "/cod_none.so").c_str(), 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    const std::string not_a_plugin = std::string(ORVO_BINARY_DIR) + "/bin/lib/bass.so";
    EXPECT_EQ(BASS_PluginLoad(not_a_plugin.c_str(), 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(BASS_PluginLoad(nullptr, 0), 0u);
}

// Builds a one-track file: the fixed header, then the division high byte first (96 gives 0x00
// 0x60), then an MTrk chunk whose length is the track's size in big-endian order.
std::string Smf(uint16_t division, const std::string& track) {
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::string header("MThd\0\0\0\x06\0\x01\0\x01", 12);
    header += static_cast<char>(division >> 8);
    header += static_cast<char>(division & 0xFF);
    return header + "MTrk" + be32(static_cast<uint32_t>(track.size())) + track;
}

// Returns -1 when Parse refuses the bytes, so the refused cases are kept apart from the damaged
// tracks that parse but time to 0 s.
double Duration(const std::string& bytes) {
    auto timing = orvo::midi::SmfTiming::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return timing ? timing->Duration() : -1.0;
}

// For the tempo change, 192 ticks at the default 500000 us a quarter take 1 s, and the next 192
// ticks at 250000 us take 0.5 s.
TEST(SmfTiming, FollowsTheTempoMapAndStopsAtDamage) {
    // 96 ticks a quarter; note on at 0, tempo doubles (250000 us) at 192, note off at 384.
    const std::string tempo_change = std::string("\x00\x90\x3C\x64", 4) +
                                     std::string("\x81\x40\xFF\x51\x03\x03\xD0\x90", 8) +
                                     std::string("\x81\x40\x80\x3C\x00", 5) + std::string("\x00\xFF\x2F\x00", 4);
    struct Case {
        const char* name;
        std::string bytes;
        double seconds;
    };
    const Case cases[] = {
        {"tempo change", Smf(96, tempo_change), 1.0 + 0.5},
        {"running status", Smf(96, std::string("\x00\x90\x3C\x64\x83\x00\x3C\x00", 8)), 2.0},  // 384 ticks at 120 bpm
        {"SMPTE 25 fps x 40", Smf(0xE728, std::string("\x00\x90\x3C\x64\x87\x68\x80\x3C\x00", 9)), 1.0},
        {"cut in an event", Smf(96, std::string("\x00\x90\x3C\x64\x83\x00\x80", 7)), 0.0},
        {"length past the end", Smf(96, std::string("\x00\xFF\x01\x7F\x41", 5)), 0.0},
        {"no status", Smf(96, std::string("\x00\x3C\x64", 3)), 0.0},
        {"not MIDI", std::string("RIFF0000WAVEfmt "), -1.0},
        {"header only", std::string("MThd\0\0\0\x06\0\x01\0\x01\0\x60", 14), 0.0},
        {"zero division", Smf(0, ""), -1.0},
        {"huge header length", std::string("MThd\x7F\xFF\xFF\xFF\0\x01\0\x01\0\x60", 14), -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Duration(c.bytes), c.seconds, 1e-9);
    }
    auto timing =
        orvo::midi::SmfTiming::Parse(reinterpret_cast<const uint8_t*>(cases[0].bytes.data()), cases[0].bytes.size());
    ASSERT_TRUE(timing);
    // 0.5 s at 192 ticks a second is tick 96, and a negative time clamps to tick 0.
    EXPECT_EQ(timing->SecondsToTick(0.5), 96u);
    EXPECT_EQ(timing->SecondsToTick(1.25), 288u);  // 1 s to tick 192, then 0.25 s at 384 ticks a second
    EXPECT_EQ(timing->SecondsToTick(-1), 0u);
}

}  // namespace
