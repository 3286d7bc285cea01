// The import's length probe and faulty flag through the real AudioEngine (build/bin/lib/bass.so on the
// silent device), over files made at test time by ffmpeg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../platform/audio/AudioFiles.h"
#include "engine/AudioEngine.h"
#include "library/LibraryServices.h"
#include "library/SongImport.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"

namespace {

class ImportEngineTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        orvo::path::SetProgramFolder(ORVO_BINARY_DIR "/bin");
        orvo::clock::UseManual(1000);
        ASSERT_TRUE(MainAudioEngine.Init(0));
        // The player loads its codec plug-ins at start-up; MIDI needs its own.
        ASSERT_NE(MainAudioEngine.LoadPlugin(orvo::path::ProgramFolder() + "\\Plugins\\cod_midi.dll"), 0u);
        AudioLengthServices& audio = GetLibraryServices().audio;
        audio.Open = [](const std::string& path) { return MainAudioEngine.Open(path); };
        audio.GetLength = [](DWORD channel) { return MainAudioEngine.GetLength(channel); };
        audio.BytesToSeconds = [](DWORD channel, QWORD bytes) {
            return MainAudioEngine.BytesToSeconds(channel, bytes);
        };
        audio.FreeChannel = [](DWORD channel) { MainAudioEngine.FreeChannel(channel); };
    }
    static void TearDownTestSuite() {
        GetLibraryServices() = LibraryServices{};
        MainAudioEngine.Free();
        orvo::clock::UseReal();
        orvo::path::SetProgramFolder("");
    }

    // The sine file with title, artist and album written into its tags by ffmpeg.
    static std::string TaggedMp3() {
        const std::string source = orvo::testing::SineFile("mp3", 2.0);
        const std::string tagged = orvo::testing::AudioTempDir() + "/tagged.mp3";
        const std::string command = "ffmpeg -v error -y -i '" + source +
                                    "' -c copy -metadata title=Song -metadata artist=Singer -metadata album=Record '" +
                                    tagged + "'";
        return std::system(command.c_str()) == 0 ? tagged : std::string();
    }
};

TEST_F(ImportEngineTest, ATwoSecondFileMeasuresTwoSeconds) {
    const std::string wav = orvo::testing::SineFile("wav", 2.0);
    ASSERT_FALSE(wav.empty());
    EXPECT_EQ(SongDurationText(wav), "00:02");
    EXPECT_EQ(SongDurationText(orvo::testing::AudioTempDir() + "/missing.mp3"), "00:-1");
}

TEST_F(ImportEngineTest, FaultyExactlyWhenTheFileDoesNotPlay) {
    const std::string tagged = TaggedMp3();
    ASSERT_FALSE(tagged.empty());
    struct Case {
        std::string path;
        int faulty;
    };
    const Case cases[] = {
        {tagged, 0},
        {orvo::testing::SineFile("mp3", 2.0), 0},
        {orvo::testing::SineFile("au", 1.0), 0},
        {orvo::testing::SineFile("aiff", 1.0), 0},
        {orvo::testing::MidiFile(1.0), 0},
        {orvo::testing::WriteTempFile("empty.mp3", ""), 1},
        {orvo::testing::WriteTempFile("garbage.mp3", std::string(4096, '\x5A')), 1},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.path.empty());
        const ImportRow row = MakeImportRow(c.path, ImportKind::kFolderScan);
        EXPECT_EQ(row.faulty, c.faulty) << c.path;
        EXPECT_EQ(row.time == "00:-1", c.faulty == 1) << c.path << " " << row.time;
    }
    const ImportRow row = MakeImportRow(tagged, ImportKind::kFileDialog);
    EXPECT_EQ(row.names.title, "Song");
    EXPECT_EQ(row.names.artist, "Singer");
    EXPECT_EQ(row.names.album, "Record");
    EXPECT_EQ(row.name, "tagged");
}

TEST_F(ImportEngineTest, MeasuringNeverTouchesThePlayingChannel) {
    const DWORD playing = MainAudioEngine.Open(orvo::testing::SineFile("wav", 2.0));
    ASSERT_NE(playing, 0u);
    MainAudioEngine.PrepareChannel(playing);
    const auto before = MainAudioEngine.Effects(playing);
    EXPECT_EQ(SongDurationText(orvo::testing::SineFile("flac", 2.0)), "00:02");
    const auto after = MainAudioEngine.Effects(playing);
    EXPECT_EQ(before.EqHandles, after.EqHandles);
    EXPECT_NE(after.ReverbHandle, 0u);
    EXPECT_EQ(before.ReverbHandle, after.ReverbHandle);
    EXPECT_EQ(before.SavedRate, after.SavedRate);
    MainAudioEngine.FreeChannel(playing);
}

}  // namespace
