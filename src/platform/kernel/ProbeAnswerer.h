#pragma once
// Answers the connections other processes make to this process's listening sockets only to learn
// who holds them (the instance names of platform/kernel/Semaphore.cpp): each one is accepted and
// closed at once, on a thread of the process's own, so that any number of such probes never fills a
// socket's queue. A process forked from this one gets an answerer of its own at its first use.
// Threads: any. The answerer's mutex guards its socket list and generation counts; nothing else is
// locked while it is held.

namespace orvo::kernel {

class ProbeAnswerer {
  public:
    // This process's answerer.
    static ProbeAnswerer& Instance();

    // Starts answering on a listening, non-blocking socket that the caller keeps open. False (one log
    // line) when the answering thread cannot run: probes then queue as before.
    bool Add(int listening_socket);
    // Stops answering on it; returns once the thread no longer uses it, so the caller may close it.
    void Remove(int listening_socket);

    ProbeAnswerer(const ProbeAnswerer&) = delete;
    ProbeAnswerer& operator=(const ProbeAnswerer&) = delete;

  private:
    ProbeAnswerer();
    struct State;
    State* m_state = nullptr;  // null when the thread could not run; never freed (the thread outlives every caller)
};

}  // namespace orvo::kernel
