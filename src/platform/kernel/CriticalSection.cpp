#include <atomic>
#include <mutex>
#include <new>

#include "platform/kernel/Check.h"
#include "platform/kernel/Threads.h"

// Threads: any. A section's lock is a recursive mutex; its owner and depth are written only by the
// thread that holds the mutex (the owner is atomic so that a stranger's Leave can be detected).

namespace {

struct SectionLock {
    std::recursive_mutex mutex;
    std::atomic<DWORD> owner{0};
    LONG depth = 0;
};

SectionLock* LockOf(LPCRITICAL_SECTION section) {
    ORVO_CHECK(section && section->lock);
    return static_cast<SectionLock*>(section->lock);
}

void Entered(SectionLock* lock) {
    if (lock->depth++ == 0) lock->owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    ORVO_CHECK(section);
    section->lock = new SectionLock;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    SectionLock* lock = LockOf(section);
    lock->mutex.lock();
    Entered(lock);
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    SectionLock* lock = LockOf(section);
    ORVO_CHECK(lock->owner.load(std::memory_order_relaxed) == GetCurrentThreadId() && lock->depth > 0);
    if (--lock->depth == 0) lock->owner.store(0, std::memory_order_relaxed);
    lock->mutex.unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    if (!section || !section->lock) return;
    delete static_cast<SectionLock*>(section->lock);
    section->lock = nullptr;
}
