/*
 * Wraps the audio library's calls one by one, each resolved through ORVO_BASS, and keeps
 * per-channel effect state in m_effects. PrepareChannel saves a channel's rate and attaches the
 * equaliser and reverb. The setters look up those handles under m_mutex and then call the library
 * outside the lock. FreeChannel removes the effects, frees the channel and drops its entry. A
 * channel with no entry passes handle 0 or rate 0 to the library. No method that holds m_mutex
 * calls another method that locks it, because the mutex is not recursive.
 */
#include "engine/AudioEngine.h"

#include <cstring>

#include "engine/RuntimeLibrary.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"

AudioEngine MainAudioEngine;
DWORD ChannelHandle = 0;

namespace {

// Web streams report their download here; nothing is done with it.
void IgnoreDownload(const void*, DWORD, void*) {}

}  // namespace

BOOL AudioEngine::Init(int device, DWORD frequency, DWORD flags, HWND window) {
    return ORVO_BASS(BASS_Init)(device, frequency, flags, window, nullptr);
}

BOOL AudioEngine::Free() {
    return ORVO_BASS(BASS_Free)();
}

DWORD AudioEngine::LoadPlugin(const std::string& path) {
    return ORVO_BASS(BASS_PluginLoad)(path.c_str(), 0);
}

LevelPair AudioEngine::GetLevel(DWORD channel) {
    return SplitLevel(ORVO_BASS(BASS_ChannelGetLevel)(channel));
}

LevelPair AudioEngine::SplitLevel(DWORD level) {
    // The error value (all bits) splits into -1 and 65535. Any other high word is a level of 0-32768:
    // a full-scale right channel (0x8000) must read 32768, not the -32768 of a signed shift.
    const int32_t high = level == 0xFFFFFFFFu ? -1 : static_cast<int32_t>(level >> 16);
    // Example: 0x80004000 gives high 32768 and low 16384, while 0xFFFFFFFF gives -1 and 65535.
    return LevelPair{high, static_cast<int32_t>(level & 0xFFFF)};
}

DWORD AudioEngine::Open(const std::string& path, const std::vector<BYTE>& data, const std::string& url, int32_t offset,
                        DWORD flags) {
    // With no source at all, 0 comes back without touching the library, so callers test 0 alone
    // for failure.
    if (path.empty() && data.empty() && url.empty()) return 0;
    const auto wide_offset = static_cast<QWORD>(static_cast<int64_t>(offset));
    // A path that names no existing file does not fail here: it falls through to the data and then
    // to the URL.
    if (!path.empty() && PathFileExistsA(path.c_str())) {
        const DWORD channel = ORVO_BASS(BASS_StreamCreateFile)(FALSE, path.c_str(), wide_offset, 0, flags);
        // The error code is fetched only when logging is on, and right after the failed call, so
        // no other library call can replace it.
        if (!channel && orvo::LogEnabled()) {
            OrvoLog("audio", "cannot open %s (error %d)", orvo::path::ToNativePath(path).c_str(),
                    ORVO_BASS(BASS_ErrorGetCode)());
        }
        return channel;
    }
    if (!data.empty()) {
        // From memory the length is the vector's size; for a file, length 0 lets the library read
        // to the end.
        const DWORD channel = ORVO_BASS(BASS_StreamCreateFile)(TRUE, data.data(), wide_offset, data.size(), flags);
        if (!channel && orvo::LogEnabled()) {
            OrvoLog("audio", "cannot open %zu bytes of sound (error %d)", data.size(), ORVO_BASS(BASS_ErrorGetCode)());
        }
        return channel;
    }
    if (!url.empty()) {
        // The offset is reinterpreted as unsigned, and the download callback discards whatever
        // arrives.
        return ORVO_BASS(BASS_StreamCreateURL)(url.c_str(), static_cast<DWORD>(offset), 0, IgnoreDownload, nullptr);
    }
    return 0;
}

