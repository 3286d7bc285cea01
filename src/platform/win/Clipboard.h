#pragma once
// The clipboard (user32): Unicode and ANSI text, kept by the display backend (the desktop's clipboard
// with the sdl backend, memory with headless). Threads: one thread opens it at a time.

#include "platform/kernel/WinTypes.h"

#define CF_TEXT 1u
#define CF_OEMTEXT 7u
#define CF_UNICODETEXT 13u
#define ERROR_CLIPBOARD_NOT_OPEN 1418u

// FALSE when another thread has it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard owns the GlobalAlloc block from then on (the caller must not free it). Text formats
// only; the text ends at the first zero unit or the block's end. Replaces the text with or without
// EmptyClipboard. NULL when the clipboard is not open or the format is not text.
HANDLE SetClipboardData(UINT format, HANDLE data);
// A block owned by the clipboard holding the text and its terminator, valid until the clipboard
// changes or closes; NULL when there is no text or the clipboard is not open.
HANDLE GetClipboardData(UINT format);
