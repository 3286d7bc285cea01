#pragma once
// The toolkit's plain geometry records. A RectRecord is left, top, width, height (not right and
// bottom), in pixels; it is copied whole, and its address travels in Msg_WM_UPDATERECT's lParam.

#include <cstdint>

struct RectRecord {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const RectRecord&) const = default;
};

struct PointRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const PointRecord&) const = default;
};
