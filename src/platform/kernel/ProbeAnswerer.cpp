#include "platform/kernel/ProbeAnswerer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel/Log.h"

namespace orvo::kernel {

struct ProbeAnswerer::State {
    std::mutex mutex;
    std::condition_variable looped;
    std::vector<int> sockets;
    // Removals so far, and the removals the thread's present poll set already leaves out.
    std::uint64_t removals = 0;
    std::uint64_t removals_seen = 0;
    bool running = false;
    int wake[2] = {-1, -1};  // a pipe: a byte makes the thread take up the socket list again

    void Wake() const {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake[1], &byte, 1);
    }

    void Run() {
        std::vector<pollfd> polled;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                removals_seen = removals;
                looped.notify_all();
                polled.assign(1, pollfd{wake[0], POLLIN, 0});
                for (const int socket : sockets) polled.push_back({socket, POLLIN, 0});
            }
            if (::poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) {
                OrvoLog("kernel", "the instance names' probes go unanswered: poll failed (errno %d)", errno);
                std::lock_guard lock(mutex);
                running = false;
                looped.notify_all();
                return;
            }
            char drained[64];
            while (::read(wake[0], drained, sizeof drained) > 0) {
            }
            std::lock_guard lock(mutex);
            for (size_t i = 1; i < polled.size(); ++i) {
                // A socket removed meanwhile may be closed already once its remover has gone on.
                if (!polled[i].revents || std::find(sockets.begin(), sockets.end(), polled[i].fd) == sockets.end()) {
                    continue;
                }
                for (int probe; (probe = ::accept4(polled[i].fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) ::close(probe);
            }
        }
    }
};

ProbeAnswerer::ProbeAnswerer() {
    auto* state = new State;
    if (::pipe2(state->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        OrvoLog("kernel", "the instance names' probes go unanswered: no pipe (errno %d)", errno);
        delete state;
        return;
    }
    state->running = true;
    std::thread([state] { state->Run(); }).detach();
    m_state = state;
}

ProbeAnswerer& ProbeAnswerer::Instance() {
    // One per process: a forked child's copy has no thread, and its mutex may have been held at the fork.
    static pid_t s_owner = 0;
    static ProbeAnswerer* s_answerer = nullptr;
    static std::mutex s_making;
    std::lock_guard lock(s_making);
    if (s_owner != ::getpid()) {
        s_answerer = new ProbeAnswerer;  // the copy a fork left is dropped, never freed
        s_owner = ::getpid();
    }
    return *s_answerer;
}

bool ProbeAnswerer::Add(int listening_socket) {
    if (!m_state) return false;
    std::lock_guard lock(m_state->mutex);
    if (!m_state->running) return false;
    m_state->sockets.push_back(listening_socket);
    m_state->Wake();
    return true;
}

void ProbeAnswerer::Remove(int listening_socket) {
    if (!m_state) return;
    std::unique_lock lock(m_state->mutex);
    const auto at = std::find(m_state->sockets.begin(), m_state->sockets.end(), listening_socket);
    if (at == m_state->sockets.end()) return;
    m_state->sockets.erase(at);
    const std::uint64_t removal = ++m_state->removals;
    m_state->Wake();
    m_state->looped.wait(lock, [&] { return !m_state->running || m_state->removals_seen >= removal; });
}

}  // namespace orvo::kernel
