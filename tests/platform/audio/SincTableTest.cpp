// The interpolation filter of the speed change: a sine read between its samples comes out as the
// sine, and what the output rate cannot carry is filtered away instead of folding back.

#include "platform/audio/SincTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The filter's output for a sine of `frequency` (in cycles per source frame) at position `at`.
float Interpolate(const orvo::audio::SincTable& table, double frequency, double at) {
    const auto base = static_cast<int64_t>(std::floor(at));
    std::vector<float> in;
    for (int64_t i = base - table.Half() + 1; i <= base + table.Half(); ++i) {
        in.push_back(static_cast<float>(std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i))));
    }
    return table.Apply(in.data(), 1, at - static_cast<double>(base));
}

TEST(SincTable, ReadsBetweenSamplesAndFiltersWhatCannotBeCarried) {
    struct Case {
        double step;       // source frames per output frame
        double frequency;  // cycles per source frame
        double amplitude;  // expected at the output
        double tolerance;
    };
    const Case cases[] = {
        {48000.0 / 44100, 1000.0 / 48000, 1.0, 2e-4},       // 48 kHz on 44.1 kHz: a tone passes
        {48000.0 / 44100, 23000.0 / 48000, 0.0, 1e-3},      // above the output's Nyquist: gone
        {1.5, 1000.0 / 44100, 1.0, 2e-4},                   // the speed slider at 1.5x
        {1.5, 16000.0 / 44100, 0.0, 1e-3},                  // 24 kHz once played 1.5x faster: gone
        {0.5, 5000.0 / 22050, 1.0, 2e-4},                   // upsampling keeps the whole band
        {48000.0 / 44100, 20000.0 / 48000, 0.955, 1.2e-2},  // the top of the band: within 0.5 dB
        {0.5, 10000.0 / 22050, 0.955, 1.2e-2},              // the same fraction of the band, upsampling
        {1.0371234567, 1000.0 / 44100, 1.0, 2e-4},          // a speed with no small ratio: interpolated rows
        {1.0371234567, 19000.0 / 44100, 0.985, 1.2e-2},     // near the top of its band
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        orvo::audio::SincTable table;
        table.Design(c.step);
        double peak = 0, error = 0;
        for (int k = 0; k < 400; ++k) {
            const double at = 1000.0 + k * c.step;  // the positions the resampler reads
            const double got = Interpolate(table, c.frequency, at);
            peak = std::max(peak, std::abs(got));
            error = std::max(error, std::abs(got - c.amplitude * std::sin(2 * std::numbers::pi * c.frequency * at)));
        }
        EXPECT_NEAR(peak, c.amplitude, c.tolerance * 10);
        EXPECT_LE(error, c.amplitude > 0 ? c.tolerance : 1.0);
    }
    // DC passes unchanged at every phase.
    orvo::audio::SincTable table;
    table.Design(1.25);
    const std::vector<float> ones(static_cast<size_t>(2 * table.Half()), 1.0f);
    for (double t : {0.0, 0.3, 0.999}) EXPECT_NEAR(table.Apply(ones.data(), 1, t), 1.0f, 1e-6f);
}

}  // namespace
