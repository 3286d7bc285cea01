#pragma once
// Threads, critical sections and interlocked operations with the Windows names.
// Threads: any. A critical section is recursive, as on Windows; thread handles live in
// the kernel handle table (platform/kernel/Handles.h), so WaitForSingleObject and CloseHandle
// work on them.

#include "platform/kernel/Handles.h"
#include "platform/kernel/WinTypes.h"

#define CREATE_SUSPENDED 0x4u

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

// Starts proc(parameter) on a new thread; the handle (0 with ERROR_NOT_ENOUGH_MEMORY when no thread
// can be made) becomes signalled when proc returns.
// A stack size of 0 is the default (8 MiB); CREATE_SUSPENDED waits for ResumeThread. Closing the
// handle does not stop the thread. *thread_id, when given, is the new thread's GetCurrentThreadId.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack_size, LPTHREAD_START_ROUTINE proc, LPVOID parameter,
                    DWORD flags, DWORD* thread_id);
// The system's own thread starter (group loading, folder scan, the companion's fetches):
// CreateThread with no security attributes, the default stack and flags 0. The handle, or 0.
HANDLE StartThread(LPTHREAD_START_ROUTINE proc, LPVOID parameter, DWORD* thread_id = nullptr);
// The previous suspend count (1 for a thread created suspended, 0 for a running one); 0xFFFFFFFF
// for a bad handle.
DWORD ResumeThread(HANDLE thread);
// The kernel's thread id (the main thread's equals the process id).
DWORD GetCurrentThreadId();

// Our own layout (the system code only passes its address): the lock lives on the heap from
// InitializeCriticalSection to DeleteCriticalSection.
struct CRITICAL_SECTION {
    void* lock;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
// Entering a section that was never initialised, or leaving one this thread does not own, is a
// programmer error and aborts with a message (Windows would corrupt the section).
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// Sequentially consistent; each returns what Windows returns (the new value for Increment and
// Decrement, the old value for Exchange, CompareExchange and ExchangeAdd).
inline LONG InterlockedIncrement(LONG volatile* target) {
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* target) {
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
