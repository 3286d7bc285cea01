// Streams on the silent device with the manual clock: opening, lengths, the transport, positions,
// seeks, the end of a song, attributes, handles, and a second channel measured on another thread.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "AudioFiles.h"
#include "NullOutputTest.h"
#include "platform/audio/Bass.h"
#include "platform/kernel/Clock.h"

namespace {

using orvo::testing::SineFile;

constexpr QWORD kTwoSeconds = 88200 * 4;  // 2 s of 44.1 kHz stereo 16-bit

class BassStream : public orvo::testing::NullOutputTest {
  protected:
    static HSTREAM Open(const std::string& path) { return BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0); }
};

struct FormatCase {
    const char* extension;
    QWORD tolerance;  // bytes the length may differ from 2 s before the decoder has reached the end
};

const FormatCase kFormats[] = {{"wav", 0}, {"flac", 0}, {"ogg", 0}, {"m4a", 0}, {"mp3", 1152 * 4}, {"wma", 4410 * 4}};

TEST_F(BassStream, OpensEveryFormatWithItsLengthAndPlaysToTheEnd) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.extension);
        const std::string path = SineFile(c.extension);
        ASSERT_FALSE(path.empty()) << "ffmpeg could not make the file";
        const HSTREAM h = Open(path);
        ASSERT_NE(h, 0u);
        const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        EXPECT_NEAR(static_cast<double>(length), static_cast<double>(kTwoSeconds), static_cast<double>(c.tolerance));
        EXPECT_EQ(length % 4, 0u);
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, kTwoSeconds), 2.0, 1e-12);
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);  // nothing plays before Play

        ASSERT_TRUE(BASS_ChannelPlay(h, TRUE));
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
        orvo::clock::Advance(1850);
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
        orvo::clock::Advance(300);
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
        // At the end the position is the length, which is now exact for every format.
        const QWORD final_length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), final_length);
        EXPECT_NEAR(static_cast<double>(final_length), static_cast<double>(kTwoSeconds),
                    static_cast<double>(c.tolerance));
        EXPECT_TRUE(BASS_StreamFree(h));
    }
}

// Files whose container states no length, only an estimate: the length at the open is what plays.
struct EstimatedLengthCase {
    const char* name;
    const char* output_options;  // how ffmpeg writes the 3-second sine
};

TEST_F(BassStream, ALengthTheContainerOnlyEstimatesIsCountedAtTheOpen) {
    for (const EstimatedLengthCase& c : {
             // An MPEG transport stream named .mp3; its timestamps start at 1.4 s.
             EstimatedLengthCase{"transport-stream.mp3", "-c:a libmp3lame -b:a 128k -f mpegts"},
             {"program-stream.mp3", "-c:a mp2 -f mpeg"},
             // Variable bit rate with no Xing header: the first frame's bit rate says little.
             {"vbr-no-xing.mp3", "-c:a libmp3lame -q:a 5 -write_xing 0"},
             {"adts.aac", "-c:a aac"},
         }) {
        SCOPED_TRACE(c.name);
        const std::string path = orvo::testing::SineFileWith(c.name, c.output_options, 3.0);
        ASSERT_FALSE(path.empty()) << "ffmpeg could not make the file";
        const HSTREAM h = Open(path);
        ASSERT_NE(h, 0u);
        const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        EXPECT_EQ(length % 4, 0u);
        ASSERT_TRUE(BASS_ChannelPlay(h, TRUE));
        orvo::clock::Advance(3300);
        ASSERT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
        const QWORD played = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
        EXPECT_NEAR(static_cast<double>(played), 3.0 * 44100 * 4, 0.05 * 44100 * 4);  // priming and padding
        EXPECT_EQ(length, played);
        EXPECT_TRUE(BASS_StreamFree(h));
    }
}

TEST_F(BassStream, AVariableRateMp3WithoutXingHeaderPlaysToItsMeasuredEnd) {
    // 47 s of silence in small frames, then 13 s of large ones: the length is measured, not scaled.
    std::vector<int> kbps(1800, 32);
    kbps.insert(kbps.end(), 500, 320);
    const HSTREAM h = Open(orvo::testing::WriteTempFile("silence-first.mp3", orvo::testing::SilentMp3Frames(kbps)));
    ASSERT_NE(h, 0u);
    const QWORD whole = QWORD{2300} * 1152 * 4;
    // A walk that outlasts the open on a busy machine reports its length afterwards.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (BASS_ChannelGetLength(h, BASS_POS_BYTE) != whole && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), whole);
    // The last second, from the seek bar's place for it, plays to the end and the end is the length.
    ASSERT_TRUE(BASS_ChannelSetPosition(h, whole - 44100 * 4, BASS_POS_BYTE));
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    orvo::clock::Advance(900);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    orvo::clock::Advance(300);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), whole);
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), whole);
    EXPECT_TRUE(BASS_StreamFree(h));
}

