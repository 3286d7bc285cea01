#pragma once
// GDI and msimg32 on Cairo image surfaces: memory DCs, 32-bpp DIB sections, object selection and the
// block transfers. Handles are keys into one table; 0, foreign and deleted handles fail with the
// Windows failure value (NULL, FALSE, 0, CLR_INVALID) and never crash.
// Threads: the handle table is guarded by one mutex, so objects may be made and deleted on any thread;
// one object is used by one thread at a time, as on Windows (DCs by the UI thread).

#include "platform/gdi/GdiDraw.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Icon.h"
#include "platform/gdi/Region.h"

// --- DCs ------------------------------------------------------------------------------------------

// A memory DC (whatever DC is passed). It starts with the stock 1x1 monochrome bitmap, which holds no
// pixels: drawing into it does nothing until a bitmap is selected.
HDC CreateCompatibleDC(HDC hdc);
// Deletes a memory DC; the objects selected into it stay alive (select the bitmap out first).
// Window DCs are freed by the window layer, so DeleteDC refuses them (FALSE).
BOOL DeleteDC(HDC hdc);
// Selects a bitmap (memory DCs only; a bitmap lives in one DC at a time), pen, brush or font and
// returns the previous object of that kind; a region becomes the clip (a copy) and the result is the
// region type. NULL (HGDI_ERROR for a region) on failure.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// The selected object of a kind (OBJ_BITMAP, OBJ_PEN, OBJ_BRUSH, OBJ_FONT); NULL for others.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// Fills a BITMAP (or DIBSECTION when the buffer is large enough), LOGPEN, LOGBRUSH or LOGFONTA;
// returns the bytes written, or the size needed when buffer is NULL; 0 on failure.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
// Frees a bitmap, region, pen, brush or font. A bitmap that is selected into a DC is not freed
// (FALSE). Stock objects report TRUE and stay.
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);

// --- Bitmaps --------------------------------------------------------------------------------------

// Only 32-bpp BI_RGB or BI_BITFIELDS sections are made: zero-filled premultiplied BGRA, rows top-down.
// NULL for a width or height of 0, other depths, or more than 32767 pixels a side. The section and
// offset arguments are not supported (must be NULL/0). *bits receives the pixels when asked for.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);

// --- Block transfers ------------------------------------------------------------------------------

// SRCCOPY copies all four bytes (alpha included); BLACKNESS and WHITENESS fill with alpha 0 as GDI
// does; DSTINVERT inverts the colour bytes. Other raster operations fail. The copy is clipped to the
// source and destination bitmaps and to the destination's clip; an empty rectangle copies nothing.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
// SRCCOPY only; nearest-pixel stretching, negative sizes mirror as in GDI.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
// AC_SRC_OVER with AlphaFormat AC_SRC_ALPHA (premultiplied source, per channel
// dst = src*SCA/255 + dst*(1 - srcA*SCA/255^2)) or 0 (per channel dst = src*SCA/255 + dst*(1 - SCA/255)).
// Stretches when the sizes differ. FALSE, drawing nothing, when a size is not positive, the source
// rectangle leaves the source bitmap or the blend function is not one of these.
BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend);
// Copies (stretching by nearest pixel) every source pixel whose colour differs from the key colour.
BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                    UINT transparent);
BOOL GdiTransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                       UINT transparent);
// Rectangles (GRADIENT_FILL_RECT_H/V) and triangles, with the vertices' 16-bit channels; the alpha
// channel is written as given.
BOOL GradientFill(HDC hdc, TRIVERTEX* vertices, ULONG vertex_count, void* mesh, ULONG mesh_count, ULONG mode);
BOOL GdiGradientFill(HDC hdc, TRIVERTEX* vertices, ULONG vertex_count, void* mesh, ULONG mesh_count, ULONG mode);

// --- Batching (drawing is immediate here) ---------------------------------------------------------
BOOL GdiFlush();
DWORD GdiGetBatchLimit();
