// Posting, sending and retrieving messages, and dispatching them.
// Threads: PostMessage/SendMessage from any thread; retrieval and dispatch on the calling thread's
// own queue. A cross-thread send waits on the sender's queue, handling the messages sent to the
// sender meanwhile, so two threads sending to each other do not deadlock.

#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/win/Input.h"
#include "platform/win/Timer.h"
#include "platform/win/Window.h"
#include "platform/win/detail/State.h"

using namespace orvo::win;
namespace display = orvo::display;

namespace {

// A 0 and 0 range means no message filter, as in GetMessage and PeekMessage.
bool InRange(UINT message, UINT min, UINT max) {
    if (min == 0 && max == 0) return true;
    return message >= min && message <= max;
}

// A null filter window matches messages for any window, including thread messages with no window.
bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
    if (filter && m.hwnd != filter) return false;
    return InRange(m.message, min, max);
}

bool IsMouseMessage(UINT message) {
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}

// Stamps the message with the tick count and with the pointer position read under the shared
// state's lock.
MSG MakeMsg(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wp;
    m.lParam = lp;
    m.time = GetTickCount();
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    m.pt = s.pointer;
    return m;
}

// One pass over the queue in Windows' order. True with *out filled when something was retrieved.
bool Retrieve(ThreadQueue& q, MSG* out, HWND filter, UINT min, UINT max, UINT flags) {
    // Without PM_REMOVE the message is copied out but left in its queue.
    const bool remove = (flags & PM_REMOVE) != 0;
    for (;;) {
        // Sent messages and queued tasks are handled before anything is retrieved, on every pass,
        // so a thread waiting in a cross-thread send gets its answer even while this thread only
        // peeks.
        HandleIncomingSends(q);
        if (q.media_count.load(std::memory_order_relaxed) != 0) RunDueMediaTimers(q, orvo::clock::NowMs());

        PumpDisplay(false);
        bool got_input = false;
        // The queued counter lets an empty queue skip taking the lock; it counts posted and input
        // messages together.
        if (q.queued.load(std::memory_order_acquire) != 0) {
            std::lock_guard lock(q.mutex);
            for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
                if (!Matches(*it, filter, min, max)) continue;
                *out = *it;
                if (remove) {
                    q.posted.erase(it);
                    --q.queued;
                }
                return true;
            }
            // While a quit is pending no input is handed out: posted messages come first, then
            // WM_QUIT, and input only after the quit is taken.
            if (!q.quit) {
                for (auto it = q.input.begin(); it != q.input.end(); ++it) {
                    if (!Matches(*it, filter, min, max)) continue;
                    *out = *it;
                    if (remove) {
                        q.input.erase(it);
                        --q.queued;
                    }
                    got_input = true;
                    break;
                }
            }
        }
        // The quit is a flag, not a queued message, so it is made up here; with PM_REMOVE the flag
        // is cleared and the quit is seen once.
        if (q.quit) {
            *out = MSG{};
            out->message = WM_QUIT;
            out->wParam = static_cast<WPARAM>(q.quit_code);
            out->time = GetTickCount();
            if (remove) q.quit = false;
            return true;
        }
        if (got_input) {
            // A peek returns input without applying its key or mouse state; that happens once,
            // when it is removed.
            if (!remove) return true;
            ApplyInputState(q, *out);
            // A mouse message that PrepareMouseMessage rejects has already been removed, so the
            // pass starts over for the next message.
            if (IsMouseMessage(out->message) && !PrepareMouseMessage(q, *out)) continue;
            return true;
        }

        if (InRange(WM_PAINT, min, max)) {
            for (size_t i = 0; i < q.paint_windows.size(); ++i) {
                const HWND hwnd = q.paint_windows[i].hwnd;
                const WindowPtr w = q.paint_windows[i].window.lock();
                // Entries whose window is gone, dead or already painted are dropped; --i on 0
                // wraps and the loop's ++i brings it back to 0.
                if (!w || !w->alive.load(std::memory_order_acquire) || !w->needs_paint) {
                    q.paint_windows.erase(q.paint_windows.begin() + static_cast<std::ptrdiff_t>(i));
                    --i;
                    continue;
                }
                // Hidden windows keep their entry but get no WM_PAINT. The entry is not removed
                // here; it goes when the window stops needing paint.
                if (!(w->style & WS_VISIBLE) || (filter && filter != hwnd)) continue;
                *out = MakeMsg(hwnd, WM_PAINT, 0, 0);
                return true;
            }
        }

        // Example: timers due at 100 and 105 checked at 110 are both handed out from the pending
        // list, each with the same 110, before the clock is read again.
        if (InRange(WM_TIMER, min, max) && !q.timers.empty()) {
            // Timers that expired already are handed out before the clock is read again.
            if (q.pending_timers.empty()) {
                q.last_timer_now = orvo::clock::NowMs();
                CheckTimers(q, q.last_timer_now);
            }
            if (TakeTimerMessage(q, filter, out, remove, q.last_timer_now)) return true;
        }
        return false;
    }
}

