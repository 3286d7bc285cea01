#pragma once
// The kernel clock: milliseconds since the process started, or a manual clock that tests switch on
// and advance. Timers, the message loop and the audio null output all read this clock.
// Threads: any. The manual time and the listener list change under one mutex inside Clock.cpp; the
// time is read without it (atomically); listeners are called without it held, on the thread that
// advanced the clock.

#include <cstdint>
#include <functional>

#include "platform/kernel/WinTypes.h"

DWORD GetTickCount();
ULONGLONG GetTickCount64();
void GetLocalTime(SYSTEMTIME* st);
// On the manual clock Sleep advances the clock by the given time instead of waiting, so code that
// sleeps in a loop (fades, polling) runs in no real time under tests. Sleep(0) only yields.
void Sleep(DWORD ms);

namespace orvo::clock {

uint64_t NowMs();
bool IsManual();
// The real clock's time `ms` as a reading of the system's monotonic clock (CLOCK_MONOTONIC, ns), for
// kernel timers that are to expire at that time. Meaningless on the manual clock.
int64_t MonotonicNsAt(uint64_t ms);
// Switches to the manual clock, starting at start_ms; timers and sleeps then follow Advance only.
void UseManual(uint64_t start_ms = 1000);
// Back to the real clock (continuing from the real time since start).
void UseReal();
// Manual clock only (ignored otherwise): moves time forward and calls every listener.
void Advance(uint64_t ms);

// Called after each Advance (the message queues use it to wake waiting threads). Returns an id.
int AddListener(std::function<void()> listener);
void RemoveListener(int id);

}  // namespace orvo::clock
