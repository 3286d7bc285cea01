#pragma once
// The parametric equaliser effect: one peaking biquad (gain at a centre frequency over a bandwidth in
// semitones). Transparent, and skipped, at 0 dB.
// Threads: used under the library lock only.

#include <cstddef>

#include "platform/audio/Bass.h"
#include "platform/audio/Effect.h"

namespace orvo::audio {

class ParamEq final : public Effect {
  public:
    explicit ParamEq(uint32_t rate);

    void Process(float* data, size_t frames, uint32_t channels) override;
    // Accepted: centre 20 Hz to 0.45 x the rate, bandwidth 1-36 semitones, gain -15..+15 dB.
    bool SetParameters(const void* record) override;
    void GetParameters(void* record) const override;

    // `count` bands applied one after the other to the block, with the same result sample for sample
    // as calling each band's Process in turn, but in one pass: band k works on frame t - k while band
    // k + 1 works on frame t - k - 1, so the bands' recurrences run side by side instead of each waiting
    // on its own previous sample, and both channels share each operation.
    static void ProcessCascade(ParamEq* const* bands, size_t count, float* data, size_t frames, uint32_t channels);

  private:
    void Design();

    uint32_t m_rate;
    BASS_DX8_PARAMEQ m_params{8000.0f, 12.0f, 0.0f};
    // Normalised coefficients (a0 = 1) and the direct-form-I history of each channel.
    double m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_x1[2] = {}, m_x2[2] = {}, m_y1[2] = {}, m_y2[2] = {};
};

}  // namespace orvo::audio