BOOL AudioEngine::Play(DWORD channel, BOOL restart) {
    if (channel == 0) {
        // The clean-up of FreeChannel on channel 0: nothing of the library's is removed, and the
        // library refuses both frees.
        {
            std::lock_guard lock(m_mutex);
            m_effects.erase(0);
        }
        ORVO_BASS(BASS_MusicFree)(0);
        ORVO_BASS(BASS_StreamFree)(0);
    }
    return ORVO_BASS(BASS_ChannelPlay)(channel, restart);
}

DWORD AudioEngine::PrepareChannel(DWORD channel) {
    // The rate is read before AttachEffects, so it is the channel's own, and the float is
    // truncated to whole Hz (44100.0 becomes 44100).
    const auto rate = static_cast<int32_t>(GetFrequency(channel));
    {
        std::lock_guard lock(m_mutex);
        // operator[] creates the entry for a new channel, and AttachEffects then fills it.
        m_effects[channel].SavedRate = rate;
    }
    AttachEffects(channel);
    return channel;
}

void AudioEngine::SetSpeedAndReverb(DWORD channel) {
    SetReverb(channel, BASS_DX8_REVERB{0.0f, -1.0f, 500.0f, 0.001f});
    SlideFrequency(channel, 1.0f);
}

BOOL AudioEngine::Pause(DWORD channel) {
    return ORVO_BASS(BASS_ChannelPause)(channel);
}

BOOL AudioEngine::Stop(DWORD channel) {
    return ORVO_BASS(BASS_ChannelStop)(channel);
}

QWORD AudioEngine::GetPosition(DWORD channel) {
    return ORVO_BASS(BASS_ChannelGetPosition)(channel, BASS_POS_BYTE);
}

float AudioEngine::GetBitrate(DWORD channel) {
    if (channel == 0) return 0.0f;
    const auto size = static_cast<int64_t>(ORVO_BASS(BASS_StreamGetFilePosition)(channel, BASS_FILEPOS_END));
    // Bytes divided by seconds × 125 is kbit/s (× 8 bits / 1000). For example, 4,000,000 bytes
    // over 200 s gives 4,000,000 / 25,000.5, about 160. For a zero duration the divisor is 0.5
    // rather than 0.
    return static_cast<float>(static_cast<double>(size) / (GetDuration(channel) * 125.0 + 0.5));
}

BOOL AudioEngine::SetPosition(DWORD channel, QWORD position) {
    return ORVO_BASS(BASS_ChannelSetPosition)(channel, position, BASS_POS_BYTE);
}

BOOL AudioEngine::SlideFrequency(DWORD channel, float factor) {
    if (channel == 0) return FALSE;
    int32_t rate;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_effects.find(channel);
        // A channel with no entry gives rate 0, whatever the factor.
        rate = it == m_effects.end() ? 0 : it->second.SavedRate;
    }
    // Time 0 makes the change take effect at once; for example, factor 1.5 on a saved 44100 asks
    // for 66150 Hz.
    return ORVO_BASS(BASS_ChannelSlideAttribute)(channel, BASS_ATTRIB_FREQ, factor * static_cast<float>(rate), 0);
}

double AudioEngine::GetDuration(DWORD channel) {
    // The whole 64-bit length: a low 32-bit part would be wrong past 2^31 bytes (3.4 h of CD audio).
    return BytesToSeconds(channel, GetLength(channel));
}

QWORD AudioEngine::GetLength(DWORD channel) {
    return ORVO_BASS(BASS_ChannelGetLength)(channel, BASS_POS_BYTE);
}

QWORD AudioEngine::GetExactLength(DWORD channel) {
    // Channel 0 answers without a library call, with the same value as an estimate.
    if (channel == 0) return static_cast<QWORD>(-1);
    return ORVO_BASS(OrvoBassExactLength)(channel);
}

void AudioEngine::StopPrescans(bool stop) {
    ORVO_BASS(OrvoBassStopPrescans)(stop ? TRUE : FALSE);
}

