#pragma once
// The objects behind kernel handles and the process-wide handle table (kernel-internal).
// Threads: any. The table is guarded by one mutex in Handles.cpp; objects are shared_ptrs, so a
// handle closed on one thread stays valid for a call already running on another.

#include <memory>

#include "platform/kernel/WinTypes.h"

namespace orvo::kernel {

class KernelObject {
  public:
    virtual ~KernelObject() = default;
    // See WaitForSingleObject. The default is an object that cannot be waited on.
    virtual DWORD Wait(DWORD timeout_ms);
};

// A new handle for the object (never 0, never a pseudo-handle, never reused); 0 when out of memory.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// The object of an open handle; nullptr and ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// Removes the handle from the table and returns its object (nullptr when it was not open).
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle);

// The object of an open handle when it is a T; nullptr and ERROR_INVALID_HANDLE otherwise.
template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    auto typed = std::dynamic_pointer_cast<T>(LookupHandle(handle));
    if (!typed) SetLastError(ERROR_INVALID_HANDLE);
    return typed;
}

}  // namespace orvo::kernel
