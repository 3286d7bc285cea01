#pragma once
// Runs the loopback stand-in server (standin.py) for one test fixture: started with a bounded
// lifetime, driven through its stdin and stdout, ended when this object goes (and by the kernel
// when the test process dies). Listens on 127.0.0.1 only.
// Threads: the test's own thread; commands are answered in order.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace orvo::test {

// A scripted answer for every request whose target starts with a prefix.
struct StandinAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int delay_ms = 0;
    int pieces = 1;          // the body in this many writes
    int piece_delay_ms = 0;  // between them
    std::string hold;        // held until Release(hold)
    bool never = false;      // no answer at all
    std::string redirect;    // a Location (status 302 unless given)
};

class StandinServer {
  public:
    StandinServer() = default;
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;
    ~StandinServer();

    // Starts the server (with a TLS port and a certificate made in cert_folder when not empty).
    // False when it did not report ready within several seconds.
    [[nodiscard]] bool Start(const std::string& cert_folder = {}, int lifetime_s = 110);

    int port() const { return port_; }
    int tls_port() const { return tls_port_; }
    const std::string& certificate() const { return certificate_; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string TlsBase() const { return "https://127.0.0.1:" + std::to_string(tls_port_); }

    // Sends one JSON command line; the payload of its "OK" reply, or nullopt.
    std::optional<std::string> Command(const std::string& json);

    bool Route(const std::string& prefix, const StandinAnswer& answer);
    bool Unroute(const std::string& prefix);
    bool Release(const std::string& hold);
    bool Reset();
    bool ClearLog();
    // Texts as UTF-8; bytes as they are.
    bool AddIndexEntry(const std::string& id, const std::string& artist, const std::string& title,
                       const std::string& lyrics);
    bool AddPicture(const std::string& singer, const std::string& file_name, const std::string& bytes);
    bool AddSiteEntry(const std::string& id, const std::string& artist, const std::string& title,
                      const std::string& lyrics);

    // The raw requests so far (request line, header lines, empty line, body).
    std::vector<std::string> Requests();
    // Waits (several seconds at most) until at least n requests arrived.
    bool WaitForRequests(size_t n);

  private:
    std::optional<std::string> ReadLine(int timeout_ms);

    pid_t pid_ = -1;
    int to_server_ = -1;
    int from_server_ = -1;
    std::string pending_;
    int port_ = 0;
    int tls_port_ = 0;
    std::string certificate_;
};

std::string Hex(std::string_view bytes);
std::string Unhex(std::string_view hex);
// The value of a header line ("Name: value") in a raw request, "" when absent.
std::string HeaderValue(const std::string& raw_request, std::string_view name);
// The request's header lines (without the request line), in order.
std::vector<std::string> HeaderLines(const std::string& raw_request);
std::string RequestLine(const std::string& raw_request);
std::string RequestBody(const std::string& raw_request);

}  // namespace orvo::test
