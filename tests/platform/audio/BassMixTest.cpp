// What the silent output mixes, step by step (10 ms each on the manual clock): a channel starts at
// the volume it was given, fades from silence, resumes at a volume changed while paused, fades its
// cuts (pause, resume, stop, seek) to no click, and the rate conversion keeps the top of the band
// while what the output rate cannot carry stays out.
// Two cases play through SDL's disk driver in real time, as a listener's sound card would: a track
// starts quietly, and one played after the output rested for want of sound is heard whole and the
// same as before. On the real clock the silent output, rested likewise, plays a song in its time.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <thread>
#include <utility>
#include <vector>

#include "AudioFiles.h"
#include "NullOutputTest.h"
#include "platform/audio/Bass.h"
#include "platform/audio/Engine.h"
#include "platform/kernel/Clock.h"
#include "platform/testing/SineWav.h"

namespace {

using orvo::testing::SineFile;

float Peak(const std::vector<float>& stereo, size_t from = 0, size_t to = SIZE_MAX) {
    float peak = 0;
    for (size_t i = from; i < std::min(to, stereo.size()); ++i) peak = std::max(peak, std::abs(stereo[i]));
    return peak;
}

// The amplitude of the tone at `hz` in the left channel of `stereo` (device rate 44.1 kHz), by a
// least-squares fit of a sine and a cosine.
double ToneAmplitude(const std::vector<float>& stereo, size_t first_frame, size_t frames, double hz) {
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t n = 0; n < frames; ++n) {
        const double phase = 2 * std::numbers::pi * hz / 44100.0 * static_cast<double>(n);
        const double s = std::sin(phase), c = std::cos(phase), y = stereo[(first_frame + n) * 2];
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y * s;
        yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    return std::sqrt(a * a + b * b);
}

double Db(double ratio) {
    return 20 * std::log10(std::max(ratio, 1e-12));
}

class BassMix : public orvo::testing::NullOutputTest {
  protected:
    void SetUp() override {
        NullOutputTest::SetUp();
        std::lock_guard lock(orvo::audio::Engine::Get().Mutex());
        orvo::audio::Engine::Get().mix_tap = [this](const float* stereo, uint32_t frames) {
            m_steps.emplace_back(stereo, stereo + static_cast<size_t>(frames) * 2);
        };
    }
    void TearDown() override {
        {
            std::lock_guard lock(orvo::audio::Engine::Get().Mutex());
            orvo::audio::Engine::Get().mix_tap = nullptr;
        }
        NullOutputTest::TearDown();
    }
    // Every step mixed so far, as one run of stereo frames.
    std::vector<float> Heard() const {
        std::vector<float> all;
        for (const auto& step : m_steps) all.insert(all.end(), step.begin(), step.end());
        return all;
    }
    static HSTREAM Open(const std::string& path) { return BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0); }

    std::vector<std::vector<float>> m_steps;  // guarded by the library lock; read once the clock stands
};

TEST_F(BassMix, FirstStepIsNoLouderThanTheVolumeGiven) {
    const HSTREAM h = Open(SineFile("wav", 2.0, 1000, 0.5));
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.1f));
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    orvo::clock::Advance(200);
    ASSERT_GE(m_steps.size(), 10u);
    const float steady = Peak(m_steps[10]);
    EXPECT_NEAR(steady, 0.05f, 0.002f);
    EXPECT_LE(Peak(m_steps[0]), steady * 1.01f);

    // Stopped and started again at another volume: the same.
    BASS_ChannelStop(h);
    ASSERT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.2f));
    m_steps.clear();
    ASSERT_TRUE(BASS_ChannelPlay(h, TRUE));
    orvo::clock::Advance(100);
    EXPECT_LE(Peak(m_steps[0]), 0.1f * 1.01f);
    EXPECT_NEAR(Peak(m_steps[5]), 0.1f, 0.004f);
}

