#pragma once
// PartDrawnArea: where a back buffer's part drawings (RefreshPart) have changed its pixels since the
// chain of them began: from drawing version `since` to `until` every drawing into the buffer was a
// part drawing, and all of them lay inside one rectangle. A recompose of an area outside that
// rectangle finds the buffer's pixels there as they were at any version in that span, so a layer
// drawn in part elsewhere counts as unchanged there. UI thread only.

#include <cstdint>

#include "framework/RectRecord.h"

class PartDrawnArea {
  public:
    // A part drawing of `part` (buffer coordinates) took the buffer from version `before` to `after`.
    // It carries the chain on when nothing else drew into the buffer since the last one; otherwise
    // a new chain begins at `before`.
    void Note(std::uint64_t serial, std::uint64_t before, std::uint64_t after, const RectRecord& part);
    // True when the buffer's pixels inside `area` (buffer coordinates) are the same at version `now`
    // as at version `then`: both lie in the chain, `now` at its end, and no part drawing reached `area`.
    [[nodiscard]] bool UnchangedIn(std::uint64_t serial, std::uint64_t then, std::uint64_t now,
                                   const RectRecord& area) const;

  private:
    bool m_known = false;
    std::uint64_t m_serial = 0;
    std::uint64_t m_since = 0;
    std::uint64_t m_until = 0;
    RectRecord m_area;
};