float AudioEngine::GetVolumeAttribute(DWORD channel) {
    if (channel == 0) return 0.0f;
    float value = 0.0f;
    ORVO_BASS(BASS_ChannelGetAttribute)(channel, BASS_ATTRIB_VOL, &value);
    return value;
}

std::string AudioEngine::GetTags(DWORD channel) {
    const char* tags = ORVO_BASS(BASS_ChannelGetTags)(channel, BASS_TAG_ID3);
    // A null tag pointer gives an empty string.
    return tags ? std::string(tags) : std::string();
}

DWORD AudioEngine::IsActive(DWORD channel) {
    return ORVO_BASS(BASS_ChannelIsActive)(channel);
}

float AudioEngine::GetFrequency(DWORD channel) {
    if (channel == 0) return 0.0f;
    float value = 0.0f;
    ORVO_BASS(BASS_ChannelGetAttribute)(channel, BASS_ATTRIB_FREQ, &value);
    return value;
}

BASS_DX8_REVERB AudioEngine::GetReverbParameters(DWORD channel) {
    BASS_DX8_REVERB params{};
    if (channel == 0) return params;
    DWORD reverb;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_effects.find(channel);
        reverb = it == m_effects.end() ? 0 : it->second.ReverbHandle;
    }
    ORVO_BASS(BASS_FXGetParameters)(reverb, &params);
    return params;
}

void AudioEngine::AttachEffects(DWORD channel) {
    if (channel == 0) return;
    // The lock is held across the library's effect calls, so another thread never reads
    // half-replaced handles.
    std::lock_guard lock(m_mutex);
    // A fresh start of the same channel attaches again: the old effects go first, so gains and the
    // reverb never pile up.
    RemoveEffectsLocked(channel);
    // Removal keeps the entry, so the SavedRate stored by PrepareChannel survives re-attachment.
    EffectSet& set = m_effects[channel];
    // Each of the 36 slots gets its own parametric equaliser at priority 1, and a failed attach
    // leaves 0 in that slot.
    for (DWORD& handle : set.EqHandles) handle = ORVO_BASS(BASS_ChannelSetFX)(channel, BASS_FX_DX8_PARAMEQ, 1);
    set.ReverbHandle = ORVO_BASS(BASS_ChannelSetFX)(channel, BASS_FX_DX8_REVERB, 1);
}

BOOL AudioEngine::SetEqBand(DWORD channel, int index, int centre, int bandwidth, int gain) {
    // Example: index 1 uses EqHandles[0] and index 36 uses EqHandles[35]; 0 or 37 fails before any
    // lookup.
    if (channel == 0 || index < 1 || index > kEqBands) return FALSE;
    DWORD band;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_effects.find(channel);
        band = it == m_effects.end() ? 0 : it->second.EqHandles[static_cast<size_t>(index - 1)];
    }
    const BASS_DX8_PARAMEQ params{static_cast<float>(centre), static_cast<float>(bandwidth), static_cast<float>(gain)};
    return ORVO_BASS(BASS_FXSetParameters)(band, &params);
}

void AudioEngine::RemoveEffectsLocked(DWORD target) {
    // The caller must hold m_mutex; the entry itself stays in place with zeroed handles.
    auto it = m_effects.find(target);
    if (it == m_effects.end()) return;
    EffectSet& set = it->second;
    for (DWORD& handle : set.EqHandles) {
        // Handles are zeroed even when removal is skipped, so a second call removes nothing.
        if (handle) ORVO_BASS(BASS_ChannelRemoveFX)(target, handle);
        handle = 0;
    }
    if (set.ReverbHandle) ORVO_BASS(BASS_ChannelRemoveFX)(target, set.ReverbHandle);
    set.ReverbHandle = 0;
}

void AudioEngine::RemoveEffects(DWORD channel, DWORD other) {
    if (channel == 0) return;
    std::lock_guard lock(m_mutex);
    // `other` only picks the target; a 0 `channel` alone blocks the call.
    RemoveEffectsLocked(other != 0 ? other : channel);
}

