// TextEdit: creation, properties, focus, the caret timer and the life cycle.
#include "controls/TextEdit.h"

#include <algorithm>
#include <utility>

#include "controls/ControlDrawing.h"
#include "framework/SkinResources.h"
#include "framework/WideChars.h"
#include "platform/win/User.h"

namespace {

constexpr char kDefaultMaskText[] = "\xA1\xF1";  // "●" in code page 936
constexpr float kTextInset = 3;                  // pixels between the control's edge and the text area
constexpr float kIconTextLeft = 31;              // the text area's left with an icon

// Drops every line break: "\r\n" pairs first, then lone CR and LF, so the one line stays one line.
WideText WithoutLineBreaks(const WideText& text) {
    // Every CR and LF unit is removed in one pass, e.g. "a\r\nb" and "a\nb" both become "ab".
    std::u16string units = orvo::text::WideChars(text);
    std::erase_if(units, [](char16_t unit) { return unit == u'\r' || unit == u'\n'; });
    return orvo::text::WideTextFromUnits(units);
}

}  // namespace

TextEdit::~TextEdit() {
    Destroy();
}

bool TextEdit::Create(ObjectHandle parent, const RectRecord& rect, const WideText& text, const TextStyle& style,
                      const TextEditOptions& options) {
    // When the base refuses (the control exists), nothing below runs and every member keeps its
    // value.
    if (!Control::Create(parent, rect, text, true, options.visible.value_or(true), options.disabled)) return false;

    m_input_mode = options.input_mode.value_or(TextEditInputMode::Any);
    m_selection_colour = options.selection_colour.value_or(MakeArgb(254, 230, 76, 102));
    m_selected_text_colour = options.selected_text_colour.value_or(MakeArgb(254, 255, 255, 255));
    m_background_colour = options.background_colour.value_or(MakeArgb(254, 28, 187, 157));
    m_frame_colour = options.frame_colour.value_or(MakeArgb(254, 30, 34, 35));
    m_hot_frame_colour = options.hot_frame_colour.value_or(MakeArgb(254, 30, 34, 35));
    m_icon_shown = options.icon_shown;
    m_mask_mode = options.mask_mode;
    m_mask_text = options.mask_text.value_or(kDefaultMaskText);
    m_corner_radius = options.corner_radius;
    TextStyle font_style = style;
    m_font_set = CreateFontSet(font_style, true, true);
    m_caret_colour = ArgbColor(0xFFFFFF);

    m_text = WithoutLineBreaks(text);
    // A new edit starts with the caret after the last unit and no selection.
    m_caret = TextLength();
    m_anchor = 0;
    m_selection_length = 0;
    m_selection_rect = RectF{};
    m_caret_phase = 0;
    // The icon is decoded only when shown is nonzero; otherwise any earlier icon is released.
    m_icon.reset(m_icon_shown != 0 ? BytesToBitmap(options.icon_bytes) : nullptr);
    m_layout_rect.x = 0;
    const auto w = static_cast<float>(rect.width);
    const auto h = static_cast<float>(rect.height);
    // With a decoded icon and icon_shown 1, width 200 gives T = {31, 3, 164, h - 6}; otherwise {3,
    // 3, 194, h - 6}. Other nonzero values decode the icon but keep the plain layout.
    if (m_icon_shown == 1 && m_icon) {
        m_text_rect = RectF{kIconTextLeft, kTextInset, w - 36, h - 2 * kTextInset};
    } else {
        m_text_rect = RectF{kTextInset, kTextInset, w - 2 * kTextInset, h - 2 * kTextInset};
    }
    m_max_length = -1;
    m_frame_shown = true;
    m_background_shown = true;
    Relayout(0);
    Paint(false, false);
    return true;
}

WideText TextEdit::GetText() const {
    return m_text;
}

std::string TextEdit::GetTextAnsi() const {
    return m_text.ToAnsi();
}

void TextEdit::SetText(const WideText& text) {
    m_text = WithoutLineBreaks(text);
    if (TextLength() == 0) m_caret = 0;
    ClampPositions();
    // Kind 0 lays out the new text, then kind 4 scrolls so the caret is in view.
    Relayout(0);
    Relayout(4);
    Refresh();
}

void TextEdit::SetCaret(std::optional<std::int32_t> position) {
    if (position) {
        m_caret = *position;
        // Clamping also pulls the anchor and selection back inside the text.
        ClampPositions();
    }
    Refresh();
}

