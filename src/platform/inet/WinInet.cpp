/*
 * Emulates a WinINet subset by keeping each handle as an InetHandle record in a process-wide
 * table, keyed by the number handed to the caller. InternetOpenA makes a root record.
 * InternetConnectA copies the root into a connection with host and port, and HttpOpenRequestA
 * copies that into a request with verb, path, version and flags; each checks its text before any
 * record is made. HttpSendRequestA turns the request record into one HttpExchange, runs it through
 * PerformHttp and stores the whole answer on the handle. InternetReadFile and HttpQueryInfoA then
 * read that stored answer, and only after a send that succeeded.
 */
#include "platform/inet/WinInet.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/inet/CookieStore.h"
#include "platform/inet/HttpEngine.h"
#include "platform/inet/HttpUrl.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"

namespace {

using orvo::inet::HttpAnswer;
using orvo::inet::HttpExchange;
using orvo::inet::HttpTarget;

// Each lookup names the kind it needs, so a connection passed where a request is wanted fails with
// ERROR_INTERNET_INCORRECT_HANDLE_TYPE.
enum class HandleKind { Root, Connect, Request };

// One WinINet handle. A connection copies what it needs of its root, a request what it needs of
// its connection, so closing the handles in any order is safe.
struct InetHandle {
    HandleKind kind = HandleKind::Root;
    std::string agent;
    std::string proxy;  // empty: direct
    HttpTarget target;  // host and port (Connect), plus path and scheme (Request)
    std::string user;
    std::string password;
    std::string verb;
    orvo::inet::HttpVersion version = orvo::inet::HttpVersion::Http11;
    DWORD flags = 0;
    // True only after the last HttpSendRequestA on this handle succeeded; reading and querying
    // check it.
    bool sent = false;
    HttpAnswer answer;
    // How much of answer.body InternetReadFile has handed out; each send sets it back to 0.
    size_t read_pos = 0;
};

std::mutex g_handles_mutex;
// Shared pointers let a call keep using a record that another thread closes meanwhile.
std::unordered_map<uintptr_t, std::shared_ptr<InetHandle>> g_handles;  // guarded by g_handles_mutex
uintptr_t g_next_handle = 0xC0000;                                     // guarded by g_handles_mutex

// Each new handle number is 4 above the last one given out, so no two live handles share a key.
HINTERNET AddHandle(std::shared_ptr<InetHandle> handle) {
    std::lock_guard lock(g_handles_mutex);
    g_next_handle += 4;
    g_handles.emplace(g_next_handle, std::move(handle));
    return reinterpret_cast<HINTERNET>(g_next_handle);
}

// Copies the record out under the lock and checks it afterwards, so the caller works on its own
// reference. An unknown number and a record of the wrong kind both give an empty pointer with the
// error set.
std::shared_ptr<InetHandle> FindHandle(HINTERNET handle, HandleKind kind) {
    std::shared_ptr<InetHandle> found;
    {
        std::lock_guard lock(g_handles_mutex);
        const auto it = g_handles.find(reinterpret_cast<uintptr_t>(handle));
        if (it != g_handles.end()) found = it->second;
    }
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
    } else if (found->kind != kind) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        found.reset();
    }
    return found;
}

// A NULL text becomes the fallback, so an absent string and an empty one end up the same.
std::string TextOr(LPCSTR text, const char* fallback = "") {
    return text != nullptr ? text : fallback;
}

}  // namespace

