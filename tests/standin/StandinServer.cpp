#include "StandinServer.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <strings.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvo::test {
namespace {

constexpr int kReplyTimeoutMs = 10'000;

std::string Quote(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace

// Writes two lowercase digits per byte, high half first: byte 0xA5 gives "a5".
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        out.push_back(kDigits[u >> 4]);
        out.push_back(kDigits[u & 15]);
    }
    return out;
}

std::string Unhex(std::string_view hex) {
    // OR-ing with 0x20 lowers 'A' to 'F', so both cases decode: "4A" gives 4 * 16 + 10 = 74.
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    // Pairs are read from the start, and a trailing odd digit is dropped: "4a6" gives one byte.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1])));
    return out;
}

StandinServer::~StandinServer() {
    // Closing the write end gives the script end of input, which ends it without a signal.
    if (to_server_ >= 0) close(to_server_);  // the server ends at the end of its input
    if (from_server_ >= 0) close(from_server_);
    if (pid_ > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        // The loop polls every 5 ms for up to 5 s, then kills and reaps the child so it does not
        // linger as a zombie.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

bool StandinServer::Start(const std::string& cert_folder, int lifetime_s) {
    int in_pipe[2];
    int out_pipe[2];
    // O_CLOEXEC keeps these descriptors out of any other program the process starts; dup2 in the
    // child gives the copies on stdin and stdout without that flag, so they survive the exec.
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return false;
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return false;
    }
    const std::string lifetime = std::to_string(lifetime_s);
    // Made before the fork: the child of a threaded process only calls what is safe there.
    std::vector<const char*> args = {"python3", ORVO_STANDIN_SCRIPT, "--lifetime", lifetime.c_str()};
    if (!cert_folder.empty()) {
        args.push_back("--tls-dir");
        args.push_back(cert_folder.c_str());
    }
    // execvp needs a null-terminated argument list.
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test process
        dup2(in_pipe[0], STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        execvp("python3", const_cast<char* const*>(args.data()));
        // _exit is used when exec fails, so the child runs none of the parent's exit handlers or
        // buffer flushes.
        _exit(127);
    }
    // The parent closes the child's ends; otherwise reads would never see end of file after the
    // child exits.
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_server_ = in_pipe[1];
    from_server_ = out_pipe[0];
    // A failed fork still leaves the pipe ends stored, so the destructor closes them.
    if (pid < 0) return false;
    pid_ = pid;
    const std::optional<std::string> ready = ReadLine(20'000);  // making a certificate takes a moment
    if (!ready || !ready->starts_with("READY ")) return false;
    char cert[4096] = {};
    // Exactly three fields are required, for example "READY 8080 8443 /tmp/c/cert.pem" sets port_
    // 8080, tls_port_ 8443 and the certificate text, which is read up to the first space and at
    // most 4095 characters.
    if (sscanf(ready->c_str(), "READY %d %d %4095s", &port_, &tls_port_, cert) != 3) return false;
    certificate_ = cert;
    return port_ > 0;
}

std::optional<std::string> StandinServer::ReadLine(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        const size_t nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{from_server_, POLLIN, 0};
        // A timeout or interrupted poll loops back, where the deadline check ends the wait.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[65536];
        const ssize_t n = read(from_server_, buffer, sizeof buffer);
        // End of file or a read error means no further line can come.
        if (n <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

std::optional<std::string> StandinServer::Command(const std::string& json) {
    // Before a successful Start there is no pipe to write to.
    if (to_server_ < 0) return std::nullopt;
    const std::string line = json + "\n";
    if (write(to_server_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return std::nullopt;
    const std::optional<std::string> reply = ReadLine(kReplyTimeoutMs);
    if (!reply || !reply->starts_with("OK")) return std::nullopt;
    // The payload follows "OK" and one separator: "OK 3" gives "3" and a bare "OK" gives "".
    return reply->size() > 3 ? reply->substr(3) : std::string();
}

bool StandinServer::Route(const std::string& prefix, const StandinAnswer& a) {
    // A redirect left at the default 200 is sent as 302; any other status given is kept.
    const int status = !a.redirect.empty() && a.status == 200 ? 302 : a.status;
    std::string headers = "[";
    // Headers become a JSON array of pairs, for example [["A","1"],["B","2"]], with commas only
    // between pairs.
    for (const auto& [name, value] : a.headers) {
        if (headers.size() > 1) headers += ",";
        headers += "[" + Quote(name) + "," + Quote(value) + "]";
    }
    headers += "]";
    std::string json = "{\"cmd\":\"route\",\"prefix\":" + Quote(prefix) + ",\"status\":" + std::to_string(status) +
                       ",\"headers\":" + headers + ",\"body_hex\":" + Quote(Hex(a.body)) +
                       ",\"delay_ms\":" + std::to_string(a.delay_ms) + ",\"pieces\":" + std::to_string(a.pieces) +
                       ",\"piece_delay_ms\":" + std::to_string(a.piece_delay_ms) +
                       ",\"never\":" + (a.never ? "true" : "false");
    // Empty hold and redirect are left out of the command entirely.
    if (!a.hold.empty()) json += ",\"hold\":" + Quote(a.hold);
    if (!a.redirect.empty()) json += ",\"redirect\":" + Quote(a.redirect);
    return Command(json + "}").has_value();
}

bool StandinServer::Unroute(const std::string& prefix) {
    return Command("{\"cmd\":\"unroute\",\"prefix\":" + Quote(prefix) + "}").has_value();
}
bool StandinServer::Release(const std::string& hold) {
    return Command("{\"cmd\":\"release\",\"hold\":" + Quote(hold) + "}").has_value();
}
bool StandinServer::Reset() {
    return Command("{\"cmd\":\"reset\"}").has_value();
}
bool StandinServer::ClearLog() {
    return Command("{\"cmd\":\"clear_log\"}").has_value();
}

bool StandinServer::AddIndexEntry(const std::string& id, const std::string& artist, const std::string& title,
                                  const std::string& lyrics) {
    // Every field is hex-encoded, so any bytes reach the script unchanged.
    return Command("{\"cmd\":\"index_entry\",\"id_hex\":" + Quote(Hex(id)) + ",\"artist_hex\":" + Quote(Hex(artist)) +
                   ",\"title_hex\":" + Quote(Hex(title)) + ",\"lyrics_hex\":" + Quote(Hex(lyrics)) + "}")
        .has_value();
}

bool StandinServer::AddPicture(const std::string& singer, const std::string& file_name, const std::string& bytes) {
    return Command("{\"cmd\":\"picture\",\"singer_hex\":" + Quote(Hex(singer)) +
                   ",\"name_hex\":" + Quote(Hex(file_name)) + ",\"bytes_hex\":" + Quote(Hex(bytes)) + "}")
        .has_value();
}

bool StandinServer::AddSiteEntry(const std::string& id, const std::string& artist, const std::string& title,
                                 const std::string& lyrics) {
    return Command("{\"cmd\":\"site_entry\",\"id_hex\":" + Quote(Hex(id)) + ",\"artist_hex\":" + Quote(Hex(artist)) +
                   ",\"title_hex\":" + Quote(Hex(title)) + ",\"lyrics_hex\":" + Quote(Hex(lyrics)) + "}")
        .has_value();
}

std::vector<std::string> StandinServer::Requests() {
    std::vector<std::string> out;
    // One count command, then one command per index; a request whose reply fails is skipped, so
    // the list can be shorter than the count.
    const std::optional<std::string> count = Command("{\"cmd\":\"count\"}");
    if (!count) return out;
    const int n = std::atoi(count->c_str());
    for (int i = 0; i < n; ++i) {
        const std::optional<std::string> hex = Command("{\"cmd\":\"request\",\"n\":" + std::to_string(i) + "}");
        if (hex) out.push_back(Unhex(*hex));
    }
    return out;
}

bool StandinServer::WaitForRequests(size_t n) {
    // Polls the count every 5 ms for up to 10 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<std::string> count = Command("{\"cmd\":\"count\"}");
        if (count && static_cast<size_t>(std::atoi(count->c_str())) >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string RequestLine(const std::string& raw) {
    // Everything up to the first CRLF, or the whole text when there is none.
    return raw.substr(0, raw.find("\r\n"));
}

std::vector<std::string> HeaderLines(const std::string& raw) {
    std::vector<std::string> lines;
    size_t pos = raw.find("\r\n");
    while (pos != std::string::npos) {
        pos += 2;
        const size_t end = raw.find("\r\n", pos);
        // Stops at the empty line that ends the headers, or at a line with no CRLF: "GET /
        // HTTP/1.1\r\nHost: x\r\n\r\nbody" gives {"Host: x"}.
        if (end == std::string::npos || end == pos) break;
        lines.push_back(raw.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

std::string HeaderValue(const std::string& raw, std::string_view name) {
    for (const std::string& line : HeaderLines(raw)) {
        // The name is compared ignoring case and must be followed directly by a colon, so
        // "content-length" matches "Content-Length: 12" and gives "12"; the first matching line
        // wins.
        if (line.size() > name.size() && strncasecmp(line.c_str(), std::string(name).c_str(), name.size()) == 0 &&
            line[name.size()] == ':') {
            size_t v = name.size() + 1;
            while (v < line.size() && line[v] == ' ') ++v;
            return line.substr(v);
        }
    }
    return {};
}

std::string RequestBody(const std::string& raw) {
    const size_t end = raw.find("\r\n\r\n");
    // The body starts after the first blank line, so "a\r\n\r\nxyz" gives "xyz".
    return end == std::string::npos ? std::string() : raw.substr(end + 4);
}

}  // namespace orvo::test