TEST_F(BassMix, FadeFromSilenceStartsSilentAndRises) {
    const HSTREAM h = Open(SineFile("wav", 2.0, 1000, 0.5));
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.0f));
    ASSERT_TRUE(BASS_ChannelSlideAttribute(h, BASS_ATTRIB_VOL, 1.0f, 1000));
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    orvo::clock::Advance(1100);
    ASSERT_GE(m_steps.size(), 100u);
    // The first step reaches at most the slide's value at its middle (5 ms of 1 s).
    EXPECT_LE(Peak(m_steps[0]), 0.5f * 0.006f);
    float previous = 0;
    for (size_t i = 0; i < 100; ++i) {
        const float peak = Peak(m_steps[i]);
        EXPECT_GE(peak, previous * 0.999f) << "step " << i;
        previous = peak;
    }
    EXPECT_NEAR(Peak(m_steps[105]), 0.5f, 0.01f);
}

TEST_F(BassMix, ResumeAfterAVolumeChangeStartsAtTheNewVolume) {
    const HSTREAM h = Open(SineFile("wav", 2.0, 1000, 0.5));
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    orvo::clock::Advance(100);
    ASSERT_TRUE(BASS_ChannelPause(h));
    ASSERT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.2f));
    orvo::clock::Advance(50);
    m_steps.clear();
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    orvo::clock::Advance(50);
    ASSERT_GE(m_steps.size(), 5u);
    EXPECT_LE(Peak(m_steps[0]), 0.1f * 1.01f);
    EXPECT_NEAR(Peak(m_steps[4]), 0.1f, 0.004f);
}

// The largest step between neighbouring left samples of `stereo` from frame `first` to `last`.
float LargestStep(const std::vector<float>& stereo, size_t first, size_t last) {
    float largest = 0;
    for (size_t n = first; n + 1 < std::min(last, stereo.size() / 2); ++n) {
        largest = std::max(largest, std::abs(stereo[(n + 1) * 2] - stereo[n * 2]));
    }
    return largest;
}

// Around each cut of a 441 Hz sine (a pause, a resume, a stop, a stop with the channel freed at once,
// a seek to another phase, a pause in the middle of a resume's fade-in) no step between neighbouring
// samples is larger than the sine's own largest step, and the positions stay exact: a resume goes on
// where the pause's fade ended, a seek reads back its frame.
TEST_F(BassMix, CutsAreFadedToStepsNoLargerThanTheSignalsOwn) {
    // 100 frames a period: the cuts at 300 ms (frame 13230) and the seek's frame lie near a peak, where
    // a cut without a fade steps by about half the full scale.
    const std::string path = orvo::testing::AudioTempDir() + "/sine-441.wav";
    ASSERT_TRUE(orvo::testing::WriteSineWav(path, 3, 441, 16384));
    static constexpr QWORD kSeekTo = 100075 * 4;  // a trough
    struct Case {
        const char* cut;
        void (*before)(HSTREAM);  // or nullptr
        uint64_t gap_ms;          // from `before` to the cut
        void (*at)(HSTREAM);
    };
    const Case cases[] = {
        {"pause", nullptr, 0, [](HSTREAM h) { EXPECT_TRUE(BASS_ChannelPause(h)); }},
        {"resume", [](HSTREAM h) { EXPECT_TRUE(BASS_ChannelPause(h)); }, 100,
         [](HSTREAM h) { EXPECT_TRUE(BASS_ChannelPlay(h, FALSE)); }},
        {"stop", nullptr, 0, [](HSTREAM h) { EXPECT_TRUE(BASS_ChannelStop(h)); }},
        {"stop and free", nullptr, 0,
         [](HSTREAM h) {
             EXPECT_TRUE(BASS_ChannelStop(h));
             EXPECT_TRUE(BASS_StreamFree(h));
         }},
        {"seek", nullptr, 0,
         [](HSTREAM h) {
             EXPECT_TRUE(BASS_ChannelSetPosition(h, kSeekTo, BASS_POS_BYTE));
             EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), kSeekTo) << "the seek lands on its frame";
         }},
        {"pause 1 ms into a resume",
         [](HSTREAM h) {
             EXPECT_TRUE(BASS_ChannelPause(h));
             orvo::clock::Advance(50);
             EXPECT_TRUE(BASS_ChannelPlay(h, FALSE));
         },
         1, [](HSTREAM h) { EXPECT_TRUE(BASS_ChannelPause(h)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        m_steps.clear();
        const HSTREAM h = Open(path);
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
        orvo::clock::Advance(300);
        if (c.before) {
            c.before(h);
            orvo::clock::Advance(c.gap_ms);
        }
        const size_t cut = Heard().size() / 2;
        const QWORD position = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
        c.at(h);
        orvo::clock::Advance(200);
        const std::vector<float> heard = Heard();
        const float own = LargestStep(heard, 441, 11025);  // the first 250 ms, before any cut
        EXPECT_NEAR(own, 0.5f * 2 * std::numbers::pi_v<float> * 441 / 44100, 0.001f);
        // 16-bit samples: a quantum of rounding either way.
        EXPECT_LE(LargestStep(heard, cut - 441, cut + 4410 * 2), own + 2.0f / 32768) << "at frame " << cut;

        if (std::string(c.cut) == "seek") {
            // The old place's 5 ms fade came first, then 195 ms from the new one.
            EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), kSeekTo + (8820 - 220) * 4);
        }
        if (std::string(c.cut) == "pause") {
            // The fade took 5 ms of the song; the resume goes on there, fading in.
            EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), position + 220 * 4);
            m_steps.clear();
            ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
            orvo::clock::Advance(10);
            EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), position + (220 + 441) * 4);
            EXPECT_LT(Peak(Heard(), 0, 2 * 10), 0.5f * 0.05f) << "it starts from silence";
        }
        BASS_StreamFree(h);
    }
}

