/*
 * Runs a minimal session-bus server on a unix socket. It answers the bus library's text handshake
 * and its method calls, and stops answering at the step the Stall picks. The constructor binds,
 * listens and starts Serve on its own thread. Serve polls the wake pipe, the listening socket and
 * every client, and buffers each client's bytes in a Client. It feeds them first through
 * CRLF-ended authentication lines, then through length-framed binary messages. The destructor
 * wakes the thread through the pipe, joins it, closes the descriptors and removes the socket file.
 */
#include "platform/testing/SilentBus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace orvo::testing {

namespace {

// A client goes from kAuthentication to kMessages at BEGIN, or to kSilent at the chosen stall. No
// code leaves kSilent.
enum class Phase { kAuthentication, kMessages, kSilent };

struct Client {
    bool first = false;  // the first connection the bus took
    Phase phase = Phase::kAuthentication;
    std::string pending;  // bytes not handled yet
    // The leading byte is examined once, as soon as any byte has arrived. It is removed only if it
    // is a nul.
    bool credentials_byte_seen = false;
};

void Put32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

uint32_t Get32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // The message's first byte gives its byte order. For 'l' the bytes are read as
        // little-endian, otherwise in reverse order. E.g. bytes 01 00 00 00 at `at` give 1 when
        // the message starts with 'l'.
        const auto byte = static_cast<uint8_t>(bytes[at + (bytes[0] == 'l' ? i : 3 - i)]);
        value |= static_cast<uint32_t>(byte) << (8 * i);
    }
    return value;
}

// The whole length of the message at the start of `bytes`; 0 while its fixed part has not all come.
size_t MessageLength(std::string_view bytes) {
    if (bytes.size() < 16) return 0;
    // The length is the fixed 16 bytes, plus the header-fields length from offset 12 rounded up to
    // 8, plus the body length from offset 4. E.g. fields 15 and body 9 give 16 + 16 + 9 = 41.
    return 16 + (Get32(bytes, 12) + 7) / 8 * 8 + Get32(bytes, 4);
}

// A little-endian method return to `serial` carrying one string, as the bus answers Hello.
std::string MethodReturn(uint32_t serial) {
    // The first four bytes mean: byte order 'l', type 2 (method return), no flags, protocol
    // version 1.
    std::string message = {'l', 2, 0, 1};
    constexpr std::string_view kName = ":1.1";
    std::string body;
    // A wire string is its 32-bit length, its bytes and a nul, so ":1.1" makes a 9-byte body.
    Put32(body, static_cast<uint32_t>(kName.size()));
    body += kName;
    body.push_back('\0');
    Put32(message, static_cast<uint32_t>(body.size()));
    Put32(message, 1);  // this message's serial
    // Header field 5 (reply serial) with signature "u" takes four bytes: code, signature length,
    // type and nul. The 32-bit value follows.
    std::string fields = {5, 1, 'u', '\0'};
    Put32(fields, serial);                      // reply serial
    // Field 8 (signature) has type "g" and value "s". It starts at offset 8 of the fields, already
    // aligned, which brings the fields length to 15.
    fields += {8, 1, 'g', '\0', 1, 's', '\0'};  // signature "s"
    Put32(message, static_cast<uint32_t>(fields.size()));
    message += fields;
    while (message.size() % 8 != 0) message.push_back('\0');
    return message + body;
}

void Send(int fd, std::string_view bytes) {
    // MSG_NOSIGNAL stops a client that has hung up from raising SIGPIPE in the test process. A
    // failed send is ignored.
    [[maybe_unused]] const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

}  // namespace

SilentBus::SilentBus(std::string socket_path, Stall stall) : m_path(std::move(socket_path)), m_stall(stall) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path too long for sun_path with its nul, or a failed pipe, leaves m_listen at -1 and no
    // thread started.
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
    // The thread starts only once the socket listens. The pipe already exists by then, so the
    // destructor's joinable check also covers the pipe.
    m_thread = std::thread([this] { Serve(); });
}

