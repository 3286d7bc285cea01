#pragma once
// Window classes and top-level windows (user32). Only frameless top-level windows exist here: every
// window's client area is the whole window, and WS_CHILD is refused. Windows belong to the thread
// that created them; HWNDs are handles into a table (never object addresses), so a destroyed
// window's handle fails every call. Threads: IsWindow, FindWindow* and GetWindowThreadProcessId
// from any thread; the other calls on the window's own thread.

#include "platform/kernel/WinTypes.h"
#include "platform/win/Message.h"

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};
struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

// Class styles
#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_DBLCLKS 0x0008u
#define CS_OWNDC 0x0020u
#define CS_DROPSHADOW 0x00020000u

// Window styles
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_OVERLAPPEDWINDOW 0x00CF0000u

// Extended styles
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_APPWINDOW 0x00040000u
#define WS_EX_LAYERED 0x00080000u
#define WS_EX_NOACTIVATE 0x08000000u

#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

// Get/SetWindowLong(Ptr) indexes
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWL_WNDPROC GWLP_WNDPROC
#define GWL_USERDATA GWLP_USERDATA
// Get/SetClassLong(Ptr) indexes
#define GCLP_HCURSOR (-12)
#define GCL_HCURSOR GCLP_HCURSOR
#define GCLP_HICON (-14)
#define GCLP_HICONSM (-34)
#define GCL_STYLE (-26)
#define GCLP_WNDPROC (-24)

// ShowWindow
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOOWNERZORDER 0x0200u
#define SWP_NOSENDCHANGING 0x0400u
// Set by the system in WM_WINDOWPOSCHANGED when the position or size did not change.
#define SWP_NOCLIENTSIZE 0x0800u
#define SWP_NOCLIENTMOVE 0x1000u

// GetSystemMetrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17

#define ERROR_INVALID_INDEX 1413u
#define ERROR_WINDOW_OF_OTHER_THREAD 1408u
#define ERROR_TLW_WITH_WSCHILD 1406u

#define MAKEINTATOM(i) (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))

// Class names are compared without case and are per process. 0 when the name exists
// (ERROR_CLASS_ALREADY_EXISTS) or the record is malformed. The atom result is non-zero.
ATOM RegisterClassExW(const WNDCLASSEXW* wc);

// Makes a hidden (unless WS_VISIBLE) top-level window; a parent is kept as the owner only.
// WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE go to the class procedure before this returns.
// NULL on failure (unknown class, WS_CHILD, WM_NCCREATE FALSE or WM_CREATE -1).
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Hides and deactivates the window (WM_ACTIVATE, WM_KILLFOCUS), releases its capture, sends
// WM_DESTROY and WM_NCDESTROY to the current procedure, then kills its timers, drops its
// properties, its DC and its region. A call made again while the window handles WM_DESTROY is a
// no-op that returns TRUE. FALSE for a bad handle or a window of another thread.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);
// Returns whether the window was disabled before. Disabling the focus window removes the focus.
BOOL EnableWindow(HWND hwnd, BOOL enable);
// WM_SHOWWINDOW is sent before the visibility changes and only when it changes; SW_SHOW and the
// other activating commands activate the window (WM_ACTIVATE, then WM_SETFOCUS). SW_MAXIMIZE fills
// the work area and SW_RESTORE puts back the rectangle from before, with WM_SIZE/WM_MOVE sent inside
// the call. Minimising keeps the window rectangle. Returns whether the window was visible before.
// A window of another process is shown there, without waiting (FALSE).
BOOL ShowWindow(HWND hwnd, int command);
// Minimises (it does not close).
BOOL CloseWindow(HWND hwnd);
// Sends WM_WINDOWPOSCHANGING/WM_WINDOWPOSCHANGED; DefWindowProc turns the latter into WM_MOVE and
// WM_SIZE for what changed, all before this returns.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
// Screen rectangle; for GetDesktopWindow() the primary screen.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
HWND GetDesktopWindow();
// The topmost visible window under the screen point (honouring window regions and fully
// transparent pixels of layered windows), or NULL.
HWND WindowFromPoint(POINT pt);

LONG GetWindowLongW(HWND hwnd, int index);
LONG GetWindowLongA(HWND hwnd, int index);
// GWL_STYLE/GWL_EXSTYLE/GWLP_USERDATA/GWLP_ID; GWLP_WNDPROC needs the Ptr form (ERROR_INVALID_INDEX).
// Setting WS_EX_LAYERED makes the window show nothing until UpdateLayeredWindow; clearing it
// returns the window to normal painting. WS_EX_TOPMOST only changes through SetWindowPos.
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
// GWLP_WNDPROC subclasses: every later message goes to the new procedure; returns the old one.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
// GCLP_HCURSOR changes the cursor of the window's class (shown from the next WM_SETCURSOR).
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value);
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value);
DWORD SetClassLongA(HWND hwnd, int index, LONG value);

// Text goes through WM_SETTEXT/WM_GETTEXT (DefWindowProc stores it); the title is also the
// backend's window title and what other processes' FindWindow sees.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size);
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLengthW(HWND hwnd);
int GetWindowTextLengthA(HWND hwnd);

// Properties: a per-window map from an integer atom (MAKEINTATOM) or a name (compared without
// case) to a pointer-sized value; absent reads 0; dropped when the window is destroyed.
BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE value);
HANDLE GetPropW(HWND hwnd, LPCWSTR name);
HANDLE RemovePropW(HWND hwnd, LPCWSTR name);

// Top-level windows of this process and of the user's other processes, titles read at the time of
// the call; names compared without case. A NULL class or title matches any.
HWND FindWindowA(LPCSTR class_name, LPCSTR title);
HWND FindWindowExW(HWND parent, HWND after, LPCWSTR class_name, LPCWSTR title);
HWND FindWindowExA(HWND parent, HWND after, LPCSTR class_name, LPCSTR title);
// The kernel thread number (gettid) of the window's thread; 0 for a bad window.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);

int GetSystemMetrics(int index);
UINT GetDoubleClickTime();
