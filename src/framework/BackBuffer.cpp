/*
 * Builds and releases the four handles of a BackBuffer. CreateBackBuffer makes a 32-bit DIB
 * section, selects it into a memory DC and opens a GDI+ graphics on that DC. FreeBackBuffer undoes
 * those steps in reverse order. The move operations hand the handles over and null the source, so
 * each handle is released by exactly one record.
 */
#include "framework/BackBuffer.h"

#include <utility>

// The source is left with null handles, so its destructor frees nothing.
BackBuffer::BackBuffer(BackBuffer&& other) noexcept
    : graphics(std::exchange(other.graphics, nullptr)),
      dc(std::exchange(other.dc, nullptr)),
      bitmap(std::exchange(other.bitmap, nullptr)),
      previousBitmap(std::exchange(other.previousBitmap, nullptr)),
      width(other.width),
      height(other.height) {}

BackBuffer& BackBuffer::operator=(BackBuffer&& other) noexcept {
    if (this != &other) {
        // This buffer's own handles are released before it takes the other's, so none of them
        // leaks.
        FreeBackBuffer(*this);
        graphics = std::exchange(other.graphics, nullptr);
        dc = std::exchange(other.dc, nullptr);
        bitmap = std::exchange(other.bitmap, nullptr);
        previousBitmap = std::exchange(other.previousBitmap, nullptr);
        width = other.width;
        height = other.height;
    }
    return *this;
}

BackBuffer::~BackBuffer() {
    FreeBackBuffer(*this);
}

BackBuffer CreateBackBuffer(std::int32_t width, std::int32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height makes the DIB bottom-up, with the first row of memory at the bottom of the
    // picture.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    BackBuffer buffer;
    buffer.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    buffer.dc = CreateCompatibleDC(nullptr);
    // The DC's original bitmap is kept so that FreeBackBuffer can select it back before deleting
    // the DC.
    buffer.previousBitmap = SelectObject(buffer.dc, buffer.bitmap);
    GdipCreateFromHDC(buffer.dc, &buffer.graphics);
    buffer.width = width;
    buffer.height = height;
    return buffer;
}

void FreeBackBuffer(BackBuffer& buffer) {
    // The graphics goes before the DC it draws on, and the bitmap is deselected before the DC is
    // deleted and the bitmap after it.
    if (buffer.graphics) GdipDeleteGraphics(buffer.graphics);
    if (buffer.dc && buffer.previousBitmap) SelectObject(buffer.dc, buffer.previousBitmap);
    if (buffer.dc) DeleteDC(buffer.dc);
    if (buffer.bitmap) DeleteObject(buffer.bitmap);
    buffer.graphics = nullptr;
    buffer.dc = nullptr;
    buffer.bitmap = nullptr;
    buffer.previousBitmap = nullptr;
}
