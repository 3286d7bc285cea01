// Control timers: the table, the two timer procedures and the control's timer operations.
#include "controls/ControlTimers.h"

#include <algorithm>

#include "controls/Control.h"
#include "framework/ControlCode.h"
#include "framework/HandleOps.h"
#include "platform/win/Timer.h"

std::vector<ControlTimerRecord> ControlTimerTable;

namespace {

std::vector<ControlTimerRecord>::iterator FindRecord(ObjectHandle owner, std::int32_t key, std::int32_t kind) {
    return std::find_if(ControlTimerTable.begin(), ControlTimerTable.end(), [&](const ControlTimerRecord& record) {
        return record.owner == owner && record.key == key && record.kind == kind;
    });
}

std::vector<ControlTimerRecord>::iterator FindId(UINT_PTR id, std::int32_t kind) {
    return std::find_if(ControlTimerTable.begin(), ControlTimerTable.end(),
                        [&](const ControlTimerRecord& record) { return record.timerId == id && record.kind == kind; });
}

void StopSystemTimer(const ControlTimerRecord& record) {
    if (record.kind == kControlTimerMedia) {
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

bool RemoveRecord(ObjectHandle owner, std::int32_t key, std::int32_t kind) {
    const auto found = FindRecord(owner, key, kind);
    if (found == ControlTimerTable.end()) return false;
    StopSystemTimer(*found);
    ControlTimerTable.erase(found);
    return true;
}

// Copies what the code needs first: the control may set, kill or destroy timers while it handles it.
void Deliver(UINT_PTR id, std::int32_t kind) {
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
}

}  // namespace

void ControlTimerProc(HWND /*hwnd*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
    Deliver(id, kControlTimerSystem);
}

void ControlMediaTimerProc(UINT id, UINT /*message*/, DWORD_PTR /*user*/, DWORD_PTR /*unused1*/,
                           DWORD_PTR /*unused2*/) {
    Deliver(id, kControlTimerMedia);
}

void KillControlTimers(ObjectHandle control) {
    std::erase_if(ControlTimerTable, [&](const ControlTimerRecord& record) {
        if (record.owner != control) return false;
        StopSystemTimer(record);
        return true;
    });
}

bool Control::SetTimer(std::int32_t key, std::uint32_t ms, std::optional<std::int32_t> value) {
    const UINT_PTR id = ::SetTimer(nullptr, 0, ms, &ControlTimerProc);
    if (id == 0) return false;
    StoreRecord(ControlTimerRecord{m_handle, m_handle, id, key, value.value_or(0), kControlTimerSystem});
    return true;
}

bool Control::SetMediaTimer(std::int32_t key, std::uint32_t ms, std::optional<std::int32_t> value) {
    const MMRESULT id = timeSetEvent(ms, 0, &ControlMediaTimerProc, 0, TIME_PERIODIC);
    if (id == 0) return false;
    StoreRecord(ControlTimerRecord{m_handle, m_handle, id, key, value.value_or(0), kControlTimerMedia});
    return true;
}

bool Control::KillTimer(std::int32_t key) {
    return RemoveRecord(m_handle, key, kControlTimerSystem);
}

bool Control::KillMediaTimer(std::int32_t key) {
    return RemoveRecord(m_handle, key, kControlTimerMedia);
}
