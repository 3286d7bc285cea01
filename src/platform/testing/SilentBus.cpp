#include "platform/testing/SilentBus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <vector>

namespace orvo::testing {

SilentBus::SilentBus(std::string socket_path) : m_path(std::move(socket_path)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_path.size() >= sizeof address.sun_path || ::pipe2(m_wake, O_CLOEXEC) != 0) return;
    std::memcpy(address.sun_path, m_path.c_str(), m_path.size() + 1);
    ::unlink(m_path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return;
    }
    m_listen = fd;
    m_thread = std::thread([this] { Serve(); });
}

SilentBus::~SilentBus() {
    if (m_thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    if (m_listen >= 0) ::close(m_listen);
    for (int fd : m_wake) {
        if (fd >= 0) ::close(fd);
    }
    ::unlink(m_path.c_str());
}

void SilentBus::Serve() {
    std::map<int, std::string> clients;  // what each client sent until its first line was answered
    for (;;) {
        std::vector<pollfd> fds = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const auto& [fd, _] : clients) fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) clients[client];
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            char buffer[512];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            std::string& seen = clients[fds[i].fd];
            if (got <= 0) {
                ::close(fds[i].fd);
                clients.erase(fds[i].fd);
                continue;
            }
            const bool answered = seen.find("\r\n") != std::string::npos;
            seen.append(buffer, static_cast<size_t>(got));
            if (!answered && seen.find("\r\n") != std::string::npos) {
                static constexpr char kOk[] = "OK 0123456789abcdef0123456789abcdef\r\n";
                [[maybe_unused]] const ssize_t sent = ::send(fds[i].fd, kOk, sizeof kOk - 1, MSG_NOSIGNAL);
            }
        }
    }
    for (const auto& [fd, _] : clients) ::close(fd);
}

}  // namespace orvo::testing
