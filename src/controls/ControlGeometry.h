#pragma once
// Where a control lies in its host window: its rectangle in host client coordinates, that rectangle
// clipped by the control ancestors, and the packed points the input codes carry. UI thread only.

#include <cstdint>

#include "framework/RectRecord.h"
#include "platform/kernel/WinTypes.h"

class Control;

// The intersection of p and q, per axis: equal left (top) edges overlap even when a width (height)
// is 0; otherwise an axis overlaps when one rectangle's left edge lies strictly inside the other.
// When both axes overlap, *out is the intersection and the result is true; otherwise *out has width
// and height 0 and the result is false.
bool IntersectRects(const RectRecord& p, const RectRecord& q, RectRecord* out);

// The control's rectangle in host client coordinates: its own rectangle offset by each control
// ancestor's origin.
RectRecord HostRect(const Control& control);
// HostRect clipped by every control ancestor's clipped rectangle; a control placed directly on its
// window is not clipped (not even by the window's client area). Width and height 0 when nothing of
// it is inside its parent.
RectRecord ClippedHostRect(const Control& control);
// ClippedHostRect relative to the parent's host origin (the window's origin 0, 0).
RectRecord ClippedParentRect(const Control& control);

namespace orvo::controls {

// A packed point as the hooks get it: x is the low 16 bits read unsigned (0..65535, so a pointer left
// of the control during a capture arrives as a large x), y the high 16 bits read signed.
inline PointRecord UnpackPoint(LPARAM packed) {
    const auto bits = static_cast<std::uint32_t>(packed);
    return PointRecord{static_cast<std::int32_t>(bits & 0xFFFFu),
                       static_cast<std::int32_t>(static_cast<std::int16_t>(bits >> 16))};
}

// x and y truncated to 16 bits each, y in the high word.
inline std::int32_t PackPoint(const PointRecord& point) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(point.y) << 16) |
                                     (static_cast<std::uint32_t>(point.x) & 0xFFFFu));
}

}  // namespace orvo::controls
