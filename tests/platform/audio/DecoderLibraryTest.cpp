// FFmpeg is loaded by the first stream, not by the library's start; a family that cannot be loaded
// refuses every stream as an unknown format and says so in the diagnostics log.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "AudioFiles.h"
#include "NullOutputTest.h"
#include "platform/audio/Bass.h"
#include "platform/audio/FfmpegLibrary.h"
#include "platform/kernel/Log.h"

namespace {

using orvo::audio::BuiltFfmpegLibraryNames;
using orvo::audio::FfmpegLibraryNames;
using orvo::audio::ReloadFfmpegForTesting;

bool Mapped(const std::string& soname) {
    void* handle = ::dlopen(soname.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

class DecoderLibrary : public orvo::testing::NullOutputTest {
  protected:
    void TearDown() override {
        ReloadFfmpegForTesting(BuiltFfmpegLibraryNames());
        NullOutputTest::TearDown();
    }

    // Plays the stream's first 0.1 s: true when the peaks just heard are the sine's (-6 dBFS, 16384).
    static bool PlaysTheSine(HSTREAM stream) {
        if (!BASS_ChannelPlay(stream, TRUE)) return false;
        orvo::clock::Advance(100);
        const DWORD level = BASS_ChannelGetLevel(stream);
        // 16384 give or take what a lossy encoder changes.
        return level != ~DWORD{0} && (level & 0xFFFF) > 15000 && (level & 0xFFFF) < 17800;
    }
};

TEST_F(DecoderLibrary, IsLoadedByTheFirstStreamWhichDecodes) {
    const std::string song = orvo::testing::SineFile("mp3");
    ASSERT_FALSE(song.empty());
    const std::string avformat = BuiltFfmpegLibraryNames().avformat;
    // Run alone (as ctest runs each test), the process has started the library and nothing else.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
        EXPECT_FALSE(Mapped(avformat));
    }
    ReloadFfmpegForTesting(BuiltFfmpegLibraryNames());

    const HSTREAM stream = BASS_StreamCreateFile(FALSE, song.c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    EXPECT_TRUE(Mapped(avformat));
    EXPECT_TRUE(PlaysTheSine(stream));
    EXPECT_TRUE(BASS_StreamFree(stream));
}

TEST_F(DecoderLibrary, ThatCannotBeLoadedRefusesStreamsAsAnUnknownFormatAndSaysWhy) {
    const std::string song = orvo::testing::SineFile("wav");
    ASSERT_FALSE(song.empty());
    const std::string log = "/tmp/orvo-decoder-log-" + std::to_string(::getpid()) + ".txt";
    std::remove(log.c_str());
    orvo::SetLogTarget(log);
    FfmpegLibraryNames missing = BuiltFfmpegLibraryNames();
    missing.avcodec = "libavcodec.so.0-not-installed";
    ReloadFfmpegForTesting(missing);

    EXPECT_EQ(BASS_StreamCreateFile(FALSE, song.c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, song.c_str(), 0, 0, 0), 0u);
    orvo::SetLogTarget("");
    std::stringstream lines;
    lines << std::ifstream(log).rdbuf();
    std::remove(log.c_str());
    EXPECT_NE(lines.str().find("audio: no decoder: FFmpeg could not be loaded (libavcodec.so.0-not-installed"),
              std::string::npos)
        << lines.str();
    // One line, however many streams are refused.
    EXPECT_EQ(lines.str().find("no decoder", lines.str().find("no decoder") + 1), std::string::npos) << lines.str();

    // The library as built decodes again.
    ReloadFfmpegForTesting(BuiltFfmpegLibraryNames());
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, song.c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(PlaysTheSine(stream));
    EXPECT_TRUE(BASS_StreamFree(stream));
}

}  // namespace
