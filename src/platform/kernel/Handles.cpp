#include "platform/kernel/Handles.h"

#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/kernel/KernelObject.h"

// Threads: any. s_mutex guards the table; it is never held while an object is waited on or
// destroyed (a file's destructor closes its descriptor, a thread's may not block either way).

namespace {

std::mutex s_mutex;
std::unordered_map<uintptr_t, std::shared_ptr<orvo::kernel::KernelObject>>& Table() {
    static auto* table = new std::unordered_map<uintptr_t, std::shared_ptr<orvo::kernel::KernelObject>>;
    return *table;  // never destroyed: detached threads may close handles during exit
}
// Multiples of 4 from 0x100, as Windows hands them out; values are not reused, so a stale handle
// fails instead of reaching a newer object.
uintptr_t s_next = 0x100;

uintptr_t Key(HANDLE handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

}  // namespace

namespace orvo::kernel {

DWORD KernelObject::Wait(DWORD /*timeout_ms*/) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    if (!object) return nullptr;
    std::lock_guard lock(s_mutex);
    const uintptr_t key = s_next;
    s_next += 4;
    Table().emplace(key, std::move(object));
    return reinterpret_cast<HANDLE>(key);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    {
        std::lock_guard lock(s_mutex);
        auto it = Table().find(Key(handle));
        if (it != Table().end()) return it->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle) {
    std::shared_ptr<KernelObject> object;
    std::lock_guard lock(s_mutex);
    auto it = Table().find(Key(handle));
    if (it == Table().end()) return nullptr;
    object = std::move(it->second);
    Table().erase(it);
    return object;
}

}  // namespace orvo::kernel

BOOL CloseHandle(HANDLE handle) {
    // The object is destroyed here, outside the table lock, when this was its last owner.
    std::shared_ptr<orvo::kernel::KernelObject> object = orvo::kernel::RemoveHandle(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
    std::shared_ptr<orvo::kernel::KernelObject> object = orvo::kernel::LookupHandle(handle);
    if (!object) return WAIT_FAILED;
    return object->Wait(timeout_ms);
}