// Waits until the queue may have something new (wake_seq moved past `seq`) or timeout_ms passes.
void WaitForWork(ThreadQueue& q, uint64_t seq, int64_t timeout_ms) {
    // On the display thread with a backend that can wait, the wait happens in the backend so
    // display events also end it; any other thread waits on the queue's condition variable.
    display::Backend* b = display::Existing();
    if (b && b->CanWait() && display::IsDisplayThread()) {
        q.waiting_in_backend.store(true);
        // The alarm of quiet timers' beats is watched by the wait itself where the backend can.
        BeatAlarm* alarm = q.beat_alarm.get();
        const int alarm_fd = alarm && b->CanWatchFd() ? alarm->Fd() : -1;
        if (alarm) alarm->SetWatched(alarm_fd >= 0);
        bool changed;
        {
            std::lock_guard lock(q.mutex);
            // A wake that came after the caller read `seq` has already moved wake_seq, so no wait
            // happens at all; this is what keeps a post landing between Retrieve and this wait
            // from being missed.
            changed = q.wake_seq != seq;
        }
        // Negative means no timeout; larger values are capped at 1 << 30 ms to fit an int.
        const int timeout = timeout_ms < 0 ? -1 : static_cast<int>(std::min<int64_t>(timeout_ms, 1 << 30));
        if (!changed && alarm_fd >= 0) {
            if (b->WatchedWait(timeout, alarm_fd)) alarm->Consume();
        } else if (!changed) {
            b->Wait(timeout);
        }
        q.waiting_in_backend.store(false);
        // Events the backend gathered during the wait are taken in before returning.
        PumpDisplay(true);
        return;
    }
    std::unique_lock lock(q.mutex);
    auto pred = [&] { return q.wake_seq != seq; };
    if (timeout_ms < 0) {
        q.cv.wait(lock, pred);
    } else {
        q.cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), pred);
    }
}

uint64_t ReadSeq(ThreadQueue& q) {
    std::lock_guard lock(q.mutex);
    return q.wake_seq;
}

// Milliseconds until the earliest timer or media timer: due at 1050 with the clock at 1000 gives
// 50, an overdue one gives 0, and none at all, or a manual clock, gives -1 (wait with no timeout).
int64_t WaitTimeout(ThreadQueue& q) {
    uint64_t due = NextTimerDue(q);
    {
        std::lock_guard lock(q.mutex);
        for (const auto& t : q.media_timers) due = std::min(due, t.due);
    }
    if (due == UINT64_MAX || orvo::clock::IsManual()) return -1;
    const uint64_t now = orvo::clock::NowMs();
    return due > now ? static_cast<int64_t>(due - now) : 0;
}

// Queues the message on the window's thread and waits until that thread has run it, handling
// messages sent to this thread meanwhile. Returns 0 at once when the target queue is dead.
LRESULT SendCrossThread(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp) {
    QueuePtr me = CurrentQueue();
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = w->hwnd;
    sent->msg = msg;
    sent->wp = wp;
    sent->lp = lp;
    sent->sender = me;
    {
        std::lock_guard lock(w->queue->mutex);
        if (w->queue->dead) return 0;
        w->queue->incoming.push_back(sent);
        w->queue->has_incoming.store(true);
    }
    WakeQueue(*w->queue);
    for (;;) {
        uint64_t seq;
        {
            std::lock_guard lock(me->mutex);
            // `done` is read under this thread's own mutex because the receiver writes it under
            // that same mutex.
            if (sent->done) break;
            seq = me->wake_seq;
        }
        HandleIncomingSends(*me);
        std::unique_lock lock(me->mutex);
        // Wakes for the reply or for any other wake of this queue; the loop then handles incoming
        // sends again before waiting once more.
        me->cv.wait(lock, [&] { return sent->done || me->wake_seq != seq; });
        if (sent->done) break;
    }
    return sent->result;
}

}  // namespace

