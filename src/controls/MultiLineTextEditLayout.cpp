// MultiLineTextEdit: measuring, the line layout, the visible positions, the hit test, the caret point
// and the painting.
#include <algorithm>
#include <cmath>

#include "controls/ControlDrawing.h"
#include "controls/MultiLineTextEdit.h"
#include "controls/TextEdit.h"
#include "framework/Drawing.h"
#include "framework/ToolkitDefaults.h"
#include "framework/WideChars.h"

namespace {

constexpr char16_t kCr = 13;
constexpr char16_t kLf = 10;
// Measured once per font and text rectangle: its width is the advance of every unit above 128, and
// its height is the line height.
constexpr char16_t kWide[] = u"我";

bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
// The low half of a surrogate pair (not a lone low surrogate).
bool IsPairLow(const std::u16string& units, size_t i) {
    return i > 0 && IsLow(units[i]) && IsHigh(units[i - 1]);
}
// A high surrogate as the last unit counts as a lone unit here, so DrawUnits draws it with a count
// of 1 and never reads past the end.
bool IsPairHigh(const std::u16string& units, size_t i) {
    return IsHigh(units[i]) && i + 1 < units.size() && IsLow(units[i + 1]);
}

}  // namespace

// Measures the whole range of the given units inside m_text_rect, so a surrogate pair yields a
// single box rather than two.
RectF MultiLineTextEdit::MeasureChar(GpGraphics* graphics, std::u16string_view character) {
    return MeasureCharRange(graphics, orvo::text::WideTextFromUnits(character), m_font.font, m_font.stringFormat,
                            m_text_rect, 0, static_cast<std::int32_t>(character.size()));
}

// The high half of a pair is above 128 and so takes the full wide advance, while its low half adds
// 0; the pair therefore advances exactly one wide character.
std::int32_t MultiLineTextEdit::CharWidth(const std::u16string& units, size_t i, GpGraphics* graphics) {
    const char16_t c = units[i];
    if (IsPairLow(units, i)) return 0;
    if (c > 128) return m_wide_advance;
    // Kept plus one, so that 0 means "not measured yet".
    if (m_widths[c] != 0) return m_widths[c] - 1;
    const auto width = static_cast<std::int32_t>(MeasureChar(graphics, std::u16string_view(&units[i], 1)).width);
    m_widths[c] = width + 1;
    return width;
}

// The layout height is one line taller than the text rectangle: a 100 px rectangle with a 20 px
// line gives 120. A change in the wide advance or the wrap width marks the lines stale, so
// RunLayout breaks them all again.
void MultiLineTextEdit::MeasureMetrics(GpGraphics* graphics) {
    if (!m_wide_box) m_wide_box = MeasureChar(graphics, kWide);
    const auto wide_advance = static_cast<std::int32_t>(m_wide_box->width);
    const auto wrap_width = static_cast<std::int32_t>(m_text_rect.width);
    if (wide_advance != m_wide_advance || wrap_width != m_wrap_width) m_lines_current = false;
    m_wide_advance = wide_advance;
    m_line_height = static_cast<std::int32_t>(m_wide_box->height);
    m_wrap_width = wrap_width;
    m_layout_height = static_cast<std::int32_t>(m_text_rect.height + static_cast<float>(m_line_height));
}

