#pragma once
// Global memory blocks with the Windows names (used for clipboard data and HGLOBAL streams).
// Threads: any; a block is used by one thread at a time, as on Windows.

#include "platform/kernel/WinTypes.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// Returns 0 on failure (size too large). A size of 0 gives a valid, empty block.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
// Pointer to the block's bytes (nullptr for 0, a freed handle or an empty block).
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
SIZE_T GlobalSize(HGLOBAL mem);
// Returns 0 on success and the handle itself on failure, as Windows does.
HGLOBAL GlobalFree(HGLOBAL mem);

void RtlMoveMemory(void* dst, const void* src, SIZE_T bytes);

namespace orvo::kernel {

// Gives the pages of freed heap memory back to the system, in every thread's heap (glibc keeps them
// otherwise). For after a burst of short-lived allocations, such as a large load; costs a walk of the
// heaps' free lists. Threads: any.
void ReturnFreedMemory();

}  // namespace orvo::kernel
