#pragma once
// Input routing: controls have no windows, so their host SkinWindow receives all input and, after
// its own handling, hands each message to the control that should get it as a ControlCode: the
// control holding the mouse capture, the control under the pointer, or the control with the
// keyboard focus. The window's focused and hot controls live in its properties.
// Points: a mouse message's x is its low word read unsigned, y its high word read signed; a point
// handed to a control is packed the same way, relative to the control's top-left corner and each
// coordinate truncated to 16 bits (so a captured pointer left of the control arrives as an x
// between 32768 and 65535, one above it as a negative y).
// Threads: the window's UI thread.

#include "framework/RectRecord.h"
#include "framework/ToolkitObject.h"
#include "platform/win/User.h"

// What kCodeMessage's b points at: the message's parameters, valid during the call. The lParam
// comes first and the wParam right after it.
struct ControlMessageParams {
    LPARAM lparam = 0;
    WPARAM wparam = 0;
};

// The topmost control of the window under the point (window coordinates): the window's block of
// EntryList is walked from its end, skipping hidden and disabled controls (and those under a hidden
// or disabled parent, or in a disabled window). 0 for none.
ObjectHandle ControlAtPoint(HWND hwnd, PointRecord point);

// Hands a message the window has handled to its controls (see the routing table in the .cpp).
void RouteToControls(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
