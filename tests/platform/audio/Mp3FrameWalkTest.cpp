// The frame-header walk on MPEG audio bytes made here: every frame the decoder plays is counted, and
// nothing else.

#include "platform/audio/Mp3FrameWalk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "AudioFiles.h"

namespace {

using orvo::audio::DemuxerBytes;
using orvo::testing::SilentMp3Frames;

std::optional<orvo::audio::Mp3Walk> Walk(const std::string& bytes, int64_t start = 0) {
    const std::atomic<bool> stop{false};
    const DemuxerBytes backing(std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()));
    return orvo::audio::WalkMp3Frames(backing, start, stop);
}

// An MPEG-2 layer III frame at 22.05 kHz, 64 kbit/s, with its padding byte: 72 * 64000 / 22050 + 1 bytes.
std::string Mpeg2Frame() {
    std::string frame(72 * 64000 / 22050 + 1, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xF3';
    frame[2] = '\x82';
    return frame;
}

// An MPEG-1 layer III frame at 44.1 kHz, 128 kbit/s, whose side information the decoder refuses: a
// granule of 511 big values, or a window switch to the normal block type.
std::string RefusedFrame(bool block_type) {
    std::string frame(144 * 128000 / 44100, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    if (block_type) {
        frame[10] = '\x04';  // side information bit 53: the first granule's window switch
    } else {
        frame[8] = '\xFF';  // side information bits 32-40: the first granule's big values
        frame[9] = '\xFF';
    }
    return frame;
}

struct WalkCase {
    const char* name;
    std::string bytes;
    int64_t frames;
    int64_t samples;
};

TEST(Mp3FrameWalk, CountsEveryFrameAndNothingElse) {
    const std::string small = SilentMp3Frames({32});  // 104 bytes
    const std::string mixed = SilentMp3Frames({32, 32, 320, 48, 320, 32, 256, 32});
    const std::string tag = "TAG" + std::string(125, '\xFF');  // an ID3v1 block full of sync bytes
    // A header whose frame ends in the middle of another: taken for no frame.
    const std::string false_start = std::string("\xFF\xFB\x90", 3) + std::string(40, '\x11');
    const std::string junk = std::string(40, '\x11') + "\xFF\x01";
    const std::string mpeg2 = Mpeg2Frame() + Mpeg2Frame() + Mpeg2Frame();
    for (const WalkCase& c : {
             WalkCase{"variable sizes", mixed, 8, 8 * 1152},
             {"an ID3v1 block after the last frame", mixed + tag, 8, 8 * 1152},
             {"junk before the first frame and between frames", false_start + mixed + junk + small, 9, 9 * 1152},
             {"a last frame cut short (the decoder plays it whole)", mixed + SilentMp3Frames({320}).substr(0, 500), 9,
              9 * 1152},
             {"a header cut short after junk", mixed + junk + SilentMp3Frames({320}).substr(0, 500), 8, 8 * 1152},
             {"MPEG-2 frames of 576 samples", mpeg2, 3, 3 * 576},
             {"a frame of another sample rate in the stream", small + small + Mpeg2Frame() + small + small, 5,
              4 * 1152 + 576},
             {"false frame headers in the middle",
              mixed + RefusedFrame(false) + RefusedFrame(true) + RefusedFrame(false) + mixed, 16, 16 * 1152},
         }) {
        SCOPED_TRACE(c.name);
        const auto walk = Walk(c.bytes);
        ASSERT_TRUE(walk);
        EXPECT_EQ(walk->frames, c.frames);
        EXPECT_EQ(walk->samples, c.samples);
    }
    EXPECT_EQ(Walk(Mpeg2Frame())->sample_rate, 22050u);
    // Frames of two rates, at the rate the decoder resamples them to.
    const auto joined = Walk(small + small + Mpeg2Frame() + Mpeg2Frame());
    ASSERT_TRUE(joined);
    EXPECT_FALSE(joined->one_format);
    EXPECT_EQ(joined->sample_rate, 44100u);
    EXPECT_EQ(joined->SamplesAt(44100), 2 * 1152 + 2 * 1152);
    EXPECT_EQ(joined->SamplesAt(22050), 2 * 576 + 2 * 576);
    EXPECT_TRUE(Walk(mixed)->one_format);
    // From a given start (after leading tags), with nothing of a frame before it counted.
    EXPECT_EQ(Walk("ID3" + mixed, 3)->frames, 8);
}

TEST(Mp3FrameWalk, GivesNothingWithoutFramesOrWhenStopped) {
    EXPECT_FALSE(Walk(""));
    EXPECT_FALSE(Walk(std::string(5000, '\xFF')));
    EXPECT_FALSE(Walk(std::string("\xFF\xFB\x90\x00", 4)));  // a header whose frame the file does not hold
    const std::string frames = SilentMp3Frames(std::vector<int>(100, 128));
    const DemuxerBytes backing(std::make_shared<const std::vector<uint8_t>>(frames.begin(), frames.end()));
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(orvo::audio::WalkMp3Frames(backing, 0, stop));
}

}  // namespace
