#pragma once
// Internal to the inet folder. The libcurl functions the requests call, bound when the first request
// (or cookie) needs them rather than at start: libcurl and its TLS, Kerberos and LDAP libraries
// (about 5 MB resident) are mapped only by a process that goes on the web. The first call also runs
// curl_global_init. A libcurl that cannot be loaded or started leaves one line in the diagnostics
// log, and every request fails as one with no network stack (ERROR_INTERNET_INTERNAL_ERROR).
// Threads: any; the table is loaded once under a mutex and never changes after (but for the test
// hook below).

#include <curl/curl.h>

#include <string>

namespace orvo::inet::detail {

struct CurlApi {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_share_init) share_init;
    decltype(&::curl_share_setopt) share_setopt;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

// libcurl's name with the major version of its ABI (the same since libcurl 7.16).
inline constexpr char kCurlLibraryName[] = "libcurl.so.4";

// The table, loaded and started on the first call; nullptr when libcurl is missing or does not start.
const CurlApi* Curl();

// Tests: the next Curl() call loads from this name (kCurlLibraryName restores). Only while no request
// runs.
void ReloadCurlForTesting(const std::string& soname);

}  // namespace orvo::inet::detail
