#pragma once
// Window timers, thread timers and multimedia timers, all on the kernel clock (platform/kernel/Clock.h),
// so the manual clock drives them in tests. Threads: timers belong to the thread that set them
// (a window timer to the window's thread) and fire only from that thread's message retrieval.

#include <cstdint>
#include <memory>

#include "platform/kernel/WinTypes.h"
#include "platform/win/TimerWaker.h"

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

#define USER_TIMER_MINIMUM 0x0000000Au
#define USER_TIMER_MAXIMUM 0x7FFFFFFFu

// WM_TIMER is low priority: made only when nothing else is queued, at most one pending per timer
// (no backlog). Periods are clamped to 10..0x7FFFFFFF ms. With a window, (hwnd, id) is replaced and
// restarted when set again, and the id is returned; without one, an existing id of the thread is
// replaced, otherwise a new non-zero id unique in the thread is returned. 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
// Safe from inside the timer's own procedure. FALSE when there was no such timer.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

namespace orvo::win {
// Not a Windows call: SetTimer on a window of the calling thread, without a procedure, whose WM_TIMERs
// fall on the beat of elapse_ms counted from origin_ms (kernel clock), the first on the next beat after
// now, as if the timer had been running since origin_ms. A timer that is killed while it has nothing
// to do and set again this way keeps its old moments. Returns as SetTimer.
UINT_PTR SetTimerOnBeat(HWND hwnd, UINT_PTR id, UINT elapse_ms, uint64_t origin_ms);

// Not Windows calls either, for a thread timer (no window) of the calling thread. QuietTimer: the timer
// keeps its beat, but its beats pass without a WM_TIMER and no longer end the thread's waits, until the
// first of: its `max_beats`-th beat from now (at least 1), or its first beat not begun at a raise of its
// waker (any thread; see TimerWaker.h). That beat is handed out as usual and the quiet ends. A timer found late counts
// every beat passed (no beat is dropped as a late tick drops them). Setting or killing the timer ends
// the quiet. The waker stays the same for the timer's life; nullptr when there is no such timer.
std::shared_ptr<TimerWaker> QuietTimer(UINT_PTR id, uint64_t max_beats);
// The beats that passed quietly since the last call (0 for no such timer).
uint64_t TakeQuietBeats(UINT_PTR id);
}  // namespace orvo::win

// winmm multimedia timers. The callback runs on the thread that called timeSetEvent, from its
// message retrieval (with the priority of a posted message), not on a system thread.
using LPTIMECALLBACK = void (*)(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);
using MMRESULT = UINT;
#define TIME_ONESHOT 0x0000u
#define TIME_PERIODIC 0x0001u
#define TIME_CALLBACK_FUNCTION 0x0000u
#define TIMERR_NOERROR 0u
#define MMSYSERR_INVALPARAM 11u
// 0 on failure (no callback, delay 0, or a callback kind other than a function).
MMRESULT timeSetEvent(UINT delay_ms, UINT resolution_ms, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
MMRESULT timeKillEvent(UINT id);
