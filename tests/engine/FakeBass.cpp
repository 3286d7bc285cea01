// A stand-in for lib/bass.so that records every call and answers with fixed values, so the engine's
// own rules (which calls it makes, with what, and how it converts the results) can be checked exactly.
// Only the engine's test program loads it, from a program folder of its own.

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/audio/Bass.h"

namespace {

// Every call's line accumulates here until FakeBassReset clears it.
std::string s_log;
QWORD s_length = 1764000;  // 10 s of 44.1 kHz stereo
// Answered by StreamGetFilePosition, and used by the engine as the file size for the bitrate.
QWORD s_file_size = 320000;
// Pre-incremented, so the first effect handle is 101. FakeBassReset leaves it alone, so the
// handles keep rising across resets.
DWORD s_next = 100;

// Lets the compiler check each call's arguments against its format.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line longer than 255 characters is cut by vsnprintf; each call adds exactly one newline-ended
// line.
void Log(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    s_log += line;
    s_log += '\n';
}

}  // namespace

// Unmangled, visible exports, so GetProc can find the helpers by name.
#define FAKE extern "C" __attribute__((visibility("default")))

// Points into s_log, so the pointer holds only until the next logged call or reset.
FAKE const char* FakeBassLog() {
    return s_log.c_str();
}
FAKE void FakeBassReset(QWORD length, QWORD file_size) {
    s_log.clear();
    s_length = length;
    s_file_size = file_size;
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
// The offset is printed in hex, so a negative value passed in shows sign-extended. Every file or
// memory open answers handle 7.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
    Log("StreamCreateFile %d %s %llx %llu %u", mem, mem ? "<memory>" : static_cast<const char*>(file),
        static_cast<unsigned long long>(offset), static_cast<unsigned long long>(length), flags);
    return 7;
}
// Every URL answers 0, so a URL open always fails; the last field records whether a download
// callback was passed.
HSTREAM BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void*) {
    Log("StreamCreateURL %s %u %u %d", url, offset, flags, proc != nullptr);
    return 0;
}
// StreamFree succeeds only for a nonzero handle, while MusicFree always fails.
BOOL BASS_StreamFree(HSTREAM h) {
    Log("StreamFree %u", h);
    return h != 0;
}
BOOL BASS_MusicFree(HMUSIC h) {
    Log("MusicFree %u", h);
    return FALSE;
}
QWORD BASS_StreamGetFilePosition(HSTREAM h, DWORD mode) {
    Log("StreamGetFilePosition %u %u", h, mode);
    return s_file_size;
}
BOOL BASS_ChannelPlay(DWORD h, BOOL restart) {
    Log("ChannelPlay %u %d", h, restart);
    return h != 0;
}
QWORD BASS_ChannelGetLength(DWORD h, DWORD mode) {
    Log("ChannelGetLength %u %u", h, mode);
    return s_length;
}
// 176 400 bytes a second, that is 44 100 frames of 4 bytes: the reset length of 1 764 000 bytes is
// 10 s.
double BASS_ChannelBytes2Seconds(DWORD h, QWORD pos) {
    Log("ChannelBytes2Seconds %u %llu", h, static_cast<unsigned long long>(pos));
    return static_cast<double>(pos) / 176400.0;
}
BOOL BASS_ChannelSetAttribute(DWORD h, DWORD attrib, float value) {
    Log("ChannelSetAttribute %u %u %g", h, attrib, value);
    return TRUE;
}
// 44100.7 makes any truncation or rounding of the frequency visible; every other attribute reads
// 0.25.
BOOL BASS_ChannelGetAttribute(DWORD h, DWORD attrib, float* value) {
    Log("ChannelGetAttribute %u %u", h, attrib);
    *value = attrib == BASS_ATTRIB_FREQ ? 44100.7f : 0.25f;
    return TRUE;
}
BOOL BASS_ChannelSlideAttribute(DWORD h, DWORD attrib, float value, DWORD time) {
    Log("ChannelSlideAttribute %u %u %g %u", h, attrib, value, time);
    return TRUE;
}
HFX BASS_ChannelSetFX(DWORD h, DWORD type, int priority) {
    Log("ChannelSetFX %u %u %d", h, type, priority);
    return ++s_next;
}
BOOL BASS_ChannelRemoveFX(DWORD h, HFX fx) {
    Log("ChannelRemoveFX %u %u", h, fx);
    return TRUE;
}
// Reads the first three floats of whatever record is passed, and fails only for handle 0.
BOOL BASS_FXSetParameters(HFX fx, const void* params) {
    const auto* p = static_cast<const float*>(params);
    Log("FXSetParameters %u %g %g %g", fx, p[0], p[1], p[2]);
    return fx != 0;
}
// Answers the requested length with its top four flag bits masked off: an FFT256 request of
// 0x80000000 therefore answers 0.
DWORD BASS_ChannelGetData(DWORD h, void*, DWORD length) {
    Log("ChannelGetData %u %x", h, length);
    return length & 0xFFFFFFF;
}