bool MultiLineTextEdit::BreakStep(const std::u16string& units, size_t i, OpenLine& open, OpenLine& ended,
                                  GpGraphics* graphics) {
    const char16_t c = units[i];
    if (IsPairLow(units, i)) {
        ++open.n;  // the pair's second unit: on the line of its first, no width of its own
        return false;
    }
    // The CR closes the line before it and opens a new line that holds the CR. For "ab\r\ncd" this
    // gives lines of 2 and 4 units, so the CR LF of a break sits at the start of the line that
    // follows it.
    if (c == kCr) {
        ended = open;
        open.n = 1;  // x stays: a lone CR starts a line without moving back
        return true;
    }
    if (c == kLf) {
        open.x = 0;
        ++open.n;
        return false;
    }
    // The same cached width as CharWidth, read inline and falling back to CharWidth only for a
    // unit not yet measured.
    const std::int32_t w = c > 128            ? m_wide_advance
                           : m_widths[c] != 0 ? m_widths[c] - 1
                                              : CharWidth(units, i, graphics);
    // The ">=" also wraps a character that would exactly reach the width: with a wrap width of
    // 100, x at 95 and w at 7, 102 ends the line and the character opens the next one at x 7.
    if (open.x + w >= m_wrap_width) {
        ended = open;
        open = OpenLine{w, 1};
        return true;
    }
    open.x += w;
    ++open.n;
    return false;
}

// The lengths always add up to the number of units, and empty text gives no lines at all.
void MultiLineTextEdit::BreakAllLines(GpGraphics* graphics) {
    m_line_lengths.clear();
    m_line_widths.clear();
    const std::u16string& units = Units();
    OpenLine open, ended;
    for (size_t i = 0; i < units.size(); ++i) {
        if (BreakStep(units, i, open, ended, graphics)) {
            m_line_widths.push_back(ended.x);
            m_line_lengths.push_back(ended.n);
        }
    }
    // The line still open at the end is kept only when there is text, so one character gives one
    // line of length 1.
    if (!units.empty()) {
        m_line_widths.push_back(open.x);
        m_line_lengths.push_back(open.n);
    }
}

// The breaking is a scan whose state at a unit depends only on the units before it (and the one
// just before, for a surrogate pair). So the scan starts again where the line holding the change
// starts, with the line before it still open as it was, and stops at the first line end past the
// change where the old lines had the same end with the same open line: from there on the old lines
// are the new ones.
void MultiLineTextEdit::BreakChangedLines(const TextChange& change, GpGraphics* graphics) {
    const std::u16string& units = Units();
    const auto old_lines = static_cast<std::int32_t>(m_line_lengths.size());
    // The last old line starting at or before the change.
    std::int32_t line = 0;
    std::int32_t line_start = 0;
    // The "<=" moves a change that falls exactly at a line's start onto that line. The line + 1
    // bound makes a change at or past the end land on the last line.
    while (line + 1 < old_lines && line_start + m_line_lengths[static_cast<size_t>(line)] <= change.start) {
        line_start += m_line_lengths[static_cast<size_t>(line)];
        ++line;
    }
    // Old lines [0, keep) stay; the scan resumes at line_start with old line keep still open.
    OpenLine open, ended;
    std::int32_t keep = 0;
    // The scan resumes with the line before the changed one reopened, because a change at the
    // start of a line can let its first character fit onto the previous line.
    if (line > 0) {
        keep = line - 1;
        open = OpenLine{m_line_widths[static_cast<size_t>(keep)], m_line_lengths[static_cast<size_t>(keep)]};
    } else {
        line_start = 0;
    }
    // Past the changed span, new index i was old index i - delta. For example, replacing 2 units
    // with 5 gives delta 3.
    const std::int32_t delta = static_cast<std::int32_t>(change.inserted.size()) - change.removed;
    const auto changed_end = static_cast<size_t>(change.start) + change.inserted.size();
    std::vector<std::int32_t> lengths, widths;
    // The old line `old_line` starts at old index old_start; old lines from `keep` on are compared.
    std::int32_t old_line = line;
    std::int32_t old_start = line_start;
    for (auto i = static_cast<size_t>(line_start); i < units.size(); ++i) {
        if (!BreakStep(units, i, open, ended, graphics)) continue;
        widths.push_back(ended.x);
        lengths.push_back(ended.n);
        // No match is tried until the scan has passed the inserted units, so a line end inside the
        // change is never taken as the point where the old lines resume.
        if (i <= changed_end) continue;  // the unit before this one was changed
        const std::int32_t old_index = static_cast<std::int32_t>(i) - delta;
        // Walks old line starts forward until one reaches old_index. A match requires that old
        // line to start there and the old line before it to have the same length and width as the
        // line just ended.
        while (old_line < old_lines && old_start < old_index) {
            old_start += m_line_lengths[static_cast<size_t>(old_line)];
            ++old_line;
        }
        // Old line old_line starts at old_index, the line before it ended as the new one just did.
        if (old_line < old_lines && old_start == old_index &&
            m_line_lengths[static_cast<size_t>(old_line) - 1] == ended.n &&
            m_line_widths[static_cast<size_t>(old_line) - 1] == ended.x) {
            // Old lines keep to old_line - 1 are replaced by the lines just scanned; old_line and
            // everything after it stay, because the scan from there on would repeat them.
            const auto from = static_cast<std::ptrdiff_t>(keep);
            const auto to = static_cast<std::ptrdiff_t>(old_line);
            m_line_lengths.erase(m_line_lengths.begin() + from, m_line_lengths.begin() + to);
            m_line_lengths.insert(m_line_lengths.begin() + from, lengths.begin(), lengths.end());
            m_line_widths.erase(m_line_widths.begin() + from, m_line_widths.begin() + to);
            m_line_widths.insert(m_line_widths.begin() + from, widths.begin(), widths.end());
            return;
        }
    }
    // No old line end matched, so every old line from keep on is dropped and replaced by the
    // scanned lines plus the line still open.
    if (!units.empty()) {
        widths.push_back(open.x);
        lengths.push_back(open.n);
    }
    m_line_lengths.resize(static_cast<size_t>(keep));
    m_line_widths.resize(static_cast<size_t>(keep));
    m_line_lengths.insert(m_line_lengths.end(), lengths.begin(), lengths.end());
    m_line_widths.insert(m_line_widths.end(), widths.begin(), widths.end());
}

