// One second of sound through SDL2 audio (its dummy driver, which consumes the output in real time),
// on the real clock: the mixer thread decodes ahead, the callback consumes, the song ends on time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "AudioFiles.h"
#include "platform/audio/Bass.h"

namespace {

TEST(BassSdl, PlaysASecondThroughTheDummyDriver) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("ORVO_AUDIO", "sdl", 1);  // SDL even without a display
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    const std::string path = orvo::testing::SineFile("flac", 1.0);
    const HSTREAM h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(BASS_ChannelPlay(h, TRUE));
    const auto since_start = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Until a fifth of a second has been heard: never more than the time gone by since the start.
    double heard = 0;
    while ((heard = BASS_ChannelBytes2Seconds(h, BASS_ChannelGetPosition(h, BASS_POS_BYTE))) <= 0.2 &&
           since_start() < 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double gone_by = since_start();
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    EXPECT_GT(heard, 0.2);
    EXPECT_LT(heard, gone_by + 0.1);
    EXPECT_NE(BASS_ChannelGetLevel(h), ~DWORD{0});
    while (BASS_ChannelIsActive(h) == BASS_ACTIVE_PLAYING &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double took = since_start();
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), BASS_ChannelGetLength(h, BASS_POS_BYTE));
    EXPECT_GT(took, 0.9);  // played in real time, not faster
    EXPECT_LT(took, 2.0);
    EXPECT_TRUE(BASS_Free());
    ::unsetenv("ORVO_AUDIO");
}

}  // namespace