// An MP3 joined from two parts without a Xing header: `first` seconds at `first_rate` Hz, then
// `second` seconds at `second_rate`.
std::string JoinedMp3(const std::string& name, double first, int first_rate, double second, int second_rate) {
    std::string bytes;
    for (const auto& [seconds, rate] : {std::pair{first, first_rate}, std::pair{second, second_rate}}) {
        const std::string part = orvo::testing::SineFileWith(
            name + "-" + std::to_string(rate) + ".mp3",
            "-ar " + std::to_string(rate) + " -c:a libmp3lame -write_xing 0 -id3v2_version 0 -f mp3", seconds);
        bytes += orvo::testing::ReadWholeFile(part);
    }
    return orvo::testing::WriteTempFile(name + ".mp3", bytes);
}

struct JoinedCase {
    const char* name;
    std::string path;
    double length;  // seconds
    double seek;    // a place past the first part, seconds
};

TEST_F(BassStream, AnMp3WhoseRateChangesPlaysAndSeeksPastItsFirstPart) {
    for (const JoinedCase& c :
         {JoinedCase{"a jingle at 48 kHz before 44.1 kHz", JoinedMp3("jingle", 2, 48000, 10, 44100), 12, 6},
          {"44.1 kHz, then 48 kHz", JoinedMp3("rate-up", 10, 44100, 10, 48000), 20, 9}}) {
        SCOPED_TRACE(c.name);
        const HSTREAM h = Open(c.path);
        ASSERT_NE(h, 0u);
        auto seconds = [&](QWORD bytes) { return BASS_ChannelBytes2Seconds(h, bytes); };
        // A walk that outlasts the open on a busy machine reports its length afterwards.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (seconds(BASS_ChannelGetLength(h, BASS_POS_BYTE)) < c.length - 0.1 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_NEAR(seconds(BASS_ChannelGetLength(h, BASS_POS_BYTE)), c.length, 0.1);
        ASSERT_TRUE(BASS_ChannelSetPosition(h, BASS_ChannelSeconds2Bytes(h, c.seek), BASS_POS_BYTE));
        ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
        orvo::clock::Advance(2000);
        EXPECT_NEAR(seconds(BASS_ChannelGetPosition(h, BASS_POS_BYTE)), c.seek + 2, 0.1);
        // On to the end of the audio, where the position is the length.
        orvo::clock::Advance(static_cast<uint32_t>((c.length - c.seek) * 1000));
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
        EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), BASS_ChannelGetLength(h, BASS_POS_BYTE));
        EXPECT_NEAR(seconds(BASS_ChannelGetLength(h, BASS_POS_BYTE)), c.length, 0.1);
        EXPECT_TRUE(BASS_StreamFree(h));
    }
}

TEST_F(BassStream, TransportPositionsAndSeeks) {
    const HSTREAM h = Open(SineFile("wav"));
    ASSERT_NE(h, 0u);
    EXPECT_FALSE(BASS_ChannelPause(h));  // a stopped channel cannot pause
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOPLAY);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);

    // A pause or a stop fades out over the next 5 ms (220 frames) of the song, which count as heard.
    constexpr QWORD kFadeFrames = 220;
    BASS_ChannelPlay(h, TRUE);
    orvo::clock::Advance(500);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 22050u * 4);  // exactly 0.5 s
    EXPECT_TRUE(BASS_ChannelPause(h));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PAUSED);
    orvo::clock::Advance(700);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), (22050u + kFadeFrames) * 4);  // frozen after the fade
    BASS_ChannelPlay(h, FALSE);                                                        // resume
    orvo::clock::Advance(100);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), (22050u + kFadeFrames + 4410) * 4);

    // Seeks round down to a frame and read back at once, playing or not.
    EXPECT_TRUE(BASS_ChannelSetPosition(h, kTwoSeconds / 2 + 3, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), kTwoSeconds / 2);
    EXPECT_FALSE(BASS_ChannelSetPosition(h, kTwoSeconds + 4, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
    orvo::clock::Advance(1100);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), kTwoSeconds);
    EXPECT_FALSE(BASS_ChannelPause(h));  // ended: stopped

    BASS_ChannelPlay(h, TRUE);  // a repeat starts from 0
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 0u);
    orvo::clock::Advance(10);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 441u * 4);

    EXPECT_TRUE(BASS_ChannelStop(h));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    orvo::clock::Advance(100);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), (441u + kFadeFrames) * 4);
}

