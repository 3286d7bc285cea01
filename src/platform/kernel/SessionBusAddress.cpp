#include "platform/kernel/SessionBusAddress.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/kernel/Log.h"
#include "platform/kernel/UniqueFd.h"

namespace orvo::kernel {
namespace {

constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
// No transport has this name: every bus library fails to open it at once, and none autolaunches.
constexpr const char* kNoSessionBus = "disabled:";
constexpr int kAnswerWaitMs = 1000;

// A unix socket of a bus address: its path, or its abstract name with `abstract` set.
struct UnixSocket {
    std::string name;
    bool abstract = false;
};

// "%2f" escapes of an address value; nullopt for a broken escape.
std::optional<std::string> Unescape(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        if (value.size() - i < 3) return std::nullopt;
        char* end = nullptr;
        const std::string hex(value.substr(i + 1, 2));
        const long byte = std::strtol(hex.c_str(), &end, 16);
        if (end != hex.c_str() + 2) return std::nullopt;
        out += static_cast<char>(byte);
        i += 2;
    }
    return out;
}

// The socket of the address's first entry when that is "unix:path=" or "unix:abstract=".
std::optional<UnixSocket> FirstUnixSocket(std::string_view address) {
    std::string_view entry = address.substr(0, address.find(';'));
    if (!entry.starts_with("unix:")) return std::nullopt;
    entry.remove_prefix(5);
    while (!entry.empty()) {
        const std::string_view pair = entry.substr(0, entry.find(','));
        entry.remove_prefix(std::min(entry.size(), pair.size() + 1));
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = pair.substr(0, equals);
        if (key != "path" && key != "abstract") continue;
        std::optional<std::string> name = Unescape(pair.substr(equals + 1));
        if (!name || name->empty()) return std::nullopt;
        return UnixSocket{*name, key == "abstract"};
    }
    return std::nullopt;
}

// Whether the daemon at `socket` answers the authentication's first line within kAnswerWaitMs (an
// answer of any kind, or the connection closed: either way a library will not wait on it).
bool DaemonAnswers(const UnixSocket& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = socket.abstract ? 1 : 0;
    if (socket.name.size() + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, socket.name.data(), socket.name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socket.name.size() +
                                               (socket.abstract ? 0 : 1));
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) return false;
    // Non-blocking: a daemon whose queue of connections is full refuses at once (EAGAIN).
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return false;
    std::string uid_hex;
    for (char digit : std::to_string(::getuid())) {
        static constexpr char kHex[] = "0123456789abcdef";
        uid_hex += kHex[(digit >> 4) & 0xF];
        uid_hex += kHex[digit & 0xF];
    }
    const std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + uid_hex + "\r\n";
    if (::send(fd.get(), hello.data(), hello.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.size())) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

void TurnOff(const char* why, const std::string& address) {
    ::setenv(kAddressVariable, kNoSessionBus, 1);
    OrvoLog("bus", "%s%s: this run goes without the session bus (no tray item, notifications or taskbar progress)", why,
            address.c_str());
}

}  // namespace

std::string SessionBusAddress() {
    if (const char* address = std::getenv(kAddressVariable); address && *address) {
        return std::strcmp(address, kNoSessionBus) == 0 ? std::string() : std::string(address);
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat st {};
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + socket;
    }
    return {};
}

void SettleSessionBus() {
    static std::once_flag s_settled;
    std::call_once(s_settled, [] {
        const char* set = std::getenv(kAddressVariable);
        if (set && std::strcmp(set, kNoSessionBus) == 0) return;
        const std::string address = SessionBusAddress();
        if (address.empty()) {
            TurnOff("no session bus address", "");
        } else if (address.starts_with("autolaunch:")) {
            TurnOff("a session bus address that would start a bus of its own: ", address);
        } else if (const std::optional<UnixSocket> socket = FirstUnixSocket(address);
                   socket && !DaemonAnswers(*socket)) {
            TurnOff("the session bus does not answer within 1 s: ", address);
        }
    });
}

}  // namespace orvo::kernel
