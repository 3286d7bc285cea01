#pragma once
// MultiLineTextEdit: a text box of several lines inside a frame. It breaks lines at CR LF and wraps
// them at its width, scrolls vertically with its own ScrollBar, keeps one position per visible
// character and draws each character alone; when editable it takes typing, Backspace and Delete, and
// in any case it selects with the mouse, copies (Ctrl+C) and selects all (Ctrl+A). The text is the
// Control caption in UTF-16 units, laid out again by OnTextChanged after every change; the box's own
// edits change the caption in place (Control::ReplaceTextUnits) and break the lines again only from
// the changed line on, until they line up with the old ones, so a keystroke in a long text costs
// about one paragraph and a repaint. Line breaks that enter it (set by the owner or pasted) become CR LF. A surrogate
// pair is one character: one wide advance, one glyph, never split by a line break, the caret never
// between its units. The caret blinks on control timer 1005 while the box has the focus.
// It raises no event of its own.
// Threads: the UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/Control.h"
#include "controls/ScrollBar.h"
#include "framework/Colour.h"
#include "framework/FontSet.h"
#include "framework/TextStyle.h"

inline constexpr std::int32_t kMultiLineCaretTimer = 1005;
inline constexpr std::uint32_t kMultiLineCaretMs = 500;

// A point in box coordinates (pixels, fractional).
struct TextPoint {
    float x = 0;
    float y = 0;
};

struct MultiLineColours {
    std::optional<ARGB> selected_text;  // MakeArgb(254, 230, 76, 102)
    std::optional<ARGB> selection;      // opaque RGB(255, 128, 0)
    std::optional<ARGB> frame;          // RGB(128, 128, 128) alpha 160
    std::optional<ARGB> caret;          // opaque RGB(255, 0, 0); also the frame while the mouse is inside
    std::optional<ARGB> background;     // white alpha 60
};

class MultiLineTextEdit : public Control {
  public:
    MultiLineTextEdit() = default;
    ~MultiLineTextEdit() override;

    void OnLeftDown(PointRecord point) override;
    void OnLeftUp(PointRecord point) override;
    void OnMouseMove(PointRecord point) override;
    void OnKeyDown(std::int32_t virtual_key) override;
    void OnChar(std::int32_t character) override;
    void Draw(GpGraphics* graphics) override;
    void OnMoved() override;
    void OnTimer(std::int32_t key, std::int32_t value) override;
    void OnDestroy() override;
    void OnFocus(ObjectHandle other) override;
    void OnBlur(ObjectHandle other) override;
    bool TakesWheel() const override { return true; }
    void OnWheel(std::int32_t notches) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMessage(UINT message, LPARAM parameter, LPARAM lparam) override;
    void OnChildEvent(ObjectHandle sender, const ControlEventRecord& record) override;
    void OnTextChanged() override;

