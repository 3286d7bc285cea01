/*
 * Each testing hook forwards to a detail setter of the internet layer. Those setters hold the
 * connect and total time-outs, the extra trusted certificate file and the libcurl library that
 * later requests use.
 */
#include "platform/testing/InetHooks.h"

#include "platform/inet/CurlLibrary.h"
#include "platform/inet/InetLimits.h"

namespace orvo::testing {

void SetInetTimeoutsForTesting(long connect_ms, long total_ms) {
    orvo::inet::detail::SetTimeouts(connect_ms, total_ms);
}

void TrustCertificateFileForTesting(const std::string& pem_path) {
    orvo::inet::detail::SetExtraTrustedCertificateFile(pem_path);
}

void UseCurlLibraryForTesting(const std::string& soname) {
    // An empty name is swapped for kCurlLibraryName here, so the loader never receives an empty
    // string.
    orvo::inet::detail::ReloadCurlForTesting(soname.empty() ? orvo::inet::detail::kCurlLibraryName : soname);
}

}  // namespace orvo::testing
