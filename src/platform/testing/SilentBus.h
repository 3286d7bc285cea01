#pragma once
// A session bus stand-in that lets a client in and then falls silent at one step of the bus
// library's handshake, as a bus daemon that hangs part way: after its "OK <guid>" to the
// authentication; at the offer to pass file descriptors (NEGOTIATE_UNIX_FD), which it never answers,
// while a client that goes straight to BEGIN gets its Hello answered; or once BEGIN has come, after
// agreeing to pass them. Or it serves the first connection's handshake and Hello, as a working bus,
// and falls silent after the "OK <guid>" of every later one. It serves its unix socket from a thread
// of its own until destroyed.
// Threads: made and destroyed on one thread; clients connect from any process.

#include <string>
#include <thread>

namespace orvo::testing {

class SilentBus {
  public:
    enum class Stall {
        kAfterOk,
        kAtUnixFdOffer,
        kAfterBegin,
        kLaterConnectionsAfterOk,
    };

    explicit SilentBus(std::string socket_path, Stall stall = Stall::kAfterOk);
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
    Stall m_stall;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};  // a pipe: a byte asks the thread to stop
    std::thread m_thread;
};

}  // namespace orvo::testing