    // --- Own operations -----------------------------------------------------------------------------
    // Control::Create (focusable), the colours, the font set, the scroll bar at the right edge, the
    // first layout, then paints (nothing reaches the screen). False when Control::Create fails.
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, const WideText& text, TextStyle style,
                        const MultiLineColours& colours, bool editable, bool visible = true, bool disabled = false);
    // Back to the state Create leaves with this text and editability, keeping the font, its measured
    // widths, the colours and the scroll bar: caret, anchor and first line at 0, the view and the scroll
    // value at the top, the caret point unset, the caret hidden, the mouse outside; then the text is
    // laid out as Create lays it out. The focus and a mouse capture stay. Nothing when not created.
    virtual void Reset(const WideText& text, bool editable);
    // Applies the first colour given in the order: scroll-bar colours 1-4, selected text, selection,
    // caret, background, frame; then Refresh.
    virtual void SetColours(std::optional<ARGB> bar1, std::optional<ARGB> bar2, std::optional<ARGB> bar3,
                            std::optional<ARGB> bar4, const MultiLineColours& colours);
    // The I-beam over the text rectangle (less 5 px at its right); elsewhere the cursor stays.
    virtual void UpdateCursor(std::int32_t x, std::int32_t y);
    virtual void Paste();
    virtual void Cut();
    virtual void Copy();
    virtual void SelectAll();
    virtual void DeleteForward();
    virtual void PlaceImeWindow();
    virtual void DeleteBackward();
    virtual void DeleteSelection();
    virtual void DeleteRange(std::int32_t start, std::int32_t count);
    // index < 0: the end. Clamped to the text and moved off the middle of a surrogate pair.
    virtual void SetCaret(std::int32_t index);
    // count -1: to the end. Both ends clamped to the text.
    virtual void Select(std::int32_t start, std::int32_t count);
    virtual std::int32_t GetCaret() const;
    static std::u16string StripTerminator(std::u16string_view units);
    virtual void InsertUnits(std::int32_t index, std::u16string_view units);
    // Refused when fewer than M - 1 lines would follow the n lines above the view.
    virtual void SetFirstLine(std::int32_t n);
    // The box of one character (a unit or a surrogate pair) in the font, in the text rectangle.
    virtual RectF MeasureChar(GpGraphics* graphics, std::u16string_view character);
    virtual void Relayout(bool no_refresh);
    // The index for a box point (clamped to the text, never inside a pair) and the point it shows at.
    virtual std::int32_t HitTest(float x, float y, TextPoint* point);
    // The point of an index among the visible characters; the 0-based visible line, 0 otherwise.
    virtual std::int32_t CaretPoint(std::int32_t index, TextPoint* point);
    virtual void DrawFrame(GpGraphics* graphics);
    virtual void DrawCaret(GpGraphics* graphics);

    // Read by tests and the owner.
    std::int32_t LineCount() const { return static_cast<std::int32_t>(m_line_lengths.size()); }
    const std::vector<std::int32_t>& LineLengths() const { return m_line_lengths; }
    const std::vector<std::int32_t>& LineWidths() const { return m_line_widths; }
    std::int32_t Anchor() const { return m_anchor; }
    std::int32_t FirstLine() const { return m_first_line; }
    std::int32_t LineHeight() const { return m_line_height; }
    std::int32_t WideAdvance() const { return m_wide_advance; }
    TextPoint CaretPointNow() const { return m_caret_point; }
    bool CaretShown() const { return m_caret_shown; }
    ScrollBar& Bar() { return m_scroll_bar; }

  protected:
    struct Position {
        float x = 0;
        float y = 0;
    };
    // One change of the text by the box itself: `removed` units from `start` replaced by `inserted`.
    struct TextChange {
        std::int32_t start = 0;
        std::int32_t removed = 0;
        std::u16string_view inserted;
    };
    // The line being filled while the lines are broken: its width so far and its units.
    struct OpenLine {
        std::int32_t x = 0;
        std::int32_t n = 0;
    };

    // The caption's units up to its first zero unit, kept by OnTextChanged.
    const std::u16string& Units() const { return m_units; }
    void SetUnits(const std::u16string& units);
    // The box's own edit of its text: the caption changed in place and the lines broken again from the
    // changed line on; the whole text is set through SetUnits when the caption holds a zero unit.
    void ReplaceUnits(std::int32_t start, std::int32_t removed, std::u16string_view inserted);
    // Relayout, breaking only the lines a change touched when the lines matched the text before it.
    void RunLayout(bool no_refresh, const TextChange* change);
    // The wide advance, LH, wrap width and layout height; "我" is measured once per font and text
    // rectangle. Lines broken with other metrics are no longer current.
    void MeasureMetrics(GpGraphics* graphics);
    // Takes unit i into the open line; true when it ended the open line first, whose width and length
    // are then in `ended`.
    bool BreakStep(const std::u16string& units, size_t i, OpenLine& open, OpenLine& ended, GpGraphics* graphics);
    void BreakAllLines(GpGraphics* graphics);
    void BreakChangedLines(const TextChange& change, GpGraphics* graphics);
    std::int32_t Length() const;
    bool Ready() const { return m_layout_valid && !m_layout_busy; }
    bool HasSelection() const { return m_anchor != m_caret; }
    // Width of the character at `i` (0 for the low half of a pair, the wide advance above 128).
    std::int32_t CharWidth(const std::u16string& units, size_t i, GpGraphics* graphics);
    void RebuildPositions();
    // The visible lines counted at the last paint that the text still holds from the first line on:
    // fewer once the view scrolled or the lines changed while the refresh was left out (the window
    // out of sight), until the next paint counts them again.
    std::int32_t ShownLines() const;
    void DrawUnits(GpGraphics* graphics, const std::u16string& units, size_t first, const std::vector<Position>& at,
                   const std::vector<bool>& which, GpBrush* brush);
    void ScrollBy(std::int32_t amount);
    std::int32_t ClampIndex(std::int32_t index) const;
    std::int32_t ScrollUnit() const;
    bool DragScroll(float y);

  private:
    bool m_mouse_inside = false;
    ARGB m_selected_text_colour = MakeArgb(254, 230, 76, 102);
    ARGB m_selection_colour = MakeArgb(255, 255, 128, 0);
    ARGB m_frame_colour = MakeArgb(160, 128, 128, 128);
    ARGB m_caret_colour = MakeArgb(255, 255, 0, 0);
    ARGB m_background_colour = MakeArgb(60, 255, 255, 255);
    FontSet m_font;
    ScrollBar m_scroll_bar;
    TextPoint m_caret_point{};
    RectF m_text_rect{};
    std::int32_t m_caret = 0;
    std::int32_t m_first_line = 0;
    std::vector<std::int32_t> m_line_lengths;
    std::vector<std::int32_t> m_line_widths;
    bool m_layout_valid = false;
    bool m_layout_busy = true;
    std::int32_t m_wide_advance = 0;
    std::int32_t m_line_height = 0;
    float m_vertical_offset = 0;
    std::int32_t m_wrap_width = 0;
    std::int32_t m_layout_height = 0;
    std::int32_t m_visible_lines = 0;
    bool m_caret_shown = false;
    std::int32_t m_most_visible_lines = 0;
    bool m_positions_dirty = true;
    std::int32_t m_first_visible_index = 0;
    std::int32_t m_visible_count = 0;
    std::vector<Position> m_positions;  // one per visible unit; (0, 0) for CR, LF and a pair's low half
    std::int32_t m_anchor = 0;
    std::u16string m_text_copy;  // DeleteRange's working copy
    bool m_editable = false;
    bool m_editing = false;                    // the box's own change of its text is under way (not rewritten)
    std::array<std::int32_t, 129> m_widths{};  // measured widths of units 0-128 plus one, this font (0: not yet)
    std::u16string m_units;
    bool m_units_whole = true;             // the caption holds no zero unit (m_units is all of it)
    const TextChange* m_change = nullptr;  // the box's own edit under way, read by OnTextChanged
    bool m_lines_current = false;          // the line arrays are those of m_units with the present metrics
    std::optional<RectF> m_wide_box;       // "我" measured with this font in this text rectangle
};
