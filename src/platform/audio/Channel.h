#pragma once
// One playing stream: its source, effects, speed change, the ring of blocks waiting for the output,
// the history of what was decoded (for levels, sample data and spectra) and its syncs.
// Threads: the UI thread and the folder-scan thread (through the library's functions), the mixer
// thread (Fill, Tick) and the output (Mix) all call in; every member is guarded by the library's one
// lock, which the caller holds. Nothing here locks.
//
// The pipeline: source frames (float, source rate, 1 or 2 channels) -> effects in priority order ->
// history -> resampling to the device rate by the frequency attribute (windowed sinc, stereo) -> ring ->
// volume and mix on output. Each block remembers the source position of its first frame, so the
// audible position is exact to the frame: the first frame of the ring not yet handed to the output.
//
// No cut clicks: a pause, a stop or a seek of a playing channel takes the next few milliseconds of the
// ring as a fade-out (the tail), which the output plays before anything else of the channel, and a
// resume or a seek fades in over as long. The tail's frames count as heard: a resume goes on at the
// frame after them, and a seek lands on its frame (the tail is of the old place).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/Bass.h"
#include "platform/audio/Effect.h"
#include "platform/audio/SincTable.h"
#include "platform/audio/Source.h"

namespace orvo::audio {

class ParamEq;

constexpr uint32_t kBlockFrames = 512;
constexpr uint32_t kRingBlocks = 32;

// A sync that is due: called by the mixer after it has released the lock.
struct DueSync {
    SYNCPROC* proc = nullptr;
    HSYNC handle = 0;
    DWORD channel = 0;
    DWORD data = 0;
    void* user = nullptr;
};

class Channel {
  public:
    Channel(DWORD handle, std::unique_ptr<Source> source, uint32_t device_rate);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    DWORD Handle() const { return m_handle; }
    const SourceInfo& Info() const { return m_source->Info(); }
    Source& GetSource() { return *m_source; }
    uint32_t BytesPerFrame() const { return Info().channels * 2; }

    // Transport. Play(restart) starts from 0 when restart is set, else goes on from where it is.
    // Pause and Stop fade out a playing channel in its next mixes; a start anywhere but the stream's
    // first frame fades in.
    void Play(bool restart);
    bool Pause();  // false unless playing
    void Stop();
    // What is left of the fade-out, volume applied (stereo device frames), for the library to finish
    // playing once the channel is freed; the channel keeps none of it.
    std::vector<float> TakeTail();
    DWORD ActiveState() const;
    bool IsPlaying() const { return m_state == State::Playing; }
    // Work for the output: sound to mix (playing, or the fade-out of a cut), a slide to advance or an
    // end to report. Without it the output may rest.
    bool NeedsOutput() const;

    // Frames. Position is the audible one; Length the exact or estimated total.
    uint64_t Position() const;
    uint64_t Length() const;
    bool SetPosition(uint64_t frame);

    // Attributes: frequency in Hz (0 = the original rate), volume 0..1. Slides run on `now_ms`.
    bool SetFrequency(float hz);
    float Frequency() const { return m_freq; }
    bool SetVolume(float volume);
    float Volume() const { return m_volume; }
    bool Slide(DWORD attrib, float value, uint32_t time_ms, uint64_t now_ms);

    // Effects by handle; new ones start at their defaults.
    bool AddEffect(HFX handle, DWORD type, int priority);
    bool RemoveEffect(HFX handle);
    Effect* FindEffect(HFX handle);
    std::vector<HFX> EffectHandles() const;

    void AddSync(HSYNC handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);
    bool RemoveSync(HSYNC handle);
    // The FREE syncs, for the caller to run once the channel is gone.
    std::vector<DueSync> FreeSyncs() const;

    // Analysis of what was just heard (the frames before the audible position).
    DWORD Level() const;
    DWORD GetData(void* buffer, DWORD length) const;

