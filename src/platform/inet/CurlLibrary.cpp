/*
 * Binds libcurl's entry points by library name the first time they are asked for. Curl() loads
 * under the State mutex at most once until a reset, and keeps a failure as a null table so later
 * calls do not retry. ReloadCurlForTesting swaps the name and clears the tried flag, so the next
 * Curl() loads afresh.
 */
#include "platform/inet/CurlLibrary.h"

#include <memory>
#include <mutex>

#include "platform/kernel/LibraryBinder.h"
#include "platform/kernel/Log.h"

namespace orvo::inet::detail {
namespace {

struct Loaded {
    std::mutex mutex;
    std::string soname = kCurlLibraryName;
    // Set before loading, so a failed load is not retried until ReloadCurlForTesting clears it.
    bool tried = false;
    std::unique_ptr<const CurlApi> api;  // null until tried, and after a failed try
};

Loaded& State() {
    static Loaded loaded;
    return loaded;
}

std::unique_ptr<const CurlApi> Load(const std::string& soname) {
    orvo::kernel::LibraryBinder curl(soname);
    auto api = std::make_unique<CurlApi>();
    curl.Bind(api->global_init, "curl_global_init");
    curl.Bind(api->easy_init, "curl_easy_init");
    curl.Bind(api->easy_cleanup, "curl_easy_cleanup");
    curl.Bind(api->easy_setopt, "curl_easy_setopt");
    curl.Bind(api->easy_perform, "curl_easy_perform");
    curl.Bind(api->easy_getinfo, "curl_easy_getinfo");
    curl.Bind(api->easy_strerror, "curl_easy_strerror");
    curl.Bind(api->share_init, "curl_share_init");
    curl.Bind(api->share_setopt, "curl_share_setopt");
    curl.Bind(api->slist_append, "curl_slist_append");
    curl.Bind(api->slist_free_all, "curl_slist_free_all");
    // A single unbound symbol fails the whole table; a partial table is never returned.
    if (!curl.Ok()) {
        OrvoLog("inet", "no network: libcurl could not be loaded (%s); every request fails", curl.Error().c_str());
        return nullptr;
    }
    // Once per process, however often a test reloads: libcurl counts its initialisations.
    static const CURLcode started = api->global_init(CURL_GLOBAL_DEFAULT);
    if (started != CURLE_OK) {
        OrvoLog("inet", "no network: libcurl could not start: %s", api->easy_strerror(started));
        return nullptr;
    }
    return api;
}

}  // namespace

const CurlApi* Curl() {
    Loaded& loaded = State();
    std::lock_guard lock(loaded.mutex);
    if (!loaded.tried) {
        loaded.tried = true;
        loaded.api = Load(loaded.soname);
    }
    return loaded.api.get();
}

void ReloadCurlForTesting(const std::string& soname) {
    Loaded& loaded = State();
    std::lock_guard lock(loaded.mutex);
    loaded.soname = soname;
    loaded.tried = false;
    // Destroys the table, so pointers returned by earlier Curl() calls must not be used after
    // this.
    loaded.api.reset();
}

}  // namespace orvo::inet::detail
