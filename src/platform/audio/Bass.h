#pragma once
// The audio library's interface as the system calls it: functions, flags, attribute numbers, effect
// types and parameter records, with the names and numbers the system uses. Our own declarations of
// our own library (lib/bass.so), bound by name at run time by the system code.
// Handles are non-zero 32-bit numbers that are never reused; 0 means failure or none. A call on a
// freed or invalid handle fails harmlessly (FALSE, 0, or all bits set) and sets the error code.
// Positions and lengths are bytes of 16-bit interleaved PCM at the source's own rate and channels.

#include "platform/kernel/WinTypes.h"

#define ORVO_BASS_API extern "C" __attribute__((visibility("default")))

using HSTREAM = DWORD;
using HMUSIC = DWORD;
using HCHANNEL = DWORD;
using HFX = DWORD;
using HSYNC = DWORD;
using HPLUGIN = DWORD;

// Web download callback (never called: web streams are not supported).
using DOWNLOADPROC = void(const void* buffer, DWORD length, void* user);
// Sync callback: called on the mixer thread, outside the library's lock (see BASS_ChannelSetSync).
using SYNCPROC = void(HSYNC handle, DWORD channel, DWORD data, void* user);

// Error codes (BASS_ErrorGetCode).
#define BASS_OK 0
#define BASS_ERROR_MEM 1
#define BASS_ERROR_FILEOPEN 2
#define BASS_ERROR_DRIVER 3
#define BASS_ERROR_HANDLE 5
#define BASS_ERROR_FORMAT 6
#define BASS_ERROR_POSITION 7
#define BASS_ERROR_INIT 8
#define BASS_ERROR_START 9
#define BASS_ERROR_ALREADY 14
#define BASS_ERROR_ILLTYPE 19
#define BASS_ERROR_ILLPARAM 20
#define BASS_ERROR_DEVICE 23
#define BASS_ERROR_NOPLAY 24
#define BASS_ERROR_NOTAVAIL 37
#define BASS_ERROR_DECODE 38
#define BASS_ERROR_FILEFORM 41
#define BASS_ERROR_UNKNOWN (-1)

// Channel states (BASS_ChannelIsActive). 2 (stalled) is never reported for files.
#define BASS_ACTIVE_STOPPED 0u
#define BASS_ACTIVE_PLAYING 1u
#define BASS_ACTIVE_STALLED 2u
#define BASS_ACTIVE_PAUSED 3u

#define BASS_POS_BYTE 0u

#define BASS_FILEPOS_CURRENT 0u
#define BASS_FILEPOS_END 2u

#define BASS_ATTRIB_FREQ 1u
#define BASS_ATTRIB_VOL 2u

// BASS_ChannelGetData: a byte count, optionally with BASS_DATA_FLOAT, or one of the FFT sizes.
#define BASS_DATA_AVAILABLE 0u
#define BASS_DATA_FLOAT 0x40000000u
#define BASS_DATA_FFT256 0x80000000u
#define BASS_DATA_FFT512 0x80000001u
#define BASS_DATA_FFT1024 0x80000002u
#define BASS_DATA_FFT2048 0x80000003u

#define BASS_TAG_ID3 0u

#define BASS_FX_DX8_PARAMEQ 7u
#define BASS_FX_DX8_REVERB 8u

#define BASS_SYNC_END 2u
#define BASS_SYNC_SLIDE 5u
#define BASS_SYNC_FREE 8u
#define BASS_SYNC_MIXTIME 0x40000000u
#define BASS_SYNC_ONETIME 0x80000000u

// Parametric equaliser band: a peaking filter. Accepted: centre 20 Hz to 0.45 x the source rate,
// bandwidth 1-36 semitones, gain -15..+15 dB. Default {8000, 12, 0} (transparent).
struct BASS_DX8_PARAMEQ {
    float fCenter;
    float fBandwidth;
    float fGain;
};

// Reverb. Accepted: in gain -96..0 dB, mix -96..0 dB, time 0.001-3000 ms, HF ratio 0.001-0.999.
// Default {0, -96, 1000, 0.001}: attached but silent until given a mix.
struct BASS_DX8_REVERB {
    float fInGain;
    float fReverbMix;
    float fReverbTime;
    float fHighFreqRTRatio;
};

// Library. Device -1 is the default output, 0 the silent "no sound" device (timed by the kernel
// clock), n >= 1 a specific output. A second Init without Free fails with BASS_ERROR_ALREADY.
ORVO_BASS_API BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const void* dsguid);
ORVO_BASS_API BOOL BASS_Free();
ORVO_BASS_API int BASS_ErrorGetCode();
// Codec plug-in ("cod_*.so") by file name in the ANSI code page; 0 when it is not one of ours.
ORVO_BASS_API HPLUGIN BASS_PluginLoad(const char* file, DWORD flags);
ORVO_BASS_API BOOL BASS_PluginFree(HPLUGIN handle);
// Time the mixer spent working, as a percentage of the real time; 0 on the silent device.
ORVO_BASS_API float BASS_GetCPU();
// The output's master volume, 0..1; -1 before Init.
ORVO_BASS_API float BASS_GetVolume();

