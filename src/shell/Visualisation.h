#pragma once
// The visualisation plug-in drawn on the main window's VisualPanel while a song plays.
// Threads: the UI thread only.

#include <cstdint>
#include <string_view>

#include "platform/kernel/WinTypes.h"

inline constexpr UINT_PTR kVisualTimerId = 171;
inline constexpr UINT kVisualTimerMs = 30;

// The procedure of timer 171: renders the plug-in into the panel's back buffer and presents it.
void OnVisualTimer(HWND window = nullptr, UINT message = 0, UINT_PTR id = 0, DWORD time = 0);
// n 1-3: "\lib\RazorBlade.dll", "\lib\WaveOnBall.dll" or "\lib\X3DAudio.dll"; any other n does
// nothing. The plug-in made before is freed first, so only one lives at a time.
void StartVisualPlugin(std::int32_t n);
// VisualPlugin := a started plug-in of the file (ANSI path), 760 x 517; 0 when it cannot be made.
void CreateVisualPlugin(std::string_view path);
