// Syncs and attribute slides on the manual clock: they run inside Advance, on the advancing thread.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "AudioFiles.h"
#include "NullOutputTest.h"
#include "platform/audio/Bass.h"
#include "platform/kernel/Clock.h"

namespace {

// Holds one sync call's arguments and the thread it ran on, so a test can check which sync fired,
// for which channel, with what data, and where.
struct Call {
    HSYNC sync;
    DWORD channel;
    DWORD data;
    std::thread::id thread;
};

// Shared by Record and the tests; SetUp empties it, so each test sees only its own calls.
std::vector<Call> s_calls;

// The user pointer is ignored; each call appends one Call.
void Record(HSYNC sync, DWORD channel, DWORD data, void*) {
    s_calls.push_back(Call{sync, channel, data, std::this_thread::get_id()});
}

// Plays the channel again from the start, as a repeat would: the library may be called from a sync.
void Repeat(HSYNC, DWORD channel, DWORD, void* count) {
    // The counter counts ends: at 1 and 2 the channel restarts, and at 3 it stays stopped.
    if (++*static_cast<int*>(count) < 3) BASS_ChannelPlay(channel, TRUE);
}

class BassSync : public orvo::testing::NullOutputTest {
  protected:
    // Empties s_calls, starts the base fixture, then opens a 1-second sine into m_channel.
    void SetUp() override {
        s_calls.clear();
        NullOutputTest::SetUp();
        // If the base setup failed, the stream open is skipped.
        if (HasFatalFailure()) return;
        const std::string path = orvo::testing::SineFile("wav", 1.0);
        m_channel = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
        ASSERT_NE(m_channel, 0u);
    }
    HSTREAM m_channel = 0;
};

TEST_F(BassSync, EndSyncRunsOnceOnTheAdvancingThread) {
    const HSYNC end = BASS_ChannelSetSync(m_channel, BASS_SYNC_END, 0, Record, nullptr);
    // The second END sync is removed at once, and removing it again fails, so only `end` may fire.
    const HSYNC removed = BASS_ChannelSetSync(m_channel, BASS_SYNC_END, 0, Record, nullptr);
    ASSERT_NE(end, 0u);
    EXPECT_TRUE(BASS_ChannelRemoveSync(m_channel, removed));
    EXPECT_FALSE(BASS_ChannelRemoveSync(m_channel, removed));
    BASS_ChannelPlay(m_channel, TRUE);
    // 990 ms of the 1-second file is not the end; the next 20 ms crosses it, and the sync runs
    // inside Advance.
    orvo::clock::Advance(990);
    EXPECT_TRUE(s_calls.empty());
    orvo::clock::Advance(20);
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0].sync, end);
    EXPECT_EQ(s_calls[0].channel, m_channel);
    EXPECT_EQ(s_calls[0].thread, std::this_thread::get_id());
    // Time past the end does not run the END sync again.
    orvo::clock::Advance(500);
    EXPECT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(BASS_ChannelSetSync(m_channel, 99, 0, Record, nullptr), 0u);
}

TEST_F(BassSync, ASyncMayCallTheLibrary) {
    int repeats = 0;
    ASSERT_NE(BASS_ChannelSetSync(m_channel, BASS_SYNC_END, 0, Repeat, &repeats), 0u);
    BASS_ChannelPlay(m_channel, TRUE);
    // 40 × 100 ms = 4 s, enough for three 1-second plays.
    for (int i = 0; i < 40; ++i) orvo::clock::Advance(100);
    EXPECT_EQ(repeats, 3);  // ended three times; restarted twice
    EXPECT_EQ(BASS_ChannelIsActive(m_channel), BASS_ACTIVE_STOPPED);
}

TEST_F(BassSync, VolumeSlidesOnTheClockAndSignalsItsEnd) {
    // With ONETIME the sync runs once, when a slide reaches its target.
    const HSYNC slide = BASS_ChannelSetSync(m_channel, BASS_SYNC_SLIDE | BASS_SYNC_ONETIME, 0, Record, nullptr);
    BASS_ChannelPlay(m_channel, TRUE);
    float frequency = -1;
    BASS_ChannelGetAttribute(m_channel, BASS_ATTRIB_FREQ, &frequency);
    // 1.0 to 0 over 200 ms, so at 100 ms the volume is about 0.5; the frequency is left alone.
    ASSERT_TRUE(BASS_ChannelSlideAttribute(m_channel, BASS_ATTRIB_VOL, 0.0f, 200));
    orvo::clock::Advance(100);
    float volume = -1;
    BASS_ChannelGetAttribute(m_channel, BASS_ATTRIB_VOL, &volume);
    EXPECT_NEAR(volume, 0.5f, 0.03f);
    float frequency_now = -1;
    BASS_ChannelGetAttribute(m_channel, BASS_ATTRIB_FREQ, &frequency_now);
    EXPECT_EQ(frequency_now, frequency);
    // 250 ms in all is past the 200 ms slide, so the volume is exactly 0 and the call's data names
    // the attribute.
    orvo::clock::Advance(150);
    BASS_ChannelGetAttribute(m_channel, BASS_ATTRIB_VOL, &volume);
    EXPECT_EQ(volume, 0.0f);
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0].sync, slide);
    EXPECT_EQ(s_calls[0].data, BASS_ATTRIB_VOL);
    // A new value set at once ends a slide; a refused target starts none.
    EXPECT_TRUE(BASS_ChannelSlideAttribute(m_channel, BASS_ATTRIB_VOL, 1.0f, 1000));
    EXPECT_TRUE(BASS_ChannelSetAttribute(m_channel, BASS_ATTRIB_VOL, 0.3f));
    EXPECT_FALSE(BASS_ChannelSlideAttribute(m_channel, BASS_ATTRIB_VOL, 2.0f, 100));
    orvo::clock::Advance(1000);
    BASS_ChannelGetAttribute(m_channel, BASS_ATTRIB_VOL, &volume);
    EXPECT_EQ(volume, 0.3f);
}

TEST_F(BassSync, FrequencySlidesSpeedUpPlayback) {
    BASS_ChannelPlay(m_channel, TRUE);
    // 44100 to 88200 Hz over 100 ms averages 66150 Hz, so 0.1 s × 66150 = 6615 frames of 4 bytes.
    ASSERT_TRUE(BASS_ChannelSlideAttribute(m_channel, BASS_ATTRIB_FREQ, 88200.0f, 100));
    orvo::clock::Advance(100);
    float freq = 0;
    BASS_ChannelGetAttribute(m_channel, BASS_ATTRIB_FREQ, &freq);
    EXPECT_EQ(freq, 88200.0f);
    // About 1.5x on average over the slide.
    EXPECT_NEAR(static_cast<double>(BASS_ChannelGetPosition(m_channel, BASS_POS_BYTE)) / 4, 6615.0, 300.0);
    const QWORD before = BASS_ChannelGetPosition(m_channel, BASS_POS_BYTE);
    // At a steady 88200 Hz, 100 ms plays 8820 frames.
    orvo::clock::Advance(100);
    EXPECT_NEAR(static_cast<double>(BASS_ChannelGetPosition(m_channel, BASS_POS_BYTE) - before) / 4, 8820.0, 2.0);
}

}  // namespace