void MultiLineTextEdit::Relayout(bool no_refresh) {
    RunLayout(no_refresh, nullptr);
}

void MultiLineTextEdit::RunLayout(bool no_refresh, const TextChange* change) {
    // Returns at once while a layout is under way (m_layout_busy), so a call made during one does
    // nothing.
    if (m_layout_busy) return;
    m_layout_valid = false;
    m_layout_busy = true;
    // These counts are zeroed here and counted again only by RebuildPositions during a paint.
    m_visible_lines = m_most_visible_lines = m_visible_count = m_first_visible_index = 0;
    GpGraphics* graphics = GetGraphics();
    MeasureMetrics(graphics);
    // There are three cases: a change with current lines breaks only the touched lines, stale
    // lines are all broken again, and no change with current lines keeps the lines and redoes only
    // the metrics and positions.
    if (change && m_lines_current) {
        BreakChangedLines(*change, graphics);
    } else if (!m_lines_current) {
        BreakAllLines(graphics);
    }
    m_lines_current = true;
    m_layout_valid = true;
    m_positions_dirty = true;
    m_layout_busy = false;
    if (!no_refresh) Refresh();

    // The range uses m_most_visible_lines, which stays 0 unless a paint has counted the lines
    // since the reset above.
    const std::int32_t lines = LineCount();
    const std::int32_t unit = ScrollUnit();
    if (lines > m_most_visible_lines) {
        // For example, 30 lines with 10 visible and a unit of 20 give a maximum of 21 * 20 = 420.
        const std::int32_t maximum = (lines - m_most_visible_lines + 1) * unit;
        m_scroll_bar.SetMax(maximum);
        if (m_caret_point.y == 0) {
            m_scroll_bar.SetValue(maximum);
        } else if (m_caret_point.y >= m_text_rect.height - static_cast<float>(m_line_height)) {
            m_scroll_bar.SetValue(
                m_scroll_bar.SetValue() +
                static_cast<std::int32_t>(m_caret_point.y - (m_text_rect.height - 2.0f * m_line_height)));
        }
    } else {
        m_scroll_bar.SetMax(0);
    }
    m_scroll_bar.Paint(false, false);
}