TEST_F(BassMix, RateConversionKeepsTheTopOfTheBandAndNothingAbove) {
    struct Case {
        int source_rate;
        int tone_hz;      // in the file
        double heard_hz;  // where it lands at 44.1 kHz
        double min_db;    // the level heard, relative to the tone's
        double max_db;
    };
    const Case cases[] = {
        {48000, 20000, 20000, -0.5, 0.1},                  // the top of the band, downsampling
        {22050, 10000, 10000, -0.5, 0.1},                  // the same fraction of the band, upsampling
        {48000, 1000, 1000, -0.05, 0.05},                  // the middle
        {48000, 23000, 44100 - 23000, -400, -80},          // above 22.05 kHz: what folds back stays out
        {22050, 10000, 44100 - 22050 - 10000, -400, -80},  // the image of upsampling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source_rate << " Hz file, " << c.tone_hz << " Hz tone heard at "
                                        << c.heard_hz);
        m_steps.clear();
        const double amplitude = 0.99;
        const HSTREAM h = Open(SineFile("wav", 1.0, c.tone_hz, amplitude, 2, c.source_rate));
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
        orvo::clock::Advance(1100);
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
        const std::vector<float> heard = Heard();
        // The exact length: one second at 44.1 kHz, then silence.
        EXPECT_GT(Peak(heard, 44000 * 2, 44100 * 2), c.max_db < -60 ? 0.0f : 0.5f);
        EXPECT_EQ(Peak(heard, 44100 * 2), 0.0f);
        // Away from the stream's start and end, where the filter meets silence.
        const double level = Db(ToneAmplitude(heard, 4410, 35280, c.heard_hz) / amplitude);
        EXPECT_GE(level, c.min_db);
        EXPECT_LE(level, c.max_db);
        BASS_StreamFree(h);
    }
}