    // Output side. Fill decodes until the ring holds `frames` device frames (or the end); Mix adds
    // up to `frames` frames times the volume into `out` (stereo) and consumes them.
    void Fill(uint32_t frames);
    uint32_t Buffered() const;
    void Mix(float* out, uint32_t frames);
    // Advances the slides to `now_ms`; due syncs (slide ends, the end of the stream) go to `due`.
    void Tick(uint64_t now_ms, std::vector<DueSync>* due);

  private:
    enum class State { Stopped, Playing, Paused };
    struct Block {
        std::array<float, kBlockFrames * 2> samples;
        uint32_t frames = 0;
        uint32_t consumed = 0;
        double src_start = 0;  // source position of samples[0]
        double step = 1;       // source frames per device frame
    };
    struct FxEntry {
        HFX handle;
        int priority;
        std::unique_ptr<Effect> effect;
    };
    struct SyncEntry {
        HSYNC handle;
        DWORD type;
        QWORD param;
        SYNCPROC* proc;
        void* user;
    };
    struct SlideState {
        bool active = false;
        float from = 0;
        float to = 0;
        uint64_t start_ms = 0;
        uint32_t time_ms = 0;
    };

    bool DecodeChunk();
    void ProduceBlock(Block& block, uint32_t limit);
    float InputAt(int64_t index, uint32_t c) const;
    void ResetPipeline(uint64_t frame);
    // The `frames` frames before frame `end`, after effects; silence where none is held.
    void History(uint64_t end, uint64_t frames, std::vector<float>* out) const;
    void History(uint64_t end, uint64_t frames, float* out) const;
    void QueueSyncs(DWORD type, DWORD data, std::vector<DueSync>* due);
    bool ApplyAttribute(DWORD attrib, float value);
    // Moves up to m_ramp_frames frames from the ring into the tail, faded out.
    void FadeOutRing();
    // The gain of the fade-in at its frame `frame` (1 from m_ramp_frames on).
    float FadeInGain(uint32_t frame) const;

    DWORD m_handle;
    std::unique_ptr<Source> m_source;
    uint32_t m_device_rate;
    uint32_t m_oc;  // channels of the source frames (1 or 2)

    State m_state = State::Stopped;
    bool m_ended = false;        // heard to its end (state Stopped)
    bool m_end_pending = false;  // the END syncs have not been queued yet
    float m_freq;                // Hz
    float m_volume = 1.0f;
    float m_mix_volume = 1.0f;  // the volume last applied, for a ramp without clicks; set by Play
    SlideState m_slides[3];     // by attribute number (1 FREQ, 2 VOL)
    std::vector<FxEntry> m_effects;
    std::vector<ParamEq*> m_eq_run;  // scratch for DecodeChunk: a run of neighbouring bands
    std::vector<SyncEntry> m_syncs;

    // Resampler input: source frames after effects, m_in[0] being frame m_in_start.
    std::vector<float> m_in;
    uint64_t m_in_start = 0;
    double m_pos = 0;  // source position of the next device frame
    SincTable m_sinc;  // the interpolation filter for the present speed
    bool m_source_eof = false;
    bool m_drained = false;  // every frame up to the end is in the ring
    std::vector<float> m_chunk;

    // Ring of blocks for the output.
    std::vector<Block> m_ring;
    uint32_t m_ring_head = 0;
    uint32_t m_ring_count = 0;

    // The fade of cuts: its length in device frames, the tail still to be played (stereo, volume and
    // fade applied) and how far it has been played, and the frames of the fade-in mixed so far.
    uint32_t m_ramp_frames;
    std::vector<float> m_tail;
    size_t m_tail_played = 0;
    uint32_t m_fade_in_frame = 0;

    // History: the last kHistoryFrames frames after effects, by source index, from m_hist_begin.
    std::vector<float> m_hist;
    uint64_t m_hist_begin = 0;
    uint64_t m_hist_end = 0;
};

}  // namespace orvo::audio