std::int32_t MultiLineTextEdit::ShownLines() const {
    // With 10 lines counted at the last paint, 25 lines and the first line at 20, only 5 are
    // shown. The result is never negative.
    return std::max(std::min(m_visible_lines, LineCount() - m_first_line), 0);
}

void MultiLineTextEdit::RebuildPositions() {
    m_positions.clear();
    m_first_visible_index = 0;
    m_visible_count = 0;
    const std::int32_t lines = LineCount();
    // The floor of 1 keeps the two counting loops below finite when the line height is still 0.
    const std::int32_t lh = std::max(1, m_line_height);
    std::int32_t fit = 0;
    while ((fit + 1) * lh < m_layout_height - lh) ++fit;
    if (m_first_line + fit > lines) m_first_line = std::max(lines - fit, 0);
    for (std::int32_t k = 0; k < m_first_line && k < lines; ++k) m_first_visible_index += m_line_lengths[k];
    std::int32_t visible = 0;
    while (visible < lines - m_first_line && (visible + 1) * lh < m_layout_height) ++visible;
    m_visible_lines = visible;
    for (std::int32_t k = 0; k < visible; ++k) m_visible_count += m_line_lengths[m_first_line + k];
    m_most_visible_lines = std::max(m_most_visible_lines, m_visible_lines);

    const std::u16string& units = Units();
    GpGraphics* graphics = GetGraphics();
    size_t index = static_cast<size_t>(m_first_visible_index);
    for (std::int32_t line = 1; line <= visible; ++line) {
        // y is the bottom of the visible line, counted from 1; DrawUnits moves the glyph box up by
        // LH - 4 from it.
        const float y = static_cast<float>(line * m_line_height) + m_text_rect.y + m_vertical_offset;
        float x = m_text_rect.x;
        for (std::int32_t k = 0; k < m_line_lengths[m_first_line + line - 1] && index < units.size(); ++k, ++index) {
            const char16_t c = units[index];
            // CR, LF and a pair's low half keep a slot, so m_positions stays indexed by unit from
            // m_first_visible_index, but they take no place and move x nothing.
            if (c == kCr || c == kLf || IsPairLow(units, index)) {
                m_positions.push_back({0, 0});
                continue;
            }
            m_positions.push_back({x, y});
            x += static_cast<float>(CharWidth(units, index, graphics));
        }
    }
    m_caret_shown = true;
    CaretPoint(m_caret, &m_caret_point);
}

// The point is the right edge of the unit before index, with y at the line top + 1. With widths of
// 7 and 8 on "ab", index 2 lies at rect.x + 15 on that line, before the CR LF that opens the next
// line.
std::int32_t MultiLineTextEdit::CaretPoint(std::int32_t index, TextPoint* point) {
    const std::u16string& units = Units();
    if (units.empty() || index == 0) {
        *point = {m_text_rect.x, m_text_rect.y};
        return 0;
    }
    GpGraphics* graphics = GetGraphics();
    float y = m_text_rect.y + m_vertical_offset + 1;
    std::int32_t running = m_first_visible_index;
    const std::int32_t shown = ShownLines();
    for (std::int32_t line = 0; line < shown; ++line) {
        float x = m_text_rect.x;
        for (std::int32_t k = 0; k < m_line_lengths[m_first_line + line]; ++k) {
            if (static_cast<size_t>(running) >= units.size()) break;
            const char16_t c = units[static_cast<size_t>(running)];
            if (c != kCr && c != kLf) x += static_cast<float>(CharWidth(units, static_cast<size_t>(running), graphics));
            ++running;
            if (running == index) {
                *point = {x, y};
                return line;
            }
        }
        y += static_cast<float>(m_line_height);
    }
    *point = {0, 0};
    return 0;
}

