// Control timers: the table, the two timer procedures and the control's timer operations.
#include "controls/ControlTimers.h"

#include <algorithm>

#include "controls/Control.h"
#include "framework/ControlCode.h"
#include "framework/HandleOps.h"
#include "framework/WindowProperties.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Log.h"
#include "platform/win/Timer.h"

std::vector<ControlTimerRecord> ControlTimerTable;

namespace {

std::vector<ControlTimerRecord>::iterator FindRecord(ObjectHandle owner, std::int32_t key, ControlTimerKind kind) {
    return std::find_if(ControlTimerTable.begin(), ControlTimerTable.end(), [&](const ControlTimerRecord& record) {
        return record.owner == owner && record.key == key && record.kind == kind;
    });
}

std::vector<ControlTimerRecord>::iterator FindId(UINT_PTR id, ControlTimerKind kind) {
    return std::find_if(ControlTimerTable.begin(), ControlTimerTable.end(),
                        [&](const ControlTimerRecord& record) { return record.timerId == id && record.kind == kind; });
}

void StopSystemTimer(const ControlTimerRecord& record) {
    if (record.paused) return;
    if (record.kind == ControlTimerKind::Media) {
        timeKillEvent(static_cast<UINT>(record.timerId));
    } else {
        ::KillTimer(nullptr, record.timerId);
    }
}

// The record replaces the control's record of the same key and kind in place, or is appended. The
// replaced timer is not stopped here: its next expiry finds no record and stops it.
void StoreRecord(const ControlTimerRecord& record) {
    const auto found = FindRecord(record.owner, record.key, record.kind);
    if (found != ControlTimerTable.end()) {
        *found = record;
    } else {
        ControlTimerTable.push_back(record);
    }
}

bool RemoveRecord(ObjectHandle owner, std::int32_t key, ControlTimerKind kind) {
    const auto found = FindRecord(owner, key, kind);
    if (found == ControlTimerTable.end()) return false;
    StopSystemTimer(*found);
    ControlTimerTable.erase(found);
    return true;
}

// After a tick: the timer pauses when its control's host window is out of sight (the record is found
// again, the control may have replaced or killed it meanwhile).
void PauseIfOutOfSight(UINT_PTR id) {
    const auto found = FindId(id, ControlTimerKind::System);
    if (found == ControlTimerTable.end()) return;
    const ControlEntry* control = ControlFromHandle(found->control);
    if (!control) return;
    const HWND host = control->EntryHostWindow();
    if (!host || GetWindowProp(host, PropOutOfSight) != 1) return;
    StopSystemTimer(*found);
    found->timerId = 0;
    found->paused = true;
    found->paused_at_ms = orvo::clock::NowMs();
}

// Copies what the code needs first: the control may set, kill or destroy timers while it handles it.
void Deliver(UINT_PTR id, ControlTimerKind kind) {
    const auto found = FindId(id, kind);
    if (found == ControlTimerTable.end()) {
        ControlTimerRecord orphan;
        orphan.timerId = id;
        orphan.kind = kind;
        StopSystemTimer(orphan);
        return;
    }
    const ObjectHandle control = found->control;
    const std::int32_t key = found->key;
    const std::int32_t value = found->value;
    SendControlCode(control, kCodeTimer, key, value);
    if (kind == ControlTimerKind::System) PauseIfOutOfSight(id);
}

}  // namespace

void ControlTimerProc(HWND /*hwnd*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
    Deliver(id, ControlTimerKind::System);
}

void ControlMediaTimerProc(UINT id, UINT /*message*/, DWORD_PTR /*user*/, DWORD_PTR /*unused1*/,
                           DWORD_PTR /*unused2*/) {
    Deliver(id, ControlTimerKind::Media);
}

void KillControlTimers(ObjectHandle control) {
    std::erase_if(ControlTimerTable, [&](const ControlTimerRecord& record) {
        if (record.owner != control) return false;
        StopSystemTimer(record);
        return true;
    });
}

