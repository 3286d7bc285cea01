// A recording stand-in for lib/bass.so for the shell's tests: each call the start-up, the fade and
// the exit make is appended as one line to the file ORVO_FAKE_BASS_LOG names (so a test reads it
// after the process under test has ended), and ChannelIsActive answers ORVO_FAKE_BASS_ACTIVE.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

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

}  // namespace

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

// What the visualisation library binds from the audio library; the start-up never renders.
DWORD BASS_ChannelGetData(DWORD, void*, DWORD) {
    return static_cast<DWORD>(-1);
}
DWORD BASS_ChannelGetLevel(DWORD) {
    return static_cast<DWORD>(-1);
}
