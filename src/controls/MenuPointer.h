#pragma once
// What makes a shown menu window (a PopupMenu's, the tray menu's) close at any press outside it: the
// window holds the pointer capture while it is shown, so the press comes to it wherever it is. The
// press outside is consumed; the window under it, when it is one of this thread's, becomes the active
// window, else the thread gives up the activation, and either way the menu window loses the keyboard
// focus, which its owner's hook answers by hiding the menus. A row control that takes and releases the
// capture itself leaves it with the control's host, which takes it back at the next mouse move.
// Threads: UI thread only.

#include <cstdint>

#include "platform/win/User.h"

// Takes the pointer for the menu window just shown (call after its ShowWindow and SetFocus).
void HoldPointerForMenu(HWND menu);
// The menu window's post-hook (SkinWindow::SetHandlers): handles the presses outside, takes the pointer
// back and gives it up when the window hides. Non-zero (result 0) for a press outside.
std::int32_t MenuPointerHook(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
