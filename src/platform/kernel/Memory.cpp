/*
 * Emulates handle-based global memory. Each handle is the address of a heap Block, which holds a
 * byte vector and a lock count, and is listed in s_blocks so that every call can reject handles it
 * did not hand out. GlobalLock returns the vector's data, so a GlobalReAlloc that grows the block
 * may move the bytes and leave earlier pointers stale. The lock count only changes what
 * GlobalUnlock returns; GlobalFree frees a block whether or not it is locked.
 */
#include "platform/kernel/Memory.h"

#include <malloc.h>

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

// Threads: any. The table of live blocks is guarded by s_mutex; the bytes of one block are not.

namespace {

struct Block {
    std::vector<unsigned char> bytes;
    int locks = 0;
};

std::mutex s_mutex;
std::unordered_map<HGLOBAL, Block*> s_blocks;

Block* Find(HGLOBAL mem) {
    auto it = s_blocks.find(mem);
    return it == s_blocks.end() ? nullptr : it->second;
}

// 2^40 bytes; larger requests are refused with ERROR_NOT_ENOUGH_MEMORY before any allocation is
// tried.
constexpr SIZE_T kMaxBlock = SIZE_T{1} << 40;

}  // namespace

HGLOBAL GlobalAlloc(UINT /*flags*/, SIZE_T bytes) {
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* block = new (std::nothrow) Block;
    if (!block) return nullptr;
    block->bytes.assign(bytes, 0);  // always zeroed: GMEM_ZEROINIT or not, stale bytes help nobody
    std::lock_guard lock(s_mutex);
    // The handle is the Block's own address, so no two live blocks can share a handle.
    HGLOBAL handle = block;
    s_blocks.emplace(handle, block);
    return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT /*flags*/) {
    std::lock_guard lock(s_mutex);
    Block* block = Find(mem);
    if (!block || bytes > kMaxBlock) {
        SetLastError(block ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // When the block grows, the new bytes are zeroed and the data may move.
    block->bytes.resize(bytes, 0);
    return mem;
}

LPVOID GlobalLock(HGLOBAL mem) {
    std::lock_guard lock(s_mutex);
    Block* block = Find(mem);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An empty vector has no usable data pointer, so a block of size 0 locks to nullptr without
    // counting a lock.
    if (block->bytes.empty()) return nullptr;
    ++block->locks;
    return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL mem) {
    std::lock_guard lock(s_mutex);
    Block* block = Find(mem);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (block->locks > 0) --block->locks;
    SetLastError(ERROR_SUCCESS);
    // TRUE while locks remain; FALSE together with ERROR_SUCCESS means the count reached zero,
    // which callers tell apart from a bad handle through GetLastError.
    return block->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL mem) {
    std::lock_guard lock(s_mutex);
    Block* block = Find(mem);
    return block ? block->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    std::lock_guard lock(s_mutex);
    auto it = s_blocks.find(mem);
    if (it == s_blocks.end()) {
        // Freeing a null handle returns null, as a success, and leaves the last error alone.
        if (!mem) return nullptr;
        SetLastError(ERROR_INVALID_HANDLE);
        return mem;
    }
    delete it->second;
    s_blocks.erase(it);
    return nullptr;
}

void RtlMoveMemory(void* dst, const void* src, SIZE_T bytes) {
    if (bytes) std::memmove(dst, src, bytes);
}

namespace orvo::kernel {

void ReturnFreedMemory() {
    (void)malloc_trim(0);
}

}  // namespace orvo::kernel
