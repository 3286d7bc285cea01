#pragma once
// GDI regions: sets of pixel rectangles in device coordinates (right and bottom exclusive), and the
// clip region of a DC. Regions are freed with DeleteObject.

#include "platform/gdi/GdiTypes.h"

// NULL when a corner is out of the 32-bit pixel range the layer keeps (+-2^27). Swapped corners are
// put in order; an empty rectangle gives an empty region.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
// A rectangle with elliptic corners of width x height pixels. As in GDI the region stops one pixel
// short on the right and bottom: CreateRoundRectRgn(0, 0, w, h, r, r) covers columns 0..w-2.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
// dst := a op b (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF; RGN_COPY copies a). dst may be a or b.
// Returns NULLREGION, SIMPLEREGION, COMPLEXREGION, or ERROR for a bad handle or mode.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);

// The DC's clip region becomes a copy of the region, or none for NULL. Returns the region type.
int SelectClipRgn(HDC hdc, HRGN region);
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode);
