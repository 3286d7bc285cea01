#include "platform/audio/Reverb.h"

#include <algorithm>
#include <cmath>

namespace orvo::audio {

namespace {

// Delay lengths in samples at 44.1 kHz: mutually prime, 25-37 ms for the combs; the right channel's
// are a little longer so the two sides decorrelate.
constexpr int kCombDelays[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllPassDelays[] = {556, 441, 341, 225};
constexpr int kStereoSpread = 23;
constexpr float kAllPassFeedback = 0.5f;
// Scales the comb input so that the wet sum at a long decay stays near the dry level.
constexpr float kCombInputGain = 0.015f;
constexpr float kMinDb = -96.0f;

}  // namespace

Reverb::Reverb(uint32_t rate) : m_rate(rate) {
    const double scale = rate / 44100.0;
    for (uint32_t c = 0; c < 2; ++c) {
        const int spread = c == 0 ? 0 : kStereoSpread;
        for (int d : kCombDelays) {
            Comb comb;
            comb.buffer.assign(std::max<size_t>(1, static_cast<size_t>((d + spread) * scale)), 0.0f);
            m_lines[c].combs.push_back(std::move(comb));
        }
        for (int d : kAllPassDelays) {
            AllPass ap;
            ap.buffer.assign(std::max<size_t>(1, static_cast<size_t>((d + spread) * scale)), 0.0f);
            m_lines[c].allpasses.push_back(std::move(ap));
        }
    }
    Design();
}

bool Reverb::SetParameters(const void* record) {
    if (!record) return false;
    const auto* p = static_cast<const BASS_DX8_REVERB*>(record);
    // Written so that NaN fails each comparison.
    if (!(p->fInGain >= kMinDb && p->fInGain <= 0.0f)) return false;
    if (!(p->fReverbMix >= kMinDb && p->fReverbMix <= 0.0f)) return false;
    if (!(p->fReverbTime >= 0.001f && p->fReverbTime <= 3000.0f)) return false;
    if (!(p->fHighFreqRTRatio >= 0.001f && p->fHighFreqRTRatio <= 0.999f)) return false;
    const bool was_silent = m_silent;
    m_params = *p;
    Design();
    if (was_silent && !m_silent) Clear();  // no stale tail from before it went quiet
    return true;
}

void Reverb::GetParameters(void* record) const {
    if (record) *static_cast<BASS_DX8_REVERB*>(record) = m_params;
}

void Reverb::Design() {
    m_in_gain = std::pow(10.0f, m_params.fInGain / 20.0f);
    m_silent = m_params.fReverbMix <= kMinDb;
    m_wet = m_silent ? 0.0f : std::pow(10.0f, m_params.fReverbMix / 20.0f);
    const double rt60 = m_params.fReverbTime / 1000.0;  // seconds to fall by 60 dB
    for (Line& line : m_lines) {
        for (Comb& comb : line.combs) {
            const double delay = static_cast<double>(comb.buffer.size()) / m_rate;
            // Loop gain per pass for the low frequencies, and for the high ones whose decay time is
            // rt60 x ratio; the one-pole low-pass in the loop supplies the difference at Nyquist.
            const double g = std::pow(10.0, -3.0 * delay / rt60);
            const double g_high = std::pow(10.0, -3.0 * delay / (rt60 * m_params.fHighFreqRTRatio));
            const double h = g > 0 ? std::clamp(g_high / g, 0.0, 1.0) : 0.0;
            comb.feedback = static_cast<float>(g);
            comb.damp = static_cast<float>((1.0 - h) / (1.0 + h));
        }
    }
}

void Reverb::Clear() {
    for (Line& line : m_lines) {
        for (Comb& comb : line.combs) {
            std::fill(comb.buffer.begin(), comb.buffer.end(), 0.0f);
            comb.store = 0;
        }
        for (AllPass& ap : line.allpasses) std::fill(ap.buffer.begin(), ap.buffer.end(), 0.0f);
    }
}

namespace {

// Frames handled per pass over the filters (the scratch arrays live on the stack).
constexpr size_t kBlock = 256;
// Combs run side by side in one loop, so their feedback recurrences overlap instead of each waiting
// on its own previous sample.
constexpr size_t kCombsTogether = 4;

}  // namespace

// The combs [first, first + count) of a line over `n` frames: each adds its delayed output to sum[i],
// in the combs' order, as a frame-by-frame pass over all of them would.
void Reverb::RunCombs(Comb* combs, size_t count, const float* input, float* sum, size_t n) {
    float* buf[kCombsTogether];
    size_t size[kCombsTogether];
    size_t pos[kCombsTogether];
    float store[kCombsTogether];
    float keep[kCombsTogether];
    float take[kCombsTogether];
    float feedback[kCombsTogether];
    for (size_t j = 0; j < kCombsTogether; ++j) {
        // Entries past `count` repeat the first comb and are never run.
        Comb& c = combs[j < count ? j : 0];
        buf[j] = c.buffer.data();
        size[j] = c.buffer.size();
        pos[j] = c.pos;
        store[j] = c.store;
        keep[j] = c.damp;
        take[j] = 1.0f - c.damp;
        feedback[j] = c.feedback;
    }
    if (count == kCombsTogether) {
        for (size_t i = 0; i < n; ++i) {
            float total = sum[i];
#pragma GCC unroll 4
            for (size_t j = 0; j < kCombsTogether; ++j) {
                const float out = buf[j][pos[j]];
                float st = out * take[j] + store[j] * keep[j];
                if (std::abs(st) < 1e-20f) st = 0;
                store[j] = st;
                buf[j][pos[j]] = input[i] + st * feedback[j];
                if (++pos[j] == size[j]) pos[j] = 0;
                total += out;
            }
            sum[i] = total;
        }
    } else {
        for (size_t j = 0; j < count; ++j) {
            for (size_t i = 0; i < n; ++i) {
                const float out = buf[j][pos[j]];
                float st = out * take[j] + store[j] * keep[j];
                if (std::abs(st) < 1e-20f) st = 0;
                store[j] = st;
                buf[j][pos[j]] = input[i] + st * feedback[j];
                if (++pos[j] == size[j]) pos[j] = 0;
                sum[i] += out;
            }
        }
    }
    for (size_t j = 0; j < count; ++j) {
        combs[j].pos = pos[j];
        combs[j].store = store[j];
    }
}

namespace {

// Four floats at any alignment, allowed to alias the float arrays they are read from.
using Floats4 = float __attribute__((vector_size(16), aligned(4), may_alias));
using Ints4 = int32_t __attribute__((vector_size(16), aligned(4), may_alias));

// Below 1e-20 a value kept in an all-pass is inaudible: stored as 0, so that the tail never halves its
// way down through the denormals, which cost many times a normal operation.
inline float KeptValue(float v) {
    return std::abs(v) < 1e-20f ? 0.0f : v;
}

}  // namespace

// One all-pass over the block in place: sum[i] in, its output out. Nothing carries from one frame to
// the next except through the delay line, so between the line's wraps four frames go at a time.
void Reverb::RunAllPass(AllPass& ap, float* sum, size_t n) {
    float* buf = ap.buffer.data();
    const size_t size = ap.buffer.size();
    size_t pos = ap.pos;
    for (size_t i = 0; i < n;) {
        // A stretch along the line up to its wrap: four frames at a time, then the rest one by one.
        const size_t stretch = std::min(n - i, size - pos);
        size_t j = 0;
        const Floats4 half = {kAllPassFeedback, kAllPassFeedback, kAllPassFeedback, kAllPassFeedback};
        const Floats4 tiny = {1e-20f, 1e-20f, 1e-20f, 1e-20f};
        const Ints4 magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
        for (; j + 4 <= stretch; j += 4) {
            auto* line = reinterpret_cast<Floats4*>(buf + pos + j);
            auto* io = reinterpret_cast<Floats4*>(sum + i + j);
            const Floats4 delayed = *line;
            const Floats4 in = *io;
            const Floats4 kept = in + delayed * half;
            const Ints4 bits = reinterpret_cast<const Ints4&>(kept);
            const Ints4 abs_bits = bits & magnitude;
            const Ints4 keep = reinterpret_cast<const Floats4&>(abs_bits) >= tiny;
            const Ints4 flushed = bits & keep;
            *line = reinterpret_cast<const Floats4&>(flushed);
            *io = delayed - in;
        }
        for (; j < stretch; ++j) {
            const float delayed = buf[pos + j];
            const float in = sum[i + j];
            buf[pos + j] = KeptValue(in + delayed * kAllPassFeedback);
            sum[i + j] = delayed - in;
        }
        i += stretch;
        pos += stretch;
        if (pos == size) pos = 0;
    }
    ap.pos = pos;
}

void Reverb::Process(float* data, size_t frames, uint32_t channels) {
    if (m_in_gain != 1.0f) {
        for (size_t i = 0; i < frames * channels; ++i) data[i] *= m_in_gain;
    }
    if (m_silent || channels == 0) return;
    // Filter by filter over a block rather than frame by frame: each comb and all-pass keeps only its
    // own state, so the order of the work changes nothing in the result, and the all-passes' loops
    // carry no recurrence at all.
    float input[kBlock];
    float sum[kBlock];
    for (size_t at = 0; at < frames;) {
        const size_t n = std::min(kBlock, frames - at);
        float* block = data + at * channels;
        for (size_t i = 0; i < n; ++i) {
            const float* frame = block + i * channels;
            const float mono = channels == 1 ? frame[0] : 0.5f * (frame[0] + frame[1]);
            input[i] = mono * kCombInputGain;
        }
        for (uint32_t c = 0; c < channels && c < 2; ++c) {
            Line& line = m_lines[c];
            std::fill(sum, sum + n, 0.0f);
            for (size_t j = 0; j < line.combs.size(); j += kCombsTogether) {
                RunCombs(line.combs.data() + j, std::min(kCombsTogether, line.combs.size() - j), input, sum, n);
            }
            for (AllPass& ap : line.allpasses) RunAllPass(ap, sum, n);
            for (size_t i = 0; i < n; ++i) block[i * channels + c] += sum[i] * m_wet;
        }
        at += n;
    }
}

}  // namespace orvo::audio
