#pragma once
// Internal to the inet folder. The one cookie store every request shares unless it asks for no
// cookies (a share handle with CURL_LOCK_DATA_COOKIE; libcurl's cookie engine keeps a cookie for the host
// or domain that set it). Threads: any; the share's lock callbacks serialise access to it.

#include <curl/curl.h>

#include <string_view>

#include "platform/inet/HttpUrl.h"

namespace orvo::inet::detail {

// The shared cookie store, made on first use; nullptr when libcurl could not be loaded or started.
CURLSH* CookieShare();

// Adds one cookie as if `origin` had set it with "Set-Cookie: name=data" (data holds the value and
// any attributes). A domain attribute must be the origin's host or a domain above it; without one
// the cookie goes back to the origin's host only. false for a name or data holding control bytes,
// a foreign domain, or no store.
[[nodiscard]] bool StoreCookie(const HttpTarget& origin, std::string_view name, std::string_view data);

}  // namespace orvo::inet::detail