std::int32_t MultiLineTextEdit::HitTest(float x, float y, TextPoint* point) {
    const std::u16string& units = Units();
    if (units.empty()) {
        *point = {m_text_rect.x, m_text_rect.y};
        return 0;
    }
    GpGraphics* graphics = GetGraphics();
    std::int32_t running = 0;
    // running starts at the first unit of the first shown line, the sum of the lengths of the
    // lines above the view.
    for (std::int32_t k = 0; k < m_first_line && k < LineCount(); ++k) running += m_line_lengths[k];
    float top = m_text_rect.y + m_vertical_offset + 1;
    const float lh = static_cast<float>(m_line_height);
    const std::int32_t shown = ShownLines();
    for (std::int32_t line = 0; line < shown; ++line) {
        const std::int32_t length = m_line_lengths[m_first_line + line];
        if (y >= top && y < top + lh) {
            float x0 = m_text_rect.x;
            float w = 0;
            for (std::int32_t k = 0; k < length && static_cast<size_t>(running) < units.size(); ++k) {
                const auto i = static_cast<size_t>(running);
                const char16_t c = units[i];
                if (IsPairLow(units, i)) {  // never between a pair's units
                    ++running;
                    continue;
                }
                w = static_cast<float>(CharWidth(units, i, graphics));
                // A character is hit when x lies within half its width of the character's left
                // edge. With x0 at 10 and w at 8, x from 6 up to 14 returns that index, so the
                // caret goes before it; 15 moves on. An LF is never hit.
                if (x >= x0 - w / 2 && x < x0 + w / 2 && c != kLf) {
                    *point = {x0, top};
                    return ClampIndex(running);
                }
                // CR and LF were measured for the test but move nothing, which matches the
                // positions built by RebuildPositions.
                if (c != kCr && c != kLf) x0 += w;
                ++running;
            }
            // Past the line's end: after its last character (before a trailing CR LF of the next).
            *point = {x0, top};
            return ClampIndex(running);
        }
        running += length;
        top += lh;
    }
    // A point above the shown lines gives the first visible index. Below them, running has passed
    // every shown line, so the index is just after the last one.
    if (y < m_text_rect.y + m_vertical_offset + 1) {
        *point = {m_text_rect.x, m_text_rect.y + m_vertical_offset + lh / 6};
        return ClampIndex(m_first_visible_index);
    }
    const float last_width = shown > 0 ? static_cast<float>(m_line_widths[m_first_line + shown - 1]) : 0.0f;
    *point = {last_width + 3, static_cast<float>((m_visible_lines - 1) * ScrollUnit() + 3)};
    return ClampIndex(running);
}

void MultiLineTextEdit::DrawUnits(GpGraphics* graphics, const std::u16string& units, size_t first,
                                  const std::vector<Position>& at, const std::vector<bool>& which, GpBrush* brush) {
    const float lh = static_cast<float>(m_line_height);
    // An empty `which` draws every position; otherwise only the positions marked true are drawn.
    for (size_t k = 0; k < at.size(); ++k) {
        if (!which.empty() && !which[k]) continue;
        const size_t i = first + k;
        if (i >= units.size()) break;
        const char16_t c = units[i];
        // A blank leaves no ink: not drawn (its place is kept by the positions).
        if (c == kCr || c == kLf || c == u' ' || IsPairLow(units, i)) continue;
        const INT count = IsPairHigh(units, i) ? 2 : 1;
        // Each character is drawn alone from its stored position, moved up by LH - 4 from the
        // line's bottom, so the glyph ignores the widths GDI+ would lay out.
        const GpRectF box{at[k].x, at[k].y - lh + 4, 0, 0};
        GdipDrawString(graphics, &units[i], count, m_font.font, &box, nullptr, brush);
    }
}

