#pragma once
// The seam between GDI (gdi/) and the window layer (win/): pixels of a DC and shapes of regions.
// Implemented by gdi/; called by win/ (UpdateLayeredWindow, window shapes) and by the testing hooks.
// UI thread only.

#include <vector>

#include "platform/kernel/WinTypes.h"

namespace orvo::gdi {

// The pixels under a DC: a memory DC's selected bitmap (DIB section) or a window DC's window image.
// Premultiplied BGRA, rows top-down; stride in bytes.
struct DcPixels {
    uint32_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// False for 0, a DC with no bitmap selected, or a deleted DC. The pointer may be written through, so
// a memory DC's bitmap no longer knows what changed (see TakeDcPixels).
bool GetDcPixels(HDC hdc, DcPixels* out);

// What of a memory DC's bitmap was drawn into since a reader last took its pixels.
struct TakenArea {
    uint64_t serial = 0;       // the bitmap's own number (never reused); 0 for a window DC
    bool known = false;        // false: anything may have changed (first take by this reader, another reader
                               // took them in between, or a pointer to the pixels was handed out)
    RECT changed{0, 0, 0, 0};  // bitmap coordinates; empty when nothing was drawn
};

// For a reader that keeps a copy of the pixels (a layered window, `reader` being its own address):
// the pixels to read, like GetDcPixels (the pointer is for reading only), and the area drawn into
// through the DC layer since this reader last took them. Taking resets the area. False as GetDcPixels.
bool TakeDcPixels(HDC hdc, const void* reader, DcPixels* out, TakenArea* area);

// For a reader that keeps a copy of pixels: whether `count` pixels from `now` differ from the kept
// ones and, when they do, the offsets of the first and last that differ. Any thread (reads only the
// two rows).
bool ChangedSpan(const uint32_t* now, const uint32_t* kept, int count, int* first, int* last);

// Which pixels a memory DC holds, for a reader that keeps what it made of them: the bitmap's serial
// number and how many times the DC layer drew into it. Equal answers mean unchanged pixels. False
// for a window DC, a bad DC, or a bitmap whose pixels were handed out as a pointer.
bool DcDrawingVersion(HDC hdc, uint64_t* serial, uint64_t* version);

// Rasterises a region into a width x height mask (1 inside, 0 outside), in the region's own
// coordinates. False for an invalid region.
bool GetRegionMask(HRGN region, int width, int height, std::vector<uint8_t>* mask);

}  // namespace orvo::gdi

namespace orvo::gdi {

// A DC that draws into a window's pixels (orvo::win::GetWindowPixels), clipped to the window's region;
// what is drawn is presented through orvo::win::WindowPixelsChanged. The window layer's GetDC,
// GetWindowDC and BeginPaint hand these out (one kept per window); 0 for a bad window.
HDC CreateWindowDc(HWND hwnd);
// Frees a DC made by CreateWindowDc (the window layer calls it when the window is destroyed).
void DeleteWindowDc(HDC hdc);

}  // namespace orvo::gdi