// Through SDL's disk driver in real time: the first device step of a track given volume 0.1 is no
// louder than the rest.
TEST(BassMixDisk, TrackStartsQuietlyOnTheSoundDevice) {
    const std::string capture = orvo::testing::AudioTempDir() + "/disk-audio.raw";
    ::setenv("ORVO_AUDIO", "sdl", 1);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    const HSTREAM h = BASS_StreamCreateFile(FALSE, SineFile("wav", 2.0, 1000, 0.5).c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.1f));
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (BASS_ChannelGetPosition(h, BASS_POS_BYTE) < 44100 * 4 / 5 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(BASS_Free());
    for (const char* name : {"ORVO_AUDIO", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"}) ::unsetenv(name);

    std::ifstream in(capture, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> heard(bytes.size() / sizeof(float));
    std::memcpy(heard.data(), bytes.data(), heard.size() * sizeof(float));
    const auto start = static_cast<size_t>(std::find_if(heard.begin(), heard.end(), [](float s) { return s != 0.0f; }) -
                                           heard.begin()) /
                       2 * 2;
    ASSERT_GT(heard.size(), start + 44100 / 5 * 2) << "too little was played";
    const float steady = Peak(heard, start + 44100 / 10 * 2, start + 44100 / 5 * 2);
    EXPECT_NEAR(steady, 0.05f, 0.002f);
    EXPECT_LE(Peak(heard, start, start + 1024 * 2), steady * 1.01f);
}

// The runs of sound in `stereo` (first and last non-zero frame), split at gaps of `gap` or more silent
// frames.
std::vector<std::pair<size_t, size_t>> SoundRuns(const std::vector<float>& stereo, size_t gap) {
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t frame = 0; frame < stereo.size() / 2; ++frame) {
        if (stereo[frame * 2] == 0.0f && stereo[frame * 2 + 1] == 0.0f) continue;
        if (runs.empty() || frame - runs.back().second >= gap) {
            runs.emplace_back(frame, frame);
        } else {
            runs.back().second = frame;
        }
    }
    return runs;
}

// Some time after the last sound the output rests (the mixer waits, SDL's thread is held); the track
// played again after that is heard whole, sample for sample as the first time.
TEST(BassMixDisk, ATrackPlayedAfterTheOutputRestedIsHeardWholeAndTheSame) {
    const std::string capture = orvo::testing::AudioTempDir() + "/disk-audio-rested.raw";
    ::setenv("ORVO_AUDIO", "sdl", 1);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    uint32_t kept_rest_after_ms = 0;
    {
        std::lock_guard lock(orvo::audio::Engine::Get().Mutex());
        kept_rest_after_ms = std::exchange(orvo::audio::Engine::Get().rest_after_ms, 100);
    }
    const HSTREAM h = BASS_StreamCreateFile(FALSE, SineFile("wav", 0.5, 1000, 0.5).c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    const auto rests = [] {
        std::lock_guard lock(orvo::audio::Engine::Get().Mutex());
        return orvo::audio::Engine::Get().output->Resting();
    };
    const auto played_and_rested = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED && rests()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED && rests();
    };
    EXPECT_TRUE(played_and_rested()) << "the output rests before anything plays";
    for (int time = 0; time < 2; ++time) {
        ASSERT_TRUE(BASS_ChannelPlay(h, TRUE));
        EXPECT_TRUE(played_and_rested());
        EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), length);
    }
    EXPECT_TRUE(BASS_Free());
    {
        std::lock_guard lock(orvo::audio::Engine::Get().Mutex());
        orvo::audio::Engine::Get().rest_after_ms = kept_rest_after_ms;
    }
    for (const char* name : {"ORVO_AUDIO", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"}) ::unsetenv(name);

    std::ifstream in(capture, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> heard(bytes.size() / sizeof(float));
    std::memcpy(heard.data(), bytes.data(), heard.size() * sizeof(float));
    // Between the plays the output went on writing silence for the rest delay (4,410 frames), then
    // rested. The 16-bit sine's own zero samples are single frames; the rest between the plays is longer.
    const std::vector<std::pair<size_t, size_t>> runs = SoundRuns(heard, 64);
    ASSERT_EQ(runs.size(), 2u);
    const size_t frames = runs[0].second - runs[0].first + 1;
    EXPECT_NEAR(static_cast<double>(frames), 44100 * 0.5, 2.0);
    ASSERT_EQ(runs[1].second - runs[1].first + 1, frames);
    EXPECT_TRUE(std::equal(heard.begin() + static_cast<std::ptrdiff_t>(runs[0].first * 2),
                           heard.begin() + static_cast<std::ptrdiff_t>((runs[0].second + 1) * 2),
                           heard.begin() + static_cast<std::ptrdiff_t>(runs[1].first * 2)));
}

// The silent output on the real clock rests while nothing plays; a song played then still takes its
// own length in real time and is heard to its end, twice.
TEST(BassMixSilent, ASongPlayedAfterTheOutputRestedTakesItsTimeToItsEnd) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    const HSTREAM h = BASS_StreamCreateFile(FALSE, SineFile("wav", 0.3, 1000, 0.5).c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    const auto rests = [] {
        std::lock_guard lock(orvo::audio::Engine::Get().Mutex());
        return orvo::audio::Engine::Get().output->Resting();
    };
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!rests() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(rests());
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(BASS_ChannelPlay(h, TRUE));
        deadline = started + std::chrono::seconds(10);
        while (BASS_ChannelIsActive(h) == BASS_ACTIVE_PLAYING && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
        EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), length);
        EXPECT_GE(took, 0.29) << "not in real time: the rest was made up at once";
    }
    EXPECT_TRUE(BASS_Free());
}

}  // namespace
