#pragma once
// The present trace (ORVO_PRESENT_TRACE, its lines described in Backend.h). Lines are held in memory
// and appended to the file in whole lines by one write each: at a window's first present (readers
// wait for it), once a present comes a second or more after the last write, when 64 KiB are held,
// and when the process ends itself. Appending whole lines keeps two processes tracing into one file
// from mixing within a line.
// Threads: Add on the display thread; Write from any thread (the process's end runs on the ending
// one). m_mutex guards the held lines and is held only to append or for one write.

#include <mutex>
#include <string>

#include "platform/kernel/UniqueFd.h"

namespace orvo::display {

class PresentTrace {
  public:
    // Appends to the file at `path` (made when missing); Open() is false when it cannot be opened.
    explicit PresentTrace(const char* path);
    PresentTrace(const PresentTrace&) = delete;
    PresentTrace& operator=(const PresentTrace&) = delete;

    // The process's trace, opened at the first call when ORVO_PRESENT_TRACE names a file; written out
    // when the process ends itself. Null when the variable is unset or the file cannot be opened.
    static PresentTrace* OfProcess();

    [[nodiscard]] bool Open() const { return static_cast<bool>(m_file); }
    // One present at `ns` (CLOCK_MONOTONIC) of the rectangle, by a window of the class; first_present:
    // the window's first.
    void Add(long long ns, int left, int top, int right, int bottom, const std::string& class_name, bool first_present);
    // Appends the held lines to the file now.
    void Write();

  private:
    void WriteHeld();  // with m_mutex held

    kernel::UniqueFd m_file;
    std::mutex m_mutex;
    std::string m_held;
    long long m_written_ns = 0;  // the time of the present that last led to a write
};

}  // namespace orvo::display