void TextEdit::ClampPositions() {
    const std::int32_t length = TextLength();
    // With length 5 and anchor 3, a selection of +4 ends at 7, clamped to 5, leaving +2; a
    // selection of -5 ends at -2, clamped to 0, leaving -3.
    m_caret = std::clamp(m_caret, 0, length);
    m_anchor = std::clamp(m_anchor, 0, length);
    // The selection keeps its direction but ends inside the text.
    m_selection_length = std::clamp(m_anchor + m_selection_length, 0, length) - m_anchor;
    // An empty selection also zeroes S's width so no highlight is drawn.
    if (m_selection_length == 0) m_selection_rect.width = 0;
}

std::int32_t TextEdit::MaxLength(std::optional<std::int32_t> n) {
    // Any value is stored as given; only typing consults it.
    if (n) m_max_length = *n;
    return m_max_length;
}

void TextEdit::SetIcon(std::span<const std::uint8_t> image_bytes) {
    m_icon.reset(BytesToBitmap(image_bytes));
    Refresh();
}

GpBitmap* TextEdit::SetBackgroundImage(std::span<const std::uint8_t> image_bytes) {
    m_background_image.reset(BytesToBitmap(image_bytes));
    return m_background_image.get();
}

void TextEdit::AddColourSpan(std::int32_t start, std::int32_t count, ARGB colour) {
    m_colour_spans.push_back(ColourSpan{start, count, colour});
}

bool TextEdit::RemoveColourSpan(std::int32_t start, std::int32_t count) {
    // Only the first exact start-and-count match is removed; duplicates and overlapping spans
    // stay.
    const auto found = std::find_if(m_colour_spans.begin(), m_colour_spans.end(),
                                    [&](const ColourSpan& span) { return span.start == start && span.count == count; });
    if (found == m_colour_spans.end()) return false;
    m_colour_spans.erase(found);
    return true;
}

TextEditInputMode TextEdit::InputMode(std::optional<TextEditInputMode> mode) {
    if (mode) {
        m_input_mode = *mode;
        Refresh();
    }
    return m_input_mode;
}

TextStyle TextEdit::SetFont(std::optional<TextStyle> style) {
    if (style) ReplaceFontSet(m_font_set, *style, true, true);
    return m_font_set.style;
}

void TextEdit::Raise(ViewEvent event, std::int32_t a) {
    RaiseEvent(event, a);
}

void TextEdit::OnMoved() {
    const auto w = static_cast<float>(GetWidth());
    const auto h = static_cast<float>(GetHeight());
    // The text area is recomputed from the new size with the plain 3-pixel inset, and L returns to
    // the origin before the relayout scrolls again.
    m_text_rect = RectF{kTextInset, kTextInset, w - 2 * kTextInset, h - 2 * kTextInset};
    m_layout_rect = RectF{};
    Relayout(0);
    Relayout(4);
    Refresh();
}

void TextEdit::OnTimer(std::int32_t key, std::int32_t) {
    if (key != kCaretTimerKey) return;
    // The phase flips between 0 and 1; masking with 1 first keeps it in that range whatever it
    // held.
    m_caret_phase = (m_caret_phase & 1) ^ 1;
    Refresh();
}

void TextEdit::OnFocus(ObjectHandle) {
    // Focus only starts the blink; the caret shows from the first tick, 500 ms later.
    SetTimer(kCaretTimerKey, kCaretBlinkMs, 0);
}

void TextEdit::OnBlur(ObjectHandle) {
    // Stopping the timer and zeroing the phase hides the caret until the next focus.
    KillTimer(kCaretTimerKey);
    m_caret_phase = 0;
    // The selection stays, drawn as it is, and still governs copy, cut and typing.
    Refresh();
}

void TextEdit::OnMouseEnter() {
    Refresh();
    Raise(ViewEvent::MouseEnter, 0);
}

void TextEdit::OnMouseLeave() {
    Refresh();
    Raise(ViewEvent::MouseLeave, 0);
}

void TextEdit::OnMessage(UINT message, LPARAM parameter, LPARAM) {
    // Only IME composition messages are handled; their parameter is the offset PlaceIme adds to
    // the caret box.
    if (message == WM_IME_COMPOSITION) PlaceIme(parameter);
}

void TextEdit::OnDestroy() {
    // Clears the text, positions, geometry and colours and releases the font set, both bitmaps,
    // the timer and the colour spans.
    m_text.Clear();
    m_display_text.Clear();
    m_caret = 0;
    m_anchor = 0;
    m_selection_length = 0;
    m_caret_phase = 0;
    m_selection_rect = RectF{};
    m_layout_rect = RectF{};
    m_text_rect = RectF{};
    m_background_colour = 0;
    m_selection_colour = 0;
    m_selected_text_colour = 0;
    m_frame_colour = 0;
    m_frame_shown = false;
    m_background_shown = false;
    FreeFontSet(m_font_set);
    m_background_image.reset();
    m_icon.reset();
    KillTimer(kCaretTimerKey);
    m_colour_spans.clear();
}
