#pragma once
// Control: the base of every custom-drawn control. A control has no window of its own: it lives in a
// host SkinWindow, paints itself into its own back buffer (Draw, inside Paint) and is alpha-blended
// from there into the host's compose buffer (Present), from which the host copies to the screen.
// Controls nest: the parent is the host window (its negative handle) or another control, and every
// created control is one entry of EntryList, which fixes paint order and nesting.
//
// Input arrives as numbered ControlCodes through Dispatch (from the window's routing, the timer
// procedures and the base's own operations). Dispatch raises the matching ControlEvent first (to the
// listener control, then to the owner's event procedure) and only then calls the widget's hook, so an
// owner sees a click before the widget reacts to it.
//
// Two repaint calls: Refresh repaints, composes and shows the control at once; Invalidate(false)
// only marks the window, whose RepaintTimer shows what is already composed at its next 30 ms beat.
//
// A control object is built empty long before Create, lives as long as its owner, and may be
// created, destroyed and created again. Widgets keep these operations first and in this order and
// add their own after them; a widget's Create calls Control::Create first, and a widget's destructor
// calls Destroy itself so that its own OnDestroy runs.
// Threads: the UI thread only (input, timers, painting); nothing is locked.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "controls/ControlEvent.h"
#include "controls/PartDrawnArea.h"
#include "framework/BackBuffer.h"
#include "framework/Bytes.h"
#include "framework/ControlEntry.h"
#include "framework/RectRecord.h"
#include "framework/WideText.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdiplus/Gdiplus.h"

namespace orvo::win {
class TimerWaker;
}

class Control : public ControlEntry {
  public:
    Control() = default;
    // Destroys the control (nothing when it is not created).
    ~Control() override;

    // --- Operations, in the toolkit's order ---------------------------------------------------------

