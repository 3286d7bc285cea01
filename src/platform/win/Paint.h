#pragma once
// Window DCs and painting (user32 side). Each window keeps one window DC (made by GDI over the
// window's pixels) that GetDC, GetWindowDC and BeginPaint hand out; it is deleted with the window.
// Threads: the window's thread.

#include "platform/kernel/WinTypes.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// NULL for a bad window, and for NULL (the whole screen is not drawable here).
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
// The window DC stays with the window; releasing it only checks that it is the window's. 1 or 0.
int ReleaseDC(HWND hwnd, HDC hdc);
// Validates the update region; rcPaint is its bounding rectangle. The DC is the window DC, not
// clipped to the update region (its clip is whatever the program selected).
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// NULL rect means the whole window. A layered window presented with UpdateLayeredWindow is never
// invalidated (it gets no WM_PAINT).
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// Sends WM_PAINT at once when the update region is not empty.
BOOL UpdateWindow(HWND hwnd);
