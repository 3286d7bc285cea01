/*
 * Provides the program's millisecond clock, counted from process start on the steady clock, and a
 * manual mode in which time moves only when Advance is called. The Windows tick and sleep calls go
 * through NowMs and Advance, so in manual mode a Sleep moves the clock instead of waiting.
 * Listeners added with AddListener are called after each Advance.
 */
#include "platform/kernel/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// The zero point of every reading; it is taken at static initialisation, so NowMs counts from
// process start.
const SteadyClock::time_point s_start = SteadyClock::now();

struct ClockState {
    std::mutex mutex;
    // Written under the mutex, read without it: a reading of the real clock (every timer check and
    // message) takes no lock. manual_ms is set before manual turns true.
    std::atomic<bool> manual{false};
    std::atomic<uint64_t> manual_ms{0};
    int next_listener = 1;
    std::map<int, std::function<void()>> listeners;
};

ClockState& State() {
    static ClockState state;
    return state;
}

uint64_t RealMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - s_start).count());
}

void FillSystemTime(const std::tm& tm, int ms, SYSTEMTIME* st) {
    st->wYear = static_cast<WORD>(tm.tm_year + 1900);
    st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st->wDay = static_cast<WORD>(tm.tm_mday);
    st->wHour = static_cast<WORD>(tm.tm_hour);
    st->wMinute = static_cast<WORD>(tm.tm_min);
    st->wSecond = static_cast<WORD>(tm.tm_sec);
    st->wMilliseconds = static_cast<WORD>(ms);
}

void WallTime(bool local, SYSTEMTIME* st) {
    if (!st) return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    const int ms =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    if (local) {
        localtime_r(&secs, &tm);
    } else {
        gmtime_r(&secs, &tm);
    }
    FillSystemTime(tm, ms, st);
}

}  // namespace

DWORD GetTickCount() {
    // Truncated to 32 bits, the value wraps to 0 every 2^32 ms, about 49.7 days.
    return static_cast<DWORD>(orvo::clock::NowMs());
}
ULONGLONG GetTickCount64() {
    return orvo::clock::NowMs();
}
void GetLocalTime(SYSTEMTIME* st) {
    WallTime(true, st);
}

void Sleep(DWORD ms) {
    if (orvo::clock::IsManual()) {
        // In manual mode a sleep advances the clock by its length instead of waiting; 0 and
        // INFINITE only yield.
        if (ms > 0 && ms != INFINITE) orvo::clock::Advance(ms);
        std::this_thread::yield();
        return;
    }
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace orvo::clock {

uint64_t NowMs() {
    ClockState& s = State();
    // The acquire loads pair with UseManual's release stores, so a reader that sees manual true
    // also sees its starting value.
    return s.manual.load(std::memory_order_acquire) ? s.manual_ms.load(std::memory_order_acquire) : RealMs();
}

int64_t MonotonicNsAt(uint64_t ms) {
    // The standard library's steady clock is CLOCK_MONOTONIC on Linux.
    const auto start = std::chrono::duration_cast<std::chrono::nanoseconds>(s_start.time_since_epoch()).count();
    // Clock milliseconds are placed on the monotonic nanosecond scale by adding them to s_start: a
    // reading of 1500 ms gives s_start's count plus 1,500,000,000.
    return static_cast<int64_t>(start) + static_cast<int64_t>(ms) * 1'000'000;
}

bool IsManual() {
    return State().manual.load(std::memory_order_acquire);
}

void UseManual(uint64_t start_ms) {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    s.manual_ms.store(start_ms, std::memory_order_release);
    s.manual.store(true, std::memory_order_release);
}

void UseReal() {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    s.manual.store(false, std::memory_order_release);
}

void Advance(uint64_t ms) {
    ClockState& s = State();
    std::vector<std::function<void()>> to_call;
    {
        std::lock_guard lock(s.mutex);
        // Outside manual mode Advance does nothing and calls no listener.
        if (!s.manual.load(std::memory_order_acquire)) return;
        s.manual_ms.fetch_add(ms, std::memory_order_acq_rel);
        for (auto& [id, fn] : s.listeners) to_call.push_back(fn);
    }
    // Listeners are copied under the lock and called after it is released, so a listener may add
    // or remove listeners, read the clock or call Advance without deadlocking on the mutex.
    for (auto& fn : to_call) fn();
}

int AddListener(std::function<void()> listener) {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    const int id = s.next_listener++;
    s.listeners.emplace(id, std::move(listener));
    return id;
}

void RemoveListener(int id) {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    s.listeners.erase(id);
}

}  // namespace orvo::clock
