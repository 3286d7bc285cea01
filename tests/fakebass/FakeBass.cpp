// A recording stand-in for lib/bass.so. Each call is kept as one line in memory (FakeBassLog, for a
// test that loads it into its own process) and appended to the file ORVO_FAKE_BASS_LOG names (for a
// test that reads it after the process under test has ended). Opening calls answer fixed handles and
// the length and file size FakeBassReset sets; ChannelIsActive answers FakeBassSetActive's state or
// else ORVO_FAKE_BASS_ACTIVE; the level, FFT and sample reads answer what FakeBassSet* set and fail
// (-1) until then. Calls may come from any thread.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/Bass.h"

namespace {

std::mutex s_mutex;  // guards every value below
std::string s_log;
QWORD s_length = 1764000;  // 10 s of 44.1 kHz stereo
QWORD s_file_size = 320000;
DWORD s_next = 100;
DWORD s_level = static_cast<DWORD>(-1);
bool s_fft_set = false;
float s_fft[512] = {};
bool s_samples_set = false;
std::vector<float> s_samples;
void (*s_watch)(void*) = nullptr;  // the host's watch of the sample data (OrvoBassWatchData)
void* s_watch_user = nullptr;

// Under s_mutex: what the sample reads answer may have changed.
void NoteDataMoved() {
    if (s_watch) s_watch(s_watch_user);
}
void Moved() {
    std::lock_guard lock(s_mutex);
    NoteDataMoved();
}
int s_active = -1;  // -1: ORVO_FAKE_BASS_ACTIVE answers
unsigned s_fft_reads = 0;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard lock(s_mutex);
    s_log += line;
    s_log += '\n';
    const char* path = std::getenv("ORVO_FAKE_BASS_LOG");
    if (!path) return;
    FILE* out = std::fopen(path, "a");
    if (!out) return;
    std::fprintf(out, "%s\n", line);
    std::fclose(out);
}

}  // namespace

#define FAKE extern "C" __attribute__((visibility("default")))

