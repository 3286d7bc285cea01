#pragma once
// The main window's message pre-hook, through which the companion program's commands, the tray
// callback and the window's end arrive. Only the end is handled yet: WM_DESTROY ends the program.
// Threads: the UI thread only.

#include <cstdint>

#include "platform/kernel/WinTypes.h"

// Non-zero when the message was handled.
std::int32_t OnMainWindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
