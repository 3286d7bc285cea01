#pragma once
// Another X client's clipboard for the tests that paste: it owns the CLIPBOARD selection on a
// connection and a thread of its own and hands its text out as UTF8_STRING, in one piece or, above
// the part size, incrementally (INCR) as owners do with large texts. Also a plain reader of the
// clipboard, as another client reads what a program copied.
// Threads: Start and the destructor on the test's thread; the serving thread inside.

#include <X11/Xlib.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>

namespace orvo::test {

class XClipboardOwner {
  public:
    XClipboardOwner() = default;
    XClipboardOwner(const XClipboardOwner&) = delete;
    XClipboardOwner& operator=(const XClipboardOwner&) = delete;
    ~XClipboardOwner();

    // Takes the selection on the X display `display` with `text` (UTF-8), served in parts of `part`
    // bytes when it is longer, each part `part_delay_ms` after the requestor asked for it (a slow
    // owner). False when the display cannot be opened or the selection not taken.
    [[nodiscard]] bool Start(const std::string& display, std::string text, size_t part = 64 * 1024,
                             int part_delay_ms = 0);
    // Transfers finished so far, and how many of them went incrementally.
    int Served() const { return m_served.load(); }
    int ServedIncrementally() const { return m_incremental.load(); }

  private:
    void Serve();

    ::Display* m_x = nullptr;
    Window m_window = 0;
    std::string m_text;
    size_t m_part = 0;
    int m_part_delay_ms = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_served{0};
    std::atomic<int> m_incremental{0};
};

// The clipboard's text (UTF-8) as another client reads it: one UTF8_STRING conversion answered in one
// piece, within `limit_ms`. nullopt without an owner, an answer, or with an incremental one.
std::optional<std::string> ReadXClipboard(const std::string& display, int limit_ms = 5000);

}  // namespace orvo::test
