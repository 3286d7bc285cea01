#pragma once
// The main window's message pre-hook: the companion program's notifications (message 521), the tray
// icon's callback (2258), the caption's settings button (4) and the window's end (WM_DESTROY).
// Threads: the UI thread only.

#include <cstdint>

#include "platform/kernel/WinTypes.h"

// 1 for WM_DESTROY, message 4, every 521 whatever its code, and 2258 with lParam 513 or 517; 0 for
// everything else, so the window's own handling goes on. Never writes *result.
std::int32_t OnMainWindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
