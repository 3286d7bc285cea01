#pragma once
// The WinINet subset the companion's web clients call, with the Windows names, flags and error
// codes. HttpSendRequestA runs the whole exchange (PerformHttp, HttpEngine.h) into memory under the
// layer's time-outs and answer cap; InternetReadFile then hands out the answer's body, whatever
// its status, in the caller's chunks. Cookies: one process-wide store shared by every request sent
// without INTERNET_FLAG_NO_COOKIES. Certificates and host names are always verified.
// Failures return NULL or FALSE and set GetLastError.
// Threads: any; a handle may be used from any thread, one call at a time.

#include "platform/kernel/WinTypes.h"

using HINTERNET = void*;
using INTERNET_PORT = WORD;

#define INTERNET_OPEN_TYPE_PRECONFIG 0u
#define INTERNET_OPEN_TYPE_DIRECT 1u
#define INTERNET_OPEN_TYPE_PROXY 3u

#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443
#define INTERNET_INVALID_PORT_NUMBER 0

#define INTERNET_SERVICE_HTTP 3u

#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_SECURE 0x00800000u
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u
#define INTERNET_FLAG_NO_COOKIES 0x00080000u
#define INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS 0x00004000u
#define INTERNET_FLAG_NEED_FILE 0x00000010u

#define HTTP_QUERY_STATUS_CODE 19u
#define HTTP_QUERY_RAW_HEADERS_CRLF 22u
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

#define ERROR_INTERNET_TIMEOUT 12002u
#define ERROR_INTERNET_INTERNAL_ERROR 12004u
#define ERROR_INTERNET_INVALID_URL 12005u
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007u
#define ERROR_INTERNET_INVALID_OPTION 12009u
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018u
#define ERROR_INTERNET_INCORRECT_HANDLE_STATE 12019u
#define ERROR_INTERNET_CANNOT_CONNECT 12029u
#define ERROR_INTERNET_CONNECTION_ABORTED 12030u
#define ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR 12039u
#define ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR 12040u
#define ERROR_INTERNET_INVALID_CA 12045u
#define ERROR_HTTP_HEADER_NOT_FOUND 12150u
#define ERROR_HTTP_REDIRECT_FAILED 12156u
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157u

// The root handle. Access INTERNET_OPEN_TYPE_DIRECT, or INTERNET_OPEN_TYPE_PROXY with a proxy text
// "host:port" or "http=host:port" (PRECONFIG is taken as DIRECT); the bypass list is ignored; flags
// must be 0.
HINTERNET InternetOpenA(LPCSTR agent, DWORD access_type, LPCSTR proxy, LPCSTR proxy_bypass, DWORD flags);
// A connection record (nothing is sent yet). The host must be a plain host name or address literal
// and the port 1-65535 (0 means the scheme's own); else NULL with ERROR_INTERNET_INVALID_URL.
// Service INTERNET_SERVICE_HTTP only. An empty user name or password counts as none.
HINTERNET InternetConnectA(HINTERNET internet, LPCSTR server, INTERNET_PORT port, LPCSTR user, LPCSTR password,
                           DWORD service, DWORD flags, DWORD_PTR context);
// A request record: verb (NULL: "GET"), a path starting with "/" without blanks or control bytes,
// the version "HTTP/1.1" or "HTTP/1.0" (NULL: 1.1), the INTERNET_FLAG_* above. Referrer and accept
// types must be NULL.
HINTERNET HttpOpenRequestA(HINTERNET connect, LPCSTR verb, LPCSTR object_name, LPCSTR version, LPCSTR referrer,
                           LPCSTR* accept_types, DWORD flags, DWORD_PTR context);
// Sends the request with the header text (lines separated by CR LF; length -1: up to its 0 byte)
// and the optional body, and reads the whole answer. A header line holding another control byte
// gives ERROR_INTERNET_INVALID_URL with nothing sent.
BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headers_length, LPVOID optional, DWORD optional_length);
// The next bytes of the answer's body; TRUE with *bytes_read 0 at its end.
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytes_to_read, DWORD* bytes_read);
// HTTP_QUERY_RAW_HEADERS_CRLF: the final response's status line and headers with a 0 byte.
// HTTP_QUERY_STATUS_CODE: the final response's status as decimal text with a 0 byte, or with
// HTTP_QUERY_FLAG_NUMBER as a DWORD (*length 4). *length is the buffer's size in; the text's length
// (or 4) out. When they do not fit: ERROR_INSUFFICIENT_BUFFER, *length the size needed, the buffer
// untouched.
BOOL HttpQueryInfoA(HINTERNET request, DWORD info_level, LPVOID buffer, DWORD* length, DWORD* index);
// Stores a cookie for the URL's host: data is the value with any attributes ("v; path=/").
BOOL InternetSetCookieA(LPCSTR url, LPCSTR cookie_name, LPCSTR cookie_data);
BOOL InternetCloseHandle(HINTERNET handle);
