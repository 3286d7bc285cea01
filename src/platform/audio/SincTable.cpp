#include "platform/audio/SincTable.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvo::audio {

namespace {

// With these, 48 kHz played at 44.1 kHz keeps 20 kHz within 0.2 dB and puts everything from 23 kHz
// up (and the images of upsampling from 1.043 of the source's Nyquist frequency up) 88 dB or more
// below the tone; other ratios scale with the band.
constexpr int kZeroCrossings = 36;   // each side, at full bandwidth
constexpr double kBeta = 9.0;        // Kaiser window: side lobes near -90 dB
constexpr double kPassband = 0.955;  // the cut-off (half amplitude), of the narrower Nyquist frequency

// The modified Bessel function of the first kind, order 0 (its series converges fast here).
double BesselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-12) break;
    }
    return sum;
}

}  // namespace

void SincTable::Design(double step) {
    if (step == m_step) return;
    m_step = step;
    const double cutoff = kPassband * std::min(1.0, 1.0 / step);  // of the source's Nyquist frequency
    // Reading the source slower than it plays (upsampling) always gives the same table.
    if (cutoff == m_cutoff) return;
    m_cutoff = cutoff;
    m_half = static_cast<int>(std::ceil(kZeroCrossings / cutoff));
    m_taps = 2 * m_half;
    m_table.assign(static_cast<size_t>(kPhases + 1) * m_taps, 0.0f);
    const double i0_beta = BesselI0(kBeta);
    for (int p = 0; p <= kPhases; ++p) {
        const double t = static_cast<double>(p) / kPhases;
        float* row = m_table.data() + static_cast<size_t>(p) * m_taps;
        double sum = 0;
        std::vector<double> taps(static_cast<size_t>(m_taps));
        for (int j = 0; j < m_taps; ++j) {
            const double d = (j - m_half + 1) - t;  // distance of the tap from the output position
            const double u = d / m_half;
            if (std::abs(u) >= 1.0) continue;
            const double x = std::numbers::pi * cutoff * d;
            const double sinc = x == 0.0 ? 1.0 : std::sin(x) / x;
            const double window = BesselI0(kBeta * std::sqrt(1.0 - u * u)) / i0_beta;
            taps[static_cast<size_t>(j)] = sinc * window;
            sum += taps[static_cast<size_t>(j)];
        }
        // Each phase passes DC unchanged.
        for (int j = 0; j < m_taps; ++j) row[j] = static_cast<float>(taps[static_cast<size_t>(j)] / sum);
    }
}

float SincTable::Apply(const float* in, uint32_t stride, double t) const {
    const double position = t * kPhases;
    const int p = std::min(static_cast<int>(position), kPhases - 1);
    const auto frac = static_cast<float>(position - p);
    const float* a = m_table.data() + static_cast<size_t>(p) * m_taps;
    const float* b = a + m_taps;
    float sa = 0, sb = 0;
    for (int j = 0; j < m_taps; ++j) {
        const float x = in[static_cast<size_t>(j) * stride];
        sa += a[j] * x;
        sb += b[j] * x;
    }
    return sa + (sb - sa) * frac;
}

void SincTable::ApplyStereo(const float* in, double t, float out[2]) const {
    const double position = t * kPhases;
    const int p = std::min(static_cast<int>(position), kPhases - 1);
    const auto frac = static_cast<float>(position - p);
    const float* a = m_table.data() + static_cast<size_t>(p) * m_taps;
    const float* b = a + m_taps;
    float left = 0, right = 0;
    for (int j = 0; j < m_taps; ++j) {
        const float c = a[j] + (b[j] - a[j]) * frac;
        left += c * in[static_cast<size_t>(j) * 2];
        right += c * in[static_cast<size_t>(j) * 2 + 1];
    }
    out[0] = left;
    out[1] = right;
}

}  // namespace orvo::audio
