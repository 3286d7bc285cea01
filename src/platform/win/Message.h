#pragma once
// Messages, the per-thread queues and the window procedure calls (user32), written by us with the
// Windows names and numbers. Each thread that calls these has its own queue; GetMessageW returns,
// in this order: messages sent from other threads (handled inside the call), posted messages,
// input, WM_PAINT, then due WM_TIMERs (one pending at most per timer).
// Threads: PostMessage and SendMessage from any thread; the other calls act on the calling thread.

#include "platform/kernel/WinTypes.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_ENABLE 0x000Au
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_ERASEBKGND 0x0014u
#define WM_SHOWWINDOW 0x0018u
#define WM_ACTIVATEAPP 0x001Cu
#define WM_SETCURSOR 0x0020u
#define WM_MOUSEACTIVATE 0x0021u
#define WM_GETMINMAXINFO 0x0024u
#define WM_WINDOWPOSCHANGING 0x0046u
#define WM_WINDOWPOSCHANGED 0x0047u
#define WM_COPYDATA 0x004Au
#define WM_NOTIFY 0x004Eu
#define WM_STYLECHANGING 0x007Cu
#define WM_STYLECHANGED 0x007Du
#define WM_GETICON 0x007Fu
#define WM_SETICON 0x0080u
#define WM_NCCREATE 0x0081u
#define WM_NCDESTROY 0x0082u
#define WM_NCCALCSIZE 0x0083u
#define WM_NCHITTEST 0x0084u
#define WM_NCACTIVATE 0x0086u
#define WM_NCMOUSEMOVE 0x00A0u
#define WM_NCLBUTTONDOWN 0x00A1u
#define WM_NCLBUTTONUP 0x00A2u
#define WM_KEYFIRST 0x0100u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_SYSCHAR 0x0106u
#define WM_KEYLAST 0x0109u
#define WM_IME_STARTCOMPOSITION 0x010Du
#define WM_IME_ENDCOMPOSITION 0x010Eu
#define WM_IME_COMPOSITION 0x010Fu
#define WM_COMMAND 0x0111u
#define WM_SYSCOMMAND 0x0112u
#define WM_TIMER 0x0113u
#define WM_MOUSEFIRST 0x0200u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_RBUTTONDBLCLK 0x0206u
#define WM_MBUTTONDOWN 0x0207u
#define WM_MBUTTONUP 0x0208u
#define WM_MBUTTONDBLCLK 0x0209u
#define WM_MOUSEWHEEL 0x020Au
#define WM_MOUSEHWHEEL 0x020Eu
#define WM_MOUSELAST 0x020Eu
#define WM_SIZING 0x0214u
#define WM_CAPTURECHANGED 0x0215u
#define WM_MOVING 0x0216u
#define WM_ENTERSIZEMOVE 0x0231u
#define WM_EXITSIZEMOVE 0x0232u
#define WM_IME_CHAR 0x0286u
#define WM_MOUSELEAVE 0x02A3u
#define WM_USER 0x0400u
#define WM_APP 0x8000u

// WM_ACTIVATE
#define WA_INACTIVE 0u
#define WA_ACTIVE 1u
#define WA_CLICKACTIVE 2u

// WM_MOUSEACTIVATE results
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// WM_SIZE wParam
#define SIZE_RESTORED 0u
#define SIZE_MINIMIZED 1u
#define SIZE_MAXIMIZED 2u

// WM_SETICON / WM_GETICON wParam
#define ICON_SMALL 0u
#define ICON_BIG 1u
#define ICON_SMALL2 2u

// WM_SYSCOMMAND wParam (the low four bits carry the sizing edge, WMSZ_*)
#define SC_SIZE 0xF000u
#define SC_MOVE 0xF010u
#define SC_MINIMIZE 0xF020u
#define SC_MAXIMIZE 0xF030u
#define SC_CLOSE 0xF060u
#define SC_RESTORE 0xF120u
#define WMSZ_LEFT 1u
#define WMSZ_RIGHT 2u
#define WMSZ_TOP 3u
#define WMSZ_TOPLEFT 4u
#define WMSZ_TOPRIGHT 5u
#define WMSZ_BOTTOM 6u
#define WMSZ_BOTTOMLEFT 7u
#define WMSZ_BOTTOMRIGHT 8u

// WM_NCHITTEST results
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17

// Mouse message wParam flags
#define MK_LBUTTON 0x0001u
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u
#define MK_MBUTTON 0x0010u
#define WHEEL_DELTA 120

// PeekMessage
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<intptr_t>(0xFFFF)))
#define ERROR_MESSAGE_SYNC_ONLY 1159u
#define ERROR_NOT_ENOUGH_QUOTA 1816u

inline WPARAM MAKEWPARAM(int lo, int hi) {
    return static_cast<WPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
inline short GET_WHEEL_DELTA_WPARAM(WPARAM wp) {
    return static_cast<short>(HIWORD(wp));
}

// 0 for WM_QUIT, -1 for a bad filter window, else non-zero. Waits while the queue is empty.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max);
// Never waits. WM_PAINT stays pending until the window is validated, whatever the flags.
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
// Waits until the queue has something to retrieve (or a sent message was handled).
BOOL WaitMessage();
// WM_KEYDOWN of a key that gives a control character (Backspace 8, Tab 9, Enter 13, Esc 27,
// Ctrl+A..Z 1..26, Ctrl+Backspace 127) posts WM_CHAR with it. Printable text arrives from the
// display backend as WM_CHAR input of its own, so it is not made here. TRUE when a WM_CHAR was posted.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure, or the timer procedure of a WM_TIMER whose lParam names one.
LRESULT DispatchMessageW(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);

// FALSE for 0 or a destroyed window (ERROR_INVALID_WINDOW_HANDLE) and for messages that carry
// pointers (ERROR_MESSAGE_SYNC_ONLY). A window of another process of this user receives the message
// through its local socket (see Remote.h).
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// thread_id is the kernel's thread number (gettid), as GetCurrentThreadId gives it.
BOOL PostThreadMessageW(DWORD thread_id, UINT msg, WPARAM wp, LPARAM lp);
void PostQuitMessage(int exit_code);
// On the window's thread: calls the procedure directly (re-entrant). From another thread: queues
// the message for the window's thread and waits, handling messages sent to the calling thread
// meanwhile. 0 for a bad window or when the window's thread ends first. To a window of another
// program: travels as a post (handled on that window's thread) and returns 0 at once; a message that
// carries a pointer fails with 0 and ERROR_MESSAGE_SYNC_ONLY.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// 0xC000..0xFFFF, the same number for the same name (compared without case) in every process of
// the user; 0 for an empty name.
UINT RegisterWindowMessageA(LPCSTR name);
UINT RegisterWindowMessageW(LPCWSTR name);

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// The default behaviours of a frameless top-level window; see DefWindowProc.cpp for the list.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
