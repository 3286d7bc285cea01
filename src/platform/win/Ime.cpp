// The input method context: one per window (the HIMC carries the window's handle).
// Threads: the window's thread.

#include "platform/win/Ime.h"

#include "platform/win/detail/State.h"

using namespace orvo::win;

HIMC ImmGetContext(HWND hwnd) {
    return Find(hwnd) ? reinterpret_cast<HIMC>(hwnd) : nullptr;
}

BOOL ImmReleaseContext(HWND hwnd, HIMC himc) {
    return Find(hwnd) && reinterpret_cast<HWND>(himc) == hwnd ? TRUE : FALSE;
}

BOOL ImmSetCompositionWindow(HIMC himc, COMPOSITIONFORM* form) {
    WindowPtr w = Find(reinterpret_cast<HWND>(himc));
    if (!w || !form) return FALSE;
    w->ime_set = true;
    w->ime_pos = (form->dwStyle & CFS_RECT) && !(form->dwStyle & CFS_POINT) ? POINT{form->rcArea.left, form->rcArea.top}
                                                                            : form->ptCurrentPos;
    // The candidate list opens below this rectangle: one text line high.
    Backend().SetTextInputRect(w->hwnd, RECT{w->ime_pos.x, w->ime_pos.y, w->ime_pos.x + 1, w->ime_pos.y + 20});
    return TRUE;
}
