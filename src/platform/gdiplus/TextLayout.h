#pragma once
// GDI+ text layout on Pango: one laid-out text in a layout rectangle, with GDI+'s rules for padding,
// alignment, wrapping, trailing spaces, line limits and trimming. Layouts are cached per thread
// (least recently used, 512 entries), keyed by everything that changes the line breaks, so repeated
// drawing and measuring of the same text reuses its glyphs. Measuring and drawing use the same
// layout, so what is measured is what is drawn.
// Threads: any; the Pango contexts and the cache are per thread.

#include <pango/pangocairo.h>

#include <memory>
#include <string_view>
#include <vector>

#include "platform/gdiplus/TextObjects.h"

namespace orvo::gdiplus {

enum class TextQuality { Gray, Mono };

struct TextLine {
    PangoLayoutLine* line = nullptr;  // owned by the cached layout
    double x = 0;                     // left of the line's logical box in layout coordinates
    double top = 0;
    double baseline = 0;
    double height = 0;
    double width = 0;  // as measured (trailing spaces only with MeasureTrailingSpaces)
    int start_byte = 0;
    int end_byte = 0;
};

class TextBlock {
  public:
    // Lays the text out; the block holds a reference to the cached layout.
    TextBlock(std::u16string_view text, const Font& font, const GpRectF& rect, const StringFormat& format,
              TextQuality quality);
    ~TextBlock();
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    // Lines that show (all, or those within the rectangle's height).
    const std::vector<TextLine>& lines() const { return m_lines; }
    // The measured box in layout coordinates.
    GpRectF box() const { return m_box; }
    int codepoints_fitted() const { return m_fitted; }
    int lines_filled() const { return static_cast<int>(m_lines.size()); }
    bool vertical() const { return m_vertical; }
    // Block coordinates (the lines' own) -> layout coordinates; a rotation for vertical text.
    const cairo_matrix_t& to_layout() const { return m_to_layout; }
    // The byte index in the UTF-8 text of a UTF-16 unit index (0..length).
    int ByteOfUnit(int unit) const { return m_byte_of_unit[static_cast<size_t>(unit)]; }
    int units() const { return static_cast<int>(m_byte_of_unit.size()) - 1; }
    // Draws the visible lines on cr (its matrix maps layout coordinates to the device).
    void Show(cairo_t* cr) const;

  private:
    PangoLayout* m_layout = nullptr;
    std::vector<TextLine> m_lines;
    GpRectF m_box{};
    int m_fitted = 0;
    bool m_vertical = false;
    cairo_matrix_t m_to_layout{};
    std::vector<int> m_byte_of_unit;
};

// Builds the font description of a font (absolute size in pixels).
PangoFontDescription* FontDescription(const Font& font);

}  // namespace orvo::gdiplus
