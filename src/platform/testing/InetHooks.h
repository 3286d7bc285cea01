#pragma once
// Tests only: shorter time-outs for the layer's web requests and one extra certificate file to
// trust (the stand-in server's own). Nothing in the programs calls these. Threads: any.

#include <string>

namespace orvo::testing {

// 0 for either restores its default (10 s to connect, 30 s in all).
void SetInetTimeoutsForTesting(long connect_ms, long total_ms);
// A PEM file trusted besides the system's certificates; "" forgets it.
void TrustCertificateFileForTesting(const std::string& pem_path);

}  // namespace orvo::testing
