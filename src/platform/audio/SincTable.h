#pragma once
// The interpolation filter of the speed change and rate conversion: a Kaiser-windowed sinc whose
// cut-off follows the resampling step (lower when the source is read faster than it plays, so that
// nothing above the output's Nyquist frequency folds back), tabulated at fractional positions.
// When the step is a ratio with a small denominator (48000 / 44100 = 160 / 147) every position the
// resampler meets is a whole multiple of 1 / denominator, and the table holds exactly those rows;
// otherwise it holds kPhases rows and interpolates between the two nearest.
// Threads: owned by one channel, used under the library lock.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo::audio {

class SincTable {
  public:
    // step: source frames per output frame.
    void Design(double step);
    double Step() const { return m_step; }
    // Input frames each side of the output position that the filter reads: frames base - Half() + 1
    // to base + Half(), where base is the whole part of the position.
    int Half() const { return m_half; }
    // The denominator of the step when the table holds exact rows for it, else 0. Positions the
    // resampler reads are then multiples of 1 / ExactPhases() from a whole frame.
    int ExactPhases() const { return m_exact ? m_rows : 0; }
    // The output at fraction t (0..1) past `base` of one channel: `in` points at frame base - Half() + 1,
    // `stride` floats from one frame to the next.
    float Apply(const float* in, uint32_t stride, double t) const;
    // Both channels of interleaved stereo input at once.
    void ApplyStereo(const float* in, double t, float out[2]) const;

  private:
    static constexpr int kPhases = 256;
    static constexpr int kMaxExactPhases = 512;
    const float* Row(int p) const { return m_table.data() + static_cast<size_t>(p) * 2 * m_taps; }

    double m_step = 0;
    double m_cutoff = 0;  // with m_rows and m_exact, what the present table was made for
    int m_half = 0;
    int m_taps = 0;
    int m_rows = 0;  // the table has m_rows + 1 rows, row p for the fraction p / m_rows
    bool m_exact = false;
    // Each row holds every coefficient twice (c0 c0 c1 c1 ...), to meet interleaved stereo frames.
    std::vector<float> m_table;
};

}  // namespace orvo::audio
