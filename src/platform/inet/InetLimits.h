#pragma once
// The limits every web request of the layer runs under, set in this one place: 10 s to connect,
// 30 s for the whole exchange (redirects included), and at most 16 MiB of answer body (a longer
// answer is a failure, nothing of it is kept). Tests shorten the time-outs and trust one extra
// certificate file through platform/testing/InetHooks.h; nothing in the programs changes them.
// Threads: any (the values are atomics; the certificate path is guarded by a mutex).

#include <cstddef>
#include <string>

namespace orvo::inet {

inline constexpr long kDefaultConnectTimeoutMs = 10'000;
inline constexpr long kDefaultTotalTimeoutMs = 30'000;
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{16} << 20;
// At most this many redirects in a row are followed.
inline constexpr int kMaxRedirects = 5;

long ConnectTimeoutMs();
long TotalTimeoutMs();
// A certificate file (PEM) trusted besides the system's; "" when none.
std::string ExtraTrustedCertificateFile();

namespace detail {
// Only for platform/testing/InetHooks.cpp.
void SetTimeouts(long connect_ms, long total_ms);
void SetExtraTrustedCertificateFile(const std::string& path);
}  // namespace detail

}  // namespace orvo::inet