void MultiLineTextEdit::Draw(GpGraphics* graphics) {
    GdipSetTextRenderingHint(graphics, static_cast<GpTextRenderingHint>(DefaultTextRenderingHint()));
    // The background is filled before the layout check, so an invalid layout paints only the
    // background and no frame or caret.
    FillSolidRect(graphics, m_background_colour, 0, 0, GetWidth(), GetHeight());
    if (!m_layout_valid) return;
    // Positions are rebuilt lazily at paint time, which is also where the visible-line counts used
    // by RunLayout and ShownLines are set.
    if (m_positions_dirty) RebuildPositions();
    const std::u16string& units = Units();
    const auto first = static_cast<size_t>(m_first_visible_index);
    DrawUnits(graphics, units, first, m_positions, {}, reinterpret_cast<GpBrush*>(m_font.textBrush));
    m_positions_dirty = false;

    if (HasSelection()) {
        const std::int32_t low = std::min(m_anchor, m_caret), high = std::max(m_anchor, m_caret);
        const std::int32_t s6 = ScrollUnit() / 6;
        std::vector<bool> selected(m_positions.size(), false);
        std::vector<Position> at = m_positions;
        size_t k = 0;
        for (std::int32_t line = 1; line <= m_visible_lines; ++line) {
            const float top = static_cast<float>((line - 1) * m_line_height) + m_text_rect.y + m_vertical_offset +
                              static_cast<float>(s6);
            for (std::int32_t j = 0; j < m_line_lengths[m_first_line + line - 1] && k < m_positions.size(); ++j, ++k) {
                // The unit at k has index first + k + 1 here, so it is selected when low < index
                // <= high, i.e. units low to high - 1. With the anchor at 3 and the caret at 6,
                // units 3, 4 and 5 are highlighted.
                const std::int32_t index = m_first_visible_index + static_cast<std::int32_t>(k) + 1;
                const size_t i = first + k;
                if (index <= low || index > high || i >= units.size()) continue;
                const char16_t c = units[i];
                if (c == kCr || c == kLf || IsPairLow(units, i)) continue;
                const std::int32_t w = CharWidth(units, i, graphics);
                FillSolidRect(graphics, m_selection_colour, static_cast<std::int32_t>(m_positions[k].x),
                              static_cast<std::int32_t>(top + 3), w, m_line_height - 1);
                selected[k] = true;
                // The selected characters are drawn a second time over the highlight in the
                // selected-text colour, with their y moved into the highlighted band.
                at[k] = {m_positions[k].x, top + static_cast<float>(m_line_height - s6)};
            }
        }
        GpSolidFill* brush = nullptr;
        // The brush is made and deleted on each paint that has a selection; if creation leaves it
        // null, there is nothing to delete.
        GdipCreateSolidFill(m_selected_text_colour, &brush);
        DrawUnits(graphics, units, first, at, selected, reinterpret_cast<GpBrush*>(brush));
        if (brush) GdipDeleteBrush(reinterpret_cast<GpBrush*>(brush));
    }
    DrawFrame(graphics);
    DrawCaret(graphics);
}

void MultiLineTextEdit::DrawFrame(GpGraphics* graphics) {
    // The frame takes the caret colour only while the control is hot and the mouse is inside it.
    const bool hot = IsHot() && m_mouse_inside;
    DrawRectOutline(graphics, hot ? m_caret_colour : m_frame_colour, 0, 0, GetWidth() - 1, GetHeight() - 1);
}

void MultiLineTextEdit::DrawCaret(GpGraphics* graphics) {
    if (!HasFocus() || !m_caret_shown) return;
    // The caret is drawn when it follows a visible unit, or when it is at index 0 or at
    // m_visible_count while the view starts at the text's first unit.
    const bool visible = (m_first_visible_index < m_caret && m_caret <= m_first_visible_index + m_visible_count) ||
                         (m_caret == 0 && m_first_visible_index == 0) ||
                         (m_caret == m_visible_count && m_first_visible_index == 0);
    if (!visible) return;
    const float lh = static_cast<float>(m_line_height);
    // The stroke spans one line height, shifted down by a sixth of a line from the caret point's
    // y.
    DrawStyledLine(graphics, m_caret_colour, m_caret_point.x, m_caret_point.y + lh / 6, m_caret_point.x,
                   m_caret_point.y + lh + lh / 6, 1.0f);
}