    // Handles one ControlCode (a and b as the code says). Returns the parent for kCodeGetParent and 0
    // for every other code; codes it does not know do nothing.
    std::int32_t Dispatch(std::int32_t code, LPARAM a, LPARAM b) override;
    // Attaches the control under `parent` (a window's or a created control's handle) with `rect`
    // relative to it and links it as the parent's last child (so it paints over its earlier
    // siblings). Paints nothing; the back buffer is made when the control first paints shown (or its
    // buffer is asked for). The caption goes through SetText first, so OnTextChanged
    // runs before the buffer and the link exist; a callback set before Create is dropped. False, with
    // nothing changed, when the control is created already or the parent names no live window or
    // created control.
    [[nodiscard]] virtual bool Create(ObjectHandle parent, const RectRecord& rect, const WideText& caption,
                                      bool focusable, bool visible = true, bool disabled = false);
    // The control's own ObjectHandle (from the framework's table; valid before Create).
    virtual ObjectHandle Self() const;
    // Unlinks the control and every deeper entry that follows it; each gets kCodeDestroy (descendants
    // first), releases itself and returns to the built state. False when it was not created.
    virtual bool Destroy();
    virtual ObjectHandle GetParent();
    // Moves the control (with its descendants) to the end of the new parent's children, possibly in
    // another window. Returns the old parent; nothing is repainted. A parent that is the control itself
    // or lies inside it is refused (the old parent is returned and nothing changes).
    virtual ObjectHandle SetParent(ObjectHandle new_parent);
    // One sibling step back (towards the bottom) or forward; false for the first child going back or
    // the last going forward. Nothing is repainted.
    virtual bool SetZOrder(bool back);
    // Gives the host window the system focus, then makes this its focused control (kCodeFocus to it,
    // kCodeBlur to the previous one). False when it already was.
    virtual bool SetFocus();
    virtual bool Focusable(std::optional<bool> value = std::nullopt);
    // caption := a copy, then kCodeTextChanged (no repaint).
    virtual void SetText(const WideText& text);
    // Text in code page 936 through SetText, then Refresh.
    virtual void SetTextAnsi(std::string_view text);
    // UTF-16LE bytes (a trailing zero unit or not) through SetText, without a repaint.
    virtual void SetTextBytes(std::span<const std::uint8_t> bytes);
    virtual WideText GetText() const;
    // Replaces `count` units of the caption from unit `start` (both clamped to the caption) with the
    // UTF-16LE bytes, in place, then kCodeTextChanged (no repaint): the caption SetTextBytes would
    // give with the edited text, without copying the whole caption, for an input editing a long text.
    void ReplaceTextUnits(std::int32_t start, std::int32_t count, std::span<const std::uint8_t> bytes);
    virtual std::string GetTextAnsi() const;
    // UTF-16LE bytes with one zero unit at the end.
    virtual orvo::Bytes GetTextBytes() const;
    // Units up to the first zero unit.
    virtual std::int32_t GetTextLength() const;
    // Each given value is stored; the tags are the owner's, the toolkit never reads them.
    virtual void SetTag(const std::optional<WideText>& text = std::nullopt,
                        std::optional<std::int32_t> value = std::nullopt);
    // Fills each out-argument that is given.
    virtual void GetTag(WideText* text = nullptr, std::int32_t* value = nullptr) const;
    virtual HWND GetHostWindow() const;
    virtual RectRecord GetHostRect() const;
    virtual RectRecord GetVisibleRect() const;
    // Clears the back buffer to transparent (unless m_draw_covers_buffer) and has the widget Draw into
    // it; then Present when `always`, or when not `skip` and the control is shown. Without a buffer
    // yet: a control that DrawsNothing gets none (it blends nothing, as a transparent buffer would),
    // and one that is not shown (nor `always`) only owes the paint: its buffer is made and painted
    // when the control is first shown or its buffer is asked for (GetGraphics, GetBufferDc).
    virtual void Paint(bool always = false, bool skip = false);
    // Re-composes the control's clipped rectangle of the host's compose buffer: the background, then
    // every shown control that overlaps it, in paint order (this one blended from `dc` when given,
    // which stays its present DC, else from its back buffer). Nothing reaches the screen.
    virtual void Present(HDC dc = nullptr);
    // Paint, then Invalidate(true): the new picture is on the screen when this returns. While the host
    // window is out of sight (hidden or minimised) nothing is drawn: the control only notes that its
    // picture is behind and paints it when the window is shown again (kCodeInSightAgain).
    virtual void Refresh();
    // Refresh for a widget whose Draw changes only `part` (control coordinates) of the picture already
    // in its back buffer: Draw without the clear, then compose (when shown) and show that part alone.
    // Left out as Refresh is while the host window is out of sight.
    void RefreshPart(const RectRecord& part);
    // now: the host shows the clipped rectangle of its compose buffer before this returns
    // (Msg_WM_UPDATERECT). Otherwise only marks the window; its next 30 ms tick shows it.
    virtual void Invalidate(bool now);
    // The back buffer's GDI+ graphics; its state persists from one Draw to the next.
    virtual GpGraphics* GetGraphics() const;
    virtual RectRecord GetRect() const;
    virtual std::int32_t GetLeft() const;
    virtual std::int32_t GetTop() const;
    virtual std::int32_t GetWidth() const;
    virtual std::int32_t GetHeight() const;
    // Given: stores it, kCodeVisibleChanged, re-composes its area (hiding restores what lies
    // beneath, children included) and marks the window. Returns the own flag.
    virtual bool Visible(std::optional<bool> value = std::nullopt);
    // Given: stores it, kCodeEnabledChanged, Refresh. Returns the own flag.
    virtual bool Disabled(std::optional<bool> value = std::nullopt);
    // Visible, and so is every control ancestor (a window counts as shown).
    virtual bool IsShown() const;
    // Disabled, or some ancestor is (a window when the system disabled it).
    virtual bool IsDisabledAny() const;
    // Given: stores the procedure (null for none). Returns the previous one (the current without an
    // argument).
    virtual ControlEventCallback SetEventCallback(std::optional<ControlEventCallback> procedure = std::nullopt);
    // A system timer that calls OnTimer(key, value) every `ms` milliseconds (10 at least) on the UI
    // thread. Setting a key the control uses already replaces that timer. False, keeping any old timer
    // of the key, when the system gives none.
    virtual bool SetTimer(std::int32_t key, std::uint32_t ms, std::optional<std::int32_t> value = std::nullopt);
    // The same on a multimedia timer (delivered on the UI thread too).
    virtual bool SetMediaTimer(std::int32_t key, std::uint32_t ms, std::optional<std::int32_t> value = std::nullopt);
    // False when the control has no timer of the key.
    virtual bool KillTimer(std::int32_t key);
    virtual bool KillMediaTimer(std::int32_t key);
    // The system timer of `key` goes quiet (see ControlTimers.h): its ticks pass without OnTimer and
    // without waking the thread until its `max_ticks`-th tick from now, or its first tick at or after
    // a raise of the returned waker (from any thread); OnTimer then reads with TakeQuietTicks how many
    // passed before it. nullptr, the timer ticking on as before, without such a running timer or while
    // the host window is out of sight.
    std::shared_ptr<orvo::win::TimerWaker> QuietTimer(std::int32_t key, std::uint64_t max_ticks);
    std::uint64_t TakeQuietTicks(std::int32_t key);
    // kCodeChildEvent to the listener with a copy of the record, then the owner's procedure; returns
    // its result, 0 without one.
    virtual std::int32_t RaiseEvent(ViewEvent event, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0,
                                    std::int32_t d = 0, std::int32_t e = 0);
    // 0 for a control never created.
    virtual ObjectHandle GetHandle() const;
    // 0-255: the control is blended with constant alpha 255 minus this. Given with a non-zero repaint,
    // the window is marked; the new alpha shows when the control is next presented.
    virtual std::int32_t Transparency(std::optional<std::int32_t> value = std::nullopt,
                                      std::optional<bool> repaint = std::nullopt);
    // The control is the one under the pointer.
    virtual bool IsHot() const;
    virtual bool IsLeftButtonDown() const;
    // This control receives every pointer code until ReleaseMouse; the host window takes the system
    // capture. Returns SetCapture's result.
    virtual HWND CaptureMouse();
    virtual BOOL ReleaseMouse();
    // Absent values are the current ones. Repairs the old place in the compose buffer, remakes the
    // buffer on a size change, kCodeResized then kCodeMoved, recomputes the geometry of the control
    // and its descendants and paints (composing when shown). Nothing reaches the screen. False, with
    // nothing repainted, when the rectangle does not change.
    virtual bool SetBounds(std::optional<std::int32_t> left = std::nullopt,
                           std::optional<std::int32_t> top = std::nullopt,
                           std::optional<std::int32_t> width = std::nullopt,
                           std::optional<std::int32_t> height = std::nullopt);
    // The host window has the system focus and this is its focused control.
    virtual bool HasFocus() const;
    // The back buffer's memory DC, into which an outside renderer may draw.
    virtual HDC GetBufferDc() const;
    // The control that hears every event of this one through OnChildEvent (0: none).
    virtual void SetListener(ObjectHandle handle);
    // A transition frame (progress 0-255); the base draws nothing and never calls it.
    virtual void OnTransition(GpGraphics* graphics, std::int32_t progress);

