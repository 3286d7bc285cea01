#pragma once
// The interpolation filter of the speed change and rate conversion: a Kaiser-windowed sinc whose
// cut-off follows the resampling step (lower when the source is read faster than it plays, so that
// nothing above the output's Nyquist frequency folds back), tabulated at kPhases fractional
// positions. Threads: owned by one channel, used under the library lock.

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
    // The output at fraction t (0..1) past `base` of one channel: `in` points at frame base - Half() + 1,
    // `stride` floats from one frame to the next.
    float Apply(const float* in, uint32_t stride, double t) const;
    // Both channels of interleaved stereo input at once (the coefficients are worked out once).
    void ApplyStereo(const float* in, double t, float out[2]) const;

  private:
    static constexpr int kPhases = 256;
    double m_step = 0;
    double m_cutoff = 0;  // the table is the same for every step that gives this cut-off
    int m_half = 0;
    int m_taps = 0;
    std::vector<float> m_table;  // (kPhases + 1) rows of m_taps
};

}  // namespace orvo::audio
