#pragma once
// For a test that holds one thread inside a call until another has reached a wait it cannot observe
// otherwise (a lock taken behind an operation): the kernel's word on whether a thread of this process
// is asleep.

#include <sys/types.h>

#include <chrono>

namespace orvo::testing {

// The calling thread's kernel id.
pid_t CurrentThreadId();
// Waits until the thread `tid` of this process is asleep in the kernel (state S or D); false when it
// was not within `limit` or cannot be read.
bool WaitUntilThreadSleeps(pid_t tid, std::chrono::milliseconds limit);

}  // namespace orvo::testing