TEST_F(BassStream, SecondsAndBytes) {
    const HSTREAM h = Open(SineFile("flac", 1.0, 440, 0.5, 1, 22050));  // mono 22.05 kHz
    ASSERT_NE(h, 0u);
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), 22050u * 2);
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(h, 22050), 0.5);
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, 0.5), 22050u);
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, 0.50001), 22050u);  // rounds down to a frame
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, -1.0), ~QWORD{0});
    // The mono channel plays at its own rate on the 44.1 kHz device.
    BASS_ChannelPlay(h, TRUE);
    orvo::clock::Advance(200);
    EXPECT_NEAR(static_cast<double>(BASS_ChannelGetPosition(h, BASS_POS_BYTE)), 4410.0 * 2, 2.0 * 2);
    orvo::clock::Advance(900);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 22050u * 2);
}

TEST_F(BassStream, MissingGarbageAndFreedHandlesFailHarmlessly) {
    EXPECT_EQ(Open(orvo::testing::AudioTempDir() + "/none.mp3"), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_EQ(Open(orvo::testing::GarbageFile()), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(Open(orvo::testing::AudioTempDir()), 0u);  // a folder
    EXPECT_EQ(BASS_StreamCreateURL("http://127.0.0.1/x.mp3", 0, 0, nullptr, nullptr), 0u);

    const HSTREAM h = Open(SineFile("wav"));
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(BASS_StreamFree(h));
    const HSTREAM h2 = Open(SineFile("wav"));
    EXPECT_NE(h2, h);  // handles are never reused
    for (DWORD bad : {DWORD{0}, h, DWORD{12345}}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(BASS_ChannelPlay(bad, TRUE));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        EXPECT_FALSE(BASS_ChannelPause(bad));
        EXPECT_FALSE(BASS_ChannelStop(bad));
        EXPECT_EQ(BASS_ChannelIsActive(bad), BASS_ACTIVE_STOPPED);
        EXPECT_EQ(BASS_ChannelGetPosition(bad, BASS_POS_BYTE), ~QWORD{0});
        EXPECT_EQ(BASS_ChannelGetLength(bad, BASS_POS_BYTE), ~QWORD{0});
        EXPECT_FALSE(BASS_ChannelSetPosition(bad, 0, BASS_POS_BYTE));
        EXPECT_LT(BASS_ChannelBytes2Seconds(bad, 100), 0.0);
        EXPECT_EQ(BASS_ChannelGetLevel(bad), ~DWORD{0});
        float buffer[16];
        EXPECT_EQ(BASS_ChannelGetData(bad, buffer, BASS_DATA_FLOAT | 64), ~DWORD{0});
        float value = 7.0f;
        EXPECT_FALSE(BASS_ChannelGetAttribute(bad, BASS_ATTRIB_VOL, &value));
        EXPECT_EQ(value, 7.0f);  // untouched on failure
        EXPECT_FALSE(BASS_ChannelSetAttribute(bad, BASS_ATTRIB_VOL, 0.5f));
        EXPECT_EQ(BASS_ChannelSetFX(bad, BASS_FX_DX8_PARAMEQ, 1), 0u);
        EXPECT_FALSE(BASS_ChannelRemoveFX(bad, 1));
        EXPECT_FALSE(BASS_ChannelRemoveSync(bad, 1));
        EXPECT_EQ(BASS_StreamGetFilePosition(bad, BASS_FILEPOS_END), ~QWORD{0});
        EXPECT_EQ(BASS_ChannelGetTags(bad, BASS_TAG_ID3), nullptr);
        EXPECT_FALSE(BASS_StreamFree(bad));
        EXPECT_FALSE(BASS_MusicFree(bad));
    }
    EXPECT_FALSE(BASS_FXSetParameters(0, nullptr));
    EXPECT_TRUE(BASS_StreamFree(h2));
}

TEST_F(BassStream, FreeInvalidatesChannelsAndInitTwiceFails) {
    EXPECT_FALSE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    const HSTREAM h = Open(SineFile("wav"));
    ASSERT_NE(h, 0u);
    BASS_ChannelPlay(h, TRUE);
    EXPECT_TRUE(BASS_Free());
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(Open(SineFile("wav")), 0u);  // no device
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_Free());
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    EXPECT_FALSE(BASS_ChannelPlay(h, TRUE));  // the old handle stays dead
}

TEST_F(BassStream, VolumeAndFrequencyAttributes) {
    const HSTREAM h = Open(SineFile("wav"));
    float value = 0;
    EXPECT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_FREQ, &value));
    EXPECT_EQ(value, 44100.0f);
    EXPECT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOL, &value));
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.5f));
    BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOL, &value);
    EXPECT_EQ(value, 0.5f);
    EXPECT_FALSE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, NAN));

    // 1.5x: the position moves 1.5 times as fast; seconds still count at the original rate.
    BASS_ChannelPlay(h, TRUE);
    EXPECT_TRUE(BASS_ChannelSlideAttribute(h, BASS_ATTRIB_FREQ, 44100.0f * 1.5f, 0));
    BASS_ChannelGetAttribute(h, BASS_ATTRIB_FREQ, &value);
    EXPECT_EQ(value, 66150.0f);
    orvo::clock::Advance(400);
    EXPECT_NEAR(static_cast<double>(BASS_ChannelGetPosition(h, BASS_POS_BYTE)), 26460.0 * 4, 4.0 * 4);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, BASS_ChannelGetPosition(h, BASS_POS_BYTE)), 0.6, 1e-3);

    // Out of range is refused and the old rate kept; 0 is the original rate.
    for (float refused : {44100.0f * 4.1f, 44100.0f * 0.2f, -5.0f, NAN}) {
        EXPECT_FALSE(BASS_ChannelSlideAttribute(h, BASS_ATTRIB_FREQ, refused, 0));
        BASS_ChannelGetAttribute(h, BASS_ATTRIB_FREQ, &value);
        EXPECT_EQ(value, 66150.0f);
    }
    EXPECT_TRUE(BASS_ChannelSlideAttribute(h, BASS_ATTRIB_FREQ, 0.0f, 0));
    BASS_ChannelGetAttribute(h, BASS_ATTRIB_FREQ, &value);
    EXPECT_EQ(value, 44100.0f);
    const QWORD before = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    orvo::clock::Advance(100);
    EXPECT_NEAR(static_cast<double>(BASS_ChannelGetPosition(h, BASS_POS_BYTE) - before), 4410.0 * 4, 4.0);
}

