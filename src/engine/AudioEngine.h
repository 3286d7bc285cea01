#pragma once
// AudioEngine: the one object through which the main program drives the audio library
// ("\lib\bass.dll", bound by name on first use): start and stop it, open, play, pause, stop and seek a
// channel, read its length, position, level, sample data and bit rate, and hang a bank of equaliser
// effects and a reverb on it.
// Threads: the UI thread plays; the folder-scan thread measures songs (Open, GetLength,
// BytesToSeconds, FreeChannel on a channel of its own) at the same time. The effect handles and the
// saved rate are kept per channel, so the scan thread's FreeChannel never touches the playing
// channel's; m_mutex guards them and is held across the library calls that change them (the library
// never calls back into the engine).

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/Bass.h"
#include "platform/kernel/WinTypes.h"

// A level word split in two: the right channel (high 16 bits; the error value -1 gives -1) and the
// left (low 16 bits, so the error value gives 65535).
struct LevelPair {
    int32_t high = 0;
    int32_t low = 0;
};

class AudioEngine {
  public:
    static constexpr int kEqBands = 36;

    // The effect state of one channel.
    struct EffectSet {
        std::array<DWORD, kEqBands> EqHandles{};  // band i (1-36) at [i - 1]; 0 = none
        DWORD ReverbHandle = 0;
        DWORD SyncHandle = 0;   // never set by the program: stays 0
        int32_t SavedRate = 0;  // Hz, truncated, read by PrepareChannel
    };

    AudioEngine() = default;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;
    ~AudioEngine() = default;

    [[nodiscard]] BOOL Init(int device = -1, DWORD frequency = 44100, DWORD flags = 0, HWND window = nullptr);
    BOOL Free();
    [[nodiscard]] DWORD LoadPlugin(const std::string& path);
    LevelPair GetLevel(DWORD channel);
    static LevelPair SplitLevel(DWORD level);
    // The file when it exists (a folder counts, and fails to open), else the data (copied by the
    // library), else the web address (not supported: 0); all empty gives 0 without a library call.
    // flags go to the library's stream creation: 0 to answer at once, BASS_STREAM_PRESCAN for a
    // length that is exact wherever the file gives one (the open may take seconds on a slow disk).
    [[nodiscard]] DWORD Open(const std::string& path = {}, const std::vector<BYTE>& data = {},
                             const std::string& url = {}, int32_t offset = 0, DWORD flags = 0);
    // While stop holds, opens with BASS_STREAM_PRESCAN stop waiting for their length (within 20 ms) and
    // give the estimate; any thread.
    void StopPrescans(bool stop);
    // Channel 0 first clears the effect state kept for channel 0.
    BOOL Play(DWORD channel, BOOL restart = TRUE);
    // Keeps the channel's rate and attaches 36 equaliser effects and a reverb (old ones removed first).
    DWORD PrepareChannel(DWORD channel);
    void SetSpeedAndReverb(DWORD channel);
    BOOL Pause(DWORD channel);
    BOOL Stop(DWORD channel);
    QWORD GetPosition(DWORD channel);
    // kbit/s from the file size and the duration; 0 for channel 0.
    float GetBitrate(DWORD channel);
    BOOL SetPosition(DWORD channel, QWORD position);
    // factor x the saved rate (0 means the channel's original rate).
    BOOL SlideFrequency(DWORD channel, float factor);
    double GetDuration(DWORD channel);
    QWORD GetLength(DWORD channel);
    // The length in bytes once the library knows it exactly; (QWORD)-1 while it is an estimate and for
    // channel 0.
    QWORD GetExactLength(DWORD channel);
    float GetVolumeAttribute(DWORD channel);
    std::string GetTags(DWORD channel);
    DWORD IsActive(DWORD channel);
    float GetFrequency(DWORD channel);
    BASS_DX8_REVERB GetReverbParameters(DWORD channel);
    void AttachEffects(DWORD channel);
    // Band 1-36; others fail.
    BOOL SetEqBand(DWORD channel, int index, int centre, int bandwidth, int gain);
    // The effects hanging on `other` when given, else on `channel`.
    void RemoveEffects(DWORD channel, DWORD other = 0);
    BOOL RemoveSync(DWORD channel, DWORD other = 0);
    BOOL SetReverb(DWORD channel, const BASS_DX8_REVERB& params);
    void FreeChannel(DWORD channel);
    DWORD GetSamples(DWORD channel, float* buffer, int count);
    // proc(user) whenever what GetSamples returns for some channel may have changed, on the thread that
    // changed it (the sound output's, or the caller of a transport call) and within the library, so it
    // must neither call the library nor wait; nullptr ends the watch (no call of the old one runs after).
    void WatchSamples(void (*proc)(void* user), void* user);
    DWORD GetFft256(DWORD channel, float* buffer);
    float GetCpu();
    BOOL SetVolume(DWORD channel, int volume);
    float GetMasterVolume();
    double BytesToSeconds(DWORD channel, QWORD bytes);
    QWORD SecondsToBytes(DWORD channel, double seconds);

    // A copy of the effect state kept for a channel (all zero when none).
    EffectSet Effects(DWORD channel) const;

  private:
    void RemoveEffectsLocked(DWORD target);

    mutable std::mutex m_mutex;
    std::map<DWORD, EffectSet> m_effects;
};

// The main program's engine, and the channel that is loaded (0 when none); the playback controller
// writes ChannelHandle.
extern AudioEngine MainAudioEngine;
extern DWORD ChannelHandle;
