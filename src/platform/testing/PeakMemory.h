#pragma once
// The peak memory of a piece of work, for tests and benchmarks that hold a cost to a bound. Linux only:
// the kernel's peak resident size is reset through /proc/self/clear_refs.
// Threads: the caller's; memory taken by other threads of the process meanwhile counts too.

#include <cstdint>
#include <functional>

namespace orvo::testing {

// How far the process's peak resident memory rises above its resident memory while `run` runs, in
// bytes; -1 when the peak cannot be reset here.
int64_t PeakMemoryGrowth(const std::function<void()>& run);

}  // namespace orvo::testing
