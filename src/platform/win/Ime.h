#pragma once
// The input method (imm32): only the composition window position, which becomes the backend's text
// input rectangle (SDL_SetTextInputRect). Threads: the window's thread.

#include "platform/kernel/WinTypes.h"

struct COMPOSITIONFORM {
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};
#define CFS_DEFAULT 0x0000u
#define CFS_RECT 0x0001u
#define CFS_POINT 0x0002u
#define CFS_FORCE_POSITION 0x0020u
#define GCS_COMPSTR 0x0008u
#define GCS_CURSORPOS 0x0080u
#define GCS_RESULTSTR 0x0800u

// A context for the window (NULL for a bad window).
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC himc);
// Stores ptCurrentPos (window coordinates) as the composition position of the context's window.
BOOL ImmSetCompositionWindow(HIMC himc, COMPOSITIONFORM* form);
