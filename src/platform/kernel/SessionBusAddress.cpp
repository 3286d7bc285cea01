#include "platform/kernel/SessionBusAddress.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/kernel/BusAnswer.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/UniqueFd.h"

extern char** environ;

namespace orvo::kernel {
namespace {

constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
// No transport has this name: every bus library fails to open it at once, and none autolaunches.
constexpr const char* kNoSessionBus = "disabled:";
// The address this process (or the first of ours in the chain that turned the bus off) was started
// with, kept for the programs of other makers it starts; empty when there was none.
constexpr const char* kStartAddressVariable = "ORVO_SESSION_BUS_AT_START";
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

// The bus's first method call, Hello, as a little-endian message with serial 1 and no body.
std::string HelloMessage() {
    std::string message = {'l', 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};  // fields' length at 12
    auto pad = [&message](size_t alignment) {
        while (message.size() % alignment != 0) message.push_back('\0');
    };
    auto field = [&](char code, char type, std::string_view value) {
        pad(8);
        message += {code, 1, type, '\0'};
        const auto length = static_cast<uint32_t>(value.size());
        for (int shift = 0; shift < 32; shift += 8) message.push_back(static_cast<char>((length >> shift) & 0xFF));
        message += value;
        message.push_back('\0');
    };
    field(1, 'o', "/org/freedesktop/DBus");  // path
    field(6, 's', "org.freedesktop.DBus");   // destination
    field(2, 's', "org.freedesktop.DBus");   // interface
    field(3, 's', "Hello");                  // member
    const auto fields = static_cast<uint32_t>(message.size() - 16);
    for (int shift = 0; shift < 32; shift += 8) message[12 + shift / 8] = static_cast<char>((fields >> shift) & 0xFF);
    pad(8);
    return message;
}

enum class Exchange { kAnswered, kSilent, kBroken };

// Sends `bytes` and reads the daemon's answer to that step until it is whole, the peer closes
// (kAnswered: a library fails at once there too), `end` passes (kSilent), or the socket fails or
// more than kBusAnswerCap comes without a whole answer (kBroken).
Exchange Ask(int fd, const std::string& bytes, BusStep step, std::string& answer,
             std::chrono::steady_clock::time_point end) {
    if (!bytes.empty() && ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        return Exchange::kBroken;
    }
    for (;;) {
        if (BusAnswerLength(step, answer) != 0) return Exchange::kAnswered;
        if (answer.size() > kBusAnswerCap) return Exchange::kBroken;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Exchange::kSilent;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return Exchange::kBroken;
        if (ready <= 0) continue;
        char buffer[512];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got == 0) return Exchange::kAnswered;
        if (got < 0 && errno != EINTR && errno != EAGAIN) return Exchange::kBroken;
        if (got > 0) answer.append(buffer, static_cast<size_t>(got));
    }
}

// Whether the daemon at `socket` serves within kAnswerWaitMs (for the whole exchange): it answers each
// step that the bus library's connection takes, in its order, and a library waits for each of them
// without a bound: the authentication, the offer to pass file descriptors (NEGOTIATE_UNIX_FD, which
// the bus library sends whenever it can pass them), then BEGIN and the bus's first request, Hello. A
// daemon that refuses, or closes the connection, counts as answering: a library fails at once there
// and does not wait.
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    std::string answer;
    const Exchange authenticated = Ask(fd.get(), std::string(1, '\0') + "AUTH EXTERNAL " + uid_hex + "\r\n",
                                       BusStep::kAuthentication, answer, end);
    if (authenticated != Exchange::kAnswered) return false;
    if (!answer.starts_with("OK ")) return true;
    answer.clear();
    // Either answer (AGREE_UNIX_FD, or ERROR from a daemon that passes none) lets a library go on.
    const Exchange negotiated = Ask(fd.get(), "NEGOTIATE_UNIX_FD\r\n", BusStep::kUnixFdOffer, answer, end);
    if (negotiated != Exchange::kAnswered) return false;
    if (BusAnswerLength(BusStep::kUnixFdOffer, answer) == 0) return true;  // closed: a library fails at once too
    answer.clear();
    const Exchange hello = Ask(fd.get(), "BEGIN\r\n" + HelloMessage(), BusStep::kHello, answer, end);
    return hello == Exchange::kAnswered;
}

void TurnOff(const char* why, const std::string& address) {
    const char* started = std::getenv(kAddressVariable);
    ::setenv(kStartAddressVariable, started ? started : "", 0);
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

bool StartSdlOffTheBus(const std::function<bool()>& start) {
    SettleSessionBus();
    static std::once_flag s_first;
    std::optional<bool> first;
    std::call_once(s_first, [&] {
        const char* set = std::getenv(kAddressVariable);
        const std::optional<std::string> kept = set ? std::optional<std::string>(set) : std::nullopt;
        ::setenv(kAddressVariable, kNoSessionBus, 1);
        first = start();
        if (kept) {
            ::setenv(kAddressVariable, kept->c_str(), 1);
        } else {
            ::unsetenv(kAddressVariable);
        }
    });
    return first ? *first : start();
}

std::vector<std::string> StartingEnvironment() {
    const char* started = std::getenv(kStartAddressVariable);
    std::vector<std::string> environment;
    const std::string address_prefix = std::string(kAddressVariable) + "=";
    const std::string start_prefix = std::string(kStartAddressVariable) + "=";
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        if (started && (text.starts_with(address_prefix) || text.starts_with(start_prefix))) continue;
        environment.emplace_back(text);
    }
    if (started && *started) environment.push_back(address_prefix + started);
    return environment;
}

}  // namespace orvo::kernel
