#pragma once
// The tray menu's behaviour: SetUpTrayMenu builds MainTrayMenu and installs the other two;
// OnTrayMenuClose, the message pre-hook of the tray menu's window and of every popup menu window,
// hides the menus when one of their windows loses the keyboard focus, so a click anywhere else closes
// them; OnTrayMenuItem carries out the tray menu's items, transport buttons and volume slider.
// Threads: the UI thread only.

#include <cstdint>

#include "controls/ControlEvent.h"
#include "platform/kernel/WinTypes.h"

// Once, while the main window is built: TrayMenu.Build, then the two handlers.
void SetUpTrayMenu();

// On WM_KILLFOCUS hides the tray menu and every popup menu of MainMenus; other messages pass. Returns
// 0, so the window goes on handling the message as usual.
std::int32_t OnTrayMenuClose(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

// The event procedure of the tray menu's controls. Every sender test is made for a click (event 1),
// in the menu's order; event 16 from the slider applies the volume. Returns 0.
std::int32_t OnTrayMenuItem(HWND host, ObjectHandle sender, std::int32_t event, std::int32_t a, std::int32_t b,
                            std::int32_t c, std::int32_t d, std::int32_t e);
