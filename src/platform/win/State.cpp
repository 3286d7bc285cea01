// The window layer's global state: the handle table, the per-thread queues and waking them.
// Threads: see detail/State.h. Queues are found by thread number from any thread (State::mutex);
// a thread's queue is marked dead when the thread ends, which fails the sends waiting on it.

#include "platform/win/detail/State.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

#include "platform/kernel/Clock.h"
#include "platform/win/Window.h"

namespace orvo::win {
namespace {

// The process number that handles carry in their top 32 bits; 0 until first read, and set again in
// a child after fork (see the atfork hook in GetState).
std::atomic<uint32_t> s_pid{0};

void RefreshPid() {
    s_pid.store(static_cast<uint32_t>(::getpid()));
}

// Ends a thread's queue: pending cross-thread sends return 0, the thread's windows go away quietly.
struct QueueHolder {
    QueuePtr queue;
    // Runs at thread exit through t_queue; does nothing for a thread that never asked for a queue.
    ~QueueHolder() {
        if (!queue) return;
        State& s = GetState();
        std::vector<WindowPtr> mine;
        {
            std::lock_guard lock(s.mutex);
            for (auto& slot : s.slots) {
                // The windows are only collected under s.mutex and destroyed after it is released,
                // so that their destruction, which may look windows up, does not run under it.
                if (slot.window && slot.window->queue == queue) mine.push_back(slot.window);
            }
        }
        for (auto& w : mine) DestroyWindowInternal(w, true);
        std::deque<std::shared_ptr<SentMessage>> incoming;
        {
            std::lock_guard lock(queue->mutex);
            // Marking dead and taking the pending sends happen in one locked step, so the swap
            // takes every send queued up to the moment the queue is marked dead.
            queue->dead = true;
            incoming.swap(queue->incoming);
        }
        for (auto& sent : incoming) {
            // A send with no sender has no thread waiting on it, so nothing needs waking.
            if (!sent->sender) continue;
            {
                std::lock_guard lock(sent->sender->mutex);
                // done is set under the sender's own mutex before the wake, so a sender that
                // rechecks after waking sees it.
                sent->done = true;
            }
            WakeQueue(*sent->sender);
        }
        std::lock_guard lock(s.mutex);
        // Erased last: until here FindQueue can still return this queue, but it is already dead.
        s.queues.erase(queue->thread_id);
    }
};

// Filled lazily by CurrentQueue; it owns the queue, since s.queues keeps only weak pointers.
thread_local QueueHolder t_queue;
thread_local DWORD t_thread_number = 0;

}  // namespace

State& GetState() {
    // Never destroyed: thread-exit and process-exit code may still reach it.
    static State* state = [] {
        RefreshPid();
        ::pthread_atfork(nullptr, nullptr, RefreshPid);
        auto* s = new State();
        orvo::clock::AddListener([] { WakeAllQueues(); });
        return s;
    }();
    return *state;
}

display::Backend& Backend() {
    return display::Current();
}

uint32_t CurrentPid() {
    uint32_t pid = s_pid.load();
    // 0 only before the first store, so the number is read on demand.
    if (pid == 0) {
        RefreshPid();
        pid = s_pid.load();
    }
    return pid;
}

DWORD CurrentThreadNumber() {
    // The kernel thread id, cached per thread; 0 means not yet read.
    if (t_thread_number == 0) t_thread_number = static_cast<DWORD>(::syscall(SYS_gettid));
    return t_thread_number;
}

QueuePtr CurrentQueue() {
    if (t_queue.queue) return t_queue.queue;
    State& s = GetState();
    auto queue = std::make_shared<ThreadQueue>();
    queue->thread_id = CurrentThreadNumber();
    {
        std::lock_guard lock(s.mutex);
        s.queues[queue->thread_id] = queue;
    }
    t_queue.queue = queue;
    return queue;
}

ThreadQueue& CurrentQueueRef() {
    if (t_queue.queue) return *t_queue.queue;
    return *CurrentQueue();
}

QueuePtr FindQueue(DWORD thread_id) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    auto it = s.queues.find(thread_id);
    // lock() gives null once the owning thread's t_queue has let the queue go.
    return it == s.queues.end() ? nullptr : it->second.lock();
}

// Layout: pid in bits 32-63, generation in 16-31, slot index in 0-15; pid 1234, generation 3,
// index 5 gives 0x000004D200030005.
bool IsForeignHandle(HWND hwnd) {
    const auto v = reinterpret_cast<uintptr_t>(hwnd);
    const auto pid = static_cast<uint32_t>(v >> 32);
    return pid != 0 && pid != CurrentPid() && (v & 0xFFFF) != 0;
}