HINTERNET InternetOpenA(LPCSTR agent, DWORD access_type, LPCSTR proxy, LPCSTR, DWORD flags) {
    // Any flag bit, or any other access type, is refused. PRECONFIG is accepted but, like DIRECT,
    // leaves the proxy empty.
    if (flags != 0 || (access_type != INTERNET_OPEN_TYPE_DIRECT && access_type != INTERNET_OPEN_TYPE_PROXY &&
                       access_type != INTERNET_OPEN_TYPE_PRECONFIG)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto handle = std::make_shared<InetHandle>();
    handle->agent = TextOr(agent);
    if (access_type == INTERNET_OPEN_TYPE_PROXY) {
        handle->proxy = TextOr(proxy);
        std::string_view hostport = handle->proxy;
        if (hostport.starts_with("http=")) hostport.remove_prefix(5);
        if (!orvo::inet::ParseHttpUrl("http://" + std::string(hostport))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    return AddHandle(std::move(handle));
}

HINTERNET InternetConnectA(HINTERNET internet, LPCSTR server, INTERNET_PORT port, LPCSTR user, LPCSTR password,
                           DWORD service, DWORD, DWORD_PTR) {
    const auto root = FindHandle(internet, HandleKind::Root);
    if (!root) return nullptr;
    if (service != INTERNET_SERVICE_HTTP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string host = orvo::cp::LowerAscii(TextOr(server));
    if (!orvo::inet::IsPlainHost(host)) {
        OrvoLog("inet", "connection refused before sending: not a plain host name");
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    // Copying the root record carries over agent and proxy, so the connection no longer depends on
    // the root handle.
    auto handle = std::make_shared<InetHandle>(*root);
    handle->kind = HandleKind::Connect;
    handle->target.host = std::move(host);
    handle->target.port = port;  // 0: the scheme's own, decided by the request's flags
    handle->user = TextOr(user);
    handle->password = TextOr(password);
    return AddHandle(std::move(handle));
}

HINTERNET HttpOpenRequestA(HINTERNET connect, LPCSTR verb, LPCSTR object_name, LPCSTR version, LPCSTR referrer,
                           LPCSTR* accept_types, DWORD flags, DWORD_PTR) {
    const auto connection = FindHandle(connect, HandleKind::Connect);
    if (!connection) return nullptr;
    const std::string method = TextOr(verb, "GET");
    const std::string path = object_name != nullptr && object_name[0] != '\0' ? object_name : "/";
    const std::string protocol = TextOr(version, "HTTP/1.1");
    // Only the two HTTP versions are taken; a referrer or accept types are refused rather than
    // ignored.
    if (referrer != nullptr || accept_types != nullptr || (protocol != "HTTP/1.1" && protocol != "HTTP/1.0")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!orvo::inet::IsMethodToken(method) || !orvo::inet::IsPlainPath(path)) {
        OrvoLog("inet", "request refused before sending: not a plain method or path");
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    auto handle = std::make_shared<InetHandle>(*connection);
    handle->kind = HandleKind::Request;
    handle->verb = method;
    handle->flags = flags;
    handle->version = protocol == "HTTP/1.0" ? orvo::inet::HttpVersion::Http10 : orvo::inet::HttpVersion::Http11;
    handle->target.secure = (flags & INTERNET_FLAG_SECURE) != 0;
    // Port 0 from InternetConnectA is settled here, once the secure flag is known: 443 with
    // INTERNET_FLAG_SECURE, else 80.
    if (handle->target.port == INTERNET_INVALID_PORT_NUMBER) {
        handle->target.port = handle->target.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    }
    handle->target.path = path;
    return AddHandle(std::move(handle));
}

BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headers_length, LPVOID optional, DWORD optional_length) {
    const auto req = FindHandle(request, HandleKind::Request);
    if (!req) return FALSE;
    std::string_view header_text;
    if (headers != nullptr) {
        // A length of 0xFFFFFFFF, the DWORD form of -1, means the text runs to its 0 byte.
        header_text =
            headers_length == 0xFFFFFFFFu ? std::string_view(headers) : std::string_view(headers, headers_length);
        // Even with an explicit length the text is cut at an embedded 0 byte, so nothing after it
        // reaches the header check or the request.
        const size_t zero = header_text.find('\0');
        if (zero != std::string_view::npos) header_text = header_text.substr(0, zero);
    }
    std::optional<std::vector<std::string>> lines = orvo::inet::SplitHeaderText(header_text);
    if (!lines) {
        OrvoLog("inet", "request to %s refused before sending: a header line holds a control byte",
                req->target.host.c_str());
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
    }
    HttpExchange exchange;
    exchange.method = req->verb;
    exchange.target = req->target;
    exchange.header_lines = std::move(*lines);
    if (optional != nullptr && optional_length > 0) {
        exchange.body = std::string(static_cast<const char*>(optional), optional_length);
    } else if (req->verb == "POST") {
        exchange.body = std::string();
    }
    exchange.version = req->version;
    exchange.agent = req->agent;
    exchange.proxy = req->proxy;
    exchange.user = req->user;
    exchange.password = req->password;
    // Each switch follows one flag: cookies and redirects are on unless a flag turns them off,
    // while following an http to https redirect needs INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS.
    exchange.use_cookie_store = (req->flags & INTERNET_FLAG_NO_COOKIES) == 0;
    exchange.follow_redirects = (req->flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    exchange.allow_http_to_https = (req->flags & INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS) != 0;

    req->answer = orvo::inet::PerformHttp(exchange);
    req->read_pos = 0;
    // A failed exchange leaves sent false, so reads and queries on the handle fail until a later
    // send succeeds.
    req->sent = req->answer.ok();
    if (!req->sent) {
        SetLastError(req->answer.error);
        return FALSE;
    }
    return TRUE;
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytes_to_read, DWORD* bytes_read) {
    if (bytes_read != nullptr) *bytes_read = 0;
    const auto req = FindHandle(file, HandleKind::Request);
    if (!req) return FALSE;
    if (bytes_read == nullptr || (buffer == nullptr && bytes_to_read > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!req->sent) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    const std::string& body = req->answer.body;
    // Never runs past the stored body. At its end count is 0 and the call still returns TRUE,
    // which tells the caller the body is done.
    const size_t count = std::min<size_t>(bytes_to_read, body.size() - req->read_pos);
    if (count > 0) std::memcpy(buffer, body.data() + req->read_pos, count);
    req->read_pos += count;
    *bytes_read = static_cast<DWORD>(count);
    return TRUE;
}

BOOL HttpQueryInfoA(HINTERNET request, DWORD info_level, LPVOID buffer, DWORD* length, DWORD*) {
    const auto req = FindHandle(request, HandleKind::Request);
    if (!req) return FALSE;
    // The number flag is split off the level; it is allowed only with HTTP_QUERY_STATUS_CODE.
    const bool number = (info_level & HTTP_QUERY_FLAG_NUMBER) != 0;
    const DWORD what = info_level & ~HTTP_QUERY_FLAG_NUMBER;
    if ((what != HTTP_QUERY_RAW_HEADERS_CRLF && what != HTTP_QUERY_STATUS_CODE) ||
        (number && what != HTTP_QUERY_STATUS_CODE) || length == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!req->sent) {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
    }
    if (number) {
        const auto status = static_cast<DWORD>(req->answer.status);
        if (buffer == nullptr || *length < sizeof status) {
            *length = sizeof status;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::memcpy(buffer, &status, sizeof status);
        *length = sizeof status;
        return TRUE;
    }
    const std::string text =
        what == HTTP_QUERY_STATUS_CODE ? std::to_string(req->answer.status) : req->answer.raw_headers;
    // The text needs room for its 0 byte: a 12-byte header block takes a 13-byte buffer, and a
    // smaller buffer gets *length 13 back. On success *length is 12, without the 0 byte.
    if (buffer == nullptr || text.size() + 1 > *length) {
        *length = static_cast<DWORD>(text.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *length = static_cast<DWORD>(text.size());
    return TRUE;
}

BOOL InternetSetCookieA(LPCSTR url, LPCSTR cookie_name, LPCSTR cookie_data) {
    // The cookie's origin is the parsed URL; a NULL or non-http URL is refused before the store is
    // touched.
    const std::optional<HttpTarget> origin = url != nullptr ? orvo::inet::ParseHttpUrl(url) : std::nullopt;
    if (!origin || cookie_name == nullptr || cookie_data == nullptr ||
        !orvo::inet::detail::StoreCookie(*origin, cookie_name, cookie_data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
    // Erasing drops only the table's reference; a record still held by a running call lives on
    // until that call returns.
    std::lock_guard lock(g_handles_mutex);
    if (g_handles.erase(reinterpret_cast<uintptr_t>(handle)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
