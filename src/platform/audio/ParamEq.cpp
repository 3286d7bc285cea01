#include "platform/audio/ParamEq.h"

#include <algorithm>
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
    ParamEq* self = this;
    ProcessCascade(&self, 1, data, frames, channels);
}

namespace {

// Two doubles in one register: the left channel's sample and the right one's (0 for mono).
using Pair = double __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));

// The most bands run side by side in one pass; a longer cascade is run as consecutive passes.
constexpr size_t kMaxStages = 16;

struct Stage {
    Pair b0, b1, b2, a1, a2;
    Pair x1, x2, y1, y2;
};

// One sample through one band; the result is rounded to float as it is where the bands hand the
// block on from one to the next.
inline Pair Step(Stage& s, Pair x) {
    const Pair y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return __builtin_convertvector(__builtin_convertvector(y, FloatPair), Pair);
}

template <bool kStereo>
void RunStages(Stage* stages, size_t count, float* data, size_t frames) {
    constexpr size_t kStride = kStereo ? 2 : 1;
    // pipe[k]: the input of band k for its next step; pipe[count]: the last band's output.
    Pair pipe[kMaxStages + 1];
    const size_t last = count - 1;
    for (size_t t = 0; t < frames + last; ++t) {
        if (t < frames) {
            const float* in = data + t * kStride;
            pipe[0] = Pair{in[0], kStereo ? in[kStride - 1] : 0.0};
        }
        const size_t k_top = t < last ? t : last;
        const size_t k_bottom = t < frames ? 0 : t - (frames - 1);
        // From the last band down, so each band reads what the band before it gave on the last step.
        for (size_t k = k_top + 1; k-- > k_bottom;) pipe[k + 1] = Step(stages[k], pipe[k]);
        if (t >= last) {
            float* out = data + (t - last) * kStride;
            out[0] = static_cast<float>(pipe[count][0]);
            if constexpr (kStereo) out[1] = static_cast<float>(pipe[count][1]);
        }
    }
}

}  // namespace

void ParamEq::ProcessCascade(ParamEq* const* bands, size_t count, float* data, size_t frames, uint32_t channels) {
    if (channels == 0 || frames == 0) return;
    Stage stages[kMaxStages];
    ParamEq* active[kMaxStages];
    for (size_t done = 0; done < count;) {
        size_t n = 0;
        for (; done < count && n < kMaxStages; ++done) {
            ParamEq* band = bands[done];
            if (band->m_params.fGain == 0.0f) {
                // Bypassed; the history is cleared so a later gain starts from silence, not from stale state.
                for (int c = 0; c < 2; ++c) band->m_x1[c] = band->m_x2[c] = band->m_y1[c] = band->m_y2[c] = 0;
                continue;
            }
            Stage& s = stages[n];
            s.b0 = Pair{band->m_b0, band->m_b0};
            s.b1 = Pair{band->m_b1, band->m_b1};
            s.b2 = Pair{band->m_b2, band->m_b2};
            s.a1 = Pair{band->m_a1, band->m_a1};
            s.a2 = Pair{band->m_a2, band->m_a2};
            s.x1 = Pair{band->m_x1[0], band->m_x1[1]};
            s.x2 = Pair{band->m_x2[0], band->m_x2[1]};
            s.y1 = Pair{band->m_y1[0], band->m_y1[1]};
            s.y2 = Pair{band->m_y2[0], band->m_y2[1]};
            active[n++] = band;
        }
        if (n == 0) continue;
        // Frames of more than two channels keep their further channels untouched.
        if (channels == 1) {
            RunStages<false>(stages, n, data, frames);
        } else if (channels == 2) {
            RunStages<true>(stages, n, data, frames);
        } else {
            // Rare layouts: the first two channels gathered into a stereo block and back.
            float pair[2 * 256];
            for (size_t at = 0; at < frames;) {
                const size_t m = std::min<size_t>(256, frames - at);
                for (size_t i = 0; i < m; ++i) {
                    pair[2 * i] = data[(at + i) * channels];
                    pair[2 * i + 1] = data[(at + i) * channels + 1];
                }
                RunStages<true>(stages, n, pair, m);
                for (size_t i = 0; i < m; ++i) {
                    data[(at + i) * channels] = pair[2 * i];
                    data[(at + i) * channels + 1] = pair[2 * i + 1];
                }
                at += m;
            }
        }
        for (size_t k = 0; k < n; ++k) {
            ParamEq* band = active[k];
            const Stage& s = stages[k];
            for (int c = 0; c < 2; ++c) {
                band->m_x1[c] = s.x1[c];
                band->m_x2[c] = s.x2[c];
                // Denormals decay to zero instead of slowing the loop down in silence.
                band->m_y1[c] = std::abs(s.y1[c]) < 1e-20 ? 0.0 : s.y1[c];
                band->m_y2[c] = std::abs(s.y2[c]) < 1e-20 ? 0.0 : s.y2[c];
            }
        }
    }
}

}  // namespace orvo::audio
