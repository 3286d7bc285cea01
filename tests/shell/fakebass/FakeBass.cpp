// A recording stand-in for lib/bass.so for the shell's and the views' tests: each call the start-up,
// the fade and the exit make is appended as one line to the file ORVO_FAKE_BASS_LOG names (so a test
// reads it after the process under test has ended), and ChannelIsActive answers ORVO_FAKE_BASS_ACTIVE.
// A test that loads it into its own process sets what the level, the FFT and the sample reads answer
// through the exported FakeBassSet* functions (resolved by name); until then they fail (-1).

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/audio/Bass.h"

namespace {

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
    const char* path = std::getenv("ORVO_FAKE_BASS_LOG");
    if (!path) return;
    FILE* out = std::fopen(path, "a");
    if (!out) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fputc('\n', out);
    std::fclose(out);
}

// The answers a test in this process set; the library's own error value (-1) until then.
DWORD s_level = static_cast<DWORD>(-1);
bool s_fft_set = false;
float s_fft[512] = {};
bool s_samples_set = false;
std::vector<float> s_samples;
int s_active = -1;  // -1: ORVO_FAKE_BASS_ACTIVE answers
unsigned s_fft_reads = 0;

}  // namespace

#define FAKE extern "C" __attribute__((visibility("default")))

// ChannelGetLevel's answer: the left level in the low word, the right in the high word, or -1.
FAKE void FakeBassSetLevel(DWORD level) {
    s_level = level;
}
// The 512 FFT magnitudes ChannelGetData answers to BASS_DATA_FFT1024 (fewer are padded with 0);
// null makes the read fail.
FAKE void FakeBassSetFft(const float* values, int count) {
    s_fft_set = values != nullptr;
    std::memset(s_fft, 0, sizeof s_fft);
    if (values) std::memcpy(s_fft, values, sizeof(float) * static_cast<size_t>(std::clamp(count, 0, 512)));
}
// The interleaved samples ChannelGetData answers to BASS_DATA_FLOAT reads (as many as asked for, the
// rest 0); null makes the read fail.
FAKE void FakeBassSetSamples(const float* values, int count) {
    s_samples_set = values != nullptr;
    s_samples.assign(values, values ? values + std::max(count, 0) : values);
}
// ChannelIsActive's answer; -1 gives ORVO_FAKE_BASS_ACTIVE's again.
FAKE void FakeBassSetActive(int state) {
    s_active = state;
}
// How many FFT reads were answered (successful or not) since the library was loaded.
FAKE unsigned FakeBassFftReads() {
    return s_fft_reads;
}

BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND, const void*) {
    Log("Init %d %u %u", device, freq, flags);
    return TRUE;
}
BOOL BASS_Free() {
    Log("Free");
    return TRUE;
}
DWORD BASS_ChannelIsActive(DWORD h) {
    const char* active = std::getenv("ORVO_FAKE_BASS_ACTIVE");
    Log("IsActive %u", h);
    if (s_active >= 0) return static_cast<DWORD>(s_active);
    return active ? static_cast<DWORD>(std::atoi(active)) : 0;
}
BOOL BASS_ChannelSetAttribute(DWORD h, DWORD attrib, float value) {
    Log("SetAttribute %u %u %.2f", h, attrib, static_cast<double>(value));
    return TRUE;
}
BOOL BASS_ChannelStop(DWORD h) {
    Log("Stop %u", h);
    return TRUE;
}
BOOL BASS_StreamFree(HSTREAM h) {
    Log("StreamFree %u", h);
    return TRUE;
}
BOOL BASS_MusicFree(HMUSIC h) {
    Log("MusicFree %u", h);
    return TRUE;
}
BOOL BASS_ChannelRemoveFX(DWORD h, HFX fx) {
    Log("RemoveFX %u %u", h, fx);
    return TRUE;
}
BOOL BASS_ChannelRemoveSync(DWORD h, HSYNC sync) {
    Log("RemoveSync %u %u", h, sync);
    return TRUE;
}

// What the visualisation library and the views read; the start-up never renders.
DWORD BASS_ChannelGetData(DWORD, void* buffer, DWORD length) {
    if (length == BASS_DATA_FFT1024) {
        ++s_fft_reads;
        if (!s_fft_set) return static_cast<DWORD>(-1);
        std::memcpy(buffer, s_fft, sizeof s_fft);
        return sizeof s_fft;
    }
    if ((length & BASS_DATA_FLOAT) != 0 && s_samples_set) {
        const size_t count = (length & 0xFFFFFFF) / sizeof(float);
        auto* out = static_cast<float*>(buffer);
        for (size_t i = 0; i < count; ++i) out[i] = i < s_samples.size() ? s_samples[i] : 0.0f;
        return static_cast<DWORD>(count * sizeof(float));
    }
    return static_cast<DWORD>(-1);
}
DWORD BASS_ChannelGetLevel(DWORD) {
    return s_level;
}
