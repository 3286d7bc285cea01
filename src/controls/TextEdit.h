#pragma once
// TextEdit: the toolkit's single-line text input. It keeps its text as UTF-16 units, shows a blinking
// caret while focused, selects with the mouse (drag) or Ctrl+A, edits with the keyboard, exchanges
// text with the Unicode clipboard, can mask its text (password style) or restrict the characters it
// accepts, and scrolls its one line horizontally so the caret stays in view. The text never holds line
// breaks. Positions are code-unit indexes (0 = before the first unit), clamped to the text everywhere.
//
// Geometry, all in control pixels (floats): the text area T (where the text may show), the layout
// rectangle L (where the text is laid out; L.x < T.x means scrolled left; for a long text, where the
// run of it around the caret that is laid out starts), the selection highlight S
// (width 0: none) and the caret box B (the units before the caret as measured when the caret was last
// painted; the input-method window follows it).
//
// Events raised besides the base's: 1 on a click (a second one, with 0), 13 and 14 on enter and leave
// (again, with 0), 17 when the text may have changed, 19 on Enter.
// Threads: UI thread only; the caret blinks on the control timer 1004.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "controls/Control.h"
#include "controls/ControlEvent.h"
#include "framework/Colour.h"
#include "framework/FontSet.h"
#include "framework/OwnedBitmap.h"
#include "framework/TextStyle.h"
#include "framework/WideText.h"
#include "platform/gdiplus/Gdiplus.h"

inline constexpr std::int32_t kCaretTimerKey = 1004;
inline constexpr std::int32_t kCaretBlinkMs = 500;

// A range painted in its own colour.
struct ColourSpan {
    std::int32_t start = 0;  // code-unit index
    std::int32_t count = 0;  // code units
    ARGB colour = 0;
};

// Which typed characters the edit accepts (mask mode off). Pasted text is not filtered.
enum class TextEditInputMode : std::int32_t {
    Any = 0,
    ReadOnly = 1,      // no characters and no keys at all; mouse selection still works
    Digits = 2,        // 0-9
    Capitals = 3,      // A-Z
    SmallLetters = 4,  // a-z
    Chinese = 5,       // GB2312 level-1 characters (0xB0A1-0xD7F9, the block ordered by pinyin)
    Punctuation = 6,   // ASCII punctuation
    DigitsOrSmall = 7,
    DigitsOrPunctuation = 8,
    // Any other value accepts no characters; keys still work.
};

// The optional arguments of TextEdit::Create after the text style, in their order.
struct TextEditOptions {
    std::optional<TextEditInputMode> input_mode;  // Any
    std::optional<ARGB> selection_colour;         // MakeArgb(254, 230, 76, 102)
    std::optional<ARGB> selected_text_colour;     // MakeArgb(254, 255, 255, 255)
    std::optional<ARGB> background_colour;        // MakeArgb(254, 28, 187, 157)
    std::optional<ARGB> frame_colour;             // MakeArgb(254, 30, 34, 35)
    std::optional<ARGB> hot_frame_colour;         // MakeArgb(254, 30, 34, 35)
    std::int32_t icon_shown = 0;                  // 1: an icon at the left, the text from x 31
    std::span<const std::uint8_t> icon_bytes;     // decoded only when icon_shown
    std::int32_t mask_mode = 0;                   // 1: password style
    std::optional<std::string> mask_text;         // code page 936; "●"
    std::int32_t corner_radius = 0;
    std::optional<bool> visible;  // true
    bool disabled = false;
};

class TextEdit : public Control {
  public:
    TextEdit() = default;
    ~TextEdit() override;

    // --- Overrides -------------------------------------------------------------------------------
    void OnLeftDown(PointRecord point) override;
    void OnLeftUp(PointRecord point) override;
    void OnClick(PointRecord point) override;
    void OnMouseMove(PointRecord point) override;
    void OnKeyDown(std::int32_t virtual_key) override;
    void OnChar(std::int32_t character) override;
    void Draw(GpGraphics* graphics) override;
    void OnMoved() override;
    void OnTimer(std::int32_t key, std::int32_t value) override;
    void OnDestroy() override;
    void OnFocus(ObjectHandle other) override;
    void OnBlur(ObjectHandle other) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMessage(UINT message, LPARAM parameter, LPARAM lparam) override;

