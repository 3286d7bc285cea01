#pragma once
// Window shapes and layered windows (user32). Threads: the window's thread.

#include "platform/kernel/WinTypes.h"

// BLENDFUNCTION (four bytes: BlendOp, BlendFlags, SourceConstantAlpha, AlphaFormat) is declared with
// AlphaBlend in the GDI headers.
struct BLENDFUNCTION;

#define ULW_COLORKEY 0x00000001u
#define ULW_ALPHA 0x00000002u
#define ULW_OPAQUE 0x00000004u

// Sets the window's visible and hit-test shape (window coordinates); the window owns the region
// from then on and deletes it when replaced or destroyed. NULL removes the shape. Returns non-zero.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);

// Replaces the whole image of a WS_EX_LAYERED window with `size` pixels of the source DC's 32-bit
// bitmap read as premultiplied BGRA from `src_pt`; with ULW_ALPHA the shown alpha is pixel alpha x
// SourceConstantAlpha / 255. Pixels of alpha 0 are invisible and let clicks through. A position or
// size moves or resizes the window (GetWindowRect follows) without WM_MOVE/WM_SIZE, so the window's
// buffers are not rebuilt for an animation frame. With no source DC only the position, size and
// constant alpha change. FALSE when the window is not layered or the source rectangle leaves the
// source bitmap; the window then keeps its image. A hidden window keeps the image unshown.
BOOL UpdateLayeredWindow(HWND hwnd, HDC dst, POINT* dst_pt, SIZE* size, HDC src, POINT* src_pt, COLORREF key,
                         BLENDFUNCTION* blend, DWORD flags);
