#pragma once
// Semaphores with the Windows names. An unnamed semaphore lives in this process. A named one is
// shared by every process of the user through flock locks on files in the runtime folder
// (platform/kernel/RuntimeFolder.h): each unit of its count is one lock, so the kernel gives a
// dying process's units back. That is what single-instance checks need
// (CreateSemaphoreA + WaitForSingleObject(h, 0)). Unlike Windows, units a process has taken are
// also given back when it closes its last handle to the semaphore.
// Threads: any.

#include <optional>

#include "platform/kernel/Handles.h"
#include "platform/kernel/WinTypes.h"

// Returns a handle, or 0 (ERROR_INVALID_PARAMETER for counts that are not 0 <= initial <= maximum,
// maximum > 0). When a semaphore of that name exists already (in any process) the handle is to it,
// the counts given are ignored and GetLastError is ERROR_ALREADY_EXISTS; otherwise ERROR_SUCCESS.
// Named semaphores hold at most 64 units. Names are case-sensitive, as on Windows.
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES security, LONG initial_count, LONG maximum_count, LPCSTR name);
// Gives back `count` units this process took by waiting; FALSE with ERROR_TOO_MANY_POSTS when that
// would pass the maximum (for a named semaphore: more than this process holds).
BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previous_count);

namespace orvo::kernel {

// The process number of a process of this user that holds a unit of the named semaphore, as its
// instance name answers for it (its credentials); nullopt when none answers: the units are free or
// held by this process, the holder is stopped with a full queue or is another account's, or the
// handle is no named semaphore. Each call asks every unit's name once.
std::optional<DWORD> NamedSemaphoreHolder(HANDLE semaphore);

}  // namespace orvo::kernel