BOOL AudioEngine::RemoveSync(DWORD channel, DWORD other) {
    if (channel == 0) return FALSE;
    const DWORD target = other != 0 ? other : channel;
    DWORD sync;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_effects.find(target);
        sync = it == m_effects.end() ? 0 : it->second.SyncHandle;
    }
    // With no recorded sync, FALSE comes back without a library call.
    if (sync == 0) return FALSE;
    return ORVO_BASS(BASS_ChannelRemoveSync)(target, sync);
}

BOOL AudioEngine::SetReverb(DWORD channel, const BASS_DX8_REVERB& params) {
    if (channel == 0) return FALSE;
    DWORD reverb;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_effects.find(channel);
        reverb = it == m_effects.end() ? 0 : it->second.ReverbHandle;
    }
    return ORVO_BASS(BASS_FXSetParameters)(reverb, &params);
}

void AudioEngine::FreeChannel(DWORD channel) {
    {
        std::lock_guard lock(m_mutex);
        // The rate is cleared before the frees, so the entry holds no stale rate while the lock is
        // dropped between the steps below.
        if (auto it = m_effects.find(channel); it != m_effects.end()) it->second.SavedRate = 0;
    }
    // The lock is released before this because RemoveEffects and RemoveSync take m_mutex
    // themselves and std::mutex is not recursive. The effects go while the channel still exists.
    RemoveEffects(channel);
    RemoveSync(channel);
    // Both frees are tried because the handle may be a music or a stream, and the library refuses
    // the one of the wrong kind.
    ORVO_BASS(BASS_MusicFree)(channel);
    ORVO_BASS(BASS_StreamFree)(channel);
    // This channel's state only: another channel (the one playing) keeps its effects and rate.
    std::lock_guard lock(m_mutex);
    m_effects.erase(channel);
}

DWORD AudioEngine::GetSamples(DWORD channel, float* buffer, int count) {
    if (channel == 0 || count <= 0) return 0;
    // The length word is in bytes (count floats of 4 bytes each), ORed with the float flag; for
    // example, count 512 asks for 2048 bytes. The library's return passes through.
    return ORVO_BASS(BASS_ChannelGetData)(channel, buffer, BASS_DATA_FLOAT | (static_cast<DWORD>(count) * 4));
}

void AudioEngine::WatchSamples(void (*proc)(void* user), void* user) {
    ORVO_BASS(OrvoBassWatchData)(proc, user);
}

DWORD AudioEngine::GetFft256(DWORD channel, float* buffer) {
    // The library writes 128 floats for a 256-sample FFT, so the buffer must hold that many.
    return ORVO_BASS(BASS_ChannelGetData)(channel, buffer, BASS_DATA_FFT256);
}

float AudioEngine::GetCpu() {
    return ORVO_BASS(BASS_GetCPU)();
}

BOOL AudioEngine::SetVolume(DWORD channel, int volume) {
    // Volume 0-100 maps to 0.0-1.0; for example, 75 gives 0.75.
    return ORVO_BASS(BASS_ChannelSetAttribute)(channel, BASS_ATTRIB_VOL, static_cast<float>(volume) / 100.0f);
}

float AudioEngine::GetMasterVolume() {
    return ORVO_BASS(BASS_GetVolume)();
}

double AudioEngine::BytesToSeconds(DWORD channel, QWORD bytes) {
    return ORVO_BASS(BASS_ChannelBytes2Seconds)(channel, bytes);
}

QWORD AudioEngine::SecondsToBytes(DWORD channel, double seconds) {
    return ORVO_BASS(BASS_ChannelSeconds2Bytes)(channel, seconds);
}

AudioEngine::EffectSet AudioEngine::Effects(DWORD channel) const {
    // Returns a copy taken under the lock, so the caller can read it without holding m_mutex.
    std::lock_guard lock(m_mutex);
    auto it = m_effects.find(channel);
    return it == m_effects.end() ? EffectSet{} : it->second;
}
