#pragma once
// The visualisation library's interface as the system calls it (lib/bass_sfx.so): visualisation
// plug-ins are made from a plug-in file, started, and render the picture of a channel into a DC.
// Our own declarations of our own library, bound by name at run time by the system code.
// Threads: the UI thread (rendering into a DC is UI work); the calls are guarded by one lock.

#include "platform/kernel/WinTypes.h"

#define ORVO_SFX_API extern "C" __attribute__((visibility("default")))

using HSFX = DWORD;

ORVO_SFX_API BOOL BASS_SFX_Init(HINSTANCE instance, HWND window);
// A plug-in from its file ("\lib\RazorBlade.dll" style ANSI path): one of our visualisation plug-ins,
// drawing a picture of width x height pixels. 0 when the file is missing or not a plug-in of ours.
ORVO_SFX_API HSFX BASS_SFX_PluginCreate(const char* file, HWND window, int width, int height, DWORD flags);
ORVO_SFX_API BOOL BASS_SFX_PluginStart(HSFX handle);
// Draws the plug-in's current picture of `channel` (levels, samples, spectrum of what was just heard)
// into the DC's bitmap, from its top-left corner. A channel that is not playing gives the idle picture.
// FALSE for handle 0, a plug-in not started, or a DC without pixels.
ORVO_SFX_API BOOL BASS_SFX_PluginRender(HSFX handle, DWORD channel, HDC dc);
ORVO_SFX_API BOOL BASS_SFX_PluginFree(HSFX handle);
ORVO_SFX_API BOOL BASS_SFX_Free();
