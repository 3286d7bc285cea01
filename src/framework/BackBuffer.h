#pragma once
// The off-screen picture every skinned window and control paints into: a 32-bit DIB section selected
// into a memory DC, with a GDI+ graphics on the same pixels. The record owns its four handles; it is
// movable, not copyable, and freed (once) by FreeBackBuffer or its destructor. UI thread only.

#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "platform/gdiplus/Gdiplus.h"

struct BackBuffer {
    GpGraphics* graphics = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previousBitmap = nullptr;  // put back into the DC before the DC is deleted
    std::int32_t width = 0;            // pixels
    std::int32_t height = 0;

    BackBuffer() = default;
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;
    BackBuffer(BackBuffer&& other) noexcept;
    BackBuffer& operator=(BackBuffer&& other) noexcept;
    ~BackBuffer();
};

// A buffer of transparent black pixels. A failed step leaves its handle null (a size of 0 gives no
// bitmap), and the later steps still run, as every drawing call tolerates null handles.
BackBuffer CreateBackBuffer(std::int32_t width, std::int32_t height);
// Releases and zeroes the four handles; width and height stay. Freeing twice releases nothing.
void FreeBackBuffer(BackBuffer& buffer);
