#pragma once
// The reverb effect: parallel damped comb filters into series all-pass filters per channel (the
// Schroeder-Moorer design), with the decay time, the high-frequency decay ratio, the input gain and
// the wet mix of the library's reverb record. The dry signal passes unchanged (after the input gain).
// Threads: used under the library lock only.

#include <vector>

#include "platform/audio/Bass.h"
#include "platform/audio/Effect.h"

namespace orvo::audio {

class Reverb final : public Effect {
  public:
    explicit Reverb(uint32_t rate);

    void Process(float* data, size_t frames, uint32_t channels) override;
    // Accepted: in gain -96..0 dB, mix -96..0 dB, time 0.001-3000 ms, HF ratio 0.001-0.999.
    bool SetParameters(const void* record) override;
    void GetParameters(void* record) const override;

  private:
    struct Comb {
        std::vector<float> buffer;
        size_t pos = 0;
        float feedback = 0;
        float damp = 0;  // one-pole low-pass coefficient in the loop
        float store = 0;
    };
    struct AllPass {
        std::vector<float> buffer;
        size_t pos = 0;
    };
    struct Line {
        std::vector<Comb> combs;
        std::vector<AllPass> allpasses;
    };

    void Design();
    void Clear();
    static void RunAllPass(AllPass& ap, float* sum, size_t n);
    static void RunCombs(Comb* combs, size_t count, const float* input, float* sum, size_t n);

    uint32_t m_rate;
    // Silent by default: the effect is attached at every start with the equaliser on, before any
    // reverb parameters are given.
    BASS_DX8_REVERB m_params{0.0f, -96.0f, 1000.0f, 0.001f};
    float m_in_gain = 1;
    float m_wet = 0;
    bool m_silent = true;
    Line m_lines[2];
};

}  // namespace orvo::audio
