#pragma once
// Tests only: shorter time-outs for the layer's web requests, one extra certificate file to trust
// (the stand-in server's own), and the libcurl they load. Nothing in the programs calls these. Threads: any.

#include <string>

namespace orvo::testing {

// 0 for either restores its default (10 s to connect, 30 s in all).
void SetInetTimeoutsForTesting(long connect_ms, long total_ms);
// A PEM file trusted besides the system's certificates; "" forgets it.
void TrustCertificateFileForTesting(const std::string& pem_path);
// The next request loads libcurl from this name; "" restores the built one. Only while no request runs.
void UseCurlLibraryForTesting(const std::string& soname);

}  // namespace orvo::testing
