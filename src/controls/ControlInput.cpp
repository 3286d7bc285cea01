// Control: keyboard focus, mouse capture and the events raised to the owner and the listener.
#include "controls/Control.h"

#include "framework/ControlCode.h"
#include "framework/HandleOps.h"
#include "framework/WindowProperties.h"
#include "platform/win/Input.h"

bool Control::SetFocus() {
    if (!m_host_window) return false;
    // The host takes the system focus in any case; that may already send kCodeFocus (a = 0) to the
    // window's focused control.
    ::SetFocus(m_host_window);
    const auto previous = static_cast<ObjectHandle>(GetWindowProp(m_host_window, PropFocusedControl));
    if (previous == m_handle) return false;
    Dispatch(kCodeFocus, 0, 0);
    SetWindowProp(m_host_window, PropFocusedControl, m_handle);
    SendControlCode(previous, kCodeBlur, m_handle, 0);
    return true;
}

bool Control::HasFocus() const {
    return m_host_window && GetFocus() == m_host_window && GetWindowProp(m_host_window, PropFocusedControl) == m_handle;
}

HWND Control::CaptureMouse() {
    SetWindowProp(m_host_window, PropCapturedControl, m_handle);
    return SetCapture(m_host_window);
}

BOOL Control::ReleaseMouse() {
    SetWindowProp(m_host_window, PropCapturedControl, 0);
    return ReleaseCapture();
}

ControlEventCallback Control::SetEventCallback(std::optional<ControlEventCallback> procedure) {
    const ControlEventCallback previous = m_event_callback;
    if (procedure) m_event_callback = *procedure;
    return previous;
}

std::int32_t Control::RaiseEvent(ViewEvent event, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                 std::int32_t e) {
    const ControlEventRecord record{EventCode(event), a, b, c, d, e};
    if (m_listener != 0) {
        // The listener works on a copy of its own.
        ControlEventRecord copy = record;
        SendControlCode(m_listener, kCodeChildEvent, m_handle, reinterpret_cast<LPARAM>(&copy));
    }
    if (!m_event_callback) return 0;
    return m_event_callback(m_host_window, m_handle, record.event, record.a, record.b, record.c, record.d, record.e);
}
