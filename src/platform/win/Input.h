#pragma once
// Keyboard and mouse state, focus, activation, capture and mouse tracking (user32).
// Threads: focus, activation and capture are per thread; key state is the calling thread's state as
// of the input message it retrieved last.

#include "platform/kernel/WinTypes.h"

// Virtual-key codes
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_VOLUME_MUTE 0xAD
#define VK_VOLUME_DOWN 0xAE
#define VK_VOLUME_UP 0xAF
#define VK_MEDIA_NEXT_TRACK 0xB0
#define VK_MEDIA_PREV_TRACK 0xB1
#define VK_MEDIA_STOP 0xB2
#define VK_MEDIA_PLAY_PAUSE 0xB3
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// 0x8000 when the key is down as of the message being handled (the calling thread's input state),
// plus bit 0 for the toggle of Caps/Num/Scroll lock.
SHORT GetKeyState(int vk);
// The same state as GetKeyState: "down as of the message being dispatched", which keeps a key read
// inside a handler consistent with the message that is handled. Falls back to the live state on a
// thread that has retrieved no input.
SHORT GetAsyncKeyState(int vk);

// Keyboard focus (a window of the calling thread). Setting it activates its top-level window;
// WM_KILLFOCUS goes to the old window, then WM_SETFOCUS to the new; nothing is sent when the window
// already has the focus. Returns the previous focus, NULL for a bad window.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);

// While set, every mouse message goes to the window, in its client coordinates (which may be
// negative or beyond its size; packed into 16 bits each). WM_CAPTURECHANGED goes to the window
// losing it. Returns the previous capture window.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
#define TME_HOVER 0x00000001u
#define TME_LEAVE 0x00000002u
#define TME_QUERY 0x40000000u
#define TME_CANCEL 0x80000000u
#define HOVER_DEFAULT 0xFFFFFFFFu
// TME_LEAVE: one WM_MOUSELEAVE is posted when the pointer leaves the window (at once when it is not
// over it now); tracking then ends. While a capture is held the leave waits for ReleaseCapture.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);

// Pointer position in screen coordinates.
BOOL GetCursorPos(POINT* pt);
BOOL SetCursorPos(int x, int y);

namespace orvo::win {
// A desktop host reported a click at this screen position (the tray item's host): GetCursorPos
// answers it until the pointer next moves, where the layer cannot read the global pointer itself.
// Threads: any.
void SetHostPointer(POINT pt);
}  // namespace orvo::win