TEST_F(BassStream, FileSizeAndTags) {
    const std::string path = SineFile("mp3");
    const HSTREAM h = Open(path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_END), static_cast<QWORD>(st.st_size));
    EXPECT_EQ(BASS_ChannelGetTags(h, BASS_TAG_ID3), nullptr);  // ffmpeg writes no ID3v1

    // An ID3v1 block at the end of a file is handed out whole.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string tag = "TAGSong title";
    tag.resize(128, '\0');
    const std::string tagged = orvo::testing::WriteTempFile("tagged.mp3", bytes + tag);
    const HSTREAM t = Open(tagged);
    ASSERT_NE(t, 0u);
    const char* id3 = BASS_ChannelGetTags(t, BASS_TAG_ID3);
    ASSERT_NE(id3, nullptr);
    EXPECT_EQ(std::string(id3), "TAGSong title");
}

TEST_F(BassStream, MemoryStreamKeepsItsOwnCopy) {
    std::ifstream in(SineFile("flac"), std::ios::binary);
    auto* bytes = new std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const HSTREAM h = BASS_StreamCreateFile(TRUE, bytes->data(), 0, bytes->size(), 0);
    std::fill(bytes->begin(), bytes->end(), '\0');
    delete bytes;  // the caller's block is gone
    ASSERT_NE(h, 0u);
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), kTwoSeconds);
    BASS_ChannelPlay(h, TRUE);
    orvo::clock::Advance(2100);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), kTwoSeconds);
}

TEST_F(BassStream, ASecondChannelIsMeasuredOnAnotherThreadWhileTheFirstPlays) {
    const HSTREAM playing = Open(SineFile("wav", 4.0));
    ASSERT_NE(playing, 0u);
    const HFX fx = BASS_ChannelSetFX(playing, BASS_FX_DX8_PARAMEQ, 1);
    BASS_ChannelSetAttribute(playing, BASS_ATTRIB_VOL, 0.25f);
    BASS_ChannelPlay(playing, TRUE);

    std::atomic<bool> done = false;
    std::atomic<int> measured = 0;
    std::thread scan([&] {
        const std::string files[] = {SineFile("mp3"), SineFile("flac"), SineFile("ogg")};
        for (int i = 0; i < 12; ++i) {
            const HSTREAM probe = Open(files[i % 3]);
            if (probe && BASS_ChannelBytes2Seconds(probe, BASS_ChannelGetLength(probe, BASS_POS_BYTE)) > 1.9) {
                ++measured;
            }
            BASS_StreamFree(probe);
        }
        done = true;
    });
    // Playback goes on meanwhile, for at most 3 s of the manual clock (the file lasts 4 s).
    for (int ms = 0; !done;) {
        if (ms < 3000) {
            orvo::clock::Advance(5);
            ms += 5;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    scan.join();
    EXPECT_EQ(measured.load(), 12);
    EXPECT_EQ(BASS_ChannelIsActive(playing), BASS_ACTIVE_PLAYING);
    float volume = 0;
    EXPECT_TRUE(BASS_ChannelGetAttribute(playing, BASS_ATTRIB_VOL, &volume));
    EXPECT_EQ(volume, 0.25f);
    BASS_DX8_PARAMEQ eq{1000, 12, 6};
    EXPECT_TRUE(BASS_FXSetParameters(fx, &eq));  // the first channel's effect is untouched
}

}  // namespace
