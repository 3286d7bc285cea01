#pragma once
// The wiring between the tray menu and the popup menus: OnTrayMenuClose, the message pre-hook of every
// popup menu window (and of the tray menu's), hides the menus when one of their windows loses the
// keyboard focus, so a click anywhere else closes them.
// Threads: the UI thread only.

#include <cstdint>

#include "platform/kernel/WinTypes.h"

// On WM_KILLFOCUS hides every popup menu of MainMenus; other messages pass. Returns 0, so the window
// goes on handling the message as usual.
std::int32_t OnTrayMenuClose(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