    // --- Hooks: empty in the base; points are relative to the control -------------------------------
    virtual void OnCreated();
    virtual void OnLeftDown(PointRecord point);
    virtual void OnLeftUp(PointRecord point);
    virtual void OnClick(PointRecord point);
    virtual void OnDoubleClick(PointRecord point);
    virtual void OnRightDown(PointRecord point);
    virtual void OnRightUp(PointRecord point);
    virtual void OnRightClick(PointRecord point);
    virtual void OnRightDoubleClick(PointRecord point);
    virtual void OnMouseMove(PointRecord point);
    virtual void OnKeyDown(std::int32_t virtual_key);
    virtual void OnKeyUp(std::int32_t virtual_key);
    virtual void OnChar(std::int32_t character);
    virtual void OnVisibleChanged(bool visible);
    virtual void OnEnabledChanged(bool enabled);
    // Paints the control into its back buffer (cleared to transparent), in its own coordinates.
    virtual void Draw(GpGraphics* graphics);
    // True when Draw would leave a cleared buffer transparent (a clear figure); false in the base.
    virtual bool DrawsNothing() const;
    virtual void OnParentChanged(ObjectHandle parent, HWND host);
    virtual void OnMoved();
    virtual void OnResized();
    virtual void OnTimer(std::int32_t key, std::int32_t value);
    // The ticks a system timer missed while it was paused with its host window out of sight, delivered
    // when the window is shown again (its refreshes still left out). The base calls OnTimer once per
    // tick while the timer lasts; a widget whose state follows the clock, not the count of ticks,
    // catches up in one step.
    virtual void OnTimerCatchUp(std::int32_t key, std::int32_t value, std::uint64_t ticks);
    // The control is being destroyed: widgets free their own resources here.
    virtual void OnDestroy();
    virtual void OnFocus(ObjectHandle other);
    virtual void OnBlur(ObjectHandle other);
    virtual void OnWheel(std::int32_t notches);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    // A host message without a code of its own, sent to the focused control; `parameter` is 0.
    virtual void OnMessage(UINT message, LPARAM parameter, LPARAM lparam);
    virtual void OnUser(LPARAM a, LPARAM b);
    // An event of a control whose listener this is; the record is a copy that lives for the call.
    virtual void OnChildEvent(ObjectHandle sender, const ControlEventRecord& record);
    virtual void OnTextChanged();

