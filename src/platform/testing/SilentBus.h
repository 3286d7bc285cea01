#pragma once
// A session bus stand-in that lets a client in and then never answers: it replies to the
// authentication's first line with "OK <guid>" and reads everything after it without a word, as a
// bus daemon that hangs once it has accepted a connection. It serves its unix socket from a thread of
// its own until destroyed.
// Threads: made and destroyed on one thread; clients connect from any process.

#include <string>
#include <thread>

namespace orvo::testing {

class SilentBus {
  public:
    explicit SilentBus(std::string socket_path);
    ~SilentBus();
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;

    // False when the socket could not be made.
    bool Listening() const { return m_listen >= 0; }
    // "unix:path=<socket>".
    std::string Address() const { return "unix:path=" + m_path; }

  private:
    void Serve();

    std::string m_path;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};  // a pipe: a byte asks the thread to stop
    std::thread m_thread;
};

}  // namespace orvo::testing
