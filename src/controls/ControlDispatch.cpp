// Control: the dispatch of ControlCodes, and what a control releases when it is destroyed.
#include "controls/Control.h"

#include "controls/ControlCompose.h"
#include "controls/ControlGeometry.h"
#include "controls/ControlTimers.h"
#include "framework/ControlCode.h"
#include "framework/EntryList.h"
#include "framework/HandleOps.h"
#include "framework/InputRouting.h"
#include "framework/Toolkit.h"
#include "framework/WindowProperties.h"
#include "platform/win/Input.h"
#include "platform/win/Message.h"

namespace {

using orvo::controls::UnpackPoint;

// The event's value as the record carries it: the packed point, key or count in 32 bits.
std::int32_t EventValue(LPARAM a) {
    return static_cast<std::int32_t>(a);
}

// A control moved into a window in sight: nothing else would resume the timers it paused in the old one.
void ResumeTimersInSight(ObjectHandle control, HWND host) {
    if (!host || GetWindowProp(host, PropOutOfSight) != 1) ResumeControlTimers(control);
}

}  // namespace

std::int32_t Control::Dispatch(std::int32_t code, LPARAM a, LPARAM b) {
    // The handle comes from the framework's table and never changes; a control never created keeps 0.
    if (m_created) m_handle = Self();
    // An input code raises its event first; a hook is then skipped when the owner destroyed the
    // control while handling the event (the hooks would work on a released control).
    const auto raise = [&](ViewEvent event, std::int32_t value) {
        RaiseEvent(event, value);
        return m_created;
    };
    switch (code) {
        case kCodeCreated:
            OnCreated();
            break;
        case kCodeDestroy:
            ReleaseOnDestroy();
            break;
        case kCodeFocus:
            OnFocus(static_cast<ObjectHandle>(a));
            break;
        case kCodeBlur:
            OnBlur(static_cast<ObjectHandle>(a));
            break;
        case kCodeVisibleChanged:
            OnVisibleChanged(a == 1);
            break;
        case kCodeEnabledChanged:
            OnEnabledChanged(a == 1);
            break;
        case kCodePresent:
            if (IsShown()) BlendWhole();
            break;
        case kCodeMoved:
            OnMoved();
            break;
        case kCodeResized:
            OnResized();
            break;
        case kCodeTimer:
            OnTimer(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
            break;
        case kCodeChar:
            if (raise(ViewEvent::Char, EventValue(a))) OnChar(EventValue(a));
            break;
        case kCodeKeyDown:
            if (raise(ViewEvent::KeyDown, EventValue(a))) OnKeyDown(EventValue(a));
            break;
        case kCodeKeyUp:
            if (raise(ViewEvent::KeyUp, EventValue(a))) OnKeyUp(EventValue(a));
            break;
        case kCodeLeftDown:
            if (raise(ViewEvent::LeftDown, EventValue(a))) OnLeftDown(UnpackPoint(a));
            break;
        case kCodeLeftUp:
            if (raise(ViewEvent::LeftUp, EventValue(a))) OnLeftUp(UnpackPoint(a));
            break;
        case kCodeClick:
            if (raise(ViewEvent::Click, EventValue(a))) OnClick(UnpackPoint(a));
            break;
        case kCodeDoubleClick:
            if (raise(ViewEvent::DoubleClick, EventValue(a))) OnDoubleClick(UnpackPoint(a));
            break;
        case kCodeRightDown:
            if (raise(ViewEvent::RightDown, EventValue(a))) OnRightDown(UnpackPoint(a));
            break;
        case kCodeRightUp:
            if (raise(ViewEvent::RightUp, EventValue(a))) OnRightUp(UnpackPoint(a));
            break;
        case kCodeRightClick:
            if (raise(ViewEvent::RightClick, EventValue(a))) OnRightClick(UnpackPoint(a));
            break;
        case kCodeRightDoubleClick:
            if (raise(ViewEvent::RightDoubleClick, EventValue(a))) OnRightDoubleClick(UnpackPoint(a));
            break;
        case kCodeWheel:
            if (raise(ViewEvent::Wheel, EventValue(a))) OnWheel(EventValue(a));
            break;
        case kCodeGetParent:
            return m_parent;
        case kCodeParentChanged:
            ResumeTimersInSight(m_handle, m_host_window);
            OnParentChanged(static_cast<ObjectHandle>(a), reinterpret_cast<HWND>(b));
            break;
        case kCodeMouseMove:
            if (raise(ViewEvent::MouseMove, EventValue(a))) OnMouseMove(UnpackPoint(a));
            break;
        case kCodeMouseEnter:
            if (raise(ViewEvent::MouseEnter, 0)) OnMouseEnter();
            break;
        case kCodeMouseLeave:
            if (raise(ViewEvent::MouseLeave, 0)) OnMouseLeave();
            break;
        case kCodeGeometry:
            RecomputeGeometry();
            break;
        case kCodeHostChanged:
            m_host_window = reinterpret_cast<HWND>(a);
            m_depth -= static_cast<std::int32_t>(b);
            ResumeTimersInSight(m_handle, m_host_window);
            break;
        case kCodeMessage: {
            // The second argument carries no parameter of the message: 0 (which a text input reads
            // as the origin of its caret point).
            const LPARAM lparam = b ? reinterpret_cast<const ControlMessageParams*>(b)->lparam : 0;
            OnMessage(static_cast<UINT>(a), 0, lparam);
            break;
        }
        case kCodeRepaint:
            Paint(false, true);
            break;
        case kCodeTimersResume:
            ResumeControlTimers(m_handle);
            break;
        case kCodeOutOfSight:
            RaiseQuietControlTimers(m_handle);
            break;
        case kCodeInSightAgain:
            if (m_refresh_left_out) {
                m_refresh_left_out = false;
                Paint(false, false);
            }
            break;
        case kCodeTextChanged:
            OnTextChanged();
            break;
        case kCodeUser:
            OnUser(a, b);
            break;
        case kCodeChildEvent:
            if (b) {
                const ControlEventRecord copy = *reinterpret_cast<const ControlEventRecord*>(b);
                OnChildEvent(static_cast<ObjectHandle>(a), copy);
            }
            break;
        default:
            break;
    }
    return 0;
}

void Control::RecomputeGeometry() {
    m_host_rect = HostRect(*this);
    const RectRecord clipped = ClippedHostRect(*this);
    if (!(clipped == m_clipped_rect)) ++EntryList.layout_version;
    m_clipped_rect = clipped;
    m_clipped_parent_rect = ClippedParentRect(*this);
}

// kCodeDestroy. The control has already left EntryList (with its descendants) when this runs.
void Control::ReleaseOnDestroy() {
    if (!m_created) return;
    OnDestroy();
    // No timer outlives the control: a record left behind would keep sending it kCodeTimer.
    KillControlTimers(m_handle);
    FreeBackBuffer(m_back_buffer);
    m_paint_owed = false;

    const HWND host = m_host_window;
    if (host) {
        for (WindowProperty property : {PropFocusedControl, PropHotControl}) {
            if (GetWindowProp(host, property) == m_handle) SetWindowProp(host, property, 0);
        }
        if (GetWindowProp(host, PropCapturedControl) == m_handle) {
            SetWindowProp(host, PropCapturedControl, 0);
            // The system capture was taken for this control; nobody else would release it.
            if (GetCapture() == host) ReleaseCapture();
        }
        // The old place shows what lies beneath again at once (no ghost image). Skipped while the
        // whole window goes away: its entry has left the list then.
        const auto window = static_cast<ObjectHandle>(GetWindowProp(host, PropWindowHandle));
        if (IsShown() && IsInEntryList(window)) {
            RectRecord old_place = m_clipped_rect;
            RecomposeArea(host, old_place, 0, 0);
            SendMessageW(host, UpdateRectMessageId, 0, reinterpret_cast<LPARAM>(&old_place));
        }
    }

    m_host_window = nullptr;
    m_rect = {};
    m_disabled = false;
    m_event_callback = nullptr;
    m_visible = false;
    m_transparency = 0;
    m_present_dc = nullptr;
    m_depth = 0;
    m_parent = 0;
    m_repaint_pending = false;
    m_focusable = false;
    m_left_down = false;
    m_right_down = false;
    m_listener = 0;
    m_caption.Clear();
    m_created = false;
}
