#include "controls/ControlGeometry.h"

#include <algorithm>

#include "controls/Control.h"
#include "framework/HandleOps.h"

namespace {

// One axis of IntersectRects: where the overlap starts, or nothing.
bool OverlapAxis(std::int32_t p_start, std::int32_t p_size, std::int32_t q_start, std::int32_t q_size,
                 std::int32_t* start) {
    if (p_start == q_start) {
        *start = q_start;
        return true;
    }
    if (q_start < p_start && p_start < q_start + q_size) {
        *start = p_start;
        return true;
    }
    if (p_start < q_start && q_start < p_start + p_size) {
        *start = q_start;
        return true;
    }
    *start = q_start;
    return false;
}

RectRecord Offset(RectRecord rect, std::int32_t dx, std::int32_t dy) {
    rect.left += dx;
    rect.top += dy;
    return rect;
}

}  // namespace

bool IntersectRects(const RectRecord& p, const RectRecord& q, RectRecord* out) {
    RectRecord r{};
    const bool x = OverlapAxis(p.left, p.width, q.left, q.width, &r.left);
    const bool y = OverlapAxis(p.top, p.height, q.top, q.height, &r.top);
    if (x && y) {
        r.width = std::min(p.left + p.width, q.left + q.width) - r.left;
        r.height = std::min(p.top + p.height, q.top + q.height) - r.top;
    }
    *out = r;
    return x && y;
}

RectRecord HostRect(const Control& control) {
    if (const Control* parent = ControlObject(control.EntryParent())) {
        const RectRecord origin = HostRect(*parent);
        return Offset(control.GetRect(), origin.left, origin.top);
    }
    // A parent control that is not a Control has only its cached rectangles to offer.
    if (const ControlEntry* entry = ControlFromHandle(control.EntryParent())) {
        const RectRecord& origin = entry->EntryHostRect();
        return Offset(control.GetRect(), origin.left, origin.top);
    }
    return control.GetRect();
}

RectRecord ClippedHostRect(const Control& control) {
    const Control* parent = ControlObject(control.EntryParent());
    if (!parent) {
        const ControlEntry* entry = ControlFromHandle(control.EntryParent());
        if (!entry) return control.GetRect();
        RectRecord clipped{};
        const RectRecord& origin = entry->EntryHostRect();
        IntersectRects(Offset(control.GetRect(), origin.left, origin.top), entry->EntryClippedRect(), &clipped);
        return clipped;
    }
    // Placed at the parent's host origin and cut to what is visible of the parent. (Placing it at the
    // parent's clipped origin instead would shift it whenever the parent itself is cut on the left or
    // top.)
    const RectRecord origin = HostRect(*parent);
    RectRecord clipped{};
    IntersectRects(Offset(control.GetRect(), origin.left, origin.top), ClippedHostRect(*parent), &clipped);
    return clipped;
}

RectRecord ClippedParentRect(const Control& control) {
    RectRecord rect = ClippedHostRect(control);
    if (const ControlEntry* parent = ControlFromHandle(control.EntryParent())) {
        rect.left -= parent->EntryHostRect().left;
        rect.top -= parent->EntryHostRect().top;
    }
    return rect;
}