// Stream creation: the open walks an MPEG audio stream that states no length of its own (no Xing, Info
// or VBRI header) to its end before it returns, so the length is exact wherever the frames give one.
// The wait is bounded by the file's size (a disk reading at least 4 MB/s) and ends early while
// OrvoBassStopPrescans holds; the stream then has the estimated length, exact later, as without it.
#define BASS_STREAM_PRESCAN 0x20000u

// Streams. From a file (mem FALSE; file is an ANSI path) or from memory (mem TRUE; the data is
// copied). Flags 0 or BASS_STREAM_PRESCAN (16-bit byte unit); other bits are ignored. 0 for a missing
// or undecodable source.
ORVO_BASS_API HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
// Not part of the audio library's own interface: while `stop` is TRUE, every open with
// BASS_STREAM_PRESCAN stops waiting for its walk (within 20 ms) and later ones do not wait; FALSE lets
// them wait again. One setting per process, for a host ending its import. Any thread; always TRUE.
ORVO_BASS_API BOOL OrvoBassStopPrescans(BOOL stop);
// Web streams are not supported: always 0 (BASS_ERROR_NOTAVAIL).
ORVO_BASS_API HSTREAM BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user);
ORVO_BASS_API BOOL BASS_StreamFree(HSTREAM handle);
// No tracker modules are made, so this only fails (BASS_ERROR_HANDLE).
ORVO_BASS_API BOOL BASS_MusicFree(HMUSIC handle);
// Mode 0: the decoder's read position in the file; mode 2: the file size in bytes. -1 on error.
ORVO_BASS_API QWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode);

// Channels.
ORVO_BASS_API BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
ORVO_BASS_API BOOL BASS_ChannelPause(DWORD handle);
ORVO_BASS_API BOOL BASS_ChannelStop(DWORD handle);
ORVO_BASS_API DWORD BASS_ChannelIsActive(DWORD handle);
// The audible position: what was decoded minus what is still buffered. Exactly the length at the end.
ORVO_BASS_API QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);
// Rounded down to a frame; exact to the frame; reads back at once. Past the length fails.
ORVO_BASS_API BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
// Exact for sample-accurate containers, an estimate otherwise until the decoder reaches the end.
ORVO_BASS_API QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);
// Not part of the audio library's own interface: the length in bytes (as BASS_POS_BYTE) once it is
// exact (the container states it, every frame header was walked, or the decoder reached the end); -1
// with BASS_ERROR_NOTAVAIL while it is an estimate, BASS_ERROR_HANDLE for no channel.
ORVO_BASS_API QWORD OrvoBassExactLength(DWORD handle);
ORVO_BASS_API double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
ORVO_BASS_API QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos);
// Peak of the last 20 ms heard, after effects and before volume: low word left, high word right,
// each 0..32768. -1 (all bits) when the channel is not playing.
ORVO_BASS_API DWORD BASS_ChannelGetLevel(DWORD handle);
// What was just heard, without consuming it: `length` bytes of 16-bit samples, or with BASS_DATA_FLOAT
// of floats (interleaved); or an FFT magnitude spectrum (mono mix, Hann window). Bytes written, -1 on error.
ORVO_BASS_API DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);
ORVO_BASS_API BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value);
// FREQ: 0 means the original rate; 0.25-4 x the original accepted. VOL: 0..1.
ORVO_BASS_API BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
// Time in ms on the kernel clock; 0 sets at once. A BASS_SYNC_SLIDE sync fires at the end.
ORVO_BASS_API BOOL BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time);
// BASS_TAG_ID3: the file's 128-byte ID3v1 block, or NULL.
ORVO_BASS_API const char* BASS_ChannelGetTags(DWORD handle, DWORD tags);
ORVO_BASS_API HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority);
ORVO_BASS_API BOOL BASS_ChannelRemoveFX(DWORD handle, HFX fx);
// A refused record (out of range or NaN) returns FALSE and leaves the previous parameters in force.
ORVO_BASS_API BOOL BASS_FXSetParameters(HFX handle, const void* params);
ORVO_BASS_API BOOL BASS_FXGetParameters(HFX handle, void* params);
// END fires when the channel has been heard to its end; SLIDE when an attribute slide finishes.
// Syncs are called on the mixer thread (with the silent device, the thread that advanced the clock),
// outside the library's lock, so they may call the library.
// Not part of the audio library's own interface: a watch of the sample data for a host that shows it.
// proc(user) is called whenever what BASS_ChannelGetData returns for some channel may have changed (the
// output took frames of a playing channel; a stream was made or freed, played, paused, stopped or
// moved; the library was freed), on the thread that made the change and under the library's lock, so
// it must not call the library and must not wait. One watch per process: a call replaces the last one,
// and proc nullptr removes it; when this returns, no call of the old watch is running any more.
ORVO_BASS_API BOOL OrvoBassWatchData(void (*proc)(void* user), void* user);
ORVO_BASS_API HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);
ORVO_BASS_API BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync);
