#pragma once
// A fixture for the audio library on device 0 ("no sound"): its null output follows the manual clock,
// so a test plays a song by advancing the clock.

#include <gtest/gtest.h>

#include "platform/audio/Bass.h"
#include "platform/kernel/Clock.h"

namespace orvo::testing {

class NullOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::clock::UseManual(1000);
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    }
    void TearDown() override {
        BASS_Free();
        orvo::clock::UseReal();
    }
};

}  // namespace orvo::testing
