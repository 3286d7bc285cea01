/*
 * Moves tasks onto the UI thread through a hidden window. Post and Run append to s_pending under
 * s_mutex and call WakeLocked, which posts the registered wake-up message to s_window. The window
 * procedure runs inside whatever message loop the UI thread is in, and it calls RunPending to
 * drain the list in order. s_wake_posted stops repeated posts while a wake-up is outstanding.
 * Nothing is drained until Attach has created the window.
 */
#include "framework/UiTaskQueue.h"

#include <deque>
#include <mutex>

#include "platform/kernel/Log.h"
#include "platform/kernel/Threads.h"
#include "platform/win/User.h"

// Threads: s_mutex guards s_pending, s_wake_posted, s_window and s_ui_thread. Tasks run outside it.

namespace {

constexpr char16_t kClassName[] = u"Orvo.UiTaskQueue";
constexpr char16_t kWakeMessageName[] = u"Orvo.UiTaskQueue.Run";

std::mutex s_mutex;
std::deque<UiTaskQueue::Task> s_pending;
bool s_wake_posted = false;  // a wake-up is on its way to the window and not handled yet
HWND s_window = nullptr;
DWORD s_ui_thread = 0;
UINT s_wake_message = 0;

LRESULT QueueWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The msg != 0 test keeps message 0 from matching while no wake-up message has been registered
    // yet.
    if (msg != 0 && msg == s_wake_message) {
        UiTaskQueue::RunPending();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// With s_mutex held: asks the window for a run unless one is asked for already.
void WakeLocked() {
    // No window means the tasks wait for Attach; a wake-up already in flight will drain
    // everything, so one is enough.
    if (s_window == nullptr || s_wake_posted || s_pending.empty()) return;
    if (PostMessageW(s_window, s_wake_message, 0, 0)) {
        s_wake_posted = true;
    } else {
        // The flag stays false here, so the next Post, Run or Attach tries to post again.
        OrvoLog("tasks", "cannot wake the UI thread (error %u)", static_cast<unsigned>(GetLastError()));
    }
}

}  // namespace

bool UiTaskQueue::Attach() {
    if (s_wake_message == 0) s_wake_message = RegisterWindowMessageW(reinterpret_cast<LPCWSTR>(kWakeMessageName));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = QueueWindowProc;
    wc.lpszClassName = reinterpret_cast<LPCWSTR>(kClassName);
    RegisterClassExW(&wc);  // fails harmlessly when registered by an earlier Attach
    HWND window = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(kClassName), reinterpret_cast<LPCWSTR>(u""), 0, 0, 0, 0,
                                  0, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        OrvoLog("tasks", "cannot create the task window (error %u)", static_cast<unsigned>(GetLastError()));
        return false;
    }
    HWND old = nullptr;
    {
        std::lock_guard lock(s_mutex);
        old = s_window;
        s_window = window;
        s_ui_thread = GetCurrentThreadId();
        // A wake-up posted to the old window dies with it, so the flag is reset and WakeLocked
        // posts afresh for any tasks queued before this Attach.
        s_wake_posted = false;
        WakeLocked();
    }
    if (old != nullptr) DestroyWindow(old);
    return true;
}

void UiTaskQueue::Detach() {
    HWND old = nullptr;
    {
        std::lock_guard lock(s_mutex);
        old = s_window;
        s_window = nullptr;
        s_ui_thread = 0;
        s_wake_posted = false;
        s_pending.clear();
    }
    if (old != nullptr) DestroyWindow(old);
}

void UiTaskQueue::Post(Task task) {
    if (!task) return;
    std::lock_guard lock(s_mutex);
    s_pending.push_back(std::move(task));
    WakeLocked();
}

void UiTaskQueue::Run(Task task) {
    if (!task) return;
    {
        std::lock_guard lock(s_mutex);
        // Only when nothing is pending, so a direct run never overtakes tasks that were added
        // before it.
        const bool direct = s_ui_thread != 0 && s_ui_thread == GetCurrentThreadId() && s_pending.empty();
        if (!direct) {
            s_pending.push_back(std::move(task));
            WakeLocked();
            return;
        }
    }
    task();
}

std::size_t UiTaskQueue::RunPending() {
    std::size_t ran = 0;
    while (true) {
        Task task;
        {
            std::lock_guard lock(s_mutex);
            // Cleared on every pass, so a task added while another runs posts its own wake-up.
            // That wake-up usually finds the list already drained by this loop and runs nothing.
            s_wake_posted = false;
            if (s_pending.empty()) break;
            task = std::move(s_pending.front());
            s_pending.pop_front();
        }
        task();
        ++ran;
    }
    return ran;
}

bool UiTaskQueue::IsUiThread() {
    std::lock_guard lock(s_mutex);
    return s_ui_thread != 0 && s_ui_thread == GetCurrentThreadId();
}

std::size_t UiTaskQueue::PendingCount() {
    std::lock_guard lock(s_mutex);
    return s_pending.size();
}
