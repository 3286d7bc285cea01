// The equaliser bands and the reverb against straightforward frame-by-frame implementations of the
// same filters: the effects' block-wise passes must give the same samples, over a sweep and noise, in
// blocks of uneven sizes, and a long silence after a signal must end in true zeros, never denormals.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/audio/ParamEq.h"
#include "platform/audio/Reverb.h"

namespace {

using orvo::audio::ParamEq;
using orvo::audio::Reverb;

constexpr uint32_t kRate = 44100;
constexpr std::array<float, 15> kCentres = {70,   120,  180,  300,  450,   600,   1000, 1600,
                                            2500, 3500, 5000, 7000, 10000, 12000, 16000};
constexpr size_t kBlockSizes[] = {1024, 1, 37, 513, 1000, 2};

// Left a logarithmic sweep from 20 Hz to 20 kHz, right white noise, both at half scale.
std::vector<float> SweepAndNoise(size_t frames, uint32_t channels) {
    std::vector<float> data(frames * channels);
    uint32_t seed = 12345;
    double phase = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double f = 20.0 * std::pow(1000.0, static_cast<double>(i) / static_cast<double>(frames));
        phase += 2.0 * std::numbers::pi * f / kRate;
        data[i * channels] = static_cast<float>(0.5 * std::sin(phase));
        if (channels == 2) {
            seed = seed * 1664525u + 1013904223u;
            data[i * channels + 1] = static_cast<float>((seed >> 8) / 16777216.0 - 0.5);
        }
    }
    return data;
}

// Runs `process` over the data in blocks of the sizes above, in turn.
template <typename F>
void InBlocks(std::vector<float>& data, uint32_t channels, F process) {
    const size_t frames = data.size() / channels;
    for (size_t at = 0, b = 0; at < frames; ++b) {
        const size_t n = std::min(kBlockSizes[b % std::size(kBlockSizes)], frames - at);
        process(data.data() + at * channels, n);
        at += n;
    }
}

void ExpectClose(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    float peak = 0;
    for (float v : want) peak = std::max(peak, std::abs(v));
    ASSERT_GT(peak, 0.01f);
    size_t worst = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        if (std::abs(got[i] - want[i]) > std::abs(got[worst] - want[worst])) worst = i;
    }
    EXPECT_LE(std::abs(got[worst] - want[worst]), 1e-5f * peak) << "sample " << worst;
}

// The peaking filter of the audio-EQ cookbook, one band and one channel at a time, in double, the
// signal handed from band to band as float.
struct ReferenceBand {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
    bool on = false;

    ReferenceBand(float centre, float semitones, float gain) : on(gain != 0.0f) {
        const double a = std::pow(10.0, gain / 40.0);
        const double w0 = 2.0 * std::numbers::pi * centre / kRate;
        const double alpha = std::sin(w0) * std::sinh(std::numbers::ln2 / 2.0 * semitones / 12.0 * w0 / std::sin(w0));
        const double a0 = 1.0 + alpha / a;
        b0 = (1.0 + alpha * a) / a0;
        b1 = -2.0 * std::cos(w0) / a0;
        b2 = (1.0 - alpha * a) / a0;
        a1 = b1;
        a2 = (1.0 - alpha / a) / a0;
    }

    void Run(float* data, size_t frames, uint32_t channels) {
        if (!on) return;
        for (uint32_t c = 0; c < channels; ++c) {
            for (size_t i = 0; i < frames; ++i) {
                const double x = data[i * channels + c];
                const double y = b0 * x + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
                x2[c] = x1[c];
                x1[c] = x;
                y2[c] = y1[c];
                y1[c] = y;
                data[i * channels + c] = static_cast<float>(y);
            }
        }
    }
};

std::vector<std::unique_ptr<ParamEq>> Bands(const std::array<float, 15>& gains, float semitones) {
    std::vector<std::unique_ptr<ParamEq>> bands;
    for (size_t i = 0; i < gains.size(); ++i) {
        bands.push_back(std::make_unique<ParamEq>(kRate));
        const BASS_DX8_PARAMEQ p{kCentres[i], semitones, gains[i]};
        EXPECT_TRUE(bands.back()->SetParameters(&p));
    }
    return bands;
}

