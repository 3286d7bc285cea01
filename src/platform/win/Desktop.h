#pragma once
// Desktop geometry: the primary screen, its work area and the taskbar (shell32 SHAppBarMessage and
// user32 SystemParametersInfo). The display backend reports them; tests set them through
// orvo::testing. Threads: any.

#include "platform/kernel/WinTypes.h"

struct APPBARDATA {
    DWORD cbSize;
    HWND hWnd;
    UINT uCallbackMessage;
    UINT uEdge;
    RECT rc;
    LPARAM lParam;
};
#define ABM_GETSTATE 0x00000004u
#define ABM_GETTASKBARPOS 0x00000005u
#define ABE_LEFT 0u
#define ABE_TOP 1u
#define ABE_RIGHT 2u
#define ABE_BOTTOM 3u
#define SPI_GETWORKAREA 0x0030u

// ABM_GETTASKBARPOS: the taskbar rectangle in screen coordinates and its edge; TRUE when there is
// one, else FALSE with an all-zero rectangle. Other messages return 0.
UINT_PTR SHAppBarMessage(DWORD message, APPBARDATA* data);
// SPI_GETWORKAREA only (a RECT); FALSE for the others.
BOOL SystemParametersInfoW(UINT action, UINT param, PVOID data, UINT win_ini);
