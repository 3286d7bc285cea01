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
