// Control: creation and destruction, parent and paint order, text, tags and the plain accessors.
#include "controls/Control.h"

#include <vector>

#include "controls/ControlPlacement.h"
#include "framework/ControlCode.h"
#include "framework/EntryList.h"
#include "framework/HandleOps.h"
#include "framework/SkinWindow.h"
#include "framework/WindowProperties.h"

// Yields null both when the handle names nothing and when its entry is not a Control (a window,
// for example), since dynamic_cast of a null or foreign entry gives null.
Control* ControlObject(ObjectHandle handle) {
    return dynamic_cast<Control*>(ControlFromHandle(handle));
}

// The qualified call reaches Control::Destroy and not a widget's override; during destruction only
// the base's hooks run, which is why widgets call Destroy in their own destructors.
Control::~Control() {
    Control::Destroy();
}

bool Control::Create(ObjectHandle parent, const RectRecord& rect, const WideText& caption, bool focusable, bool visible,
                     bool disabled) {
    // A second Create is refused before any field is touched, so a created control keeps its state
    // and link.
    if (m_created) return false;
    // A control must hang under a live window or a created control: without a host it could neither
    // paint nor be reached.
    const HWND host = HostWindowOf(parent);
    if (!host) return false;

    // m_handle is set only here, which is why GetHandle gives 0 for a control never created
    // although Self is valid earlier.
    m_handle = Self();
    m_host_window = host;
    m_parent = parent;
    m_rect = rect;
    m_visible = visible;
    m_disabled = disabled;
    m_transparency = 0;
    // The caption's kCodeTextChanged is dispatched while m_created is still false and the control
    // is not yet linked.
    Control::SetText(caption);

    m_left_down = false;
    m_right_down = false;
    // One deeper than the parent's entry: under a parent of depth 2 the control gets depth 3,
    // which SetParent's walk by depth relies on.
    m_depth = EntryDepth(parent) + 1;
    m_focusable = focusable;
    // Cleared on every Create, so a procedure set before Create is dropped.
    m_event_callback = nullptr;
    m_paint_owed = false;

    m_created = true;
    m_host_rect = {};
    m_clipped_rect = {};
    m_clipped_parent_rect = {};
    m_tag_text.Clear();
    m_tag_value = 0;
    m_listener = 0;
    // As the last child it follows its earlier siblings in paint order and so is blended over
    // them.
    LinkAsLastChild(parent, m_handle);
    // Takes whatever DC the back buffer holds now; while no buffer is made this is null.
    m_present_dc = m_back_buffer.dc;

    // kCodeCreated comes before kCodeGeometry, so the widget's creation hook runs before the
    // geometry is worked out.
    Dispatch(kCodeCreated, 0, 0);
    Dispatch(kCodeGeometry, 0, 0);
    return true;
}

ObjectHandle Control::Self() const {
    return OwnHandle();
}

bool Control::Destroy() {
    if (!m_created) return false;
    // RemoveEntry does the unlinking and the descendants' teardown; m_created is not reset in this
    // method.
    RemoveEntry(m_handle);
    return true;
}

ObjectHandle Control::GetParent() {
    // Answered through Dispatch, so a widget's Dispatch override can answer kCodeGetParent.
    return Dispatch(kCodeGetParent, 0, 0);
}

