#pragma once
// An Xvfb server of the test's own, on a display number the server picks (-displayfd), killed when
// the object goes. For the tests and benchmarks that need a real X screen.
// Threads: one owner.

#include <string>

namespace orvo::testing {

class XvfbServer {
  public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer();

    // False when Xvfb is not installed or does not start within a few seconds.
    bool Start(int width = 1024, int height = 768);
    // ":N" once started.
    const std::string& Display() const { return m_display; }
    // Points DISPLAY at this server and makes SDL use X11 (for the process's display backend).
    void UseForThisProcess() const;

  private:
    int m_pid = 0;
    std::string m_display;
};

// The path of the Xvfb program, empty when it is not installed.
std::string FindXvfb();

}  // namespace orvo::testing
