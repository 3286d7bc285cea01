// Window, thread and multimedia timers on the kernel clock.
// Threads: a thread's timers live in its queue and are touched by that thread only, except the
// multimedia timers, which timeKillEvent may stop from any thread (queue mutex, then State::mutex
// for the id registry, never both at once).

#include "platform/win/Timer.h"

#include <algorithm>
#include <utility>

#include "platform/kernel/Clock.h"
#include "platform/win/Window.h"
#include "platform/win/detail/State.h"

using namespace orvo::win;

namespace orvo::win {

namespace {

// The pending flag keeps at most one WM_TIMER queued per timer, however many beats pass.
// TakeTimerMessage clears the flag when it removes the message, and SetTimer clears it when the
// timer is replaced.
void Pend(ThreadQueue& q, Timer& t) {
    if (t.pending) return;
    t.pending = true;
    q.pending_timers.push_back(&t);
}

// A quiet timer's beats up to `now`: each counted, the last handed out when the quiet ends at it.
// Returns when the thread is to look at the timer again.
uint64_t CheckQuietTimer(ThreadQueue& q, Timer& t, uint64_t now) {
    // The beats from due through now are counted. Example: due 100, period 30, now 175 gives beats
    // (75/30)+1 = 3 (100, 130 and 160), last 160, and the next due 190.
    if (now >= t.due) {
        const uint64_t beats = (now - t.due) / t.period + 1;
        const uint64_t last = t.due + (beats - 1) * t.period;
        t.due = last + t.period;
        // The quiet ends at the last beat passed if that beat reached wake_by, or if a raise not
        // yet taken is for that beat or an earlier one.
        if (last >= t.wake_by || (t.waker && t.waker->RaisedBy(last))) {
            t.quiet = false;
            // The last beat goes out as a WM_TIMER, so only the ones before it count as quiet.
            t.quiet_beats += beats - 1;
            Pend(q, t);
            // Delivered drops every raise so far, moves the waker to the new due and marks it as
            // not quiet.
            if (t.waker) t.waker->Delivered(t.due);
            return t.due;
        }
        t.quiet_beats += beats;
        // The waker's beat is kept in step, so a later Raise picks its beat from this due and arms
        // the alarm.
        if (t.waker) t.waker->SetBeat(t.due, true);
    }
    // A raise for a later beat is handed out then.
    const uint64_t raised = t.waker ? t.waker->RaisedBeat() : 0;
    // A pending raise makes the next look its beat, no earlier than due and no later than wake_by.
    // Example: due 190, raised 250, wake_by 400 gives 250. With no raise the next look is wake_by.
    return raised != 0 ? std::min(t.wake_by, std::max(raised, t.due)) : t.wake_by;
}

}  // namespace

// Scans the thread's timers only when next_timer_check has come, pending each due one and storing
// the earliest next moment in next_timer_check.
void CheckTimers(ThreadQueue& q, uint64_t now) {
    if (q.beat_alarm) {
        // A raise since the last look may bring a quiet timer's beat forward.
        const uint64_t raises = q.beat_alarm->Raises();
        if (raises != q.seen_raises) {
            q.seen_raises = raises;
            // Setting the check to 0 forces a full scan on this call.
            q.next_timer_check = 0;
        }
    }
    if (now < q.next_timer_check) return;
    // With no timers the next check stays UINT64_MAX, so timers end no wait.
    uint64_t next = UINT64_MAX;
    for (auto& [key, t] : q.timers) {
        if (t->quiet) {
            next = std::min(next, CheckQuietTimer(q, *t, now));
            continue;
        }
        if (now >= t->due) {
            Pend(q, *t);
            t->due += t->period;
            // Example: due 100, period 30, now 500 gives 130, which is not after now, so due
            // becomes 530 and the missed beats are dropped.
            if (t->due <= now) t->due = now + t->period;  // no backlog after a long wait
            if (t->waker) t->waker->Delivered(t->due);
        }
        next = std::min(next, t->due);
    }
    q.next_timer_check = next;
}

// Hands out the first pending timer in queue order, limited to the filter window when one is
// given. Without remove it only peeks and leaves the timer pending. wParam carries the id, lParam
// the procedure, and time is the millisecond clock cut to a DWORD.
bool TakeTimerMessage(ThreadQueue& q, HWND filter, MSG* out, bool remove, uint64_t now) {
    for (auto it = q.pending_timers.begin(); it != q.pending_timers.end(); ++it) {
        Timer* t = *it;
        if (filter && t->hwnd != filter) continue;
        MSG m{};
        m.hwnd = t->hwnd;
        m.message = WM_TIMER;
        m.wParam = t->id;
        m.lParam = reinterpret_cast<LPARAM>(t->proc);
        m.time = static_cast<DWORD>(now);
        *out = m;
        if (remove) {
            t->pending = false;
            if (it == q.pending_timers.begin()) {
                q.pending_timers.pop_front();
            } else {
                q.pending_timers.erase(it);
            }
        }
        return true;
    }
    return false;
}

// 0 means the timers are looked at on the next retrieval, and UINT64_MAX means no timer is due.
uint64_t NextTimerDue(ThreadQueue& q) {
    return q.next_timer_check;
}

namespace {

// Called before a Timer is erased or reused, so pending_timers never keeps a pointer to it.
void Unpend(ThreadQueue& q, Timer* t) {
    auto it = std::find(q.pending_timers.begin(), q.pending_timers.end(), t);
    if (it != q.pending_timers.end()) q.pending_timers.erase(it);
}

}  // namespace

// Timer keys are (hwnd, id) pairs, and every pair of this window is removed.
void KillWindowTimers(ThreadQueue& q, HWND hwnd) {
    for (auto it = q.timers.begin(); it != q.timers.end();) {
        if (it->first.first == hwnd) {
            Unpend(q, it->second.get());
            it = q.timers.erase(it);
        } else {
            ++it;
        }
    }
    if (q.timers.empty()) q.next_timer_check = UINT64_MAX;
}

// Collects the due callbacks under the queue mutex. It then drops the finished one-shot ids from
// the registry under State::mutex, with the queue mutex already released, which keeps the two
// locks apart. The callbacks run with no lock held, so they may set or kill media timers. Returns
// whether any callback ran.
bool RunDueMediaTimers(ThreadQueue& q, uint64_t now) {
    struct Call {
        LPTIMECALLBACK callback;
        UINT id;
        DWORD_PTR user;
    };
    std::vector<Call> calls;
    std::vector<UINT> finished;
    // The relaxed count read lets threads with no media timers skip the mutex.
    if (q.media_count.load(std::memory_order_relaxed) == 0) return false;
    {
        std::lock_guard lock(q.mutex);
        if (q.media_timers.empty()) return false;
        for (auto it = q.media_timers.begin(); it != q.media_timers.end();) {
            if (now < it->due) {
                ++it;
                continue;
            }
            calls.push_back({it->callback, it->id, it->user});
            if (it->periodic) {
                it->due += it->period;
                // Same catch-up as for window timers: a late periodic timer fires once and moves
                // to the next period after now.
                if (it->due <= now) it->due = now + it->period;
                ++it;
            } else {
                finished.push_back(it->id);
                it = q.media_timers.erase(it);
                --q.media_count;
            }
        }
    }
    if (!finished.empty()) {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        for (UINT id : finished) s.media_timer_owners.erase(id);
    }
    // The message and both extra parameters are passed as 0.
    for (const Call& c : calls) c.callback(c.id, 0, c.user, 0, 0);
    return !calls.empty();
}

}  // namespace orvo::win

