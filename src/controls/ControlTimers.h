#pragma once
// The control timers: one process-wide table of the running timers of every control, each a system
// timer without a window or a multimedia timer (ControlTimerKind). Within one kind a control has at
// most one record per key; an expiry reaches the control as kCodeTimer (key, value) through
// SendControlCode, so a timer of a destroyed control reaches nothing.
// A system timer of a control whose host window is out of sight (hidden or minimised, see
// PropOutOfSight) pauses after the tick that finds it so, and wakes the thread no more; when the window
// is shown again (kCodeTimersResume) it restarts at its period and the control gets the ticks it missed
// meanwhile at once (Control::OnTimerCatchUp). Multimedia timers never pause.
// A control may quiet its system timer while its ticks would find nothing to do (Control::QuietTimer);
// the host going out of sight (kCodeOutOfSight) ends the quiet at the next tick, which then pauses it.
// Threads: the UI thread only. Both kinds of timer are delivered by that thread's message loop (the
// window layer calls a multimedia timer's procedure on the thread that set it), so the table needs no
// lock.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/ToolkitObject.h"
#include "platform/kernel/WinTypes.h"
#include "platform/win/TimerWaker.h"

enum class ControlTimerKind : std::int32_t {
    System = 0,  // SetTimer without a window
    Media = 1,   // timeSetEvent, periodic
};

struct ControlTimerRecord {
    ObjectHandle control = 0;  // the control to notify
    ObjectHandle owner = 0;    // the same handle, used for look-ups
    UINT_PTR timerId = 0;      // given by the system
    std::int32_t key = 0;
    std::int32_t value = 0;
    ControlTimerKind kind = ControlTimerKind::System;
    std::uint32_t period_ms = 0;
    bool paused = false;                                     // no system timer runs (timerId is 0)
    std::uint64_t paused_at_ms = 0;                          // kernel clock of the tick after which it paused
    std::shared_ptr<orvo::win::TimerWaker> waker = nullptr;  // the system timer's, once it was quieted
};

// Searched first to last; empty at start.
extern std::vector<ControlTimerRecord> ControlTimerTable;

// The procedure of every system timer: the first record with the id gets kCodeTimer; an id no record
// names any more (a replaced timer) is killed without a code.
void ControlTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
// The same for multimedia timers.
void ControlMediaTimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR unused1, DWORD_PTR unused2);

// Stops and removes every timer of the control (both kinds): a destroyed control gets no more
// expiries.
void KillControlTimers(ObjectHandle control);
// Restarts the control's paused timers and hands each the ticks it missed (OnTimerCatchUp).
void ResumeControlTimers(ObjectHandle control);
// The control has a system timer of the key, running or paused.
bool ControlHasTimer(ObjectHandle control, std::int32_t key);
// The host goes out of sight: each quiet timer of the control ticks at its next beat (and pauses there).
void RaiseQuietControlTimers(ObjectHandle control);