ObjectHandle Control::SetParent(ObjectHandle new_parent) {
    const ObjectHandle old_parent = m_parent;
    if (!m_created) return old_parent;
    const HWND host = HostWindowOf(new_parent);
    // The new parent must be alive and outside this control's own block.
    if (!host || new_parent == m_handle) return old_parent;
    std::vector<ObjectHandle> descendants;
    // NextEntry advances `entry` along the list; the entries right after this one that are deeper
    // than it form its block of descendants.
    for (ObjectHandle entry = m_handle; NextEntry(entry) && EntryDepth(entry) > m_depth;) {
        // A new parent inside the block is refused before anything moves, or the block would be
        // linked under itself.
        if (entry == new_parent) return old_parent;
        descendants.push_back(entry);
    }

    MoveBlockUnder(m_handle, new_parent);
    m_host_window = host;
    m_parent = new_parent;
    Dispatch(kCodeGeometry, 0, 0);
    Dispatch(kCodeParentChanged, new_parent, reinterpret_cast<LPARAM>(m_host_window));

    // The descendants were collected before the move: their depths are only corrected here, so a
    // walk by depth from the new place could take the following entries for descendants.
    const std::int32_t change = m_depth - (EntryDepth(new_parent) + 1);
    for (ObjectHandle entry : descendants) {
        SendControlCode(entry, kCodeHostChanged, reinterpret_cast<LPARAM>(m_host_window), change);
    }
    // Last, so m_depth stays the old depth while change is computed and sent.
    m_depth -= change;
    // Only after the depths are right, so the walk over shown descendants finds the moved block.
    PayOwedPaints();
    // Their rectangles follow the control too, or hit testing and painting would use the old place.
    for (ObjectHandle entry : descendants) SendControlCode(entry, kCodeGeometry, 0, 0);
    return old_parent;
}

bool Control::SetZOrder(bool back) {
    // Moves the control together with its descendants one sibling step.
    return MoveBlockOneStep(m_handle, back);
}

bool Control::Focusable(std::optional<bool> value) {
    // Without a value this is a pure getter.
    if (value) m_focusable = *value;
    return m_focusable;
}

void Control::SetText(const WideText& text) {
    m_caption = text;
    Dispatch(kCodeTextChanged, 0, 0);
}

void Control::SetTextAnsi(std::string_view text) {
    Control::SetText(NewWideText(text));
    Refresh();
}

void Control::SetTextBytes(std::span<const std::uint8_t> bytes) {
    Control::SetText(NewWideTextFromBytes(bytes));
}

void Control::ReplaceTextUnits(std::int32_t start, std::int32_t count, std::span<const std::uint8_t> bytes) {
    // Remove then insert at the same start: on "abcdefg", start 2, count 3 with the bytes of "XY"
    // gives "abXYfg".
    m_caption.RemoveRange(start, count);
    m_caption.InsertBytes(start, bytes);
    Dispatch(kCodeTextChanged, 0, 0);
}

WideText Control::GetText() const {
    return m_caption;
}

std::string Control::GetTextAnsi() const {
    return m_caption.ToAnsi();
}

orvo::Bytes Control::GetTextBytes() const {
    return m_caption.GetBytes();
}

std::int32_t Control::GetTextLength() const {
    return m_caption.Length();
}

void Control::SetTag(const std::optional<WideText>& text, std::optional<std::int32_t> value) {
    // An absent value leaves the stored tag as it is.
    if (text) m_tag_text = *text;
    if (value) m_tag_value = *value;
}

void Control::GetTag(WideText* text, std::int32_t* value) const {
    if (text) *text = m_tag_text;
    if (value) *value = m_tag_value;
}

HWND Control::GetHostWindow() const {
    return m_host_window;
}
RectRecord Control::GetHostRect() const {
    return m_host_rect;
}
RectRecord Control::GetVisibleRect() const {
    return m_clipped_rect;
}
GpGraphics* Control::GetGraphics() const {
    // The buffer is made lazily, so a const accessor has to cast away const; this may also do an
    // owed paint.
    const_cast<Control*>(this)->EnsureBackBuffer();
    return m_back_buffer.graphics;
}
RectRecord Control::GetRect() const {
    return m_rect;
}
std::int32_t Control::GetLeft() const {
    return m_rect.left;
}
std::int32_t Control::GetTop() const {
    return m_rect.top;
}
std::int32_t Control::GetWidth() const {
    return m_rect.width;
}
std::int32_t Control::GetHeight() const {
    return m_rect.height;
}

bool Control::IsShown() const {
    if (!m_visible) return false;
    // Window handles are not positive, so the walk stops at the host window, which counts as
    // shown; a control ancestor that cannot be found makes the control not shown.
    for (ObjectHandle parent = m_parent; parent > 0;) {
        const ControlEntry* entry = ControlFromHandle(parent);
        if (!entry || !entry->EntryVisible()) return false;
        parent = entry->EntryParent();
    }
    return true;
}

