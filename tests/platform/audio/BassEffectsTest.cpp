// Effects, levels, sample data and spectra, measured on what the channel has just played.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "AudioFiles.h"
#include "NullOutputTest.h"
#include "platform/audio/Bass.h"
#include "platform/kernel/Clock.h"

namespace {

using orvo::testing::SineFile;

// Each test plays real files, moves the clock forward with orvo::clock::Advance, and then measures
// what the channel has played.
class BassEffects : public orvo::testing::NullOutputTest {
  protected:
    // Default flags, played from the start. EXPECT_NE lets a failed open go on with a zero handle.
    static HSTREAM Playing(const std::string& path) {
        const HSTREAM h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
        EXPECT_NE(h, 0u);
        BASS_ChannelPlay(h, TRUE);
        return h;
    }

    // The last `count` samples heard (interleaved floats).
    static std::vector<float> Heard(HSTREAM h, size_t count) {
        std::vector<float> data(count);
        // Float samples with the byte count in the low bits: 4 bytes each, so 8192 floats ask for
        // 32768 bytes.
        const DWORD got = BASS_ChannelGetData(h, data.data(), BASS_DATA_FLOAT | static_cast<DWORD>(count * 4));
        EXPECT_EQ(got, count * 4);
        return data;
    }

    // Mean square in decibels. A sine of amplitude 0.5 has a mean square of 0.125, about -9.03 dB.
    static double RmsDb(const std::vector<float>& data) {
        const double sum = std::inner_product(data.begin(), data.end(), data.begin(), 0.0);
        return 10.0 * std::log10(sum / static_cast<double>(data.size()));
    }
};

TEST_F(BassEffects, EqualiserBandRaisesItsFrequencyOnly) {
    struct Case {
        int frequency;
        double min_db, max_db;
    };
    // One band at 1 kHz, 12 semitones wide, +15 dB. A 1 kHz sine should gain about 15 dB, and a
    // 100 Hz sine about 0.
    for (const Case c : {Case{1000, 14.0, 16.0}, Case{100, -1.0, 1.0}}) {
        SCOPED_TRACE(c.frequency);
        // Both streams play the same cached file and advance together, so the difference in level
        // is the effect's alone.
        const HSTREAM dry = Playing(SineFile("wav", 2.0, c.frequency));
        const HSTREAM wet = Playing(SineFile("wav", 2.0, c.frequency));
        const HFX fx = BASS_ChannelSetFX(wet, BASS_FX_DX8_PARAMEQ, 1);
        ASSERT_NE(fx, 0u);
        const BASS_DX8_PARAMEQ band{1000.0f, 12.0f, 15.0f};
        ASSERT_TRUE(BASS_FXSetParameters(fx, &band));
        orvo::clock::Advance(600);
        const double gain = RmsDb(Heard(wet, 8192)) - RmsDb(Heard(dry, 8192));
        EXPECT_GE(gain, c.min_db);
        EXPECT_LE(gain, c.max_db);
        BASS_StreamFree(dry);
        BASS_StreamFree(wet);
    }
}

TEST_F(BassEffects, ZeroGainIsTransparentAndRemovingRestoresTheDrySignal) {
    const std::string path = SineFile("flac", 2.0, 440);
    const HSTREAM dry = Playing(path);
    const HSTREAM wet = Playing(path);
    std::vector<HFX> bands;
    // 36 zero-gain bands plus a reverb at its defaults, which together must leave the signal
    // within 1e-4 of dry.
    for (int i = 0; i < 36; ++i) bands.push_back(BASS_ChannelSetFX(wet, BASS_FX_DX8_PARAMEQ, 1));
    const HFX reverb = BASS_ChannelSetFX(wet, BASS_FX_DX8_REVERB, 1);  // silent at its defaults
    const BASS_DX8_PARAMEQ flat{1000.0f, 30.0f, 0.0f};
    EXPECT_TRUE(BASS_FXSetParameters(bands[0], &flat));
    orvo::clock::Advance(300);
    auto difference = [&] {
        const std::vector<float> a = Heard(dry, 4096), b = Heard(wet, 4096);
        float worst = 0;
        for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
        return worst;
    };
    EXPECT_LE(difference(), 1e-4f);

    const BASS_DX8_PARAMEQ loud{440.0f, 12.0f, 12.0f};
    // Band 5 raised by 12 dB at the sine's own 440 Hz must move samples by more than 0.1.
    ASSERT_TRUE(BASS_FXSetParameters(bands[5], &loud));
    orvo::clock::Advance(300);
    EXPECT_GT(difference(), 0.1f);

    for (HFX fx : bands) EXPECT_TRUE(BASS_ChannelRemoveFX(wet, fx));
    EXPECT_TRUE(BASS_ChannelRemoveFX(wet, reverb));
    EXPECT_FALSE(BASS_ChannelRemoveFX(wet, reverb));  // already gone
    EXPECT_FALSE(BASS_FXSetParameters(reverb, &loud));
    orvo::clock::Advance(300);
    // With every effect removed, the bound is tighter than with the flat effects attached.
    EXPECT_LE(difference(), 1e-6f);
}

TEST_F(BassEffects, RefusedRecordsLeaveTheOldParameters) {
    const HSTREAM h = Playing(SineFile("wav"));
    const HFX eq = BASS_ChannelSetFX(h, BASS_FX_DX8_PARAMEQ, 1);
    BASS_DX8_PARAMEQ got{};
    ASSERT_TRUE(BASS_FXGetParameters(eq, &got));
    // The defaults of a new band.
    EXPECT_EQ(got.fCenter, 8000.0f);
    EXPECT_EQ(got.fBandwidth, 12.0f);
    EXPECT_EQ(got.fGain, 0.0f);
    const BASS_DX8_PARAMEQ good{70.0f, 30.0f, -15.0f};
    ASSERT_TRUE(BASS_FXSetParameters(eq, &good));
    // Rejected values: NaN centre or gain, gain 15.5, centre 19 or 20000 Hz, and bandwidth 0.5 or
    // 37. Each must leave the last good record in place.
    for (const BASS_DX8_PARAMEQ bad :
         {BASS_DX8_PARAMEQ{NAN, 30, 0}, BASS_DX8_PARAMEQ{1000, 30, 15.5f}, BASS_DX8_PARAMEQ{19.0f, 30, 0},
          BASS_DX8_PARAMEQ{20000.0f, 30, 0}, BASS_DX8_PARAMEQ{1000, 0.5f, 0}, BASS_DX8_PARAMEQ{1000, 37, 0},
          BASS_DX8_PARAMEQ{1000, 30, NAN}}) {
        EXPECT_FALSE(BASS_FXSetParameters(eq, &bad));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
        ASSERT_TRUE(BASS_FXGetParameters(eq, &got));
        EXPECT_EQ(got.fCenter, 70.0f);
        EXPECT_EQ(got.fGain, -15.0f);
    }

    const HFX reverb = BASS_ChannelSetFX(h, BASS_FX_DX8_REVERB, 1);
    BASS_DX8_REVERB r{};
    ASSERT_TRUE(BASS_FXGetParameters(reverb, &r));
    EXPECT_EQ(r.fReverbMix, -96.0f);  // attached silent
    const BASS_DX8_REVERB used{0.0f, -1.0f, 500.0f, 0.001f};
    ASSERT_TRUE(BASS_FXSetParameters(reverb, &used));
    // Rejected reverb values: NaN mix, time 0 or 3001, input gain 1, mix -97, and ratio 1.
    for (const BASS_DX8_REVERB bad :
         {BASS_DX8_REVERB{0, NAN, 500, 0.001f}, BASS_DX8_REVERB{0, 0, 0, 0}, BASS_DX8_REVERB{0, -10, 3001, 0.5f},
          BASS_DX8_REVERB{1, -10, 100, 0.5f}, BASS_DX8_REVERB{0, -97, 100, 0.5f}, BASS_DX8_REVERB{0, -10, 100, 1}}) {
        EXPECT_FALSE(BASS_FXSetParameters(reverb, &bad));
        ASSERT_TRUE(BASS_FXGetParameters(reverb, &r));
        EXPECT_EQ(r.fReverbMix, -1.0f);
        EXPECT_EQ(r.fReverbTime, 500.0f);
    }
    EXPECT_EQ(BASS_ChannelSetFX(h, 9, 1), 0u);  // no other effect types
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
}

TEST_F(BassEffects, ReverbAddsATailAfterTheSound) {
    // A 0.3 s burst in 1 s of file: with the reverb, sound goes on after the burst.
    const std::string path =
        orvo::testing::SoundFile("wav", "if(lt(t\\,0.3)\\,0.5*sin(2*PI*700*t)\\,0)", 1.0, 2, 44100);
    const HSTREAM h = Playing(path);
    const HFX reverb = BASS_ChannelSetFX(h, BASS_FX_DX8_REVERB, 1);
    const BASS_DX8_REVERB r{0.0f, -1.0f, 2000.0f, 0.5f};
    ASSERT_TRUE(BASS_FXSetParameters(reverb, &r));
    orvo::clock::Advance(500);
    EXPECT_GT(RmsDb(Heard(h, 4096)), -60.0);  // 0.2 s after the burst
    BASS_ChannelRemoveFX(h, reverb);
    orvo::clock::Advance(200);
    const std::vector<float> silent = Heard(h, 4096);
    // 0.7 s in, long after the 0.3 s burst: once the reverb is removed its tail stops at once,
    // leaving exact zeros.
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(BassEffects, LevelsAreThePeaksJustHeard) {
    // Left at -6 dBFS, right at -12 dBFS.
    const std::string path = orvo::testing::SoundFile("wav", "0.5*sin(2*PI*1000*t)|0.25*sin(2*PI*1000*t)", 2.0, 2);
    const HSTREAM h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    EXPECT_EQ(BASS_ChannelGetLevel(h), ~DWORD{0});  // not playing yet
    BASS_ChannelPlay(h, TRUE);
    orvo::clock::Advance(100);
    const DWORD level = BASS_ChannelGetLevel(h);
    // Left level in the low word and right in the high word, on a 32768 scale: 0.5 reads 16384 and
    // 0.25 reads 8192.
    EXPECT_NEAR(static_cast<double>(level & 0xFFFF), 16384.0, 60.0);
    EXPECT_NEAR(static_cast<double>(level >> 16), 8192.0, 60.0);
    BASS_ChannelPause(h);
    EXPECT_EQ(BASS_ChannelGetLevel(h), ~DWORD{0});

    const HSTREAM mono = Playing(SineFile("wav", 1.0, 1000, 0.5, 1));
    orvo::clock::Advance(50);
    const DWORD m = BASS_ChannelGetLevel(mono);
    // A mono channel reports its one level in both halves.
    EXPECT_EQ(m & 0xFFFF, m >> 16);
    EXPECT_NEAR(static_cast<double>(m & 0xFFFF), 16384.0, 60.0);
}

TEST_F(BassEffects, SampleDataDoesNotMoveThePosition) {
    const HSTREAM h = Playing(SineFile("mp3"));
    orvo::clock::Advance(300);
    const QWORD position = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    float samples[1326];
    // 1326 floats fill 5304 bytes. Reading twice returns the same count without moving the
    // position.
    EXPECT_EQ(BASS_ChannelGetData(h, samples, BASS_DATA_FLOAT | 5304), 5304u);
    EXPECT_EQ(BASS_ChannelGetData(h, samples, BASS_DATA_FLOAT | 5304), 5304u);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), position);
    EXPECT_TRUE(std::all_of(std::begin(samples), std::end(samples), [](float v) { return v >= -1.0f && v <= 1.0f; }));
    EXPECT_GT(*std::max_element(std::begin(samples), std::end(samples)), 0.45f);
    // 16-bit samples by default.
    int16_t pcm[64];
    // Without the float flag the data come as 16-bit samples: 64 of them fill 128 bytes.
    EXPECT_EQ(BASS_ChannelGetData(h, pcm, sizeof pcm), sizeof pcm);
    EXPECT_GT(*std::max_element(std::begin(pcm), std::end(pcm)), 10000);
    BASS_ChannelStop(h);
    // A stopped channel returns the error value.
    EXPECT_EQ(BASS_ChannelGetData(h, samples, BASS_DATA_FLOAT | 5304), ~DWORD{0});
}

