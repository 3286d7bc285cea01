#include "platform/audio/ParamEq.h"

#include <cmath>
#include <numbers>

namespace orvo::audio {

ParamEq::ParamEq(uint32_t rate) : m_rate(rate) {
    Design();
}

bool ParamEq::SetParameters(const void* record) {
    if (!record) return false;
    const auto* p = static_cast<const BASS_DX8_PARAMEQ*>(record);
    const double max_centre = 0.45 * m_rate;
    // The comparisons are written so that NaN fails each of them.
    if (!(p->fCenter >= 20.0f && p->fCenter <= max_centre)) return false;
    if (!(p->fBandwidth >= 1.0f && p->fBandwidth <= 36.0f)) return false;
    if (!(p->fGain >= -15.0f && p->fGain <= 15.0f)) return false;
    m_params = *p;
    Design();
    return true;
}

void ParamEq::GetParameters(void* record) const {
    if (record) *static_cast<BASS_DX8_PARAMEQ*>(record) = m_params;
}

void ParamEq::Design() {
    // Peaking filter of the audio-EQ cookbook; the bandwidth in octaves is semitones / 12.
    const double a = std::pow(10.0, m_params.fGain / 40.0);
    const double w0 = 2.0 * std::numbers::pi * m_params.fCenter / m_rate;
    const double sw = std::sin(w0);
    const double bw_octaves = m_params.fBandwidth / 12.0;
    const double alpha = sw * std::sinh(std::numbers::ln2 / 2.0 * bw_octaves * w0 / sw);
    const double a0 = 1.0 + alpha / a;
    m_b0 = (1.0 + alpha * a) / a0;
    m_b1 = -2.0 * std::cos(w0) / a0;
    m_b2 = (1.0 - alpha * a) / a0;
    m_a1 = m_b1;
    m_a2 = (1.0 - alpha / a) / a0;
}

void ParamEq::Process(float* data, size_t frames, uint32_t channels) {
    if (m_params.fGain == 0.0f) {
        // Bypassed; the history is cleared so a later gain starts from silence, not from stale state.
        for (int c = 0; c < 2; ++c) m_x1[c] = m_x2[c] = m_y1[c] = m_y2[c] = 0;
        return;
    }
    for (uint32_t c = 0; c < channels && c < 2; ++c) {
        double x1 = m_x1[c], x2 = m_x2[c], y1 = m_y1[c], y2 = m_y2[c];
        float* s = data + c;
        for (size_t i = 0; i < frames; ++i, s += channels) {
            const double x = *s;
            const double y = m_b0 * x + m_b1 * x1 + m_b2 * x2 - m_a1 * y1 - m_a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            *s = static_cast<float>(y);
        }
        // Denormals decay to zero instead of slowing the loop down in silence.
        m_x1[c] = x1;
        m_x2[c] = x2;
        m_y1[c] = std::abs(y1) < 1e-20 ? 0.0 : y1;
        m_y2[c] = std::abs(y2) < 1e-20 ? 0.0 : y2;
    }
}

}  // namespace orvo::audio
