#pragma once
// Kernel object handles with the Windows names. Files, find handles, threads, processes and
// semaphores share one handle table, so CloseHandle and WaitForSingleObject work on
// any of them. Threads: any.

#include "platform/kernel/WinTypes.h"

// Drops the handle; the object lives on while another handle or a running call still holds it
// (a thread keeps running, a named semaphore keeps its count until its last handle closes).
// FALSE and ERROR_INVALID_HANDLE for 0, INVALID_HANDLE_VALUE and handles not open.
BOOL CloseHandle(HANDLE handle);

// WAIT_OBJECT_0 when the object is signalled within timeout_ms (INFINITE waits for ever),
// WAIT_TIMEOUT, or WAIT_FAILED (ERROR_INVALID_HANDLE) for a bad handle or an object that cannot be
// waited on (a file). Time-outs are real milliseconds, not the manual clock: the wait is the
// scheduler's, and a test that waits on a thread must not have to drive the clock for it.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);
