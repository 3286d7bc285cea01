/*
 * Records one rectangle for a chain of back-buffer part drawings. Note either unites a new part
 * with that rectangle or starts a new chain. UnchangedIn answers from this single record, and only
 * for the buffer serial and versions the chain covers.
 */
#include "controls/PartDrawnArea.h"

#include <algorithm>

#include "controls/ControlGeometry.h"

void PartDrawnArea::Note(std::uint64_t serial, std::uint64_t before, std::uint64_t after, const RectRecord& part) {
    // The chain carries on only for the same serial and when this drawing starts at the version
    // where the last one ended. For example, parts {0, 0, 10, 10} then {20, 5, 10, 10} give {0, 0,
    // 30, 15}.
    if (m_known && serial == m_serial && before == m_until) {
        const std::int32_t left = std::min(m_area.left, part.left);
        const std::int32_t top = std::min(m_area.top, part.top);
        const std::int32_t right = std::max(m_area.left + m_area.width, part.left + part.width);
        const std::int32_t bottom = std::max(m_area.top + m_area.height, part.top + part.height);
        m_area = RectRecord{left, top, right - left, bottom - top};
        m_until = after;
        return;
    }
    m_known = true;
    m_serial = serial;
    m_since = before;
    m_until = after;
    m_area = part;
}

bool PartDrawnArea::UnchangedIn(std::uint64_t serial, std::uint64_t then, std::uint64_t now,
                                const RectRecord& area) const {
    RectRecord overlap{};
    // `then` must lie between the chain's start and `now`, and `now` must be the chain's end; an
    // overlap with the drawn rectangle makes the answer false.
    return m_known && serial == m_serial && now == m_until && m_since <= then && then <= now &&
           !IntersectRects(m_area, area, &overlap);
}
