// MultiLineTextEdit: creation, colours, the scroll bar, the mouse, the keys, typed characters, the
// editing operations, the clipboard, the input method, focus, blur and destroy.
#include "controls/MultiLineTextEdit.h"

#include <algorithm>
#include <cmath>

#include "controls/ClipboardText.h"
#include "controls/KeyState.h"
#include "controls/TextEdit.h"
#include "framework/Cursors.h"
#include "framework/HandleOps.h"
#include "framework/WideChars.h"
#include "platform/kernel/CodePage.h"
#include "platform/win/User.h"

namespace {

// OnMouseMove sets any x above this value, and any negative x, to 0, the left edge of the control.
constexpr std::int32_t kWrappedX = 50000;  // a pointer left of the window during a capture, read unsigned
// OnMessage moves the input method's composition window to the caret when this message arrives.
constexpr UINT kImeComposition = 271;
constexpr char16_t kCr = 13;
constexpr char16_t kLf = 10;

bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
// True when `index` falls between the two units of a surrogate pair.
bool InsidePair(const std::u16string& units, std::int32_t index) {
    // Example: in "a" followed by a high and a low surrogate, index 2 lies inside the pair, while
    // indices 1 and 3 do not; index 0 and the end never do.
    return index > 0 && static_cast<size_t>(index) < units.size() && IsLow(units[static_cast<size_t>(index)]) &&
           IsHigh(units[static_cast<size_t>(index) - 1]);
}

// Each lone CR and lone LF becomes CR LF; CR LF pairs stay.
std::u16string NormaliseBreaks(std::u16string_view units) {
    // Example: a CR b LF c CR LF becomes a CR LF b CR LF c CR LF, so seven units become nine.
    std::u16string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (c == kCr) {
            out += u"\r\n";
            // The LF of a CR LF pair is skipped here, so the pair is not doubled.
            if (i + 1 < units.size() && units[i + 1] == kLf) ++i;
        } else if (c == kLf) {
            out += u"\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The caption's bytes (with the one zero unit GetTextBytes adds) as units up to the first zero unit;
// true when that zero unit is the added one, so the units are the whole caption.
bool CaptionUnits(const orvo::Bytes& bytes, std::u16string& units) {
    // Units are read little-endian, two bytes each. Example: six bytes holding two units and a
    // zero give true; a zero unit met earlier, or no zero unit in the last two bytes, gives false.
    units.clear();
    units.reserve(bytes.size() / 2);
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    return i + 2 == bytes.size();
}

}  // namespace

MultiLineTextEdit::~MultiLineTextEdit() {
    Destroy();
}

// m_editing is set for the call, so OnTextChanged leaves the line breaks alone. The previous value
// is restored afterwards, so a nested call keeps an outer edit's flag.
void MultiLineTextEdit::SetUnits(const std::u16string& units) {
    const bool was_editing = m_editing;
    m_editing = true;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(units.data());
    SetTextBytes(std::span<const std::uint8_t>(bytes, units.size() * 2));
    m_editing = was_editing;
}

void MultiLineTextEdit::ReplaceUnits(std::int32_t start, std::int32_t removed, std::u16string_view inserted) {
    // Either case rebuilds the whole text in m_text_copy from Units() and sets it with SetUnits,
    // so OnTextChanged rereads the caption.
    if (!m_units_whole || inserted.find(u'\0') != std::u16string_view::npos) {
        // The caption holds more than the units the box shows: the whole text is set, as it stands.
        m_text_copy = Units();
        m_text_copy.replace(static_cast<size_t>(start), static_cast<size_t>(removed), inserted);
        SetUnits(m_text_copy);
        return;
    }
    const TextChange change{start, removed, inserted};
    const bool was_editing = m_editing;
    m_editing = true;
    // m_change points at this local record only while ReplaceTextUnits runs. OnTextChanged then
    // replays the same replace on m_units, and the pointer is cleared before the record goes out
    // of scope.
    m_change = &change;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(inserted.data());
    ReplaceTextUnits(start, removed, std::span<const std::uint8_t>(bytes, inserted.size() * 2));
    m_change = nullptr;
    m_editing = was_editing;
}

std::int32_t MultiLineTextEdit::Length() const {
    return static_cast<std::int32_t>(m_units.size());
}

// Clamps the index to 0..length, then steps back one unit off the middle of a surrogate pair.
// Example: with a pair at units 4 and 5, index 5 gives 4, and index 9 in a text of 6 units gives
// 6.
std::int32_t MultiLineTextEdit::ClampIndex(std::int32_t index) const {
    const std::u16string& units = Units();
    index = std::clamp(index, 0, static_cast<std::int32_t>(units.size()));
    if (InsidePair(units, index)) --index;
    return index;
}

// Gives at least 1, so OnChildEvent never divides by zero when the font size is 0.
std::int32_t MultiLineTextEdit::ScrollUnit() const {
    return std::max(1, m_font.style.size);
}

// Missing colours take the defaults below. The text rectangle starts 2 px in and stops 12 px short
// of the right edge, where the scroll bar goes; with width 200 the text rectangle is 186 wide and
// the bar starts at x 189.
bool MultiLineTextEdit::Create(ObjectHandle parent, const RectRecord& rect, const WideText& text, TextStyle style,
                               const MultiLineColours& colours, bool editable, bool visible, bool disabled) {
    m_layout_busy = true;  // the caption's first change must not lay out before the font exists
    if (!Control::Create(parent, rect, text, true, visible, disabled)) return false;
    m_editable = editable;
    m_selected_text_colour = colours.selected_text.value_or(MakeArgb(254, 230, 76, 102));
    m_selection_colour = colours.selection.value_or(MakeArgb(255, 255, 128, 0));
    m_frame_colour = colours.frame.value_or(MakeArgb(160, 128, 128, 128));
    m_caret_colour = colours.caret.value_or(MakeArgb(255, 255, 0, 0));
    m_background_colour = colours.background.value_or(MakeArgb(60, 255, 255, 255));
    FreeFontSet(m_font);
    m_font = CreateFontSet(style);
    m_widths.fill(0);
    m_text_rect = RectF{2, 2, static_cast<float>(rect.width - 14), static_cast<float>(rect.height - 3)};
    m_wide_box.reset();
    m_lines_current = false;
    // The bar starts with a zero range and is made unfocusable. It reports to this control, whose
    // OnChildEvent turns its value into scrolling.
    m_scroll_bar.Create(GetHandle(), RectRecord{rect.width - 11, 1, 12, rect.height - 2}, 0, 0, 0, std::nullopt,
                        std::nullopt, ScrollOrientation::Vertical, MakeArgb(200, 192, 96, 0));
    m_scroll_bar.SetListener(GetHandle());
    m_scroll_bar.Focusable(false);
    m_caret = m_anchor = m_first_line = 0;
    m_vertical_offset = 0;
    m_caret_point = {};
    // Line breaks that come in with the text are CR LF pairs.
    const std::u16string& units = Units();
    const std::u16string normal = NormaliseBreaks(units);
    m_layout_busy = false;
    if (normal != units) {
        SetUnits(normal);  // lays out through OnTextChanged once the layout has run below
    }
    Relayout(false);
    Paint(false, false);
    return true;
}

void MultiLineTextEdit::Reset(const WideText& text, bool editable) {
    // Does nothing before Create. The scroll position, caret, selection and the blink and hover
    // flags return to their start values before the new text is set.
    if (!IsCreated()) return;
    m_editable = editable;
    m_scroll_bar.SetMax(0);  // the value follows to 0 without an event
    m_caret = m_anchor = m_first_line = 0;
    m_vertical_offset = 0;
    m_caret_point = {};
    m_caret_shown = false;
    m_mouse_inside = false;
    SetText(text);  // normalised and laid out from scratch by OnTextChanged
    Paint(false, false);
}

// Applies only the first colour given, in this order: bar1 to bar4, selected text, selection,
// caret, background, frame. Refresh runs even when no colour is given.
void MultiLineTextEdit::SetColours(std::optional<ARGB> bar1, std::optional<ARGB> bar2, std::optional<ARGB> bar3,
                                   std::optional<ARGB> bar4, const MultiLineColours& colours) {
    if (bar1) {
        m_scroll_bar.SetColours(bar1);
    } else if (bar2) {
        m_scroll_bar.SetColours(std::nullopt, bar2);
    } else if (bar3) {
        m_scroll_bar.SetColours(std::nullopt, std::nullopt, bar3);
    } else if (bar4) {
        m_scroll_bar.SetColours(std::nullopt, std::nullopt, std::nullopt, bar4);
    } else if (colours.selected_text) {
        m_selected_text_colour = *colours.selected_text;
    } else if (colours.selection) {
        m_selection_colour = *colours.selection;
    } else if (colours.caret) {
        m_caret_colour = *colours.caret;
    } else if (colours.background) {
        m_background_colour = *colours.background;
    } else if (colours.frame) {
        m_frame_colour = *colours.frame;
    }
    Refresh();
}

// The I-beam is set only over the text rectangle less its rightmost 5 px; elsewhere the cursor is
// left as it is.
void MultiLineTextEdit::UpdateCursor(std::int32_t x, std::int32_t y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (fx >= m_text_rect.x && fx < m_text_rect.x + m_text_rect.width - 5 && fy >= m_text_rect.y &&
        fy < m_text_rect.y + m_text_rect.height) {
        SetWindowCursor(GetHostWindow(), IDC_IBEAM);
    }
}

// ---- scrolling ----

void MultiLineTextEdit::ScrollBy(std::int32_t amount) {
    // SetValue() with no argument serves here as the bar's current value.
    m_scroll_bar.SetValue(m_scroll_bar.SetValue() + amount);
    m_scroll_bar.Paint(false, false);
}

void MultiLineTextEdit::OnChildEvent(ObjectHandle sender, const ControlEventRecord& record) {
    if (sender != m_scroll_bar.GetHandle() || AsViewEvent(record.event) != ViewEvent::ValueChanged) return;
    const std::int32_t unit = ScrollUnit();
    m_vertical_offset = -std::fmod(static_cast<float>(record.a), static_cast<float>(unit));
    SetFirstLine(record.a / unit);
}

void MultiLineTextEdit::SetFirstLine(std::int32_t n) {
    const std::int32_t lines = LineCount();
    // A first line past the last line is refused, and so is one that leaves fewer than
    // m_most_visible_lines lines from it. Example: with 10 lines and 5 most visible, n up to 6 is
    // accepted and 7 is refused, since 10 + 1 - 7 is 4.
    if (lines < n || lines + 1 - n < m_most_visible_lines) return;
    m_first_line = std::max(n, 0);
    m_positions_dirty = true;
    Refresh();
}

// Each wheel message scrolls 1.25 line heights, whatever the notch count: a line height of 16
// gives 20 px, down for negative notches and up for positive ones. Zero notches do nothing.
void MultiLineTextEdit::OnWheel(std::int32_t notches) {
    const auto amount = static_cast<std::int32_t>(1.25f * static_cast<float>(m_line_height));
    if (notches < 0) ScrollBy(amount);
    if (notches > 0) ScrollBy(-amount);
}

// Scrolls half a line per call while y is above or below the text rectangle; returns true when it
// scrolled.
bool MultiLineTextEdit::DragScroll(float y) {
    if (y < m_text_rect.y) {
        ScrollBy(-m_line_height / 2);
        return true;
    }
    if (y > m_text_rect.y + m_text_rect.height) {
        ScrollBy(m_line_height / 2);
        return true;
    }
    return false;
}

// ---- mouse ----

void MultiLineTextEdit::OnLeftDown(PointRecord point) {
    // The capture keeps mouse moves coming while dragging outside the control. The anchor is set
    // to the new caret, so a press starts a fresh selection that OnMouseMove then extends.
    CaptureMouse();
    DragScroll(static_cast<float>(point.y));
    m_caret = HitTest(static_cast<float>(point.x), static_cast<float>(point.y), &m_caret_point);
    m_caret_shown = true;
    m_anchor = m_caret;
    Refresh();
}

void MultiLineTextEdit::OnMouseMove(PointRecord point) {
    UpdateCursor(point.x, point.y);
    // The cursor follows the pointer even with no button down; only a held left button drags the
    // selection, scrolling when y is outside the text.
    if (!IsLeftButtonDown()) return;
    DragScroll(static_cast<float>(point.y));
    const std::int32_t x = point.x > kWrappedX || point.x < 0 ? 0 : point.x;
    m_caret = HitTest(static_cast<float>(x), static_cast<float>(point.y), &m_caret_point);
    m_caret_shown = true;
    Refresh();
}

void MultiLineTextEdit::OnLeftUp(PointRecord /*point*/) {
    ReleaseMouse();
}

void MultiLineTextEdit::OnMouseEnter() {
    if (!m_mouse_inside && m_layout_valid) {
        m_mouse_inside = true;
        Refresh();
    }
}

void MultiLineTextEdit::OnMouseLeave() {
    m_mouse_inside = false;
    Refresh();
}

// ---- keys and characters ----

void MultiLineTextEdit::OnKeyDown(std::int32_t virtual_key) {
    const std::int32_t key = virtual_key & 0xFF;
    const std::u16string& units = Units();
    const auto length = static_cast<std::int32_t>(units.size());
    switch (key) {
        case VK_LEFT:
        case VK_RIGHT: {
            // The arrows stop at the ends and step over a surrogate pair whole.
            std::int32_t caret = std::clamp(m_caret + (key == VK_LEFT ? -1 : 1), 0, length);
            if (InsidePair(units, caret)) caret += key == VK_LEFT ? -1 : 1;
            m_caret = m_anchor = caret;
            CaretPoint(m_caret, &m_caret_point);
            Refresh();
            break;
        }
        // Up and Down scroll by one line without moving the caret; Down stops once the bar's value
        // reaches its maximum.
        case VK_UP:
            ScrollBy(-m_line_height);
            break;
        case VK_DOWN:
            if (m_scroll_bar.SetValue() < m_scroll_bar.SetMax()) ScrollBy(m_line_height);
            break;
        case VK_DELETE:
            DeleteForward();
            break;
        case VK_BACK:
            DeleteBackward();
            break;
        // CtrlHeld is false while right Alt is down, so AltGr with these letters does nothing
        // here.
        case 'X':
            if (CtrlHeld()) Cut();
            break;
        case 'C':
            if (CtrlHeld()) Copy();
            break;
        case 'V':
            if (CtrlHeld()) Paste();
            break;
        case 'A':
            if (CtrlHeld()) SelectAll();
            break;
        default:
            break;
    }
}

void MultiLineTextEdit::OnChar(std::int32_t character) {
    // Backspace is handled in OnKeyDown, and a character typed with Ctrl or Alt held is ignored.
    // Otherwise the typed unit replaces the selection, keeping only the low 16 bits of the
    // character.
    if (!m_editable || character == VK_BACK || CtrlHeld() || AltHeld()) return;
    DeleteSelection();
    const auto unit = static_cast<char16_t>(character & 0xFFFF);
    const std::int32_t at = ClampIndex(m_caret);
    // Enter inserts a CR LF pair and puts the caret after both units.
    if (unit == kCr) {
        m_caret = m_anchor = at + 2;
        InsertUnits(at, u"\r\n");
    } else {
        m_caret = m_anchor = at + 1;
        InsertUnits(at, std::u16string_view(&unit, 1));
    }
    Refresh();
}

// ---- editing ----

std::int32_t MultiLineTextEdit::GetCaret() const {
    return m_caret;
}

void MultiLineTextEdit::SetCaret(std::int32_t index) {
    if (!Ready()) return;
    // A negative index puts the caret at the end, and other indices are clamped. Moving the caret
    // also clears the selection.
    index = index < 0 ? Length() : ClampIndex(index);
    if (index == m_caret) return;
    m_caret = m_anchor = index;
    Refresh();
}

void MultiLineTextEdit::Select(std::int32_t start, std::int32_t count) {
    const std::int32_t length = Length();
    // A start at or past the end is ignored, and a negative start counts from 0. A negative count
    // selects to the end.
    if (!Ready() || start >= length) return;
    start = ClampIndex(std::max(start, 0));
    m_anchor = start;
    m_caret = ClampIndex(count < 0 ? length : start + count);
    Refresh();
}

void MultiLineTextEdit::SelectAll() {
    m_anchor = 0;
    m_caret = Length();
    Refresh();
}

std::u16string MultiLineTextEdit::StripTerminator(std::u16string_view units) {
    if (!units.empty() && units.back() == u'\0') units.remove_suffix(1);
    return std::u16string(units);
}

void MultiLineTextEdit::InsertUnits(std::int32_t index, std::u16string_view units) {
    if (!Ready()) return;
    ReplaceUnits(std::clamp(index, 0, Length()), 0, StripTerminator(units));
}

// Empty or out-of-range requests do nothing, and the count is cut to the units left. Example:
// length 10, start 8 and count 5 remove 2 units.
void MultiLineTextEdit::DeleteRange(std::int32_t start, std::int32_t count) {
    if (!Ready()) return;
    start = std::max(start, 0);
    const std::int32_t length = Length();
    if (start >= length || count <= 0) return;
    ReplaceUnits(start, std::min(count, length - start), {});
}

void MultiLineTextEdit::DeleteSelection() {
    if (!HasSelection()) return;
    // Both ends are clamped off surrogate pairs, and the caret moves to the start before the units
    // go.
    const std::int32_t start = ClampIndex(std::min(m_anchor, m_caret));
    const std::int32_t end = ClampIndex(std::max(m_anchor, m_caret));
    m_caret = m_anchor = start;
    DeleteRange(start, end - start);
}

void MultiLineTextEdit::DeleteBackward() {
    if (!m_editable) return;
    if (HasSelection()) {
        DeleteSelection();
    } else {
        const std::u16string& units = Units();
        // A CR LF pair or a surrogate pair before the caret goes as one. Example: with "ab" then
        // CR LF and the caret at 4, extra is 1, the caret goes to 2 and two units are removed. At
        // caret 0 the count is 0 and nothing is removed.
        const std::int32_t c = ClampIndex(m_caret);
        const bool pair_break =
            c >= 2 && units[static_cast<size_t>(c) - 2] == kCr && units[static_cast<size_t>(c) - 1] == kLf;
        const bool surrogate =
            c >= 2 && IsLow(units[static_cast<size_t>(c) - 1]) && IsHigh(units[static_cast<size_t>(c) - 2]);
        const std::int32_t extra = pair_break || surrogate ? 1 : 0;
        m_caret = m_anchor = std::max(c - 1, 0) - extra;
        DeleteRange(m_caret, (c > 0 ? 1 : 0) + extra);
    }
    // When the caret point's y is 0, the view scrolls up by the text height less two lines.
    if (m_caret_point.y == 0) ScrollBy(-static_cast<std::int32_t>(m_text_rect.height - 2.0f * m_line_height));
    Relayout(false);
}

void MultiLineTextEdit::DeleteForward() {
    if (!m_editable) return;
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    const std::u16string& units = Units();
    const std::int32_t caret = ClampIndex(m_caret);
    if (caret + 1 > static_cast<std::int32_t>(units.size())) return;
    // The caret steps past the next unit, or past a whole surrogate pair, and DeleteBackward then
    // deletes back from there.
    m_caret = m_anchor = caret + (InsidePair(units, caret + 1) ? 2 : 1);
    DeleteBackward();
}

// ---- clipboard ----

void MultiLineTextEdit::Copy() {
    // Copying does not need an editable box. The ends are clamped off surrogate pairs, and a
    // trailing zero unit is dropped.
    if (!HasSelection()) return;
    const std::u16string& units = Units();
    const auto start = static_cast<size_t>(ClampIndex(std::min(m_anchor, m_caret)));
    const auto end = static_cast<size_t>(ClampIndex(std::max(m_anchor, m_caret)));
    if (end <= start) return;
    const WideText selected =
        orvo::text::WideTextFromUnits(StripTerminator(std::u16string_view(units).substr(start, end - start)));
    WriteClipboardText(selected);
}

void MultiLineTextEdit::Cut() {
    if (!m_editable) return;
    Copy();
    DeleteSelection();
}

void MultiLineTextEdit::Paste() {
    if (!m_editable) return;
    DeleteSelection();
    // The clipboard text is cut at its first zero unit and its breaks are normalised. Example: a
    // LF b becomes a CR LF b, four units, and the caret lands at the insert point plus 4.
    std::u16string units = orvo::text::WideChars(NewWideTextFromBytes(ReadClipboardText()));
    if (const size_t zero = units.find(u'\0'); zero != std::u16string::npos) units.resize(zero);
    units = NormaliseBreaks(units);
    if (units.empty()) return;
    const std::int32_t at = ClampIndex(m_caret);
    InsertUnits(at, units);
    m_caret = m_anchor = ClampIndex(at + static_cast<std::int32_t>(units.size()));
}

// ---- input method, focus, timer, text, destroy ----

void MultiLineTextEdit::PlaceImeWindow() {
    HWND host = GetHostWindow();
    HIMC context = ImmGetContext(host);
    // The caret's control point is turned into screen coordinates, then made relative to the host
    // window's outer rectangle for the composition form.
    const PointRecord screen = ControlPointToScreen(
        GetHandle(),
        PointRecord{static_cast<std::int32_t>(m_caret_point.x), static_cast<std::int32_t>(m_caret_point.y)});
    RECT window{0, 0, 0, 0};
    GetWindowRect(host, &window);
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT | CFS_FORCE_POSITION;
    form.ptCurrentPos = POINT{screen.x - window.left, screen.y - window.top};
    ImmSetCompositionWindow(context, &form);
    ImmReleaseContext(host, context);
}

void MultiLineTextEdit::OnMessage(UINT message, LPARAM /*parameter*/, LPARAM /*lparam*/) {
    if (message == kImeComposition) PlaceImeWindow();
}

// Gaining the focus starts the caret's blink timer; OnTimer flips m_caret_shown at each tick.
void MultiLineTextEdit::OnFocus(ObjectHandle /*other*/) {
    SetTimer(kMultiLineCaretTimer, kMultiLineCaretMs);
}

// Losing the focus stops the blink and puts the caret and anchor at 0, which drops the selection.
// The caret is hidden only when the pointer is inside.
void MultiLineTextEdit::OnBlur(ObjectHandle /*other*/) {
    KillTimer(kMultiLineCaretTimer);
    if (m_mouse_inside) {
        m_mouse_inside = false;
        m_caret_shown = false;
    }
    m_caret = m_anchor = 0;
    Refresh();
}

void MultiLineTextEdit::OnTimer(std::int32_t key, std::int32_t /*value*/) {
    if (key != kMultiLineCaretTimer) return;
    m_caret_shown = !m_caret_shown;
    Refresh();
}

// Keeps the scroll bar 16 px wide along the right edge, at full height.
void MultiLineTextEdit::OnMoved() {
    m_scroll_bar.SetBounds(GetWidth() - 16, 0, 16, GetHeight());
}

void MultiLineTextEdit::OnTextChanged() {
    // m_change is taken and cleared first, so a text change nested in this one rereads the caption
    // instead of replaying the edit.
    const TextChange* change = m_change;
    m_change = nullptr;
    if (change) {
        // The box's own edit: the same change made to the units, no copy of the whole text.
        m_units.replace(static_cast<size_t>(change->start), static_cast<size_t>(change->removed), change->inserted);
    } else {
        // Text set from elsewhere is reread whole from the caption, and the laid-out lines are
        // marked stale.
        m_units_whole = CaptionUnits(GetTextBytes(), m_units);
        m_lines_current = false;
    }
    if (!Ready()) {
        m_lines_current = false;
        return;
    }
    // Text set from outside may carry bare line breaks; the box's own edits are kept as they are.
    if (!m_editing) {
        const std::u16string normal = NormaliseBreaks(m_units);
        if (normal != m_units) {
            m_layout_busy = true;  // one layout, after the rewrite
            SetUnits(normal);
            m_layout_busy = false;
        }
    }
    // The caret and anchor are pulled back into the new length before the layout uses them.
    m_caret = ClampIndex(m_caret);
    m_anchor = ClampIndex(m_anchor);
    RunLayout(false, change);
}

void MultiLineTextEdit::OnDestroy() {
    FreeFontSet(m_font);
    KillTimer(kMultiLineCaretTimer);
    m_line_lengths.clear();
    m_line_widths.clear();
    m_positions.clear();
    m_scroll_bar.Destroy();
    // The busy flag stops later text changes from laying out with the font freed, and the units go
    // back to empty and whole.
    m_layout_busy = true;
    m_layout_valid = false;
    m_caret = m_first_line = m_wide_advance = m_line_height = m_wrap_width = m_layout_height = 0;
    m_visible_lines = m_most_visible_lines = m_first_visible_index = m_anchor = 0;
    m_widths.fill(0);
    m_units.clear();
    m_units_whole = true;
    m_lines_current = false;
    m_wide_box.reset();
}