    // --- Own operations, in order ------------------------------------------------------------------
    // The edit's own text, which these three replace the base's caption with (the caption keeps the
    // initial text).
    WideText GetText() const override;
    // The text in code page 936.
    std::string GetTextAnsi() const override;
    // Line breaks are dropped. An empty text puts the caret at 0; caret and selection are clamped to
    // the new text. Scrolls and refreshes; raises nothing.
    void SetText(const WideText& text) override;
    // Given: the caret moves there (clamped to the text). Refreshes in any case.
    virtual void SetCaret(std::optional<std::int32_t> position = std::nullopt);
    // False when the control exists already.
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, const WideText& text, const TextStyle& style,
                        const TextEditOptions& options = {});
    // Given: typing stops at n units (-1: no limit). Returns the limit.
    virtual std::int32_t MaxLength(std::optional<std::int32_t> n = std::nullopt);
    // Decoded at its natural size; the text area is not changed.
    virtual void SetIcon(std::span<const std::uint8_t> image_bytes);
    // Drawn at its natural size instead of the fill and frame; no refresh. The edit owns the result.
    virtual GpBitmap* SetBackgroundImage(std::span<const std::uint8_t> image_bytes);
    virtual void AddColourSpan(std::int32_t start, std::int32_t count, ARGB colour);
    // Removes the first span with that start and count; true when there was one.
    virtual bool RemoveColourSpan(std::int32_t start, std::int32_t count);
    // Given: the mode changes and the edit refreshes. Returns the mode.
    virtual TextEditInputMode InputMode(std::optional<TextEditInputMode> mode = std::nullopt);
    virtual void DrawCaret(GpGraphics* graphics);
    virtual void DrawText(GpGraphics* graphics);
    virtual void DrawSelectedText(GpGraphics* graphics);
    virtual void DrawSelection(GpGraphics* graphics);
    virtual void DrawImages(GpGraphics* graphics);
    virtual void DrawFrame(GpGraphics* graphics);
    // Moves the input-method composition window to the caret box (plus the offset: x in the low 16
    // bits, y in the high 16 bits, signed).
    virtual void PlaceIme(LPARAM offset);
    // The code-unit index before which the caret goes for a pointer at x (T.x already added).
    virtual std::int32_t HitTest(const PointRecord& point);
    // Measures the selection into S, then scrolls the caret into view.
    virtual void UpdateSelectionRect();
    // Kind 0 after the text changed or the control moved, 2 after a deletion, 3 after Left or Right,
    // 4 to bring the caret into view.
    virtual void Relayout(std::int32_t kind);
    // Given: the font set is made again from it (no relayout, no repaint). Returns a copy of the style.
    virtual TextStyle SetFont(std::optional<TextStyle> style = std::nullopt);
    virtual void Raise(ViewEvent event, std::int32_t a);

    // --- State queries ---------------------------------------------------------------------------
    // The edit's own text's units (GetText's length, without the copy).
    std::int32_t TextLength() const { return m_text.Length(); }
    std::int32_t Caret() const { return m_caret; }
    // Where a selection starts, and its length: > 0 runs right of the anchor, < 0 left of it.
    std::int32_t SelectionAnchor() const { return m_anchor; }
    std::int32_t SelectionLength() const { return m_selection_length; }
    // The caret is in its shown blink phase.
    bool CaretShown() const { return m_caret_phase == 1; }
    // S, the highlighted selection; L, where the text is laid out (scrolled); T, the text area; B, the
    // caret's box as last drawn (relative to L). Control coordinates.
    const RectF& SelectionRect() const { return m_selection_rect; }
    const RectF& LayoutRect() const { return m_layout_rect; }
    const RectF& TextRect() const { return m_text_rect; }
    const RectF& CaretBox() const { return m_caret_box; }
    // What is drawn: the text, or in mask mode the mask text per byte of it.
    const WideText& DisplayText() const { return m_display_text; }
    const FontSet& Fonts() const { return m_font_set; }

  private:
    WideText m_text;
    WideText m_display_text;  // mask mode: the mask text once per code-page-936 byte of the text
    FontSet m_font_set;
    ARGB m_selection_colour = 0;
    ARGB m_selected_text_colour = 0;
    ARGB m_frame_colour = 0;
    std::int32_t m_caret = 0;
    RectF m_selection_rect;          // S
    std::int32_t m_caret_phase = 0;  // 1: the caret shows
    RectF m_layout_rect;             // L
    RectF m_text_rect;               // T
    ARGB m_background_colour = 0;
    std::int32_t m_anchor = 0;
    std::int32_t m_selection_length = 0;  // signed: > 0 runs right of the anchor
    OwnedBitmap m_background_image;
    std::vector<ColourSpan> m_colour_spans;
    bool m_frame_shown = false;
    bool m_background_shown = false;
    std::int32_t m_mask_mode = 0;
    RectF m_caret_box;  // B
    std::int32_t m_max_length = -1;
    std::string m_mask_text;  // code page 936
    std::int32_t m_icon_shown = 0;
    OwnedBitmap m_icon;
    TextEditInputMode m_input_mode = TextEditInputMode::Any;
    ARGB m_caret_colour = 0;
    ARGB m_hot_frame_colour = 0;
    std::int32_t m_corner_radius = 0;

    // The text as measured and painted: the display text (rebuilt here) in mask mode, else the text.
    const WideText& MeasuredText();
    // Caret, anchor and selection inside the text.
    void ClampPositions();
    bool HasIcon() const { return m_icon_shown == 1 && m_icon; }
    bool HasSelection() const { return m_selection_length != 0; }
    // The selection's units [first, last) inside the text.
    std::int32_t SelectionStart() const;
    std::int32_t SelectionEnd() const;
    void DeleteSelection();
    void InsertAtCaret(const WideText& units);
    bool Accepts(std::int32_t character) const;
    void Paste();
    void Copy();
    void Cut();
    void SelectAll();
    // S := the box of the selection's laid-out units in L (width 0 without a selection). Every paint
    // measures it anew, so the highlight always covers what is selected.
    void MeasureSelection();
    // Width of the box GDI+ measures for the units of the laid-out text before unit n of the text,
    // laid out from 0, 0.
    float PrefixWidth(std::int32_t n);
    // What is laid out, measured and drawn: the measured text, or for a text longer than a few
    // thousand units (mask mode aside) a run of that many units around the caret, so that a text of
    // any length (a large paste) costs what a short one costs and its coordinates stay small. L is
    // where the laid-out text's first unit lies; unit indexes are the text's less m_run_start.
    const WideText& LaidText();
    // Moves the run when the caret came near one of its ends (or the text's length changed across the
    // limit), keeping what is shown in place.
    void PlaceRun();

    std::int32_t m_run_start = 0;  // the text's unit that the laid-out text starts with
    WideText m_run_text;           // the run, when the text is laid out as one; else empty
};

// The box of units [start, start + count) of the text as laid out in the rectangle (count absent: to
// the end). A temporary screen graphics is used when none is given; an empty box when the range lies
// outside the text or measuring fails.
RectF MeasureCharRange(GpGraphics* graphics, const WideText& text, GpFont* font, GpStringFormat* format,
                       const RectF& layout, std::int32_t start, std::optional<std::int32_t> count = std::nullopt);
// Line spacing of the font in pixels; a temporary screen graphics when none is given.
float FontHeight(GpFont* font, GpGraphics* graphics = nullptr);
// A point relative to a control, in screen coordinates.
PointRecord ControlPointToScreen(ObjectHandle control, const PointRecord& point);
