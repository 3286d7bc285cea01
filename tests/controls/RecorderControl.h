/*
 * RecorderControl is a Control whose hooks each add one line to a log shared by the whole process,
 * and LogEvents is an event procedure that writes to the same log. Tests can then check the order
 * of hooks and events across several controls. Draw paints the control's whole rectangle in one
 * colour and counts its calls, so a test gets both a draw count and a picture that changes with
 * SetColour. Nothing here clears the log, so every entry from earlier calls stays in it.
 */
#pragma once
// A test control that fills itself with one colour and writes every hook it receives, and every
// event its owner hears, into one shared log ("<name>.<hook>" and "<name>:event <n>").

#include <string>
#include <vector>

#include "controls/Control.h"
#include "controls/ControlDrawing.h"
#include "framework/Drawing.h"
#include "framework/EntryList.h"

namespace orvo::test {

// The vector is a static local of an inline function, so every translation unit that includes this
// header shares the same log object.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

class RecorderControl : public Control {
  public:
    // By default the name is "c" and the colour is opaque green 0xFF00C000. The name is the prefix
    // of every line this control logs.
    explicit RecorderControl(std::string name = "c", ARGB colour = 0xFF00C000)
        : m_name(std::move(name)), m_colour(colour) {}
    // Destroy runs in the destructor, so a control that a test leaves created is still torn down
    // when the object goes out of scope.
    ~RecorderControl() override { Destroy(); }

    // Each line gets the control's name and a dot as a prefix. Two recorders with different names
    // can then be told apart in the shared log.
    void Note(const std::string& what) { Log().push_back(m_name + "." + what); }
    // The back buffer's width (0 before it is made), and the visible flag set without the code and
    // the re-composing that Visible brings.
    std::int32_t BufferWidth() const { return m_back_buffer.width; }
    // Only the member flag is written here.
    void SetVisibleFlag(bool visible) { m_visible = visible; }
    // The colour of the next Draw (no repaint).
    void SetColour(ARGB colour) { m_colour = colour; }
    // Draw calls so far.
    int Draws() const { return m_draws; }
    // Formats a point as "(x,y)" with no space. For example, {3, 4} gives "(3,4)", so a left press
    // there logs "c.leftdown(3,4)".
    static std::string Point(PointRecord p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

    // The count goes up before painting, so Draws() counts every Draw call. The fill starts at 0,
    // 0 in control coordinates and covers m_rect's width and height.
    void Draw(GpGraphics* graphics) override {
        ++m_draws;
        FillSolidRect(graphics, m_colour, 0, 0, m_rect.width, m_rect.height);
    }
    void OnCreated() override { Note("created"); }
    void OnTextChanged() override {
        // Records the control's state when its text changes. "+buffer" is added when the back
        // buffer already has a DC, and "+linked" when the handle is in the entry list. For
        // example, "c.text+buffer+linked".
        Note(std::string("text") + (m_back_buffer.dc ? "+buffer" : "") + (IsInEntryList(m_handle) ? "+linked" : ""));
    }
    void OnLeftDown(PointRecord p) override { Note("leftdown" + Point(p)); }
    void OnLeftUp(PointRecord p) override { Note("leftup" + Point(p)); }
    void OnClick(PointRecord p) override { Note("click" + Point(p)); }
    void OnDoubleClick(PointRecord p) override { Note("doubleclick" + Point(p)); }
    void OnRightDown(PointRecord p) override { Note("rightdown" + Point(p)); }
    void OnRightUp(PointRecord p) override { Note("rightup" + Point(p)); }
    void OnRightClick(PointRecord p) override { Note("rightclick" + Point(p)); }
    void OnRightDoubleClick(PointRecord p) override { Note("rightdoubleclick" + Point(p)); }
    void OnMouseMove(PointRecord p) override { Note("move" + Point(p)); }
    void OnKeyDown(std::int32_t key) override { Note("keydown " + std::to_string(key)); }
    void OnKeyUp(std::int32_t key) override { Note("keyup " + std::to_string(key)); }
    void OnChar(std::int32_t c) override { Note("char " + std::to_string(c)); }
    void OnVisibleChanged(bool visible) override { Note(std::string("visible ") + (visible ? "1" : "0")); }
    void OnEnabledChanged(bool enabled) override { Note(std::string("enabled ") + (enabled ? "1" : "0")); }
    void OnParentChanged(ObjectHandle, HWND) override { Note("parent"); }
    void OnMoved() override { Note("moved"); }
    void OnResized() override { Note("resized"); }
    void OnTimer(std::int32_t key, std::int32_t value) override {
        Note("timer " + std::to_string(key) + " " + std::to_string(value));
    }
    void OnDestroy() override { Note("destroy"); }
    void OnFocus(ObjectHandle other) override { Note("focus " + std::to_string(other)); }
    void OnBlur(ObjectHandle other) override { Note("blur " + std::to_string(other)); }
    void OnWheel(std::int32_t notches) override { Note("wheel " + std::to_string(notches)); }
    void OnMouseEnter() override { Note("enter"); }
    void OnMouseLeave() override { Note("leave"); }
    // The message number and both parameters are logged in decimal.
    void OnMessage(UINT message, LPARAM parameter, LPARAM lparam) override {
        Note("message " + std::to_string(message) + " " + std::to_string(parameter) + " " + std::to_string(lparam));
    }
    void OnUser(LPARAM a, LPARAM b) override { Note("user " + std::to_string(a) + " " + std::to_string(b)); }
    void OnChildEvent(ObjectHandle sender, const ControlEventRecord& r) override {
        // Only the event number and the record's first argument a are logged.
        Note("child " + std::to_string(sender) + " event " + std::to_string(r.event) + " " + std::to_string(r.a));
    }

  private:
    // Prefix of every log line this control writes.
    std::string m_name;
    // Fill colour for the next Draw. It is changed only by SetColour or the constructor.
    ARGB m_colour;
    // Number of Draw calls since construction. Destroy does not reset it.
    int m_draws = 0;
};

// An event procedure that logs "<handle>:event <n> <a>" and returns the event number.
inline std::int32_t LogEvents(HWND, ObjectHandle sender, std::int32_t event, std::int32_t a, std::int32_t, std::int32_t,
                              std::int32_t, std::int32_t) {
    // Uses the same log as RecorderControl. Returning the event number lets a test check that the
    // value comes back through whatever called the procedure.
    Log().push_back(std::to_string(sender) + ":event " + std::to_string(event) + " " + std::to_string(a));
    return event;
}

}  // namespace orvo::test
