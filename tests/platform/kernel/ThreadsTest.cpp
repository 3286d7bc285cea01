#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Job {
    HANDLE go = nullptr;  // the thread waits for this event before it returns
    std::atomic<DWORD> seen_id{0};
    std::atomic<bool> ran{false};
    std::atomic<bool> done{false};
};

DWORD RunJob(LPVOID parameter) {
    auto* job = static_cast<Job*>(parameter);
    job->seen_id = GetCurrentThreadId();
    job->ran = true;
    if (job->go) WaitForSingleObject(job->go, INFINITE);
    job->done = true;
    return 17;
}

TEST(Threads, CreateThreadRunsAndReportsItsExit) {
    Job job;
    job.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, RunJob, &job, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(SetEvent(job.go));
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(job.seen_id.load(), id);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 17u);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(CloseHandle(thread));
    CloseHandle(job.go);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), WAIT_FAILED);
}

TEST(Threads, SuspendedThreadsWaitForResume) {
    Job job;
    HANDLE thread = CreateThread(nullptr, 256 * 1024, RunJob, &job, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    EXPECT_FALSE(job.ran);
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(job.ran);
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
}

TEST(Threads, ClosingTheHandleLeavesTheThreadRunning) {
    Job job;
    job.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, RunJob, &job, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(CloseHandle(thread));
    SetEvent(job.go);
    for (int i = 0; i < 5000 && !job.done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(job.done);
    CloseHandle(job.go);
}

struct Shared {
    CRITICAL_SECTION section;
    long counter = 0;  // guarded by section, deliberately not atomic
};

DWORD AddUnderLock(LPVOID parameter) {
    auto* shared = static_cast<Shared*>(parameter);
    for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&shared->section);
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
    EXPECT_EQ(shared.counter, 80000);
    DeleteCriticalSection(&shared.section);
}

DWORD TryFromOtherThread(LPVOID parameter) {
    auto* section = static_cast<CRITICAL_SECTION*>(parameter);
    if (!TryEnterCriticalSection(section)) return 0;
    LeaveCriticalSection(section);
    return 1;
}

TEST(CriticalSection, TryEnterFailsWhileAnotherThreadOwnsIt) {
    CRITICAL_SECTION section;
    InitializeCriticalSectionAndSpinCount(&section, 4000);
    auto try_elsewhere = [&] {
        HANDLE t = CreateThread(nullptr, 0, TryFromOtherThread, &section, 0, nullptr);
        WaitForSingleObject(t, INFINITE);
        DWORD code = 9;
        GetExitCodeThread(t, &code);
        CloseHandle(t);
        return code;
    };
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    EXPECT_EQ(try_elsewhere(), 0u);
    LeaveCriticalSection(&section);
    EXPECT_EQ(try_elsewhere(), 1u);
    DeleteCriticalSection(&section);
}

TEST(CriticalSectionDeathTest, LeavingWithoutOwningAborts) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EXPECT_DEATH(LeaveCriticalSection(&section), "check failed");
    CRITICAL_SECTION never_initialised{};
    EXPECT_DEATH(EnterCriticalSection(&never_initialised), "check failed");
    DeleteCriticalSection(&section);
}

TEST(Events, ManualAndAutoReset) {
    HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    HANDLE automatic = CreateEventA(nullptr, FALSE, FALSE, "orvo-test-event");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE same = CreateEventA(nullptr, FALSE, FALSE, "orvo-test-event");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(SetEvent(same));
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(same, 0), WAIT_TIMEOUT);  // one waiter got it
    for (HANDLE h : {manual, automatic, same}) CloseHandle(h);
    EXPECT_FALSE(SetEvent(manual));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Interlocked, ReturnWhatWindowsReturns) {
    volatile LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 0), 12);  // no match: unchanged
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
    EXPECT_EQ(value, 1);
}

}  // namespace