TEST(EffectChain, EqualiserBandsInOnePassMatchTheBandsOneByOne) {
    struct Case {
        const char* name;
        uint32_t channels;
        float semitones;
        std::array<float, 15> gains;
    };
    const Case cases[] = {
        {"alternating", 2, 30, {10, -10, 10, -10, 10, -10, 10, -10, 10, -10, 10, -10, 10, -10, 10}},
        {"all up", 2, 30, {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15}},
        {"some at 0 dB", 2, 12, {0, -15, 0, 0, 7, 0, -3, 0, 0, 15, 0, 1, 0, 0, -8}},
        {"one band", 2, 1, {0, 0, 0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"all flat", 2, 30, {}},
        {"mono", 1, 30, {-15, 5, -5, 12, -12, 3, 9, -9, 2, -2, 15, -1, 6, -6, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> input = SweepAndNoise(kRate, c.channels);

        std::vector<float> want = input;
        std::vector<ReferenceBand> reference;
        for (size_t i = 0; i < 15; ++i) reference.emplace_back(kCentres[i], c.semitones, c.gains[i]);
        InBlocks(want, c.channels, [&](float* data, size_t n) {
            for (ReferenceBand& band : reference) band.Run(data, n, c.channels);
        });

        // All fifteen in one pass, as the channel runs neighbouring bands.
        std::vector<float> cascade = input;
        auto bands = Bands(c.gains, c.semitones);
        std::vector<ParamEq*> run;
        for (auto& b : bands) run.push_back(b.get());
        InBlocks(cascade, c.channels,
                 [&](float* data, size_t n) { ParamEq::ProcessCascade(run.data(), run.size(), data, n, c.channels); });
        ExpectClose(cascade, want);

        // And each band on its own.
        std::vector<float> single = input;
        auto alone = Bands(c.gains, c.semitones);
        InBlocks(single, c.channels, [&](float* data, size_t n) {
            for (auto& b : alone) b->Process(data, n, c.channels);
        });
        ExpectClose(single, want);
    }
}

// The Schroeder-Moorer reverb frame by frame: eight damped combs in parallel into four all-passes in
// series per channel, the delays of the effect.
class ReferenceReverb {
  public:
    explicit ReferenceReverb(const BASS_DX8_REVERB& p) {
        constexpr int kComb[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        constexpr int kAllPass[] = {556, 441, 341, 225};
        m_in_gain = std::pow(10.0f, p.fInGain / 20.0f);
        m_wet = p.fReverbMix <= -96.0f ? 0.0f : std::pow(10.0f, p.fReverbMix / 20.0f);
        const double rt60 = p.fReverbTime / 1000.0;
        for (int c = 0; c < 2; ++c) {
            const int spread = c == 0 ? 0 : 23;
            for (int d : kComb) {
                Comb comb;
                comb.buffer.assign(static_cast<size_t>(d + spread), 0.0f);
                const double delay = static_cast<double>(d + spread) / kRate;
                const double g = std::pow(10.0, -3.0 * delay / rt60);
                const double h = std::clamp(std::pow(10.0, -3.0 * delay / (rt60 * p.fHighFreqRTRatio)) / g, 0.0, 1.0);
                comb.feedback = static_cast<float>(g);
                comb.damp = static_cast<float>((1.0 - h) / (1.0 + h));
                m_combs[c].push_back(comb);
            }
            for (int d : kAllPass) m_allpasses[c].emplace_back(static_cast<size_t>(d + spread), 0.0f);
        }
        m_pos.fill(0);
    }

    void Run(float* data, size_t frames, uint32_t channels) {
        for (size_t i = 0; i < frames * channels; ++i) data[i] *= m_in_gain;
        if (m_wet == 0.0f) return;
        for (size_t i = 0; i < frames; ++i) {
            float* frame = data + i * channels;
            const float input = (channels == 1 ? frame[0] : 0.5f * (frame[0] + frame[1])) * 0.015f;
            for (uint32_t c = 0; c < channels; ++c) {
                float sum = 0;
                for (Comb& comb : m_combs[c]) {
                    const float out = comb.buffer[comb.pos];
                    comb.store = out * (1.0f - comb.damp) + comb.store * comb.damp;
                    comb.buffer[comb.pos] = input + comb.store * comb.feedback;
                    comb.pos = (comb.pos + 1) % comb.buffer.size();
                    sum += out;
                }
                for (size_t a = 0; a < 4; ++a) {
                    std::vector<float>& buf = m_allpasses[c][a];
                    size_t& pos = m_pos[c * 4 + a];
                    const float delayed = buf[pos];
                    buf[pos] = sum + delayed * 0.5f;
                    pos = (pos + 1) % buf.size();
                    sum = delayed - sum;
                }
                frame[c] += sum * m_wet;
            }
        }
    }

  private:
    struct Comb {
        std::vector<float> buffer;
        size_t pos = 0;
        float feedback = 0, damp = 0, store = 0;
    };
    float m_in_gain = 1, m_wet = 0;
    std::vector<Comb> m_combs[2];
    std::vector<std::vector<float>> m_allpasses[2];
    std::array<size_t, 8> m_pos{};
};

TEST(EffectChain, ReverbInBlocksMatchesTheFrameByFrameFilters) {
    struct Case {
        uint32_t channels;
        BASS_DX8_REVERB params;
    };
    const Case cases[] = {
        {2, {0.0f, -5.0f, 1500.0f, 0.001f}},
        {2, {-6.0f, 0.0f, 3000.0f, 0.5f}},
        {2, {0.0f, -20.0f, 100.0f, 0.999f}},
        {1, {0.0f, -1.0f, 800.0f, 0.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.fReverbTime);
        const std::vector<float> input = SweepAndNoise(kRate, c.channels);
        std::vector<float> want = input;
        ReferenceReverb reference(c.params);
        InBlocks(want, c.channels, [&](float* data, size_t n) { reference.Run(data, n, c.channels); });

        std::vector<float> got = input;
        Reverb reverb(kRate);
        ASSERT_TRUE(reverb.SetParameters(&c.params));
        InBlocks(got, c.channels, [&](float* data, size_t n) { reverb.Process(data, n, c.channels); });
        ExpectClose(got, want);
    }
}

TEST(EffectChain, SilenceAfterASignalEndsInZerosWithoutDenormals) {
    auto bands = Bands({10, -10, 10, -10, 10, -10, 10, -10, 10, -10, 10, -10, 10, -10, 10}, 30);
    std::vector<ParamEq*> run;
    for (auto& b : bands) run.push_back(b.get());
    Reverb reverb(kRate);
    const BASS_DX8_REVERB loud_long{0.0f, 0.0f, 1000.0f, 0.5f};
    ASSERT_TRUE(reverb.SetParameters(&loud_long));

    std::vector<float> signal = SweepAndNoise(kRate / 2, 2);
    // Then 15 seconds of silence: at 60 dB a second the tail passes 1e-20 within about 7.
    signal.resize(signal.size() + 15 * kRate * 2, 0.0f);
    InBlocks(signal, 2, [&](float* data, size_t n) {
        ParamEq::ProcessCascade(run.data(), run.size(), data, n, 2);
        reverb.Process(data, n, 2);
    });
    size_t denormals = 0;
    for (float v : signal) denormals += std::fpclassify(v) == FP_SUBNORMAL;
    EXPECT_EQ(denormals, 0u);
    const auto last_second = signal.end() - static_cast<std::ptrdiff_t>(kRate * 2);
    EXPECT_TRUE(std::all_of(last_second, signal.end(), [](float v) { return v == 0.0f; }));
    EXPECT_NE(signal[kRate], 0.0f);  // the tail is there just after the signal
}

}  // namespace
