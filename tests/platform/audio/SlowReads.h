#pragma once
// A slow disk for one file: every pread(2) of this process on that file (found by its device and inode,
// whatever descriptor reads it) first waits as long as reading its bytes at the given rate takes. The
// code under test reads the file as it always does; only the time its reads take changes. A test
// executable that loads the audio library at run time exports pread so that the library's reads come
// here too (-Wl,--export-dynamic-symbol=pread).
// Threads: any; one slowed file per process at a time.

#include <cstdint>
#include <string>

namespace orvo::testing {

// Reads of the file at `native_path` go at `bytes_per_second` from now on; false when it has no inode.
bool SlowDownReads(const std::string& native_path, int64_t bytes_per_second);
// Reads go at full speed again.
void EndSlowReads();
// Bytes read from the slowed file since SlowDownReads.
int64_t SlowBytesRead();

}  // namespace orvo::testing
