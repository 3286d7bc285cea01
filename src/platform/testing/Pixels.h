#pragma once
// A copy of pixels that tests probe: what a window presents, what a DC or bitmap holds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvo::testing {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> data;  // premultiplied BGRA words (0xAARRGGBB), rows top-down

    uint32_t At(int x, int y) const {
        return data[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    int Alpha(int x, int y) const { return static_cast<int>(At(x, y) >> 24); }
    // The pixel with its colour un-premultiplied (what GDI+ reports for 32bppARGB).
    uint32_t Straight(int x, int y) const;
    // Pixels inside [x0, x1) x [y0, y1) that are not fully transparent.
    int CountVisible(int x0, int y0, int x1, int y1) const;
    // Empty when the other picture holds the same pixels; else how many differ and where the first
    // does (for a test's failure message).
    std::string DifferenceFrom(const Pixels& other) const;
};

}  // namespace orvo::testing
