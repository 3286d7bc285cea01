#pragma once
// The seam between the window layer (win/) and GDI (gdi/): the pixels a window shows.
// Implemented by win/; called by gdi/ for window DCs (GetDC, BeginPaint). UI thread only.

#include "platform/kernel/WinTypes.h"

namespace orvo::win {

// A window's visible image: premultiplied BGRA (Cairo ARGB32 layout), rows top-down,
// stride = width * 4 bytes. Valid until the window is resized or destroyed.
struct WindowPixels {
    uint32_t* data = nullptr;
    int width = 0;
    int height = 0;
};

// False for 0, a destroyed window or a window of zero size.
bool GetWindowPixels(HWND hwnd, WindowPixels* out);

// GDI calls this after it drew into a window DC: the display backend presents the rectangle
// (window coordinates; clipped to the window).
void WindowPixelsChanged(HWND hwnd, const RECT& changed);

// The window's region set by SetWindowRgn (owned by the window), or nullptr for none. GDI clips
// window-DC output to it.
HRGN GetWindowRegionHandle(HWND hwnd);

}  // namespace orvo::win
