#pragma once
// System cursors (user32). Cursors are shared handles that are never freed. A window shows its
// class cursor on WM_SETCURSOR over its client area (DefWindowProc); classes start with none.

#include "platform/kernel/WinTypes.h"

#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)
#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#endif

// Only the system cursors (instance NULL and an IDC_* number); NULL for anything else.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Shows the cursor now; returns the previous one. An HICON made from icon bytes shows as the arrow.
HCURSOR SetCursor(HCURSOR cursor);

namespace orvo::win {
// The IDC_* number of a system cursor handle, 0 for anything else.
int SystemCursorId(HCURSOR cursor);
}  // namespace orvo::win