// A window timer is kept in the window's queue, but only for a window of the calling thread,
// through FindOwn. A thread timer is kept in the current queue.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
    QueuePtr q;
    if (hwnd) {
        WindowPtr w = FindOwn(hwnd);
        if (!w) return 0;
        q = w->queue;
    } else {
        q = CurrentQueue();
    }
    // Example: 0 ms becomes 10, and any larger value is limited to 0x7FFFFFFF.
    const uint64_t period = std::clamp<uint64_t>(elapse_ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    // An id of 0, or one the thread does not have, gets a fresh id. A known id is replaced in
    // place.
    if (!hwnd && (id == 0 || !q->timers.count({nullptr, id}))) {
        // A new thread timer: a fresh id unique in the thread.
        do {
            id = ++q->next_thread_timer_id;
            // On counter wraparound the id restarts at a fixed non-zero value, and the loop skips
            // ids still in use.
            if (id == 0) id = q->next_thread_timer_id = 0x7FF0;
        } while (q->timers.count({nullptr, id}));
    }
    // operator[] makes an empty slot for a new key. An existing timer is unpended and reused with
    // all its fields reset below.
    auto& slot = q->timers[{hwnd, id}];
    if (slot) {
        Unpend(*q, slot.get());
    } else {
        slot = std::make_unique<Timer>();
    }
    slot->hwnd = hwnd;
    slot->id = id;
    slot->proc = proc;
    slot->period = period;
    slot->due = orvo::clock::NowMs() + period;
    slot->pending = false;
    slot->quiet = false;
    slot->quiet_beats = 0;
    if (slot->waker) {
        slot->waker->Detach();  // a replaced timer's raises end nothing
        slot->waker.reset();
    }
    // The next check is only ever brought forward, so another timer's earlier check still happens.
    q->next_timer_check = std::min(q->next_timer_check, slot->due);
    if (hwnd) return id ? id : 1;
    return id;
}

