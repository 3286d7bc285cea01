/*
 * Starts a private Xvfb: it is found on PATH, forked and exec'd with -displayfd pointing at a
 * pipe, and the display number it writes back is read. Start stores the child's pid before
 * reading, so both the failure path and the destructor can send SIGTERM to it and reap it.
 * UseForThisProcess then exports that display for the process's X11 clients.
 */
#include "platform/testing/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace orvo::testing {

std::string FindXvfb() {
    const char* path = std::getenv("PATH");
    // The fixed directories are searched after PATH, and empty entries are skipped. The first
    // executable Xvfb found wins.
    std::stringstream dirs(std::string(path ? path : "") + ":/usr/bin:/usr/local/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        const std::string candidate = dir + "/Xvfb";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

bool XvfbServer::Start(int width, int height) {
    const std::string program = FindXvfb();
    if (program.empty()) return false;
    int fds[2];
    // Both ends are close-on-exec. The child later clears the flag on the write end only, so Xvfb
    // inherits just that end.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    const std::string fd_text = std::to_string(fds[1]);
    // For example, 1024 by 768 gives "1024x768x24".
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<const char*> argv = {program.c_str(), "-displayfd", fd_text.c_str(), "-screen",  "0",    screen.c_str(),
                                     "-nolisten",     "tcp",        "-br",           "-noreset", nullptr};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::close(fds[0]);
        ::fcntl(fds[1], F_SETFD, 0);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execv(program.c_str(), const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(fds[1]);
    m_pid = pid;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The wait is counted only from polls that time out, 100 ms each, for up to 10000 ms. Reading
    // stops at the first newline, or at end of file when Xvfb exits.
    for (int waited = 0; waited < 10000 && number.find('\n') == std::string::npos;) {
        if (::poll(&p, 1, 100) <= 0) {
            waited += 100;
            continue;
        }
        char buffer[32];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    // Without a complete line the child is killed and reaped, and m_pid returns to 0 so the
    // destructor does nothing more.
    if (number.empty() || number.find('\n') == std::string::npos) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
        return false;
    }
    // Takes the text before the newline; "1\n" becomes ":1".
    m_display = ":" + number.substr(0, number.find('\n'));
    return true;
}

void XvfbServer::UseForThisProcess() const {
    ::setenv("DISPLAY", m_display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("ORVO_DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
}

XvfbServer::~XvfbServer() {
    // A server that never started, or failed to start, has no process to stop.
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}

}  // namespace orvo::testing
