#pragma once
// The properties a SkinWindow keeps on its HWND (integer atoms) and shares with its controls. Values
// are pointer-sized: handles, DCs, graphics and procedures are stored whole; ObjectHandles are stored
// sign-extended. An absent property reads 0. UI thread only.

#include <cstdint>

#include "platform/win/User.h"

enum WindowProperty : WORD {
    PropFocusedControl = 103,      // ObjectHandle of the control with the keyboard focus
    PropCapturedControl = 201,     // ObjectHandle of the control holding the mouse capture
    PropWindowObject = 203,        // the SkinWindow object
    PropPrevWndProc = 301,         // the window procedure in place before the window was subclassed
    PropRepaintPending = 305,      // 1 when a control asked for a deferred repaint
    PropHotControl = 401,          // ObjectHandle of the control under the mouse
    PropComposeDc = 402,           // memory DC of the compose buffer
    PropBackgroundGraphics = 405,  // GDI+ graphics of the background buffer
    PropBackgroundDc = 506,        // memory DC of the background buffer
    PropComposeGraphics = 603,     // GDI+ graphics of the compose buffer
    PropWindowHandle = 604,        // the window's own (negative) ObjectHandle
    PropOutOfSight = 607,          // 1 while the window is hidden or minimised: controls leave refreshes out
};

inline bool SetWindowProp(HWND hwnd, WindowProperty property, LONG_PTR value) {
    return SetPropW(hwnd, MAKEINTATOM(property), reinterpret_cast<HANDLE>(value)) != FALSE;
}

inline LONG_PTR GetWindowProp(HWND hwnd, WindowProperty property) {
    return reinterpret_cast<LONG_PTR>(GetPropW(hwnd, MAKEINTATOM(property)));
}

template <typename Pointer>
Pointer GetWindowPropAs(HWND hwnd, WindowProperty property) {
    return reinterpret_cast<Pointer>(GetWindowProp(hwnd, property));
}
