/*
 * Tests the Windows-style thread, critical-section and interlocked calls against the results
 * Windows gives. A Job reaches its thread through the LPVOID parameter. With `hold` set, the
 * thread blocks on `go`, so a test can see the handle unsignalled and then release it. Shared
 * state is read by both sides while the thread runs, so it is kept in atomics, except for the
 * counter that the critical section itself must guard.
 */
#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

struct Job {
    bool hold = false;  // the thread waits for `go` before it returns
    std::binary_semaphore go{0};
    std::atomic<DWORD> seen_id{0};
    std::atomic<bool> ran{false};
    std::atomic<bool> done{false};
};

// Stores the id and `ran` before any wait, so a held thread already shows them; `done` is set only
// once `go` is released.
DWORD RunJob(LPVOID parameter) {
    auto* job = static_cast<Job*>(parameter);
    job->seen_id = GetCurrentThreadId();
    job->ran = true;
    if (job->hold) job->go.acquire();
    job->done = true;
    return 0;
}

TEST(Threads, CreateThreadRunsAndSignalsItsEnd) {
    Job job;
    job.hold = true;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, RunJob, &job, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, GetCurrentThreadId());
    // The job is held on `go`, so a 10 ms wait must time out; only after release does the handle
    // become signalled.
    EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_TIMEOUT);
    job.go.release();
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(job.seen_id.load(), id);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(CloseHandle(thread));
    // A null start routine creates no thread and sets ERROR_INVALID_PARAMETER as the last error.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Threads, SuspendedThreadsWaitForResume) {
    Job job;
    HANDLE thread = CreateThread(nullptr, 256 * 1024, RunJob, &job, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread is created suspended, so within 20 ms it has neither run nor ended.
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    EXPECT_FALSE(job.ran);
    // ResumeThread returns the previous suspend count: 1 for the created-suspended thread, and 0
    // for one that was no longer suspended (as at the later call).
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(job.ran);
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
}

TEST(Threads, ClosingTheHandleLeavesTheThreadRunning) {
    Job job;
    job.hold = true;
    HANDLE thread = CreateThread(nullptr, 0, RunJob, &job, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(CloseHandle(thread));
    job.go.release();
    // Closing the handle must not end the thread; this polls for up to 5000 × 1 ms for it to
    // finish on its own.
    for (int i = 0; i < 5000 && !job.done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(job.done);
}

struct Shared {
    CRITICAL_SECTION section;
    long counter = 0;  // guarded by section, deliberately not atomic
};

DWORD AddUnderLock(LPVOID parameter) {
    auto* shared = static_cast<Shared*>(parameter);
    for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&shared->section);
        // The owning thread enters a second time, which must not deadlock; each Enter is matched
        // by a Leave.
        EnterCriticalSection(&shared->section);  // recursive, as on Windows
        ++shared->counter;
        LeaveCriticalSection(&shared->section);
        LeaveCriticalSection(&shared->section);
    }
    return 0;
}

TEST(CriticalSection, ExcludesOtherThreadsAndIsRecursive) {
    Shared shared;
    InitializeCriticalSection(&shared.section);
    std::vector<HANDLE> threads;
    for (int i = 0; i < 4; ++i) threads.push_back(CreateThread(nullptr, 0, AddUnderLock, &shared, 0, nullptr));
    for (HANDLE t : threads) {
        EXPECT_EQ(WaitForSingleObject(t, 30000), WAIT_OBJECT_0);
        CloseHandle(t);
    }
    // 4 threads × 20000 increments = 80000; a lost update on the plain long would show as less.
    EXPECT_EQ(shared.counter, 80000);
    DeleteCriticalSection(&shared.section);
}

TEST(CriticalSectionDeathTest, LeavingWithoutOwningAborts) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    // Leaving a section the thread does not own, or entering a zeroed one never initialised, must
    // abort with "check failed".
    EXPECT_DEATH(LeaveCriticalSection(&section), "check failed");
    CRITICAL_SECTION never_initialised{};
    EXPECT_DEATH(EnterCriticalSection(&never_initialised), "check failed");
    DeleteCriticalSection(&section);
}

TEST(Interlocked, ReturnWhatWindowsReturns) {
    volatile LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    // CompareExchange returns the old value either way and stores only on a match: 12 ≠ 0 leaves
    // it, then 12 = 12 stores 1.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 0), 12);  // no match: unchanged
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
    EXPECT_EQ(value, 1);
}

}  // namespace
