#pragma once
// A memory DC with a 32-bpp DIB section selected, as the toolkit's back buffers are made: bottom-up
// rows by default, or top-down (bits[0] is then the top row).

#include <cstdint>

#include "platform/gdi/Gdi.h"

namespace orvo::gdi::test {

enum class Rows { BottomUp, TopDown };

struct Canvas {
    Canvas(int w, int h, Rows rows = Rows::BottomUp) : width(w), height(h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = rows == Rows::TopDown ? -h : h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    uint32_t& at(int x, int y) { return bits[y * width + x]; }
    void Fill(uint32_t argb) {
        for (int i = 0; i < width * height; ++i) bits[i] = argb;
    }

    int width;
    int height;
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* bits = nullptr;
};

inline  // Clips the DC to keep minus hole (an empty hole cuts nothing); returns the clip's region type.
    int
    ClipToFrame(HDC dc, const RECT& keep, const RECT& hole) {
    HRGN clip = CreateRectRgn(keep.left, keep.top, keep.right, keep.bottom);
    HRGN cut = CreateRectRgn(hole.left, hole.top, hole.right, hole.bottom);
    CombineRgn(clip, clip, cut, RGN_DIFF);
    const int type = SelectClipRgn(dc, clip);
    DeleteObject(cut);
    DeleteObject(clip);
    return type;
}

inline int Channel(uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

}  // namespace orvo::gdi::test
