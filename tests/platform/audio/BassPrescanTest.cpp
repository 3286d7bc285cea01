// Streams made with BASS_STREAM_PRESCAN over a slow disk (SlowReads.h): the open waits for the walk of
// an MP3's frame headers and has the exact length at once, where a plain open has the estimate until
// the walk ends; OrvoBassStopPrescans ends such a wait at once.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "AudioFiles.h"
#include "NullOutputTest.h"
#include "SlowReads.h"
#include "platform/audio/Bass.h"
#include "platform/testing/WaitUntil.h"

namespace {

constexpr int kQuietFrames = 1800;
constexpr int kLoudFrames = 20000;
constexpr QWORD kWholeBytes = QWORD{kQuietFrames + kLoudFrames} * 1152 * 4;
constexpr int64_t kMegabyte = 1 << 20;

// 47 s of small frames, then 522 s of large ones (21 MB), no Xing header: the first frames' bit rate
// makes the estimate about ten times too long.
const std::string& QuietFirstMp3() {
    static const std::string path = [] {
        std::vector<int> kbps(kQuietFrames, 32);
        kbps.insert(kbps.end(), kLoudFrames, 320);
        return orvo::testing::WriteTempFile("quiet-first-long.mp3", orvo::testing::SilentMp3Frames(kbps));
    }();
    return path;
}

class BassPrescan : public orvo::testing::NullOutputTest {
  protected:
    void TearDown() override {
        orvo::testing::EndSlowReads();
        OrvoBassStopPrescans(FALSE);
        NullOutputTest::TearDown();
    }
    static HSTREAM Open(DWORD flags) { return BASS_StreamCreateFile(FALSE, QuietFirstMp3().c_str(), 0, 0, flags); }
};

TEST_F(BassPrescan, APrescanOpenHasTheExactLengthOfASlowFileAtOnce) {
    ASSERT_FALSE(QuietFirstMp3().empty());
    // 25 MB/s: the walk takes 0.8 s, past the plain open's wait.
    ASSERT_TRUE(orvo::testing::SlowDownReads(QuietFirstMp3(), 25 * kMegabyte));
    const HSTREAM plain = Open(0);
    ASSERT_NE(plain, 0u);
    EXPECT_NE(BASS_ChannelGetLength(plain, BASS_POS_BYTE), kWholeBytes);
    EXPECT_EQ(OrvoBassExactLength(plain), static_cast<QWORD>(-1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    const HSTREAM prescanned = Open(BASS_STREAM_PRESCAN);
    ASSERT_NE(prescanned, 0u);
    EXPECT_EQ(BASS_ChannelGetLength(prescanned, BASS_POS_BYTE), kWholeBytes);
    EXPECT_EQ(OrvoBassExactLength(prescanned), kWholeBytes);
    // The plain stream's walk ends later and its length is exact from then on.
    EXPECT_TRUE(
        orvo::testing::WaitUntil([&] { return OrvoBassExactLength(plain) == kWholeBytes; }, std::chrono::seconds(30)));
    EXPECT_EQ(BASS_ChannelGetLength(plain, BASS_POS_BYTE), kWholeBytes);
    EXPECT_TRUE(BASS_StreamFree(plain));
    EXPECT_TRUE(BASS_StreamFree(prescanned));
    EXPECT_EQ(OrvoBassExactLength(plain), static_cast<QWORD>(-1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(BassPrescan, StoppingPrescansEndsAWaitingOpenAtOnce) {
    ASSERT_FALSE(QuietFirstMp3().empty());
    // 2 MB/s: the walk would take 10 s, and the open's bound (7 s) would let it read 14 MB.
    ASSERT_TRUE(orvo::testing::SlowDownReads(QuietFirstMp3(), 2 * kMegabyte));
    int64_t read_when_open = 0;
    std::future<HSTREAM> opened = std::async(std::launch::async, [&] {
        const HSTREAM h = Open(BASS_STREAM_PRESCAN);
        read_when_open = orvo::testing::SlowBytesRead();
        return h;
    });
    ASSERT_TRUE(orvo::testing::WaitUntil([] { return orvo::testing::SlowBytesRead() >= 2 * kMegabyte; },
                                         std::chrono::seconds(30)));
    EXPECT_TRUE(OrvoBassStopPrescans(TRUE));
    ASSERT_TRUE(
        orvo::testing::WaitUntil([&] { return opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                 std::chrono::seconds(30)));
    const HSTREAM h = opened.get();
    ASSERT_NE(h, 0u);
    EXPECT_LT(read_when_open, 8 * kMegabyte);
    EXPECT_EQ(OrvoBassExactLength(h), static_cast<QWORD>(-1));
    // While the stop holds, a new open does not wait for its walk either.
    const HSTREAM again = Open(BASS_STREAM_PRESCAN);
    ASSERT_NE(again, 0u);
    EXPECT_EQ(OrvoBassExactLength(again), static_cast<QWORD>(-1));
    orvo::testing::EndSlowReads();
    EXPECT_TRUE(BASS_StreamFree(h));
    EXPECT_TRUE(BASS_StreamFree(again));
}

}  // namespace
