/*
 * Implements Windows-style events, auto- or manual-reset, each as a kernel object with a mutex, a
 * condition variable and a signalled flag. CreateEventA either makes an anonymous event or looks a
 * name up in a process-wide map of weak pointers, so that creating a name again while that event
 * is alive returns a new handle to the same object. SetEvent and ResetEvent look the handle up as
 * an event and change its flag; Wait blocks on the condition variable until the flag is set or the
 * timeout passes.
 */
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Threads.h"

// Threads: any. s_names_mutex guards the map of named events; each event guards its state with its
// own mutex. Order: names, then event.

namespace {

class EventObject : public orvo::kernel::KernelObject {
  public:
    EventObject(bool manual_reset, bool signalled) : m_manual_reset(manual_reset), m_signalled(signalled) {}

    DWORD Wait(DWORD timeout_ms) override {
        std::unique_lock lock(m_mutex);
        auto ready = [&] { return m_signalled; };
        if (timeout_ms == INFINITE) {
            m_changed.wait(lock, ready);
        } else if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) {
            return WAIT_TIMEOUT;
        }
        // The flag is cleared under the mutex, so only the first woken waiter sees it set; the
        // rest go back to waiting.
        if (!m_manual_reset) m_signalled = false;  // an auto-reset event lets one waiter through
        return WAIT_OBJECT_0;
    }

    void Set(bool signalled) {
        std::lock_guard lock(m_mutex);
        m_signalled = signalled;
        // Resetting wakes no one, since no waiter is waiting for the flag to clear.
        if (signalled) m_changed.notify_all();
    }

  private:
    const bool m_manual_reset;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled;
};

std::mutex s_names_mutex;
std::map<std::string, std::weak_ptr<EventObject>>& Names() {
    // Never deleted, so lookups still work while other statics are being destroyed.
    static auto* names = new std::map<std::string, std::weak_ptr<EventObject>>;
    return *names;
}

BOOL SetState(HANDLE event, bool signalled) {
    auto object = orvo::kernel::LookupHandleAs<EventObject>(event);
    if (!object) return FALSE;
    object->Set(signalled);
    return TRUE;
}

}  // namespace

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES /*security*/, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
    if (!name || !*name) {
        HANDLE handle = orvo::kernel::AddHandle(std::make_shared<EventObject>(manual_reset, initial_state));
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    std::lock_guard lock(s_names_mutex);
    // The map holds weak pointers, so a name alone keeps no event alive; an expired slot is reused
    // by the next create of that name.
    std::weak_ptr<EventObject>& slot = Names()[name];
    if (auto existing = slot.lock()) {
        // The manual_reset and initial_state arguments are ignored when the name already exists.
        HANDLE handle = orvo::kernel::AddHandle(existing);
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    auto event = std::make_shared<EventObject>(manual_reset, initial_state);
    slot = event;
    HANDLE handle = orvo::kernel::AddHandle(std::move(event));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL SetEvent(HANDLE event) {
    return SetState(event, true);
}

BOOL ResetEvent(HANDLE event) {
    return SetState(event, false);
}