// The calls since the last reset, one line each. The pointer holds until the next call.
FAKE const char* FakeBassLog() {
    std::lock_guard lock(s_mutex);
    return s_log.c_str();
}
// Forgets the calls and sets the length (bytes) and file size the stream queries answer.
FAKE void FakeBassReset(QWORD length, QWORD file_size) {
    std::lock_guard lock(s_mutex);
    s_log.clear();
    s_length = length;
    s_file_size = file_size;
}
// ChannelGetLevel's answer: the left level in the low word, the right in the high word, or -1.
FAKE void FakeBassSetLevel(DWORD level) {
    std::lock_guard lock(s_mutex);
    s_level = level;
}
// The 512 FFT magnitudes ChannelGetData answers to BASS_DATA_FFT1024 (fewer are padded with 0);
// null makes the read fail.
FAKE void FakeBassSetFft(const float* values, int count) {
    std::lock_guard lock(s_mutex);
    s_fft_set = values != nullptr;
    std::memset(s_fft, 0, sizeof s_fft);
    if (values) std::memcpy(s_fft, values, sizeof(float) * static_cast<size_t>(std::clamp(count, 0, 512)));
}
// The interleaved samples ChannelGetData answers to BASS_DATA_FLOAT reads (as many as asked for, the
// rest 0); null makes the read fail.
FAKE void FakeBassSetSamples(const float* values, int count) {
    std::lock_guard lock(s_mutex);
    s_samples_set = values != nullptr;
    s_samples.assign(values, values ? values + std::max(count, 0) : values);
    NoteDataMoved();
}
// ChannelIsActive's answer; -1 gives ORVO_FAKE_BASS_ACTIVE's again.
FAKE void FakeBassSetActive(int state) {
    std::lock_guard lock(s_mutex);
    s_active = state;
}
// How many FFT reads were answered (successful or not) since the library was loaded.
FAKE unsigned FakeBassFftReads() {
    std::lock_guard lock(s_mutex);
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
HPLUGIN BASS_PluginLoad(const char* file, DWORD flags) {
    Log("PluginLoad %s %u", file, flags);
    return 0;
}
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
    Log("StreamCreateFile %d %s %llx %llu %u", mem, mem ? "<memory>" : static_cast<const char*>(file),
        static_cast<unsigned long long>(offset), static_cast<unsigned long long>(length), flags);
    Moved();
    return 7;
}
HSTREAM BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void*) {
    Log("StreamCreateURL %s %u %u %d", url, offset, flags, proc != nullptr);
    return 0;
}
BOOL BASS_StreamFree(HSTREAM h) {
    Log("StreamFree %u", h);
    Moved();
    return h != 0;
}
BOOL BASS_MusicFree(HMUSIC h) {
    Log("MusicFree %u", h);
    return FALSE;
}
QWORD BASS_StreamGetFilePosition(HSTREAM h, DWORD mode) {
    Log("StreamGetFilePosition %u %u", h, mode);
    std::lock_guard lock(s_mutex);
    return s_file_size;
}
BOOL BASS_ChannelPlay(DWORD h, BOOL restart) {
    Log("ChannelPlay %u %d", h, restart);
    Moved();
    return h != 0;
}
BOOL BASS_ChannelStop(DWORD h) {
    Log("ChannelStop %u", h);
    Moved();
    return TRUE;
}
DWORD BASS_ChannelIsActive(DWORD h) {
    Log("ChannelIsActive %u", h);
    {
        std::lock_guard lock(s_mutex);
        if (s_active >= 0) return static_cast<DWORD>(s_active);
    }
    const char* active = std::getenv("ORVO_FAKE_BASS_ACTIVE");
    return active ? static_cast<DWORD>(std::atoi(active)) : 0;
}
QWORD BASS_ChannelGetLength(DWORD h, DWORD mode) {
    Log("ChannelGetLength %u %u", h, mode);
    std::lock_guard lock(s_mutex);
    return s_length;
}
// The fixed length is never taken for an exact one: playback keeps the times its rows hold.
QWORD OrvoBassExactLength(DWORD h) {
    Log("ExactLength %u", h);
    return static_cast<QWORD>(-1);
}
BOOL OrvoBassStopPrescans(BOOL stop) {
    Log("StopPrescans %d", stop);
    return TRUE;
}
double BASS_ChannelBytes2Seconds(DWORD h, QWORD pos) {
    Log("ChannelBytes2Seconds %u %llu", h, static_cast<unsigned long long>(pos));
    return static_cast<double>(pos) / 176400.0;
}
BOOL BASS_ChannelSetAttribute(DWORD h, DWORD attrib, float value) {
    Log("ChannelSetAttribute %u %u %g", h, attrib, static_cast<double>(value));
    return TRUE;
}
BOOL BASS_ChannelGetAttribute(DWORD h, DWORD attrib, float* value) {
    Log("ChannelGetAttribute %u %u", h, attrib);
    *value = attrib == BASS_ATTRIB_FREQ ? 44100.7f : 0.25f;
    return TRUE;
}
BOOL BASS_ChannelSlideAttribute(DWORD h, DWORD attrib, float value, DWORD time) {
    Log("ChannelSlideAttribute %u %u %g %u", h, attrib, static_cast<double>(value), time);
    return TRUE;
}
HFX BASS_ChannelSetFX(DWORD h, DWORD type, int priority) {
    Log("ChannelSetFX %u %u %d", h, type, priority);
    std::lock_guard lock(s_mutex);
    return ++s_next;
}
BOOL BASS_ChannelRemoveFX(DWORD h, HFX fx) {
    Log("ChannelRemoveFX %u %u", h, fx);
    return TRUE;
}
BOOL BASS_ChannelRemoveSync(DWORD h, HSYNC sync) {
    Log("ChannelRemoveSync %u %u", h, sync);
    return TRUE;
}
BOOL BASS_FXSetParameters(HFX fx, const void* params) {
    const auto* p = static_cast<const float*>(params);
    Log("FXSetParameters %u %g %g %g", fx, static_cast<double>(p[0]), static_cast<double>(p[1]),
        static_cast<double>(p[2]));
    return fx != 0;
}

// What the visualisation library and the views read, and the engine's FFT.
DWORD BASS_ChannelGetData(DWORD h, void* buffer, DWORD length) {
    Log("ChannelGetData %u %x", h, length);
    std::lock_guard lock(s_mutex);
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
DWORD BASS_ChannelGetLevel(DWORD h) {
    Log("ChannelGetLevel %u", h);
    std::lock_guard lock(s_mutex);
    return s_level;
}

// Not logged: the host sets it when it shows the samples. Called whenever the samples are set.
BOOL OrvoBassWatchData(void (*proc)(void* user), void* user) {
    std::lock_guard lock(s_mutex);
    s_watch = proc;
    s_watch_user = proc ? user : nullptr;
    return TRUE;
}