namespace orvo::win {

// Messages whose lParam points into the sender's memory. Posts refuse them with
// ERROR_MESSAGE_SYNC_ONLY, and a send to a foreign window refuses them too.
bool CarriesPointer(UINT msg) {
    switch (msg) {
        case WM_CREATE:
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETMINMAXINFO:
        case WM_WINDOWPOSCHANGING:
        case WM_WINDOWPOSCHANGED:
        case WM_COPYDATA:
        case WM_NOTIFY:
        case WM_STYLECHANGING:
        case WM_STYLECHANGED:
        case WM_NCCREATE:
        case WM_NCCALCSIZE:
        case WM_SIZING:
        case WM_MOVING:
            return true;
        default:
            return false;
    }
}

// Returns 0 without a call when the window has no procedure or is no longer alive.
LRESULT CallProc(const WindowPtr& window, UINT msg, WPARAM wp, LPARAM lp) {
    WNDPROC proc = window->proc;
    if (!proc || !window->alive.load()) return 0;
    return proc(window->hwnd, msg, wp, lp);
}

// Tasks run on the queue's thread, before any sent message, the next time it handles incoming
// sends; the wake_seq bump ends a wait that has already begun.
void RunOnQueue(ThreadQueue& queue, std::function<void()> task) {
    {
        std::lock_guard lock(queue.mutex);
        queue.tasks.push_back(std::move(task));
        queue.has_tasks.store(true);
        ++queue.wake_seq;
    }
    NotifyQueueWaiters(queue);
}

void HandleIncomingSends(ThreadQueue& q) {
    // The atomic flags let the common empty case pass without locking; each task and each sent
    // message is run with the lock released, so it may itself post, send or queue more work.
    while (q.has_tasks.load(std::memory_order_acquire)) {
        std::function<void()> task;
        {
            std::lock_guard lock(q.mutex);
            if (q.tasks.empty()) {
                q.has_tasks.store(false);
                break;
            }
            task = std::move(q.tasks.front());
            q.tasks.pop_front();
            if (q.tasks.empty()) q.has_tasks.store(false);
        }
        task();
    }
    while (q.has_incoming.load(std::memory_order_acquire)) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard lock(q.mutex);
            if (q.incoming.empty()) {
                q.has_incoming.store(false);
                return;
            }
            sent = q.incoming.front();
            q.incoming.pop_front();
            if (q.incoming.empty()) q.has_incoming.store(false);
        }
        LRESULT result = 0;
        // A message for a window destroyed meanwhile answers 0 but still completes, so the sender
        // never waits forever.
        if (WindowPtr w = Find(sent->hwnd)) {
            result = CallProc(w, sent->msg, sent->wp, sent->lp);
        }
        {
            std::lock_guard lock(sent->sender->mutex);
            sent->result = result;
            sent->done = true;
        }
        WakeQueue(*sent->sender);
    }
}

void PostToQueue(ThreadQueue& queue, const MSG& msg) {
    {
        std::lock_guard lock(queue.mutex);
        queue.posted.push_back(msg);
        // queued and wake_seq move together under the lock, matching what Retrieve and WaitForWork
        // read.
        ++queue.queued;
        ++queue.wake_seq;
    }
    NotifyQueueWaiters(queue);
}

