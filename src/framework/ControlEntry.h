#pragma once
// What the window framework knows of a control: the state the windows and the input routing read
// (through the Entry accessors; the fields are the control base's), and the Dispatch that every code
// reaches. The control base derives from this and keeps Dispatch as
// its first operation. Positive ObjectHandles name ControlEntry objects. UI thread only.

#include <cstdint>
#include <utility>

#include "framework/RectRecord.h"
#include "framework/ToolkitObject.h"
#include "platform/kernel/WinTypes.h"

class ControlEntry : public ToolkitObject {
  public:
    // The control's reaction to a ControlCode; its result (the parent for kCodeGetParent, else 0).
    virtual std::int32_t Dispatch(std::int32_t code, LPARAM a, LPARAM b) = 0;
    // True for a control that scrolls or moves by the wheel: the wheel turned over it, or over a
    // child of it that does not take the wheel itself, comes to it instead of the focused control.
    virtual bool TakesWheel() const { return false; }

    // --- The framework's view: the windows, the input routing and the handle operations read these ---
    HWND EntryHostWindow() const { return m_host_window; }
    ObjectHandle EntryParent() const { return m_parent; }
    bool EntryVisible() const { return m_visible; }
    bool EntryDisabled() const { return m_disabled; }
    bool EntryFocusable() const { return m_focusable; }
    bool EntryLeftDown() const { return m_left_down; }
    bool EntryRightDown() const { return m_right_down; }
    // Set the left (right) down flag; the old value.
    bool SwapLeftDown(bool on) { return std::exchange(m_left_down, on); }
    bool SwapRightDown(bool on) { return std::exchange(m_right_down, on); }
    bool RepaintPending() const { return m_repaint_pending; }
    void SetRepaintPending(bool pending) { m_repaint_pending = pending; }
    const RectRecord& EntryHostRect() const { return m_host_rect; }
    const RectRecord& EntryClippedRect() const { return m_clipped_rect; }

  protected:
    ControlEntry() : ToolkitObject(Kind::Control) {}

    // Kept by the control base (and by the framework's test doubles, which stand in for it).
    HWND m_host_window = nullptr;  // the host SkinWindow's window
    ObjectHandle m_parent = 0;     // the host window's (negative) handle or the parent control's
    bool m_visible = false;
    bool m_disabled = false;
    bool m_left_down = false;  // a left press reached the control and its release has not
    bool m_right_down = false;
    bool m_focusable = false;
    bool m_repaint_pending = false;  // a deferred repaint the host has not shown yet
    RectRecord m_host_rect;          // in host client coordinates
    RectRecord m_clipped_rect;       // m_host_rect clipped by the control ancestors
};

// The control a positive handle names, else null.
ControlEntry* ControlFromHandle(ObjectHandle handle);