UINT_PTR orvo::win::SetTimerOnBeat(HWND hwnd, UINT_PTR id, UINT elapse_ms, uint64_t origin_ms) {
    WindowPtr w = hwnd ? FindOwn(hwnd) : nullptr;
    if (!w) return 0;
    const UINT_PTR set = SetTimer(hwnd, id, elapse_ms, nullptr);
    if (set == 0) return 0;
    ThreadQueue& q = *w->queue;
    // The key is the one SetTimer used, because a window timer keeps its id.
    Timer& t = *q.timers[{hwnd, id}];
    const uint64_t now = orvo::clock::NowMs();
    // Example: origin 1000, period 30, now 1075 gives beats 3 and due 1090. With now at 1060,
    // exactly on a beat, due is also 1090, which is strictly after now. With now at or before
    // origin, due is origin plus one period.
    const uint64_t beats = now > origin_ms ? (now - origin_ms) / t.period + 1 : 1;
    t.due = origin_ms + beats * t.period;
    q.next_timer_check = std::min(q.next_timer_check, t.due);
    return set;
}

// Only thread timers qualify, because the key's window is nullptr. The queue's alarm is made once,
// and each timer's waker is made once and reused by later calls.
std::shared_ptr<TimerWaker> orvo::win::QuietTimer(UINT_PTR id, uint64_t max_beats) {
    const QueuePtr q = CurrentQueue();
    const auto it = q->timers.find({nullptr, id});
    if (it == q->timers.end()) return nullptr;
    Timer& t = *it->second;
    if (!q->beat_alarm) q->beat_alarm = std::make_shared<BeatAlarm>(q);
    if (!t.waker) t.waker = std::make_shared<TimerWaker>(q->beat_alarm, t.period, t.due);
    t.quiet = true;
    // Example: due 500, period 30, max_beats 3 gives wake_by 560, the third beat. max_beats 0
    // counts as 1, so wake_by becomes due.
    t.wake_by = t.due + (std::max<uint64_t>(max_beats, 1) - 1) * t.period;
    t.waker->SetBeat(t.due, true);
    // Looked at again before the next wait: a raise taken already, or none, sets the next look.
    q->next_timer_check = 0;
    return t.waker;
}

// Reads the count and resets it to 0 in one step.
uint64_t orvo::win::TakeQuietBeats(UINT_PTR id) {
    const QueuePtr q = CurrentQueue();
    const auto it = q->timers.find({nullptr, id});
    if (it == q->timers.end()) return 0;
    return std::exchange(it->second->quiet_beats, 0);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    QueuePtr q;
    if (hwnd) {
        WindowPtr w = FindOwn(hwnd);
        if (!w) return FALSE;
        q = w->queue;
    } else {
        q = CurrentQueue();
    }
    auto it = q->timers.find({hwnd, id});
    if (it == q->timers.end()) return FALSE;
    // The timer is unpended before erase destroys it.
    Unpend(*q, it->second.get());
    q->timers.erase(it);
    // With no timer left nothing recomputes the next due, and a stale one would end every wait at once.
    if (q->timers.empty()) q->next_timer_check = UINT64_MAX;
    return TRUE;
}

// Flags other than TIME_PERIODIC are refused, and the resolution is ignored. The id is reserved
// and mapped to the queue under State::mutex. The timer is then added under the queue mutex, with
// the two locks taken one after the other.
MMRESULT timeSetEvent(UINT delay_ms, UINT /*resolution_ms*/, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    if (!callback || delay_ms == 0 || (flags & ~TIME_PERIODIC) != 0) return 0;
    QueuePtr q = CurrentQueue();
    State& s = GetState();
    MediaTimer t;
    {
        std::lock_guard lock(s.mutex);
        do {
            t.id = s.next_media_timer++;
            // A counter that wraps to 0 skips it, so ids stay non-zero.
            if (t.id == 0) t.id = s.next_media_timer++;
        } while (s.media_timer_owners.count(t.id));
        s.media_timer_owners[t.id] = q;
    }
    t.callback = callback;
    t.user = user;
    t.period = delay_ms;
    t.due = orvo::clock::NowMs() + delay_ms;
    t.periodic = (flags & TIME_PERIODIC) != 0;
    {
        std::lock_guard lock(q->mutex);
        q->media_timers.push_back(t);
        ++q->media_count;
    }
    // The queue is woken so that a waiting thread takes the new timer into its wait.
    WakeQueue(*q);
    return t.id;
}

// The registry entry goes first under State::mutex, and the queue mutex is taken only after it is
// released. An id that was already killed, or a finished one-shot, returns MMSYSERR_INVALPARAM.
MMRESULT timeKillEvent(UINT id) {
    QueuePtr q;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        auto it = s.media_timer_owners.find(id);
        if (it == s.media_timer_owners.end()) return MMSYSERR_INVALPARAM;
        q = it->second.lock();
        s.media_timer_owners.erase(it);
    }
    // The owner queue is held weakly, so a queue that is gone also gives MMSYSERR_INVALPARAM.
    if (!q) return MMSYSERR_INVALPARAM;
    std::lock_guard lock(q->mutex);
    auto& list = q->media_timers;
    list.erase(std::remove_if(list.begin(), list.end(), [id](const MediaTimer& t) { return t.id == id; }), list.end());
    // The count is reset from the list size, so the lock-free check in RunDueMediaTimers matches
    // the list.
    q->media_count.store(static_cast<int>(list.size()));
    return TIMERR_NOERROR;
}
