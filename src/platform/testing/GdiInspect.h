#pragma once
// Testing hook: read what the GDI layer holds behind a handle (the kind of object, a region's extent,
// a DC's clip) and make a plain bitmap to draw into. Same thread as the drawing.

#include "platform/gdi/GdiTypes.h"

namespace orvo::testing {

// OBJ_MEMDC, OBJ_DC, OBJ_BITMAP, OBJ_REGION, OBJ_PEN, OBJ_BRUSH or OBJ_FONT; 0 for a bad or deleted
// handle (and for an icon).
DWORD GdiObjectType(HGDIOBJ object);
// The region's bounding box, {0, 0, 0, 0} when it is empty; false for a bad handle.
bool ReadRegionBox(HRGN region, RECT* box);
// Right and bottom edges are outside; false for a bad handle.
bool RegionContains(HRGN region, int x, int y);
// The box a drawing call into the DC may touch (its clip within its pixels), {0, 0, 0, 0} when it has
// no pixels; false for a bad handle.
bool ReadClipBox(HDC hdc, RECT* box);
// A zero-filled 32-bpp top-down DIB section; NULL when it cannot be made. The caller deletes it.
HBITMAP NewBitmap(int width, int height);

}  // namespace orvo::testing