bool Control::IsDisabledAny() const {
    if (m_disabled) return true;
    ObjectHandle parent = m_parent;
    while (parent > 0) {
        const ControlEntry* entry = ControlFromHandle(parent);
        // An ancestor that cannot be found counts as not disabled, without asking the window.
        if (!entry) return false;
        if (entry->EntryDisabled()) return true;
        parent = entry->EntryParent();
    }
    // After the loop `parent` is the non-positive handle the chain ended on; when it names a
    // window whose system window is disabled, the control is disabled too.
    const SkinWindow* window = WindowFromHandle(parent);
    return window && window->Hwnd() && !IsWindowEnabled(window->Hwnd());
}

ObjectHandle Control::GetHandle() const {
    return m_handle;
}

bool Control::IsHot() const {
    // The zero-handle check keeps a never-created control from matching a host whose hot-control
    // property holds 0.
    return m_host_window && m_handle != 0 && GetWindowProp(m_host_window, PropHotControl) == m_handle;
}

bool Control::IsLeftButtonDown() const {
    return m_left_down;
}
HDC Control::GetBufferDc() const {
    const_cast<Control*>(this)->EnsureBackBuffer();
    return m_back_buffer.dc;
}
void Control::SetListener(ObjectHandle handle) {
    m_listener = handle;
}

void Control::OnTransition(GpGraphics* /*graphics*/, std::int32_t /*progress*/) {}

bool Control::IsCreated() const {
    return m_created;
}
bool Control::HasBackBuffer() const {
    return m_back_buffer.dc != nullptr;
}
HDC Control::PresentDc() const {
    return m_present_dc;
}
RectRecord Control::GetClippedParentRect() const {
    return m_clipped_parent_rect;
}
std::int32_t Control::CurrentTransparency() const {
    return m_transparency;
}
bool Control::BufferUnchangedIn(std::uint64_t serial, std::uint64_t then, std::uint64_t now,
                                const RectRecord& area) const {
    // The part-drawn record only speaks for the back buffer; while the control is blended from
    // another DC, nothing counts as unchanged.
    return m_present_dc == m_back_buffer.dc && m_part_drawn.UnchangedIn(serial, then, now, area);
}

void Control::OnCreated() {}
void Control::OnLeftDown(PointRecord /*point*/) {}
void Control::OnLeftUp(PointRecord /*point*/) {}
void Control::OnClick(PointRecord /*point*/) {}
void Control::OnDoubleClick(PointRecord /*point*/) {}
void Control::OnRightDown(PointRecord /*point*/) {}
void Control::OnRightUp(PointRecord /*point*/) {}
void Control::OnRightClick(PointRecord /*point*/) {}
void Control::OnRightDoubleClick(PointRecord /*point*/) {}
void Control::OnMouseMove(PointRecord /*point*/) {}
void Control::OnKeyDown(std::int32_t /*virtual_key*/) {}
void Control::OnKeyUp(std::int32_t /*virtual_key*/) {}
void Control::OnChar(std::int32_t /*character*/) {}
void Control::OnVisibleChanged(bool /*visible*/) {}
void Control::OnEnabledChanged(bool /*enabled*/) {}
void Control::Draw(GpGraphics* /*graphics*/) {}
void Control::OnParentChanged(ObjectHandle /*parent*/, HWND /*host*/) {}
void Control::OnMoved() {}
void Control::OnResized() {}
void Control::OnTimer(std::int32_t /*key*/, std::int32_t /*value*/) {}
void Control::OnDestroy() {}
void Control::OnFocus(ObjectHandle /*other*/) {}
void Control::OnBlur(ObjectHandle /*other*/) {}
void Control::OnWheel(std::int32_t /*notches*/) {}
void Control::OnMouseEnter() {}
void Control::OnMouseLeave() {}
void Control::OnMessage(UINT /*message*/, LPARAM /*parameter*/, LPARAM /*lparam*/) {}
void Control::OnUser(LPARAM /*a*/, LPARAM /*b*/) {}
void Control::OnChildEvent(ObjectHandle /*sender*/, const ControlEventRecord& /*record*/) {}
void Control::OnTextChanged() {}