WindowPtr FindLocked(HWND hwnd) {
    const auto v = reinterpret_cast<uintptr_t>(hwnd);
    if (static_cast<uint32_t>(v >> 32) != CurrentPid()) return nullptr;
    const uint32_t index = v & 0xFFFF;
    const uint32_t generation = (v >> 16) & 0xFFFF;
    State& s = GetState();
    if (index == 0 || index >= s.slots.size()) return nullptr;
    const auto& slot = s.slots[index];
    // A generation mismatch turns away a stale handle whose slot now holds another window.
    if (slot.generation != generation || !slot.window) return nullptr;
    return slot.window;
}

WindowPtr Find(HWND hwnd) {
    if (!hwnd) return nullptr;
    // The last window this thread looked up: a live window keeps its handle, so a match needs no lock.
    // Once the thread's locals are destroyed (at thread or process exit, when global controls may still
    // be torn down and look their windows up) the cache is no longer used.
    struct LastLookup {
        WindowPtr window;
        bool ended = false;
        ~LastLookup() {
            window.reset();
            ended = true;
        }
    };
    thread_local LastLookup t_last;
    // Acquire pairs with the store that clears alive, so a cached window that has died falls
    // through to the locked look-up.
    if (!t_last.ended && t_last.window && t_last.window->hwnd == hwnd &&
        t_last.window->alive.load(std::memory_order_acquire)) {
        return t_last.window;
    }
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    WindowPtr w = FindLocked(hwnd);
    if (w && !t_last.ended) t_last.window = w;
    return w;
}

WindowPtr FindOwn(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w->queue->thread_id != CurrentThreadNumber()) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return nullptr;
    }
    return w;
}

HWND AllocateHandle(const WindowPtr& window) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    uint32_t index;
    if (!s.free_slots.empty()) {
        index = s.free_slots.back();
        s.free_slots.pop_back();
    } else {
        // The index has 16 bits: a size of 0x10000 would give index 0x10000, which cannot be
        // encoded, so allocation fails.
        if (s.slots.size() > 0xFFFF) return nullptr;
        index = static_cast<uint32_t>(s.slots.size());
        s.slots.emplace_back();
    }
    auto& slot = s.slots[index];
    slot.window = window;
    const uintptr_t value =
        (static_cast<uintptr_t>(CurrentPid()) << 32) | (static_cast<uintptr_t>(slot.generation & 0xFFFF) << 16) | index;
    return reinterpret_cast<HWND>(value);
}

void ReleaseHandle(HWND hwnd) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    if (!FindLocked(hwnd)) return;
    const uint32_t index = reinterpret_cast<uintptr_t>(hwnd) & 0xFFFF;
    auto& slot = s.slots[index];
    slot.window.reset();
    slot.generation = (slot.generation + 1) & 0xFFFF;
    // After wrapping, 0xFFFF goes to 1, skipping generation 0.
    if (slot.generation == 0) slot.generation = 1;
    s.free_slots.push_back(index);
}

void NotifyQueueWaiters(ThreadQueue& queue) {
    queue.cv.notify_all();
    // A thread blocked inside the display backend rather than on cv only wakes through the
    // backend's Wake.
    if (queue.waiting_in_backend.load()) {
        if (display::Backend* b = display::Existing()) b->Wake();
    }
}

void WakeQueue(ThreadQueue& queue) {
    {
        std::lock_guard lock(queue.mutex);
        // Bumped under the queue lock, so a waiter that notes wake_seq before sleeping can tell it
        // was woken since.
        ++queue.wake_seq;
    }
    NotifyQueueWaiters(queue);
}

void WakeAllQueues() {
    std::vector<QueuePtr> all;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        for (auto& [id, weak] : s.queues) {
            // Queues are gathered under s.mutex and woken after it is released, so no queue mutex
            // is taken while s.mutex is held.
            if (auto q = weak.lock()) all.push_back(q);
        }
    }
    for (auto& q : all) WakeQueue(*q);
}

void PumpDisplay(bool force) {
    display::Backend* b = display::Existing();
    if (!b || !b->CanWait() || !display::IsDisplayThread()) return;
    using SteadyClock = std::chrono::steady_clock;
    thread_local SteadyClock::time_point last{};
    const auto now = SteadyClock::now();
    // Unforced pumps run at most once per 2 ms per thread: a call 1 ms after the last returns at
    // once. last starts at the epoch, so the first call pumps.
    if (!force && now - last < std::chrono::milliseconds(2)) return;
    last = now;
    b->Pump(Sink());
}

std::u16string FoldCase(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) {
        // Only ASCII A-Z is folded; other letters stay as they are.
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return out;
}

std::u16string WideFromPtr(LPCWSTR s) {
    if (!s) return {};
    std::u16string out;
    while (*s) out.push_back(*s++);
    return out;
}

}  // namespace orvo::win
