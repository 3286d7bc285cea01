#pragma once
// A stand-in control for the routing tests, until the control base exists: it records every code
// it receives with its a and b (for kCodeMessage the message's parameters) and releases itself on
// kCodeDestroy. Placed on a window or inside another, with its rectangle in window coordinates.

#include <functional>
#include <vector>

#include "framework/ControlCode.h"
#include "framework/ControlEntry.h"
#include "framework/EntryList.h"
#include "framework/InputRouting.h"
#include "framework/SkinWindow.h"

namespace orvo::test {

struct ReceivedCode {
    ObjectHandle control;
    std::int32_t code;
    LPARAM a;
    LPARAM b;           // for kCodeMessage: the lParam read through b
    WPARAM wparam = 0;  // for kCodeMessage: the wParam read through b

    bool operator==(const ReceivedCode&) const = default;
};

// Every code any recording control received, in order.
inline std::vector<ReceivedCode>& Received() {
    static std::vector<ReceivedCode> log;
    return log;
}

class RecordingControl : public ControlEntry {
  public:
    void Place(const SkinWindow& window, const RectRecord& rect, RecordingControl* parent = nullptr,
               bool focusable = false) {
        m_handle = OwnHandle();
        m_host_window = window.Hwnd();
        m_parent = parent ? parent->OwnHandle() : window.Handle();
        m_depth = parent ? parent->m_depth + 1 : 1;
        m_host_rect = rect;
        m_clipped_rect = rect;
        m_visible = true;
        m_focusable = focusable;
        InsertEntryAfter(BlockEnd(m_parent), m_handle);
    }

    std::int32_t Dispatch(std::int32_t code, LPARAM a, LPARAM b) override {
        ReceivedCode received{OwnHandle(), code, a, b};
        if (code == kCodeMessage) {
            const auto* params = reinterpret_cast<const ControlMessageParams*>(b);
            received.b = params->lparam;
            received.wparam = params->wparam;
        }
        Received().push_back(received);
        if (on_code) on_code(code, a);
        if (code == kCodeDestroy) {
            m_host_window = nullptr;
            m_depth = 0;
            m_visible = false;
            m_left_down = false;
            m_right_down = false;
        }
        return 0;
    }

    bool TakesWheel() const override { return takes_wheel; }

    // The flags a control's Visible and Disabled keep, set without the codes and repaints they bring.
    void SetVisibleFlag(bool visible) { m_visible = visible; }
    void SetDisabledFlag(bool disabled) { m_disabled = disabled; }

    // Runs after the code is recorded (a handler that acts on the window).
    std::function<void(std::int32_t code, LPARAM a)> on_code;
    bool takes_wheel = false;
};

}  // namespace orvo::test