void PostInput(ThreadQueue& queue, const MSG& msg) {
    {
        std::lock_guard lock(queue.mutex);
        // Moves coalesce, as on Windows: a queued move of the same window and buttons is updated.
        if (msg.message == WM_MOUSEMOVE && !queue.input.empty()) {
            MSG& last = queue.input.back();
            if (last.message == WM_MOUSEMOVE && last.hwnd == msg.hwnd && last.wParam == msg.wParam) {
                last = msg;
                return;
            }
        }
        queue.input.push_back(msg);
        ++queue.queued;
        ++queue.wake_seq;
    }
    NotifyQueueWaiters(queue);
}

}  // namespace orvo::win

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
    if (!msg) return FALSE;
    ThreadQueue& q = CurrentQueueRef();
    // A filter window that does not exist fails with ERROR_INVALID_WINDOW_HANDLE rather than
    // retrieving nothing.
    if (hwnd && !Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!Retrieve(q, msg, hwnd, filter_min, filter_max, remove)) return FALSE;
    // last_message is recorded only for a message that was actually removed.
    if (remove & PM_REMOVE) q.last_message = *msg;
    return TRUE;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
    return PeekMessageW(msg, hwnd, filter_min, filter_max, remove);
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max) {
    // -1 for a null message or an unknown filter window, FALSE for WM_QUIT, TRUE otherwise.
    if (!msg) return -1;
    ThreadQueue& q = CurrentQueueRef();
    if (hwnd && !Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    for (;;) {
        // The sequence is read before Retrieve, so anything arriving during that pass ends the
        // following wait at once.
        const uint64_t seq = ReadSeq(q);
        if (Retrieve(q, msg, hwnd, filter_min, filter_max, PM_REMOVE)) {
            q.last_message = *msg;
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        WaitForWork(q, seq, WaitTimeout(q));
    }
}

namespace orvo::win {

// Returns as soon as anything is retrievable or the wait ends; it removes nothing. Example: a
// timer due in 30 with timeout 100 waits 30; no timer with timeout 100 waits 100; timeout -1 keeps
// the timer's wait.
void WaitForMessageFor(int64_t timeout_ms) {
    ThreadQueue& q = CurrentQueueRef();
    const uint64_t seq = ReadSeq(q);
    MSG probe;
    if (Retrieve(q, &probe, nullptr, 0, 0, PM_NOREMOVE)) return;
    int64_t wait = WaitTimeout(q);
    if (timeout_ms >= 0 && (wait < 0 || wait > timeout_ms)) wait = timeout_ms;
    WaitForWork(q, seq, wait);
}

}  // namespace orvo::win

// Same as WaitForMessageFor with no cap of its own; it always returns TRUE.
BOOL WaitMessage() {
    QueuePtr q = CurrentQueue();
    const uint64_t seq = ReadSeq(*q);
    MSG probe;
    if (Retrieve(*q, &probe, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
    WaitForWork(*q, seq, WaitTimeout(*q));
    return TRUE;
}

// Only control characters are made here: Backspace, Tab, Enter and Escape, plus Ctrl with a letter
// (Ctrl+C gives 3). Ctrl+Tab gives 0 and so no WM_CHAR. The key state is the high bit of the
// queue's key table.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    ThreadQueue& q = CurrentQueueRef();
    const bool ctrl = (q.keys[VK_CONTROL] & 0x80) != 0;
    const bool alt = (q.keys[VK_MENU] & 0x80) != 0;
    const auto vk = static_cast<int>(msg->wParam & 0xFF);
    WPARAM ch = 0;
    switch (vk) {
        case VK_BACK:
            ch = ctrl ? 127 : 8;
            break;
        case VK_TAB:
            ch = ctrl ? 0 : 9;
            break;
        case VK_RETURN:
            ch = ctrl ? 10 : 13;
            break;
        case VK_ESCAPE:
            ch = 27;
            break;
        default:
            if (ctrl && !alt && vk >= 'A' && vk <= 'Z') ch = static_cast<WPARAM>(vk - 'A' + 1);
            break;
    }
    if (ch == 0) return FALSE;
    MSG out = *msg;
    out.message = WM_CHAR;
    out.wParam = ch;
    // Posted messages are retrieved before input, so the WM_CHAR comes before any later key
    // message.
    PostToQueue(q, out);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    // A WM_TIMER carrying a procedure is called directly, with the tick count as its last
    // argument, and only while that timer still exists with that same procedure.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only a live timer's own procedure is called (a stale WM_TIMER after KillTimer is dropped).
        ThreadQueue& q = CurrentQueueRef();
        const auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        auto it = q.timers.find({msg->hwnd, msg->wParam});
        if (it == q.timers.end() || it->second->proc != proc) return 0;
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    WindowPtr w = Find(msg->hwnd);
    // Messages for unknown windows or windows owned by another thread are dropped and answer 0.
    if (!w || w->queue->thread_id != CurrentThreadNumber()) return 0;
    if (msg->message == WM_TIMER) {
        // A plain WM_TIMER for a killed timer is dropped as well.
        if (!w->queue->timers.count({msg->hwnd, msg->wParam})) return 0;
    }
    return CallProc(w, msg->message, msg->wParam, msg->lParam);
}

LRESULT DispatchMessageA(const MSG* msg) {
    return DispatchMessageW(msg);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (CarriesPointer(msg)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    if (!hwnd) {
        // A null window posts a thread message to the caller's own queue.
        PostToQueue(*CurrentQueue(), MakeMsg(nullptr, msg, wp, lp));
        return TRUE;
    }
    if (IsForeignHandle(hwnd)) return PostRemote(hwnd, msg, wp, lp);
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PostToQueue(*w->queue, MakeMsg(hwnd, msg, wp, lp));
    return TRUE;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return PostMessageW(hwnd, msg, wp, lp);
}

BOOL PostThreadMessageW(DWORD thread_id, UINT msg, WPARAM wp, LPARAM lp) {
    if (CarriesPointer(msg)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    // The caller's own id uses its current queue; any other id must name an existing queue, else
    // ERROR_INVALID_PARAMETER.
    QueuePtr q = thread_id == CurrentThreadNumber() ? CurrentQueue() : FindQueue(thread_id);
    if (!q) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PostToQueue(*q, MakeMsg(nullptr, msg, wp, lp));
    return TRUE;
}

// Only flags the queue and wakes it; Retrieve turns the flag into WM_QUIT after the posted
// messages. A second call before retrieval just replaces the exit code.
void PostQuitMessage(int exit_code) {
    QueuePtr q = CurrentQueue();
    q->quit = true;
    q->quit_code = exit_code;
    WakeQueue(*q);
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (IsForeignHandle(hwnd)) {
        // Another program's window: the message travels as a post and 0 comes back at once, so a
        // program that hangs never hangs the sender. Nothing that carries a pointer can travel.
        if (CarriesPointer(msg)) {
            SetLastError(ERROR_MESSAGE_SYNC_ONLY);
            return 0;
        }
        PostRemote(hwnd, msg, wp, lp);
        return 0;
    }
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // On the window's own thread the procedure is called directly, with no queueing.
    if (w->queue->thread_id == CurrentThreadNumber()) return CallProc(w, msg, wp, lp);
    return SendCrossThread(w, msg, wp, lp);
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Window procedures here are all Unicode: the text messages convert from and to the ANSI page.
    if (msg == WM_SETTEXT && lp) {
        const std::u16string wide = orvo::cp::AnsiToWide(reinterpret_cast<const char*>(lp));
        // The converted text lives until SendMessageW returns, which is as long as the procedure
        // may use the pointer.
        return SendMessageW(hwnd, msg, wp, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    // The text is fetched into a 4096-character wide buffer, converted, then cut to wp - 1 bytes
    // plus a terminator: wp = 5 with "Hello world" copies "Hell" and returns 4.
    if (msg == WM_GETTEXT && lp && wp > 0) {
        std::u16string wide(4096, u'\0');
        const LRESULT n = SendMessageW(hwnd, msg, wide.size(), reinterpret_cast<LPARAM>(wide.data()));
        wide.resize(static_cast<size_t>(std::max<LRESULT>(n, 0)));
        const std::string ansi = orvo::cp::WideToAnsi(wide);
        const size_t count = std::min(ansi.size(), static_cast<size_t>(wp - 1));
        auto* dst = reinterpret_cast<char*>(lp);
        std::copy_n(ansi.data(), count, dst);
        dst[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    return SendMessageW(hwnd, msg, wp, lp);
}

UINT RegisterWindowMessageW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Names are case-folded, so names differing only in case get the same id.
    const std::u16string folded = FoldCase(WideFromPtr(name));
    State& s = GetState();
    {
        std::lock_guard lock(s.mutex);
        auto it = s.registered_messages.find(folded);
        if (it != s.registered_messages.end()) return it->second;
    }
    // Shared registration runs outside the lock; emplace keeps an entry another thread added
    // meanwhile, so both callers get one id.
    UINT id = RegisterSharedMessage(folded);
    std::lock_guard lock(s.mutex);
    // Without the shared table, numbers count down from the top so they stay clear of shared ones.
    if (id == 0) id = 0xFFFFu - static_cast<UINT>(s.registered_messages.size());
    return s.registered_messages.emplace(folded, id).first->second;
}

UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Converted from the ANSI page and then registered as a wide name, so both forms of a name
    // share an id.
    const std::u16string wide = orvo::cp::AnsiToWide(name);
    return RegisterWindowMessageW(wide.c_str());
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // A null procedure answers 0 rather than being called.
    if (!proc) return 0;
    return proc(hwnd, msg, wp, lp);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Procedures here are all Unicode, so the ANSI form passes the arguments unchanged.
    return CallWindowProcW(proc, hwnd, msg, wp, lp);
}
