// TextEdit: keys, typed characters, the mouse and the clipboard.
#include <algorithm>
#include <string>

#include "controls/ClipboardText.h"
#include "controls/KeyState.h"
#include "controls/TextEdit.h"
#include "framework/Cursors.h"
#include "framework/HandleOps.h"
#include "framework/SkinWindow.h"
#include "framework/WideChars.h"
#include "platform/kernel/CodePage.h"
#include "platform/win/User.h"

namespace {

// A pointer left of the window during a capture arrives with its 16-bit x read unsigned.
constexpr std::int32_t kWrappedX = 50000;
// OnChar ignores this character code because OnKeyDown already handles VK_BACK; inserting it would
// put a control unit into the text.
constexpr std::int32_t kCharBackspace = 8;

// The letter and digit tests cover only the ASCII ranges: '0'-'9' here, 'A'-'Z' and 'a'-'z' below.
bool IsDigit(std::int32_t c) {
    return c >= 0x30 && c <= 0x39;
}
bool IsCapital(std::int32_t c) {
    return c >= 0x41 && c <= 0x5A;
}
bool IsSmallLetter(std::int32_t c) {
    return c >= 0x61 && c <= 0x7A;
}
// Every printable ASCII character that is not a space, letter or digit: the four ranges lie
// between and around the digit and letter blocks.
bool IsPunctuation(std::int32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// Only the low 16 bits are kept, so a character is judged by the single UTF-16 unit it becomes.
// The string's size tells a one-byte form from a two-byte one.
std::string AnsiOfUnit(std::int32_t character) {
    const char16_t unit = static_cast<char16_t>(character);
    return orvo::cp::WideToAnsi(std::u16string_view(&unit, 1));
}

// GB2312's level-1 characters, 0xB0A1-0xD7F9, are the ones ordered by their pinyin reading.
bool HasPinyinReading(std::int32_t character) {
    const std::string ansi = AnsiOfUnit(character);
    // A unit that has no two-byte form, including every single-byte one, has no reading. For
    // example, lead 0xB0 with trail 0xA1 gives 0xB0A1 and passes, while a trail under 0xA1 fails
    // even inside the code range.
    if (ansi.size() != 2) return false;
    const auto lead = static_cast<unsigned char>(ansi[0]);
    const auto trail = static_cast<unsigned char>(ansi[1]);
    const unsigned code = (static_cast<unsigned>(lead) << 8) | trail;
    return trail >= 0xA1 && trail <= 0xFE && code >= 0xB0A1 && code <= 0xD7F9;
}

}  // namespace

std::int32_t TextEdit::SelectionStart() const {
    // The anchor plus the signed length gives the other end, and the lower of the two ends is
    // clamped into the text. For example, anchor 5 and length -3 give min(5, 2) = 2.
    return std::clamp(std::min(m_anchor, m_anchor + m_selection_length), 0, TextLength());
}

std::int32_t TextEdit::SelectionEnd() const {
    return std::clamp(std::max(m_anchor, m_anchor + m_selection_length), 0, TextLength());
}

void TextEdit::DeleteSelection() {
    if (!HasSelection()) return;
    const std::int32_t start = SelectionStart();
    m_text.RemoveRange(start, SelectionEnd() - start);
    // A selection made rightwards leaves the caret at its start; one made leftwards has it there.
    if (m_selection_length > 0) m_caret = start;
    m_selection_length = 0;
    m_selection_rect.width = 0;
    // Brings the anchor and caret back into the shortened text.
    ClampPositions();
}

void TextEdit::InsertAtCaret(const WideText& units) {
    // Clamping first keeps the insertion index within the text. The caret then moves past every
    // inserted unit, so repeated calls append in order.
    ClampPositions();
    m_text.InsertWide(m_caret, units);
    m_caret += units.Length();
}

bool TextEdit::Accepts(std::int32_t c) const {
    // In mask mode only characters with a one-byte code-page form are accepted, whatever the input
    // mode. ReadOnly and any unlisted mode fall to the default and accept nothing.
    if (m_mask_mode != 0) return AnsiOfUnit(c).size() == 1;
    switch (m_input_mode) {
        case TextEditInputMode::Any:
            return true;
        case TextEditInputMode::Digits:
            return IsDigit(c);
        case TextEditInputMode::Capitals:
            return IsCapital(c);
        case TextEditInputMode::SmallLetters:
            return IsSmallLetter(c);
        case TextEditInputMode::Chinese:
            return HasPinyinReading(c);
        case TextEditInputMode::Punctuation:
            return IsPunctuation(c);
        case TextEditInputMode::DigitsOrSmall:
            return IsDigit(c) || IsSmallLetter(c);
        case TextEditInputMode::DigitsOrPunctuation:
            return IsDigit(c) || IsPunctuation(c);
        default:
            return false;
    }
}

void TextEdit::OnKeyDown(std::int32_t virtual_key) {
    if (m_input_mode == TextEditInputMode::ReadOnly) return;
    // Only the low byte of the key code is compared.
    const std::int32_t key = virtual_key & 0xFF;
    switch (key) {
        case VK_ESCAPE:
            return;
        case VK_RETURN:
            Raise(ViewEvent::Enter, 0);
            return;
        case VK_LEFT:
        case VK_RIGHT:
            ClampPositions();
            // The caret moves one unit from where it is, not to the selection's end, and stops at
            // 0 or at the text length.
            m_caret = key == VK_LEFT ? std::max(m_caret - 1, 0) : std::min(m_caret + 1, TextLength());
            m_selection_length = 0;
            m_selection_rect.width = 0;
            Relayout(3);
            Refresh();
            return;
        case VK_BACK:
            if (HasSelection()) {
                DeleteSelection();
            } else {
                ClampPositions();
                if (m_caret > 0) m_text.RemoveRange(m_caret - 1, 1);
                m_caret = std::max(m_caret - 1, 0);
            }
            Raise(ViewEvent::TextChanged, 0);
            // Relayout(0) lays the text out from the caret again, 2 keeps a scrolled text's end in
            // place, and 4 brings the caret back into view.
            Relayout(0);
            Relayout(2);
            Relayout(4);
            Refresh();
            return;
        case VK_DELETE:
            if (HasSelection()) {
                DeleteSelection();
            } else {
                ClampPositions();
                if (m_caret < TextLength()) m_text.RemoveRange(m_caret, 1);
            }
            Raise(ViewEvent::TextChanged, 0);
            Relayout(2);
            Relayout(4);
            Refresh();
            return;
        default:
            break;
    }
    // The clipboard keys do nothing in mask mode, so a password never leaves the edit.
    if (!CtrlHeld() || m_mask_mode != 0) return;
    // Letter virtual-key codes equal the uppercase ASCII letters, so 'V' matches Ctrl+V with or
    // without Shift.
    switch (key) {
        case 'V':
            Paste();
            break;
        case 'C':
            Copy();
            break;
        case 'X':
            Cut();
            break;
        case 'A':
            SelectAll();
            break;
        default:
            break;
    }
}

void TextEdit::Paste() {
    std::u16string units = orvo::text::WideChars(NewWideTextFromBytes(ReadClipboardText()));
    // A single line: the pasted text loses its line breaks, as SetText's does.
    std::erase_if(units, [](char16_t unit) { return unit == u'\r' || unit == u'\n'; });
    // A clipboard holding only line breaks, or nothing, leaves the selection in place.
    if (units.empty()) return;
    DeleteSelection();
    InsertAtCaret(orvo::text::WideTextFromUnits(units));
    Raise(ViewEvent::TextChanged, 0);
    Relayout(0);
    Relayout(4);
    Refresh();
}

void TextEdit::Copy() {
    if (!HasSelection()) return;
    const std::int32_t start = SelectionStart();
    // Adding 1 turns the zero-based start into the position MidWide takes, as the layout code's
    // calls form it too.
    const WideText selected = m_text.MidWide(start + 1, SelectionEnd() - start);
    WriteClipboardText(selected);
}

void TextEdit::Cut() {
    if (!HasSelection()) return;
    Copy();
    const std::int32_t start = SelectionStart();
    m_text.RemoveRange(start, SelectionEnd() - start);
    m_selection_length = 0;
    m_selection_rect.width = 0;
    // Unlike DeleteSelection, the caret goes to the start whichever way the selection was made.
    m_caret = start;
    ClampPositions();
    Raise(ViewEvent::TextChanged, 0);
    Relayout(2);
    Relayout(4);
    Refresh();
}

void TextEdit::SelectAll() {
    m_anchor = 0;
    m_caret = TextLength();
    // Anchor 0 with a positive length makes the selection run rightwards from the start, with the
    // caret at the end.
    m_selection_length = TextLength();
    UpdateSelectionRect();
    Relayout(0);
    Relayout(4);
    Refresh();
}

void TextEdit::OnChar(std::int32_t character) {
    if (m_input_mode == TextEditInputMode::ReadOnly) return;
    // Characters made with Ctrl or Alt, and the Enter and Esc characters, are not text.
    if (KeyHeld(VK_ESCAPE) || KeyHeld(VK_RETURN) || CtrlHeld() || AltHeld()) return;
    if (character == kCharBackspace) return;

    // The selection is removed even when the character is then refused, and TextChanged is raised
    // either way.
    DeleteSelection();
    // A negative maximum means no limit. The length is taken after the selection is deleted, so
    // typing over a selection works at the limit. For example, with a maximum of 10 and 10 units,
    // a character is inserted only if something was selected.
    const bool room = m_max_length < 0 || TextLength() < m_max_length;
    if (room && Accepts(character)) {
        const char16_t unit = static_cast<char16_t>(character);
        InsertAtCaret(orvo::text::WideTextFromUnits(std::u16string_view(&unit, 1)));
    }
    Raise(ViewEvent::TextChanged, 0);
    Relayout(0);
    Relayout(4);
    Refresh();
}

void TextEdit::OnLeftDown(PointRecord point) {
    // Capture keeps the mouse moves of a drag coming when the pointer leaves the control.
    CaptureMouse();
    PointRecord at = point;
    // HitTest subtracts m_text_rect.x again, so adding it here leaves the offset measured from the
    // layout rectangle alone.
    at.x += static_cast<std::int32_t>(m_text_rect.x);
    m_selection_length = 0;
    m_selection_rect.width = 0;
    m_anchor = HitTest(at);
    m_caret = m_anchor;
    Refresh();
}

void TextEdit::OnLeftUp(PointRecord) {
    ReleaseMouse();
}

void TextEdit::OnClick(PointRecord) {
    Raise(ViewEvent::Click, 0);
}

void TextEdit::OnMouseMove(PointRecord point) {
    SetWindowCursor(GetHostWindow(), IDC_IBEAM);
    // The I-beam cursor is set on every move, but the selection changes only while the left button
    // is held.
    if (!IsLeftButtonDown()) return;
    PointRecord at = point;
    at.x += static_cast<std::int32_t>(m_text_rect.x);
    m_caret = HitTest(at);
    // For example, a pointer 10 pixels left of the window arrives as 65526, which passes this
    // test.
    if (at.x > kWrappedX) {
        // The pointer is left of the window: the selection runs to the start.
        m_selection_length = -m_anchor;
        m_caret = 0;
    } else {
        m_selection_length = m_caret - m_anchor;
    }
    UpdateSelectionRect();
    Refresh();
}