SilentBus::~SilentBus() {
    if (m_thread.joinable()) {
        const char stop = 1;
        // One byte on the wake pipe makes Serve's poll return, and the loop ends.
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
    std::map<int, Client> clients;
    // Only the very first accepted connection is ever marked first, even after it closes.
    bool first_taken = false;
    // Handles what a client sent, as far as the stall lets it.
    auto handle = [this](int fd, Client& client) {
        // The leading nul credentials byte is stripped once, at the first byte received.
        if (!client.credentials_byte_seen && !client.pending.empty()) {
            client.credentials_byte_seen = true;
            if (client.pending[0] == '\0') client.pending.erase(0, 1);
        }
        while (client.phase == Phase::kAuthentication) {
            // Each command is a line ending in CRLF; a partial line waits for more bytes.
            const size_t end = client.pending.find("\r\n");
            if (end == std::string::npos) return;
            const std::string line = client.pending.substr(0, end);
            client.pending.erase(0, end + 2);
            if (line.starts_with("AUTH")) {
                // Any AUTH line is accepted, whatever the mechanism, and answered with a fixed
                // guid.
                Send(fd, "OK 0123456789abcdef0123456789abcdef\r\n");
                const bool silent =
                    m_stall == Stall::kAfterOk || (m_stall == Stall::kLaterConnectionsAfterOk && !client.first);
                if (silent) client.phase = Phase::kSilent;
            } else if (line == "NEGOTIATE_UNIX_FD") {
                // At kAtUnixFdOffer the client goes silent without any answer, so a client waiting
                // for AGREE_UNIX_FD waits forever. A client that sends BEGIN without asking never
                // meets this stall.
                if (m_stall == Stall::kAtUnixFdOffer) {
                    client.phase = Phase::kSilent;
                } else {
                    Send(fd, "AGREE_UNIX_FD\r\n");
                }
            } else if (line == "BEGIN") {
                // After BEGIN the rest of `pending` is binary, so the message loop below takes it
                // in the same call.
                client.phase = m_stall == Stall::kAfterBegin ? Phase::kSilent : Phase::kMessages;
            } else {
                // Unknown lines get ERROR, and the handshake stays in authentication.
                Send(fd, "ERROR\r\n");
            }
        }
        while (client.phase == Phase::kMessages) {
            const size_t length = MessageLength(client.pending);
            // A message is handled only once all of it is buffered.
            if (length == 0 || client.pending.size() < length) return;
            // Byte 1 is the message type. Every method call, Hello or otherwise, gets the same
            // reply carrying ":1.1", addressed to the call's serial at offset 8. Other types are
            // dropped.
            if (client.pending[1] == 1) Send(fd, MethodReturn(Get32(client.pending, 8)));  // a method call
            client.pending.erase(0, length);
        }
    };
    for (;;) {
        std::vector<pollfd> fds = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const auto& [fd, _] : clients) fds.push_back({fd, POLLIN, 0});
        // A failed poll, e.g. one interrupted by a signal, is simply retried.
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        // The wake pipe is checked first, so a stop request wins over pending client data.
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // A newly accepted client joins the poll set only on the next pass, when `fds` is
                // rebuilt.
                clients[client].first = !first_taken;
                first_taken = true;
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            char buffer[512];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            // End of stream or a read error closes the client and forgets its state.
            if (got <= 0) {
                ::close(fds[i].fd);
                clients.erase(fds[i].fd);
                continue;
            }
            Client& client = clients[fds[i].fd];
            // A silent client's bytes are still read and then dropped, so its socket stays open.
            // Otherwise poll would keep reporting it readable.
            if (client.phase == Phase::kSilent) continue;
            client.pending.append(buffer, static_cast<size_t>(got));
            handle(fds[i].fd, client);
        }
    }
    for (const auto& [fd, _] : clients) ::close(fd);
}

}  // namespace orvo::testing