// A 16-bit 44.1 kHz WAV whose every sample is known and none is zero: frame f holds Known(f, c).
int16_t Known(int64_t frame, int channel) {
    // Channel 0 ramps 16 to 16000 in steps of 16 over 1000 frames, and channel 1 runs -8 to -6216
    // over 777. Neither is ever zero, so silence shows up.
    return static_cast<int16_t>(channel == 0 ? (frame % 1000 + 1) * 16 : -(frame % 777 + 1) * 8);
}

// A 44-byte header and then the frames. 2 channels for 3 s make 132300 frames and 529200 data
// bytes, with a RIFF size of 529236.
std::string KnownWav(int channels, int seconds) {
    const uint32_t frames = 44100u * static_cast<uint32_t>(seconds);
    const uint32_t data = frames * static_cast<uint32_t>(channels) * 2;
    std::string bytes;
    const auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    bytes += "RIFF";
    put(36 + data, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(static_cast<uint32_t>(channels), 2);
    put(44100, 4);
    put(44100u * static_cast<uint32_t>(channels) * 2, 4);
    put(static_cast<uint32_t>(channels) * 2, 2);
    put(16, 2);
    bytes += "data";
    put(data, 4);
    for (uint32_t f = 0; f < frames; ++f) {
        // The uint16_t cast keeps the two's-complement bits of negative samples for the
        // little-endian write.
        for (int c = 0; c < channels; ++c) put(static_cast<uint16_t>(Known(f, c)), 2);
    }
    return orvo::testing::WriteTempFile("known" + std::to_string(channels) + ".wav", bytes);
}

// Sample data are the frames just before the position, exactly: frames before the song's start and
// those older than the channel keeps are silent (a silent stretch at the front, then every frame as
// the file holds it), also across the wrap of the kept frames and for mono and stereo songs.
TEST_F(BassEffects, SampleDataAreTheFramesJustBeforeThePosition) {
    struct Case {
        int channels;
        uint64_t played_ms;
        size_t frames;
        size_t least_silent;  // beyond the frames before the song's start: frames no longer kept
        size_t most_silent;
    };
    const Case cases[] = {
        {2, 10, 663, 0, 0},    {2, 5, 1000, 0, 0},    {1, 30, 1326, 0, 0},         {2, 1600, 4096, 0, 0},
        {2, 1600, 8192, 0, 0}, {1, 1490, 8192, 0, 0}, {2, 2500, 100000, 1, 60000}, {1, 2500, 100000, 1, 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.played_ms) + " ms, " +
                     std::to_string(c.frames) + " frames");
        const HSTREAM h = Playing(KnownWav(c.channels, 3));
        orvo::clock::Advance(c.played_ms);
        // Byte position divided by 2 bytes per sample and by the channel count gives the frames
        // played.
        const auto position = static_cast<int64_t>(BASS_ChannelGetPosition(h, BASS_POS_BYTE) / 2 / c.channels);
        // Eight extra floats set to 7 show whether anything is written past the asked length.
        std::vector<float> data(c.frames * static_cast<size_t>(c.channels) + 8, 7.0f);
        const auto bytes = static_cast<DWORD>(c.frames * static_cast<size_t>(c.channels) * 4);
        ASSERT_EQ(BASS_ChannelGetData(h, data.data(), BASS_DATA_FLOAT | bytes), bytes);
        EXPECT_EQ(data[c.frames * static_cast<size_t>(c.channels)], 7.0f) << "nothing written past the frames";
        size_t silent = 0;
        while (silent < c.frames && data[silent * static_cast<size_t>(c.channels)] == 0.0f) ++silent;
        // Asked frames beyond those played must be silent: a position of 441 frames with 663 asked
        // leaves 222.
        const size_t before_start =
            position < static_cast<int64_t>(c.frames) ? c.frames - static_cast<size_t>(position) : 0;
        EXPECT_GE(silent, before_start + c.least_silent);
        EXPECT_LE(silent, before_start + c.most_silent);
        const int64_t first = position - static_cast<int64_t>(c.frames);
        size_t wrong = 0;
        for (size_t i = 0; i < c.frames; ++i) {
            for (int ch = 0; ch < c.channels; ++ch) {
                // Each 16-bit sample divided by 32768 is exact in a float, so == holds.
                const float expected = i < silent ? 0.0f : Known(first + static_cast<int64_t>(i), ch) / 32768.0f;
                wrong += data[i * static_cast<size_t>(c.channels) + static_cast<size_t>(ch)] == expected ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0u);
        BASS_StreamFree(h);
    }
}

TEST_F(BassEffects, SpectrumPeaksAtTheSineBin) {
    const HSTREAM h = Playing(SineFile("ogg"));
    orvo::clock::Advance(400);
    struct Case {
        DWORD flag;
        size_t bins;
        size_t peak;  // 1 kHz x size / 44.1 kHz
    };
    // Bin = 1000 × FFT size / 44100: 5.8 rounds to 6 for 256, and 23.2 to 23 for 1024. An FFT of N
    // samples gives N/2 bins.
    for (const Case c : {Case{BASS_DATA_FFT256, 128, 6}, Case{BASS_DATA_FFT1024, 512, 23}}) {
        std::vector<float> fft(c.bins + 16, -1.0f);
        EXPECT_NE(BASS_ChannelGetData(h, fft.data(), c.flag), ~DWORD{0});
        const auto peak = std::max_element(fft.begin(), fft.begin() + static_cast<std::ptrdiff_t>(c.bins));
        EXPECT_EQ(static_cast<size_t>(peak - fft.begin()), c.peak);
        EXPECT_NEAR(*peak, 0.5, 0.1);   // about the sine's amplitude
        EXPECT_EQ(fft[c.bins], -1.0f);  // nothing written past the bins
    }
    const QWORD position = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    float fft[512];
    BASS_ChannelGetData(h, fft, BASS_DATA_FFT1024);
    // Reading a spectrum, like sample data, leaves the position where it was.
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), position);
}

}  // namespace
