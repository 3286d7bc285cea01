/*
 * Keeps one process-wide libcurl share handle that holds cookies for every request that opts in,
 * and lets callers add cookies to it directly. CookieShare builds the share once and wires
 * LockShare and UnlockShare, so libcurl takes one mutex per kind of shared data whenever it
 * touches that data. StoreCookie checks the name and data, then checks the domain attribute
 * against the origin host, or adds one naming the origin. It then feeds a "Set-Cookie:" line to
 * the share through a short-lived easy handle.
 */
#include "platform/inet/CookieStore.h"

#include <array>
#include <mutex>
#include <string>

#include "platform/inet/CurlLibrary.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"

namespace orvo::inet::detail {
namespace {

// One mutex per curl_lock_data value, indexed by the value libcurl passes. The access kind is
// ignored, so readers and writers are serialised alike.
std::array<std::mutex, CURL_LOCK_DATA_LAST> g_share_locks;

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) {
    g_share_locks[data].lock();
}
void UnlockShare(CURL*, curl_lock_data data, void*) {
    g_share_locks[data].unlock();
}

// Strips only spaces and tabs from both ends. An all-blank view comes back empty.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The value of the cookie attribute "domain" in data, nullopt-like empty when absent.
std::string DomainAttribute(std::string_view data) {
    // Only parts after the first ';' are scanned, so a value that itself reads "domain=x" is not
    // taken as the attribute. The name is matched without regard to case and the first match wins:
    // "v; Domain=.Ex.com" gives ".ex.com".
    size_t pos = data.find(';');
    while (pos != std::string_view::npos) {
        // When no further ';' follows, next is npos and the substr runs to the end of data.
        const size_t next = data.find(';', pos + 1);
        const std::string_view part =
            Trim(data.substr(pos + 1, next == std::string_view::npos ? next : next - pos - 1));
        if (orvo::cp::LowerAscii(part.substr(0, 7)) == "domain=") return orvo::cp::LowerAscii(Trim(part.substr(7)));
        pos = next;
    }
    return {};
}

bool HasControlBytes(std::string_view text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return true;
    }
    return false;
}

}  // namespace

CURLSH* CookieShare() {
    // A function-local static, so the lambda runs once even under concurrent first calls. A
    // failure is kept as nullptr and is never retried.
    static CURLSH* const share = []() -> CURLSH* {
        const CurlApi* curl = Curl();
        if (curl == nullptr) return nullptr;
        CURLSH* made = curl->share_init();
        if (made == nullptr) {
            OrvoLog("inet", "no cookie store: curl_share_init failed");
            return nullptr;
        }
        curl->share_setopt(made, CURLSHOPT_LOCKFUNC, LockShare);
        curl->share_setopt(made, CURLSHOPT_UNLOCKFUNC, UnlockShare);
        curl->share_setopt(made, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        return made;
    }();
    return share;
}

bool StoreCookie(const HttpTarget& origin, std::string_view name, std::string_view data) {
    name = Trim(name);
    if (name.empty() || name.find_first_of("=;") != std::string_view::npos || HasControlBytes(name) ||
        HasControlBytes(data)) {
        return false;
    }
    std::string line = "Set-Cookie: " + std::string(name) + "=" + std::string(data);
    std::string domain = DomainAttribute(data);
    if (!domain.empty()) {
        // A leading dot is dropped, so ".example.com" and "example.com" compare alike.
        if (domain.front() == '.') domain.erase(0, 1);
        const std::string& host = origin.host;
        const bool same = host == domain;
        // "above" needs a dot boundary and a dotted domain. Host "a.example.com" accepts
        // "example.com" but rejects "ample.com" and the single label "com".
        const bool above = host.size() > domain.size() && host.ends_with(domain) &&
                           host[host.size() - domain.size() - 1] == '.' && domain.find('.') != std::string::npos;
        if (!same && !above) {
            OrvoLog("inet", "cookie %.*s for %s refused: domain %s is not its own", static_cast<int>(name.size()),
                    name.data(), host.c_str(), domain.c_str());
            return false;
        }
    } else {
        // Without a domain libcurl would send the cookie to every host: tie it to the origin.
        line += "; domain=" + origin.host;
    }
    CURLSH* share = CookieShare();
    const CurlApi* curl = Curl();
    if (share == nullptr || curl == nullptr) return false;
    CURL* easy = curl->easy_init();
    if (easy == nullptr) return false;
    curl->easy_setopt(easy, CURLOPT_SHARE, share);
    // The easy handle only carries the line into the shared cookie engine. Cleaning it up right
    // after leaves the cookie in the share.
    const CURLcode code = curl->easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
    curl->easy_cleanup(easy);
    return code == CURLE_OK;
}

}  // namespace orvo::inet::detail
