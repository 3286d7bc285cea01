// The import's length probe and faulty flag through the real AudioEngine (build/bin/lib/bass.so on the
// silent device), over files made at test time by ffmpeg; a long MP3 read from a slow disk
// (SlowReads.h) and an import cancelled while it is measured.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "../platform/audio/AudioFiles.h"
#include "../platform/audio/SlowReads.h"
#include "engine/AudioEngine.h"
#include "library/LibraryJob.h"
#include "library/LibraryServices.h"
#include "library/ScanDialog.h"
#include "library/SongImport.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/WaitUntil.h"

namespace {

class ImportEngineTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        orvo::path::SetProgramFolder(ORVO_BINARY_DIR "/bin");
        orvo::clock::UseManual(1000);
        ASSERT_TRUE(MainAudioEngine.Init(0));
        // The player loads its codec plug-ins at start-up; MIDI needs its own.
        ASSERT_NE(MainAudioEngine.LoadPlugin(orvo::path::ProgramFolder() + "\\Plugins\\cod_midi.dll"), 0u);
        // As the shell binds them.
        AudioLengthServices& audio = GetLibraryServices().audio;
        audio.Open = [](const std::string& path) { return MainAudioEngine.Open(path, {}, {}, 0, BASS_STREAM_PRESCAN); };
        audio.StopMeasuring = [](bool stop) { MainAudioEngine.StopPrescans(stop); };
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

    void TearDown() override {
        orvo::testing::EndSlowReads();
        ClearSongImportCancel();
    }

    // 47 s of small frames, then 522 s of large ones (21 MB), no Xing header: the first frames' bit rate
    // makes the estimate about ten times too long. 569.4 s in all.
    static const std::string& QuietFirstMp3() {
        static const std::string path = [] {
            std::vector<int> kbps(1800, 32);
            kbps.insert(kbps.end(), 20000, 320);
            return orvo::testing::WriteTempFile("quiet-first-long.mp3", orvo::testing::SilentMp3Frames(kbps));
        }();
        return path;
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

TEST_F(ImportEngineTest, ALongMp3ReadFromASlowDiskIsStoredWithItsExactTime) {
    ASSERT_FALSE(QuietFirstMp3().empty());
    // 25 MB/s: the frame headers take 0.8 s to walk, longer than a song's open waits for them.
    ASSERT_TRUE(orvo::testing::SlowDownReads(QuietFirstMp3(), 25 << 20));
    const ImportRow row = MakeImportRow(QuietFirstMp3(), ImportKind::kFolderScan);
    EXPECT_EQ(row.time, "09:29");
    EXPECT_EQ(row.faulty, 0);
}

TEST_F(ImportEngineTest, AScanCancelledWhileASlowFileIsMeasuredStopsAtOnce) {
    ASSERT_FALSE(QuietFirstMp3().empty());
    const std::string folder = orvo::testing::AudioTempDir() + "/cancelled-scan";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    // The same file (its inode is the slow one) under a second name in a folder of its own.
    const std::string linked = folder + "/long.mp3";
    (void)::unlink(linked.c_str());
    ASSERT_EQ(::link(QuietFirstMp3().c_str(), linked.c_str()), 0);
    // 2 MB/s: the walk would take 10 s, and its bound 7 s (14 MB read).
    ASSERT_TRUE(orvo::testing::SlowDownReads(linked, 2 << 20));
    ASSERT_TRUE(TryBeginLibraryJob(LibraryJob::kFolderScan));
    ClearSongImportCancel();
    std::int64_t read_when_done = 0;
    std::future<ScanFolderResult> scan = std::async(std::launch::async, [&] {
        ScanFolderResult found = ScanFolder(orvo::path::FromNativePath(folder), {});
        read_when_done = orvo::testing::SlowBytesRead();
        return found;
    });
    ASSERT_TRUE(
        orvo::testing::WaitUntil([] { return orvo::testing::SlowBytesRead() >= 2 << 20; }, std::chrono::seconds(30)));
    CancelSongImport();
    EXPECT_TRUE(SongImportCancelled());
    ASSERT_TRUE(orvo::testing::WaitUntil(
        [&] { return scan.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, std::chrono::seconds(30)));
    EndLibraryJob(LibraryJob::kFolderScan);
    const ScanFolderResult found = scan.get();
    // Neither a row with the estimate nor a walk to its end or its bound.
    EXPECT_TRUE(found.rows.empty());
    EXPECT_LT(read_when_done, 8 << 20);
}

}  // namespace
