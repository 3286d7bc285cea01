#pragma once
// The shell's own process-wide state: the main window and its handle, the background colour text
// and the group-loading thread. The playback state the views read too is in engine/PlaybackState.h.
// Threads: the UI thread only.

#include <cstdint>
#include <string>

#include "framework/SkinWindow.h"
#include "platform/kernel/WinTypes.h"

// The main window ("windowsorvo.win"), created by the main window's build; its handle (0 until then).
extern SkinWindow MainWindow;
extern HWND MainWindowHandle;
// "Player"/"BkgColor" as read at start-up and saved at exit.
extern std::string BkgColorText;
// True while the main window's background is a plain colour: the cover background is then not applied.
extern bool PlainBackground;
// The group-loading thread started at start-up (0 when none).
extern HANDLE GroupLoadThread;
