#include "platform/kernel/Threads.h"

#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/kernel/KernelObject.h"

// Threads: any. A thread object's state (id, suspend count, finished) is guarded by its mutex;
// the new thread and the callers of the handle functions meet there. No other lock is taken.

namespace {

class ThreadObject : public orvo::kernel::KernelObject {
  public:
    ThreadObject(LPTHREAD_START_ROUTINE proc, LPVOID parameter, bool suspended)
        : m_proc(proc), m_parameter(parameter), m_suspend_count(suspended ? 1 : 0) {}

    // Runs on the new thread.
    void Run() {
        {
            std::unique_lock lock(m_mutex);
            m_id = GetCurrentThreadId();
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_suspend_count == 0; });
        }
        m_proc(m_parameter);
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }

    DWORD WaitForId() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_id != 0; });
        return m_id;
    }

    DWORD Wait(DWORD timeout_ms) override {
        std::unique_lock lock(m_mutex);
        auto done = [&] { return m_finished; };
        if (timeout_ms == INFINITE) {
            m_changed.wait(lock, done);
            return WAIT_OBJECT_0;
        }
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), done) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    DWORD Resume() {
        std::lock_guard lock(m_mutex);
        const DWORD previous = m_suspend_count;
        if (m_suspend_count > 0 && --m_suspend_count == 0) m_changed.notify_all();
        return previous;
    }

  private:
    const LPTHREAD_START_ROUTINE m_proc;
    const LPVOID m_parameter;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    DWORD m_id = 0;
    DWORD m_suspend_count;
    bool m_finished = false;
};

void* ThreadEntry(void* arg) {
    // The thread owns one reference to its object, so the object outlives a closed handle.
    std::unique_ptr<std::shared_ptr<ThreadObject>> self(static_cast<std::shared_ptr<ThreadObject>*>(arg));
    (*self)->Run();
    return nullptr;
}

}  // namespace

HANDLE StartThread(LPTHREAD_START_ROUTINE proc, LPVOID parameter, DWORD* thread_id) {
    return CreateThread(nullptr, 0, proc, parameter, 0, thread_id);
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES /*security*/, SIZE_T stack_size, LPTHREAD_START_ROUTINE proc,
                    LPVOID parameter, DWORD flags, DWORD* thread_id) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>(proc, parameter, (flags & CREATE_SUSPENDED) != 0);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stack_size > 0) {
        const SIZE_T minimum = 64 * 1024;
        pthread_attr_setstacksize(&attributes, stack_size < minimum ? minimum : stack_size);
    }
    auto* arg = new std::shared_ptr<ThreadObject>(object);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attributes, ThreadEntry, arg);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        delete arg;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const DWORD id = object->WaitForId();
    if (thread_id) *thread_id = id;
    return orvo::kernel::AddHandle(std::move(object));
}

DWORD ResumeThread(HANDLE thread) {
    auto object = orvo::kernel::LookupHandleAs<ThreadObject>(thread);
    if (!object) return 0xFFFFFFFFu;
    return object->Resume();
}

namespace {

// The calling thread's id, asked of the kernel once per thread: the views check their thread on every
// call, and a system call each time made a large library's album grid fill several times slower. 0
// until asked; the child of a fork asks again (only the forking thread lives on there).
thread_local DWORD t_thread_id = 0;

void ForgetThreadIdInChild() {
    t_thread_id = 0;
}

}  // namespace

DWORD GetCurrentThreadId() {
    static const bool forget_in_child = ::pthread_atfork(nullptr, nullptr, ForgetThreadIdInChild) == 0;
    (void)forget_in_child;
    if (t_thread_id == 0) t_thread_id = static_cast<DWORD>(::gettid());
    return t_thread_id;
}
