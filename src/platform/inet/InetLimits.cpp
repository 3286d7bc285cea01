/*
 * Holds the layer's time-outs and extra certificate path as process-wide values that the request
 * code reads and only the detail setters change; the time-outs are lock-free atomics, and the path
 * is a string copied out under a mutex.
 */
#include "platform/inet/InetLimits.h"

#include <atomic>
#include <mutex>

namespace orvo::inet {
namespace {
std::atomic<long> g_connect_ms{kDefaultConnectTimeoutMs};
std::atomic<long> g_total_ms{kDefaultTotalTimeoutMs};
std::mutex g_cert_mutex;
std::string g_cert_file;  // guarded by g_cert_mutex
}  // namespace

long ConnectTimeoutMs() {
    return g_connect_ms.load();
}
long TotalTimeoutMs() {
    return g_total_ms.load();
}

std::string ExtraTrustedCertificateFile() {
    std::lock_guard lock(g_cert_mutex);
    return g_cert_file;
}

namespace detail {
void SetTimeouts(long connect_ms, long total_ms) {
    // A zero or negative value puts the default back.
    g_connect_ms.store(connect_ms > 0 ? connect_ms : kDefaultConnectTimeoutMs);
    g_total_ms.store(total_ms > 0 ? total_ms : kDefaultTotalTimeoutMs);
}
void SetExtraTrustedCertificateFile(const std::string& path) {
    std::lock_guard lock(g_cert_mutex);
    g_cert_file = path;
}
}  // namespace detail

}  // namespace orvo::inet
