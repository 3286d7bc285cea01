#include "platform/audio/Channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/audio/ParamEq.h"
#include "platform/audio/Reverb.h"
#include "platform/audio/Spectrum.h"

namespace orvo::audio {

namespace {

constexpr uint32_t kChunkFrames = 1024;     // source frames decoded per step
constexpr uint64_t kHistoryFrames = 65536;  // more than the ring can hold ahead, plus an FFT
constexpr uint32_t kLevelMs = 20;
constexpr float kMinSpeed = 0.25f;
constexpr float kMaxSpeed = 4.0f;
// The fade of a pause, stop, seek or resume. A raised cosine this long keeps the steps of any tone
// above about 100 Hz within the tone's own largest step.
constexpr uint32_t kRampMs = 5;

// The rising half of a raised cosine at `frame` of `frames`: above 0 at the first frame, below 1 at
// the last, so neither end repeats the level beside it.
float RisingGain(uint32_t frame, uint32_t frames) {
    const double x = std::numbers::pi / 2 * (frame + 1.0) / (frames + 1.0);
    return static_cast<float>(std::sin(x) * std::sin(x));
}

}  // namespace

Channel::Channel(DWORD handle, std::unique_ptr<Source> source, uint32_t device_rate)
    : m_handle(handle), m_source(std::move(source)), m_device_rate(device_rate) {
    m_ramp_frames = std::max<uint32_t>(1, device_rate * kRampMs / 1000);
    m_fade_in_frame = m_ramp_frames;
    m_oc = Info().out_channels;
    m_freq = static_cast<float>(Info().rate);
    m_chunk.resize(static_cast<size_t>(kChunkFrames) * m_oc);
}

Channel::~Channel() = default;

// ---- transport ----

void Channel::Play(bool restart) {
    if (restart) SetPosition(0);
    // Starting (new, stopped or paused) begins at the volume the channel has now; only a change
    // while it plays ramps. Otherwise the first mix would ramp down from where it last was.
    if (m_state != State::Playing) {
        m_mix_volume = m_volume;
        // The stream's first frame is heard as the file has it; anywhere else the wave was cut.
        m_fade_in_frame = Position() == 0 ? m_ramp_frames : 0;
    }
    m_state = State::Playing;
    m_ended = false;
    m_end_pending = false;
    if (m_ring.empty()) m_ring.resize(kRingBlocks);
}

bool Channel::Pause() {
    if (m_state != State::Playing) return false;
    FadeOutRing();
    m_state = State::Paused;
    return true;
}

void Channel::Stop() {
    if (m_state == State::Playing) FadeOutRing();
    m_state = State::Stopped;
}

std::vector<float> Channel::TakeTail() {
    std::vector<float> rest(m_tail.begin() + static_cast<std::ptrdiff_t>(m_tail_played * 2), m_tail.end());
    m_tail.clear();
    m_tail_played = 0;
    return rest;
}

float Channel::FadeInGain(uint32_t frame) const {
    return frame >= m_ramp_frames ? 1.0f : RisingGain(frame, m_ramp_frames);
}

void Channel::FadeOutRing() {
    Fill(m_ramp_frames);
    // A tail still playing is kept and this one follows it.
    if (m_tail_played > 0) {
        m_tail.erase(m_tail.begin(), m_tail.begin() + static_cast<std::ptrdiff_t>(m_tail_played * 2));
        m_tail_played = 0;
    }
    for (uint32_t k = 0; k < m_ramp_frames && m_ring_count > 0;) {
        Block& b = m_ring[m_ring_head];
        const uint32_t n = std::min(m_ramp_frames - k, b.frames - b.consumed);
        const float* in = b.samples.data() + static_cast<size_t>(b.consumed) * 2;
        for (uint32_t i = 0; i < n; ++i, ++k) {
            // Falling from where a fade-in (if one is under way) has got to.
            const float g = m_mix_volume * FadeInGain(m_fade_in_frame + k) * (1.0f - RisingGain(k, m_ramp_frames));
            m_tail.push_back(in[i * 2] * g);
            m_tail.push_back(in[i * 2 + 1] * g);
        }
        b.consumed += n;
        if (b.consumed == b.frames) {
            m_ring_head = (m_ring_head + 1) % kRingBlocks;
            --m_ring_count;
        }
    }
    m_fade_in_frame = m_ramp_frames;
}

DWORD Channel::ActiveState() const {
    switch (m_state) {
        case State::Playing:
            return BASS_ACTIVE_PLAYING;
        case State::Paused:
            return BASS_ACTIVE_PAUSED;
        case State::Stopped:
            break;
    }
    return BASS_ACTIVE_STOPPED;
}

bool Channel::NeedsOutput() const {
    return m_state == State::Playing || !m_tail.empty() || m_end_pending || m_slides[BASS_ATTRIB_FREQ].active ||
           m_slides[BASS_ATTRIB_VOL].active;
}

uint64_t Channel::Length() const {
    // Never short of what has been decoded: an estimate, and a length counted wrong that the sound goes
    // past, would stop the position there while the song plays on.
    return std::max(Info().length, m_in_start + m_in.size() / m_oc);
}

uint64_t Channel::Position() const {
    if (m_ended) return Length();
    double pos = m_pos;
    if (m_ring_count > 0) {
        const Block& b = m_ring[m_ring_head];
        pos = b.src_start + b.consumed * b.step;
    }
    const auto frame = static_cast<uint64_t>(std::floor(pos + 1e-9));
    return std::min(frame, Length());
}

bool Channel::SetPosition(uint64_t frame) {
    if (frame > Length()) return false;
    const bool playing = m_state == State::Playing;
    // The fade-out is of the old place: decoded before the source moves, so a refused seek loses nothing.
    if (playing) Fill(m_ramp_frames);
    if (!m_source->Seek(frame)) return false;
    if (playing) FadeOutRing();
    ResetPipeline(frame);
    m_ended = false;
    m_fade_in_frame = 0;
    return true;
}

void Channel::ResetPipeline(uint64_t frame) {
    m_in.clear();
    m_in_start = frame;
    m_pos = static_cast<double>(frame);
    m_source_eof = false;
    m_drained = false;
    m_ring_head = 0;
    m_ring_count = 0;
    m_hist_begin = frame;
    m_hist_end = frame;
}

// ---- attributes ----

bool Channel::ApplyAttribute(DWORD attrib, float value) {
    if (attrib == BASS_ATTRIB_VOL) {
        if (!(value >= 0.0f && value <= 1.0f)) return false;
        m_volume = value;
        return true;
    }
    if (attrib == BASS_ATTRIB_FREQ) {
        const float original = static_cast<float>(Info().rate);
        if (value == 0.0f) value = original;
        if (!(value >= original * kMinSpeed && value <= original * kMaxSpeed)) return false;
        m_freq = value;
        return true;
    }
    return false;
}

bool Channel::SetFrequency(float hz) {
    m_slides[BASS_ATTRIB_FREQ].active = false;
    return ApplyAttribute(BASS_ATTRIB_FREQ, hz);
}

bool Channel::SetVolume(float volume) {
    m_slides[BASS_ATTRIB_VOL].active = false;
    return ApplyAttribute(BASS_ATTRIB_VOL, volume);
}

bool Channel::Slide(DWORD attrib, float value, uint32_t time_ms, uint64_t now_ms) {
    if (attrib != BASS_ATTRIB_VOL && attrib != BASS_ATTRIB_FREQ) return false;
    if (attrib == BASS_ATTRIB_FREQ && value == 0.0f) value = static_cast<float>(Info().rate);
    const float current = attrib == BASS_ATTRIB_VOL ? m_volume : m_freq;
    // The target must be acceptable; check it without keeping it.
    if (!ApplyAttribute(attrib, value)) return false;
    ApplyAttribute(attrib, current);
    SlideState& s = m_slides[attrib];
    if (time_ms == 0) {
        s.active = false;
        return ApplyAttribute(attrib, value);
    }
    s = SlideState{true, current, value, now_ms, time_ms};
    return true;
}

void Channel::Tick(uint64_t now_ms, std::vector<DueSync>* due) {
    for (DWORD attrib : {BASS_ATTRIB_FREQ, BASS_ATTRIB_VOL}) {
        SlideState& s = m_slides[attrib];
        if (!s.active) continue;
        const uint64_t elapsed = now_ms > s.start_ms ? now_ms - s.start_ms : 0;
        if (elapsed >= s.time_ms) {
            s.active = false;
            ApplyAttribute(attrib, s.to);
            QueueSyncs(BASS_SYNC_SLIDE, attrib, due);
        } else {
            const float t = static_cast<float>(elapsed) / static_cast<float>(s.time_ms);
            ApplyAttribute(attrib, s.from + (s.to - s.from) * t);
        }
    }
    if (m_end_pending) {
        m_end_pending = false;
        QueueSyncs(BASS_SYNC_END, 0, due);
    }
}

// ---- effects and syncs ----

bool Channel::AddEffect(HFX handle, DWORD type, int priority) {
    std::unique_ptr<Effect> effect;
    if (type == BASS_FX_DX8_PARAMEQ) {
        effect = std::make_unique<ParamEq>(Info().rate);
    } else if (type == BASS_FX_DX8_REVERB) {
        effect = std::make_unique<Reverb>(Info().rate);
    } else {
        return false;
    }
    // Higher priority runs first; equal priorities run in the order they were added.
    auto at = std::find_if(m_effects.begin(), m_effects.end(), [&](const FxEntry& e) { return e.priority < priority; });
    m_effects.insert(at, FxEntry{handle, priority, std::move(effect)});
    return true;
}

bool Channel::RemoveEffect(HFX handle) {
    auto it = std::find_if(m_effects.begin(), m_effects.end(), [&](const FxEntry& e) { return e.handle == handle; });
    if (it == m_effects.end()) return false;
    m_effects.erase(it);
    return true;
}

Effect* Channel::FindEffect(HFX handle) {
    for (FxEntry& e : m_effects) {
        if (e.handle == handle) return e.effect.get();
    }
    return nullptr;
}

std::vector<HFX> Channel::EffectHandles() const {
    std::vector<HFX> handles;
    for (const FxEntry& e : m_effects) handles.push_back(e.handle);
    return handles;
}

void Channel::AddSync(HSYNC handle, DWORD type, QWORD param, SYNCPROC* proc, void* user) {
    m_syncs.push_back(SyncEntry{handle, type, param, proc, user});
}

bool Channel::RemoveSync(HSYNC handle) {
    auto it = std::find_if(m_syncs.begin(), m_syncs.end(), [&](const SyncEntry& s) { return s.handle == handle; });
    if (it == m_syncs.end()) return false;
    m_syncs.erase(it);
    return true;
}

std::vector<DueSync> Channel::FreeSyncs() const {
    std::vector<DueSync> due;
    for (const SyncEntry& s : m_syncs) {
        if ((s.type & 0xFFFFFF) == BASS_SYNC_FREE) due.push_back(DueSync{s.proc, s.handle, m_handle, 0, s.user});
    }
    return due;
}

void Channel::QueueSyncs(DWORD type, DWORD data, std::vector<DueSync>* due) {
    for (auto it = m_syncs.begin(); it != m_syncs.end();) {
        if ((it->type & 0xFFFFFF) != type) {
            ++it;
            continue;
        }
        // A slide sync with a non-zero parameter waits for that attribute only.
        if (type == BASS_SYNC_SLIDE && it->param != 0 && it->param != data) {
            ++it;
            continue;
        }
        if (due) due->push_back(DueSync{it->proc, it->handle, m_handle, data, it->user});
        if (it->type & BASS_SYNC_ONETIME) {
            it = m_syncs.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- decoding and resampling ----

bool Channel::DecodeChunk() {
    if (m_source_eof) return false;
    const size_t got = m_source->Read(m_chunk.data(), kChunkFrames);
    if (got == 0) {
        m_source_eof = true;
        return false;
    }
    float* data = m_chunk.data();
    // Neighbouring equaliser bands go through in one pass (the same result as one after the other).
    for (size_t i = 0; i < m_effects.size();) {
        m_eq_run.clear();
        for (; i < m_effects.size(); ++i) {
            auto* band = dynamic_cast<ParamEq*>(m_effects[i].effect.get());
            if (!band) break;
            m_eq_run.push_back(band);
        }
        if (!m_eq_run.empty()) {
            ParamEq::ProcessCascade(m_eq_run.data(), m_eq_run.size(), data, got, m_oc);
        } else {
            m_effects[i++].effect->Process(data, got, m_oc);
        }
    }
    // Into the history ring, by source index (in at most two pieces, where the ring wraps).
    if (m_hist.empty()) m_hist.assign(kHistoryFrames * m_oc, 0.0f);
    for (size_t done = 0; done < got;) {
        const auto slot = static_cast<size_t>((m_hist_end + done) % kHistoryFrames);
        const size_t n = std::min(got - done, static_cast<size_t>(kHistoryFrames) - slot);
        std::memcpy(m_hist.data() + slot * m_oc, data + done * m_oc, n * m_oc * sizeof(float));
        done += n;
    }
    m_hist_end += got;
    // Drop resampler input that lies well behind the read position.
    const auto keep_from = static_cast<int64_t>(std::floor(m_pos)) - std::max(8, m_sinc.Half() + 1);
    if (keep_from > static_cast<int64_t>(m_in_start) + static_cast<int64_t>(kChunkFrames) * 4) {
        const auto drop = static_cast<size_t>(keep_from - static_cast<int64_t>(m_in_start));
        m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(drop * m_oc));
        m_in_start += drop;
    }
    m_in.insert(m_in.end(), data, data + got * m_oc);
    return true;
}

float Channel::InputAt(int64_t index, uint32_t c) const {
    const int64_t first = static_cast<int64_t>(m_in_start);
    const int64_t count = static_cast<int64_t>(m_in.size() / m_oc);
    if (count == 0) return 0.0f;
    if (index < first || index >= first + count) return 0.0f;
    return m_in[static_cast<size_t>(index - first) * m_oc + c];
}

void Channel::ProduceBlock(Block& block, uint32_t limit) {
    const double step = static_cast<double>(m_freq) / m_device_rate;
    // Back at the original speed, step onto whole frames again so the copy below applies.
    if (step == 1.0) m_pos = std::round(m_pos);
    if (step != 1.0) {
        m_sinc.Design(step);
        // On a ratio's grid of positions the table has exact rows; stepping back onto the grid
        // keeps the rounding of past sums off it.
        if (const int d = m_sinc.ExactPhases()) m_pos = std::round(m_pos * d) / d;
    }
    const int half = step == 1.0 ? 0 : m_sinc.Half();
    // Positions within the block are the start plus whole steps (not a running sum), so they stay
    // on the grid and the block's own record of them (src_start, step) is exact.
    block.src_start = m_pos;
    block.step = step;
    block.consumed = 0;
    uint32_t n = 0;
    while (n < limit) {
        const auto base = static_cast<int64_t>(std::floor(m_pos));
        int64_t end = static_cast<int64_t>(m_in_start + m_in.size() / m_oc);
        // The filter reads `half` frames past the base; a whole-frame copy reads the base only.
        const bool whole = step == 1.0 && m_pos == static_cast<double>(base);
        const int64_t need = whole ? base : base + half;
        while (need >= end && DecodeChunk()) end = static_cast<int64_t>(m_in_start + m_in.size() / m_oc);
        // The last output frame lies before the end; the tolerance absorbs the rounding of m_pos's
        // sum of steps, which would otherwise add one frame to an exact length now and then.
        if (m_source_eof && m_pos + 1e-6 >= static_cast<double>(end)) {
            m_drained = true;
            break;
        }
        float* out = block.samples.data() + static_cast<size_t>(n) * 2;
        const auto first = static_cast<int64_t>(m_in_start);
        if (whole) {
            // Copy as many whole frames as the input holds.
            const auto count = static_cast<uint32_t>(std::min<int64_t>(limit - n, end - base));
            const float* in = m_in.data() + static_cast<size_t>(base - first) * m_oc;
            if (m_oc == 2) {
                std::memcpy(out, in, static_cast<size_t>(count) * 2 * sizeof(float));
            } else {
                for (uint32_t i = 0; i < count; ++i) out[i * 2] = out[i * 2 + 1] = in[i];
            }
            n += count;
            m_pos += count;
            continue;
        }
        if (base - half + 1 >= first && base + half < end) {
            // Every frame the filter reads is at hand: filter straight from the input until they run out.
            while (n < limit) {
                const auto b = static_cast<int64_t>(m_pos);  // m_pos >= 0: truncation is floor
                if (b + half >= end) break;
                const float* p = m_in.data() + static_cast<size_t>(b - half + 1 - first) * m_oc;
                const double t = m_pos - static_cast<double>(b);
                float* o = block.samples.data() + static_cast<size_t>(n) * 2;
                if (m_oc == 2) {
                    m_sinc.ApplyStereo(p, t, o);
                } else {
                    o[0] = o[1] = m_sinc.Apply(p, 1, t);
                }
                ++n;
                m_pos = block.src_start + step * n;
            }
            continue;
        }
        // At the edges (the stream's start after a seek, its end): one frame, missing frames silent.
        std::vector<float> window(static_cast<size_t>(2 * half) * m_oc);
        for (int j = 0; j < 2 * half; ++j) {
            for (uint32_t c = 0; c < m_oc; ++c)
                window[static_cast<size_t>(j) * m_oc + c] = InputAt(base - half + 1 + j, c);
        }
        const double t = m_pos - static_cast<double>(base);
        out[0] = m_sinc.Apply(window.data(), m_oc, t);
        out[1] = m_oc == 2 ? m_sinc.Apply(window.data() + 1, m_oc, t) : out[0];
        ++n;
        m_pos = block.src_start + step * n;
    }
    block.frames = n;
}

void Channel::Fill(uint32_t frames) {
    if (m_ring.empty()) m_ring.resize(kRingBlocks);
    // Blocks are cut to what is needed, so an attribute change acts from the next fill on.
    for (uint32_t buffered = Buffered(); !m_drained && buffered < frames && m_ring_count < kRingBlocks;) {
        Block& block = m_ring[(m_ring_head + m_ring_count) % kRingBlocks];
        ProduceBlock(block, std::min(kBlockFrames, frames - buffered));
        buffered += block.frames;
        if (block.frames > 0) ++m_ring_count;
    }
}

uint32_t Channel::Buffered() const {
    uint32_t frames = 0;
    for (uint32_t i = 0; i < m_ring_count; ++i) {
        const Block& b = m_ring[(m_ring_head + i) % kRingBlocks];
        frames += b.frames - b.consumed;
    }
    return frames;
}

void Channel::Mix(float* out, uint32_t frames) {
    // The fade-out of the last cut comes first, whatever the state now.
    uint32_t done = 0;
    if (m_tail_played * 2 < m_tail.size()) {
        done = static_cast<uint32_t>(std::min<size_t>(frames, m_tail.size() / 2 - m_tail_played));
        const float* in = m_tail.data() + m_tail_played * 2;
        for (uint32_t i = 0; i < done * 2; ++i) out[i] += in[i];
        m_tail_played += done;
        if (m_tail_played * 2 == m_tail.size()) {
            m_tail.clear();
            m_tail_played = 0;
        }
    }
    if (m_state != State::Playing) return;
    const float from = m_mix_volume;
    const float to = m_volume;
    // A volume change ramps over this mix so that it makes no click.
    const float step = (to - from) / static_cast<float>(frames);
    while (done < frames && m_ring_count > 0) {
        Block& b = m_ring[m_ring_head];
        const uint32_t n = std::min(frames - done, b.frames - b.consumed);
        const float* in = b.samples.data() + static_cast<size_t>(b.consumed) * 2;
        float* o = out + static_cast<size_t>(done) * 2;
        if (from == to && m_fade_in_frame >= m_ramp_frames) {
            for (uint32_t i = 0; i < n * 2; ++i) o[i] += in[i] * to;
        } else {
            for (uint32_t i = 0; i < n; ++i) {
                const float g = (from + step * static_cast<float>(done + i + 1)) * FadeInGain(m_fade_in_frame + i);
                o[i * 2] += in[i * 2] * g;
                o[i * 2 + 1] += in[i * 2 + 1] * g;
            }
            m_fade_in_frame = std::min(m_fade_in_frame + n, m_ramp_frames);
        }
        b.consumed += n;
        done += n;
        if (b.consumed == b.frames) {
            m_ring_head = (m_ring_head + 1) % kRingBlocks;
            --m_ring_count;
        }
    }
    m_mix_volume = to;
    if (m_ring_count == 0 && m_drained) {
        // Heard to the end.
        m_state = State::Stopped;
        m_ended = true;
        m_end_pending = true;
    }
}

// ---- analysis ----

void Channel::History(uint64_t end, uint64_t frames, std::vector<float>* out) const {
    out->resize(static_cast<size_t>(frames) * m_oc);
    History(end, frames, out->data());
}

void Channel::History(uint64_t end, uint64_t frames, float* out) const {
    std::fill_n(out, static_cast<size_t>(frames) * m_oc, 0.0f);
    // Frames [end - frames, end): those before the stream's start and those no longer (or not yet)
    // held stay silent; the held ones are copied in at most two runs of the ring.
    const uint64_t first = end > frames ? end - frames : 0;
    const uint64_t oldest = std::max(m_hist_begin, m_hist_end > kHistoryFrames ? m_hist_end - kHistoryFrames : 0);
    uint64_t index = std::max(first, oldest);
    const uint64_t stop = std::min(end, m_hist_end);
    while (index < stop) {
        const auto slot = static_cast<size_t>(index % kHistoryFrames);
        const auto n = static_cast<size_t>(std::min<uint64_t>(stop - index, kHistoryFrames - slot));
        const auto at = static_cast<size_t>(index + frames - end);
        std::memcpy(out + at * m_oc, m_hist.data() + slot * m_oc, n * m_oc * sizeof(float));
        index += n;
    }
}

DWORD Channel::Level() const {
    if (m_state != State::Playing) return 0xFFFFFFFFu;
    const uint64_t frames = std::max<uint64_t>(1, static_cast<uint64_t>(Info().rate) * kLevelMs / 1000);
    std::vector<float> data;
    History(Position(), frames, &data);
    float peak[2] = {0, 0};
    for (uint64_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < m_oc; ++c) peak[c] = std::max(peak[c], std::abs(data[i * m_oc + c]));
    }
    if (m_oc == 1) peak[1] = peak[0];
    auto word = [](float p) { return static_cast<DWORD>(std::lround(std::min(p, 1.0f) * 32768.0f)); };
    return word(peak[0]) | (word(peak[1]) << 16);
}

DWORD Channel::GetData(void* buffer, DWORD length) const {
    const uint64_t pos = Position();
    if (length == BASS_DATA_AVAILABLE) {
        return static_cast<DWORD>((m_hist_end > pos ? m_hist_end - pos : 0) * BytesPerFrame());
    }
    if (!buffer) return 0xFFFFFFFFu;
    std::vector<float> data;
    if (length & 0x80000000u) {
        const uint32_t order = length & 0x7;
        if (order > 5) return 0xFFFFFFFFu;
        const size_t n = size_t{256} << order;
        History(pos, n, &data);
        std::vector<float> mono(n);
        for (size_t i = 0; i < n; ++i) {
            mono[i] = m_oc == 1 ? data[i] : 0.5f * (data[i * 2] + data[i * 2 + 1]);
        }
        if (!MagnitudeSpectrum(mono.data(), n, static_cast<float*>(buffer))) return 0xFFFFFFFFu;
        return static_cast<DWORD>(n * m_oc * sizeof(float));
    }
    const bool as_float = (length & BASS_DATA_FLOAT) != 0;
    const DWORD bytes = length & 0x0FFFFFFFu;
    const size_t sample_size = as_float ? sizeof(float) : sizeof(int16_t);
    const uint64_t frames = bytes / sample_size / m_oc;
    const size_t count = static_cast<size_t>(frames) * m_oc;
    if (as_float) {
        History(pos, frames, static_cast<float*>(buffer));
    } else {
        History(pos, frames, &data);
        auto* out = static_cast<int16_t*>(buffer);
        for (size_t i = 0; i < count; ++i) {
            out[i] = static_cast<int16_t>(std::lround(std::clamp(data[i], -1.0f, 32767.0f / 32768.0f) * 32768.0f));
        }
    }
    return static_cast<DWORD>(count * sample_size);
}

}  // namespace orvo::audio