    // --- State queries ---------------------------------------------------------------------------
    // Between a successful Create and Destroy.
    bool IsCreated() const;
    // The back buffer is made (it is made when the control first paints shown or is asked for it).
    bool HasBackBuffer() const;
    // The DC the control is blended from (null before its buffer is made).
    HDC PresentDc() const;
    // The clipped rectangle relative to the parent's host origin.
    RectRecord GetClippedParentRect() const;
    // Read by the host's composing, which blends every shown control: the constant transparency, and
    // whether the back buffer's pixels inside `area` (buffer coordinates) are the same at version
    // `now` as at `then` of its drawing count (see PartDrawnArea) while the control is blended from it.
    std::int32_t CurrentTransparency() const;
    [[nodiscard]] bool BufferUnchangedIn(std::uint64_t serial, std::uint64_t then, std::uint64_t now,
                                         const RectRecord& area) const;

  protected:
    // Read by widgets that draw (m_rect, m_caption, the buffer) and set by one whose Draw covers it.
    RectRecord m_rect;  // relative to the parent (to the host's client area on a window)
    WideText m_caption;
    BackBuffer m_back_buffer;  // as large as m_rect; none until the control first paints shown or is asked
    // Set by a widget whose Draw itself sets every pixel of the back buffer first (a clear to its own
    // background): Paint then leaves out its clear to transparent, which Draw would overwrite anyway.
    bool m_draw_covers_buffer = false;

  private:
    std::int32_t m_transparency = 0;  // 0-255
    HDC m_present_dc = nullptr;       // the DC the control is blended from
    ControlEventCallback m_event_callback = nullptr;
    bool m_created = false;
    RectRecord m_clipped_parent_rect;  // m_clipped_rect relative to the parent's host origin
    WideText m_tag_text;               // the owner's
    std::int32_t m_tag_value = 0;      // the owner's
    ObjectHandle m_listener = 0;
    // A Paint came while the control had no buffer and was not shown; done when the buffer is made.
    bool m_paint_owed = false;
    // A Refresh came while the host window was out of sight: the back buffer and the host's compose
    // buffer are older than the control's state until the window is shown again.
    bool m_refresh_left_out = false;
    // Where the back buffer's part drawings (RefreshPart) changed it since their chain began.
    PartDrawnArea m_part_drawn;

    // True, noting m_refresh_left_out, while the host window is out of sight.
    bool LeaveRefreshOut();
    // Makes the back buffer unless there is one, then does the owed paint.
    void EnsureBackBuffer();
    // Makes and paints the buffer of this control and of each shown descendant that owes a paint.
    void PayOwedPaints();
    void ReleaseOnDestroy();
    void RecomputeGeometry();
    void BlendWhole();
};

// The created Control a handle names, else null.
Control* ControlObject(ObjectHandle handle);
