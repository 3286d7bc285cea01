#pragma once
// Icons and cursors made from the image of one .ico/.cur directory entry (a PNG, or a DIB with a
// doubled height: colour pixels of 1, 4, 8, 16, 24 or 32 bits followed by the AND mask). An HICON
// keeps premultiplied BGRA pixels; the window layer and GDI+ read them through orvo::gdi::GetIconPixels.
// The image bytes come from outside: sizes are checked before offsets, and bad data gives NULL.

#include <vector>

#include "platform/gdi/GdiTypes.h"

// bits/size: one image entry. icon FALSE makes a cursor, whose first 4 bytes are the hotspot (x, y as
// 16-bit values) before the image. version must be 0x00030000. width/height 0 keep the image's own
// size (LR_DEFAULTSIZE gives 32x32); otherwise the image is scaled to that size. NULL on failure.
HICON CreateIconFromResourceEx(const BYTE* bits, DWORD size, BOOL icon, DWORD version, int width, int height,
                               UINT flags);
HICON CreateIconFromResource(const BYTE* bits, DWORD size, BOOL icon, DWORD version);
BOOL DestroyIcon(HICON icon);
// Draws the icon scaled to width x height (0: its own size, or 32x32 with DI_DEFAULTSIZE), blended with
// its alpha (DI_NORMAL or DI_IMAGE; DI_MASK alone draws nothing here). step and brush are ignored.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH brush, UINT flags);
// hbmColor is a new 32-bpp DIB section with the icon's pixels and hbmMask a new one whose pixels are
// opaque black where the icon is transparent; the caller deletes both.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
// From a 32-bpp colour bitmap (its alpha used as is, premultiplied) and an optional mask.
HICON CreateIconIndirect(const ICONINFO* info);

namespace orvo::gdi {

// An icon's pixels: premultiplied BGRA, rows top-down, stride = width * 4.
struct IconPixels {
    int width = 0;
    int height = 0;
    bool is_icon = true;
    POINT hotspot{0, 0};
    std::vector<uint32_t> pixels;
};
// False for 0 or a destroyed icon.
bool GetIconPixels(HICON icon, IconPixels* out);

}  // namespace orvo::gdi
