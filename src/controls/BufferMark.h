#pragma once
// BufferMark: which pixels a back buffer held when a widget finished drawing a picture into it (the
// buffer's bitmap and how many times it had been drawn into). A widget that keeps what it drew from
// leaves out or narrows its next drawing only while the mark still holds: nothing has drawn into the
// buffer since, and it is the same buffer. UI thread only.

#include <cstdint>

#include "framework/BackBuffer.h"

class BufferMark {
  public:
    // Marks what the buffer holds now (call after the last drawing of the picture).
    void Take(const BackBuffer& buffer);
    void Drop() { m_taken = false; }
    // True while the buffer holds exactly the pixels it held at Take.
    [[nodiscard]] bool Holds(const BackBuffer& buffer) const;

  private:
    bool m_taken = false;
    std::uint64_t m_serial = 0;
    std::uint64_t m_version = 0;
};