void ResumeControlTimers(ObjectHandle control) {
    struct Missed {
        std::int32_t key;
        std::int32_t value;
        std::uint64_t ticks;
    };
    std::vector<Missed> missed;
    const std::uint64_t now = orvo::clock::NowMs();
    for (ControlTimerRecord& record : ControlTimerTable) {
        if (record.owner != control || !record.paused) continue;
        const UINT_PTR id = ::SetTimer(nullptr, 0, record.period_ms, &ControlTimerProc);
        if (id == 0) continue;  // stays paused; the next showing tries again
        record.timerId = id;
        record.paused = false;
        record.waker.reset();  // the old system timer's
        const std::uint64_t period = std::max<std::uint64_t>(record.period_ms, USER_TIMER_MINIMUM);
        missed.push_back(
            {record.key, record.value, now > record.paused_at_ms ? (now - record.paused_at_ms) / period : 0});
    }
    // After the table walk: the control may set or kill timers while it catches up.
    Control* object = ControlObject(control);
    for (const Missed& m : missed) {
        if (object && m.ticks > 0) object->OnTimerCatchUp(m.key, m.value, m.ticks);
    }
}

bool ControlHasTimer(ObjectHandle control, std::int32_t key) {
    return FindRecord(control, key, ControlTimerKind::System) != ControlTimerTable.end();
}

void RaiseQuietControlTimers(ObjectHandle control) {
    for (const ControlTimerRecord& record : ControlTimerTable) {
        if (record.owner == control && record.waker) record.waker->Raise();
    }
}

std::shared_ptr<orvo::win::TimerWaker> Control::QuietTimer(std::int32_t key, std::uint64_t max_ticks) {
    const auto found = FindRecord(m_handle, key, ControlTimerKind::System);
    if (found == ControlTimerTable.end() || found->paused) return nullptr;
    // Out of sight the next tick is to pause the timer (see PauseIfOutOfSight).
    if (m_host_window && GetWindowProp(m_host_window, PropOutOfSight) == 1) return nullptr;
    found->waker = orvo::win::QuietTimer(found->timerId, max_ticks);
    if (!found->waker) OrvoLog("controls", "timer %d of control %u could not go quiet", key, m_handle);
    return found->waker;
}

std::uint64_t Control::TakeQuietTicks(std::int32_t key) {
    const auto found = FindRecord(m_handle, key, ControlTimerKind::System);
    if (found == ControlTimerTable.end() || found->paused) return 0;
    return orvo::win::TakeQuietBeats(found->timerId);
}

void Control::OnTimerCatchUp(std::int32_t key, std::int32_t value, std::uint64_t ticks) {
    for (std::uint64_t tick = 0; tick < ticks && m_created && ControlHasTimer(m_handle, key); ++tick) {
        OnTimer(key, value);
    }
}

bool Control::SetTimer(std::int32_t key, std::uint32_t ms, std::optional<std::int32_t> value) {
    const UINT_PTR id = ::SetTimer(nullptr, 0, ms, &ControlTimerProc);
    if (id == 0) return false;
    ControlTimerRecord record{m_handle, m_handle, id, key, value.value_or(0), ControlTimerKind::System};
    record.period_ms = ms;
    StoreRecord(record);
    return true;
}

bool Control::SetMediaTimer(std::int32_t key, std::uint32_t ms, std::optional<std::int32_t> value) {
    const MMRESULT id = timeSetEvent(ms, 0, &ControlMediaTimerProc, 0, TIME_PERIODIC);
    if (id == 0) return false;
    StoreRecord(ControlTimerRecord{m_handle, m_handle, id, key, value.value_or(0), ControlTimerKind::Media});
    return true;
}

bool Control::KillTimer(std::int32_t key) {
    return RemoveRecord(m_handle, key, ControlTimerKind::System);
}

bool Control::KillMediaTimer(std::int32_t key) {
    return RemoveRecord(m_handle, key, ControlTimerKind::Media);
}
