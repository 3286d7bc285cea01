#include "platform/audio/SincTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace orvo::audio {

namespace {

// With these, 48 kHz played at 44.1 kHz keeps 20 kHz within 0.4 dB and puts everything from 23 kHz
// up (and the images of upsampling from 1.043 of the source's Nyquist frequency up) 85 dB or more
// below the tone; other ratios scale with the band. A longer filter costs playing time in proportion.
constexpr int kZeroCrossings = 30;   // each side, at full bandwidth
constexpr double kBeta = 8.5;        // Kaiser window: side lobes near -85 dB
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

// The smallest denominator d <= limit with step * d whole, or 0.
int RatioDenominator(double step, int limit) {
    for (int d = 1; d <= limit; ++d) {
        const double n = step * d;
        if (std::abs(n - std::round(n)) < 1e-9 * n) return d;
    }
    return 0;
}

using Float4 = float __attribute__((vector_size(16)));
using Float8 = float __attribute__((vector_size(32)));

// The sum of row[i] * in[i] for i below n (a multiple of 4), in four lanes (element i in lane i mod 4): lanes 0 and 2
// hold the even elements' part (the left channel of stereo input), lanes 1 and 3 the odd ones'. Built for the
// processors with AVX2 and FMA as well, picked when the program loads: the filter is most of the cost of a rate
// conversion.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void Dot(const float* row, const float* in, int n, float out[4]) {
    // Four sums side by side, so that the additions do not wait on each other. (No helper
    // functions: they would not be inlined into the AVX2 build.)
    Float8 a[4] = {}, r, x;
    int i = 0;
    for (; i + 32 <= n; i += 32) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            std::memcpy(&r, row + i + 8 * k, sizeof r);
            std::memcpy(&x, in + i + 8 * k, sizeof x);
            a[k] += r * x;
        }
    }
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        if (i + 8 > n) break;
        std::memcpy(&r, row + i, sizeof r);
        std::memcpy(&x, in + i, sizeof x);
        a[k] += r * x;
        i += 8;
    }
    const Float8 total = (a[0] + a[1]) + (a[2] + a[3]);
    Float4 sum = {total[0] + total[4], total[1] + total[5], total[2] + total[6], total[3] + total[7]}, r4, x4;
    if (i < n) {
        std::memcpy(&r4, row + i, sizeof r4);
        std::memcpy(&x4, in + i, sizeof x4);
        sum += r4 * x4;
    }
    std::memcpy(out, &sum, sizeof sum);
}

}  // namespace

void SincTable::Design(double step) {
    if (step == m_step) return;
    m_step = step;
    const double cutoff = kPassband * std::min(1.0, 1.0 / step);  // of the source's Nyquist frequency
    int rows = RatioDenominator(step, kMaxExactPhases);
    const bool exact = rows > 0;
    if (!exact) rows = kPhases;
    // Reading the source slower than it plays (upsampling) at one ratio always gives the same table.
    if (cutoff == m_cutoff && rows == m_rows && exact == m_exact) return;
    m_cutoff = cutoff;
    m_rows = rows;
    m_exact = exact;
    m_half = static_cast<int>(std::ceil(kZeroCrossings / cutoff));
    m_taps = 2 * m_half;
    m_table.assign(static_cast<size_t>(m_rows + 1) * 2 * m_taps, 0.0f);
    const double i0_beta = BesselI0(kBeta);
    std::vector<double> taps(static_cast<size_t>(m_taps));
    for (int p = 0; p <= m_rows; ++p) {
        const double t = static_cast<double>(p) / m_rows;
        float* row = m_table.data() + static_cast<size_t>(p) * 2 * m_taps;
        double sum = 0;
        for (int j = 0; j < m_taps; ++j) {
            const double d = (j - m_half + 1) - t;  // distance of the tap from the output position
            const double u = d / m_half;
            taps[static_cast<size_t>(j)] = 0;
            if (std::abs(u) >= 1.0) continue;
            const double x = std::numbers::pi * cutoff * d;
            const double sinc = x == 0.0 ? 1.0 : std::sin(x) / x;
            const double window = BesselI0(kBeta * std::sqrt(1.0 - u * u)) / i0_beta;
            taps[static_cast<size_t>(j)] = sinc * window;
            sum += taps[static_cast<size_t>(j)];
        }
        // Each phase passes DC unchanged.
        for (int j = 0; j < m_taps; ++j) {
            row[2 * j] = row[2 * j + 1] = static_cast<float>(taps[static_cast<size_t>(j)] / sum);
        }
    }
}

float SincTable::Apply(const float* in, uint32_t stride, double t) const {
    const double position = t * m_rows;
    if (m_exact) {
        const float* row = Row(std::min(static_cast<int>(std::lround(position)), m_rows));
        float sum = 0;
        for (int j = 0; j < m_taps; ++j) sum += row[2 * j] * in[static_cast<size_t>(j) * stride];
        return sum;
    }
    const int p = std::min(static_cast<int>(position), m_rows - 1);
    const auto frac = static_cast<float>(position - p);
    const float* a = Row(p);
    const float* b = Row(p + 1);
    float sa = 0, sb = 0;
    for (int j = 0; j < m_taps; ++j) {
        const float x = in[static_cast<size_t>(j) * stride];
        sa += a[2 * j] * x;
        sb += b[2 * j] * x;
    }
    return sa + (sb - sa) * frac;
}

void SincTable::ApplyStereo(const float* in, double t, float out[2]) const {
    const double position = t * m_rows;
    if (m_exact) {
        float s[4];
        Dot(Row(std::min(static_cast<int>(std::lround(position)), m_rows)), in, 2 * m_taps, s);
        out[0] = s[0] + s[2];
        out[1] = s[1] + s[3];
        return;
    }
    const int p = std::min(static_cast<int>(position), m_rows - 1);
    const auto frac = static_cast<float>(position - p);
    float a[4], b[4];
    Dot(Row(p), in, 2 * m_taps, a);
    Dot(Row(p + 1), in, 2 * m_taps, b);
    const float left = a[0] + a[2], right = a[1] + a[3];
    out[0] = left + (b[0] + b[2] - left) * frac;
    out[1] = right + (b[1] + b[3] - right) * frac;
}

}  // namespace orvo::audio
