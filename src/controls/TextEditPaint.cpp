// TextEdit: painting into the control's back buffer.
#include <algorithm>
#include <string>

#include "controls/ControlDrawing.h"
#include "controls/TextEdit.h"
#include "framework/Drawing.h"
#include "framework/WideChars.h"

namespace {

// The icon is a 25-pixel square, 2 pixels from the left and centred vertically. A height of 31
// puts it at y = (31 - 25) / 2 = 3.
constexpr std::int32_t kIconSize = 25;  // pixels
constexpr float kIconLeft = 2;

GpRectF ToGp(const RectF& r) {
    return GpRectF{r.x, r.y, r.width, r.height};
}

}  // namespace

void TextEdit::Draw(GpGraphics* graphics) {
    // The highlight is measured where the text now lies: scrolling, the run moving and the relayouts
    // after a drag step or Ctrl+A all come after the selection was last measured.
    MeasureSelection();
    // The order is background, highlight, unselected text, selected text, then caret, so that each
    // layer paints over the one before.
    DrawImages(graphics);
    DrawSelection(graphics);
    DrawText(graphics);
    DrawSelectedText(graphics);
    DrawCaret(graphics);
}

void TextEdit::DrawImages(GpGraphics* graphics) {
    const std::int32_t w = GetWidth();
    const std::int32_t h = GetHeight();
    // Without a background image, the frame is drawn and the rounded rectangle is filled over the
    // same w-1 by h-1 area.
    if (m_background_shown) {
        GdipSetSmoothingMode(graphics, SmoothingModeHighQuality);
        if (!m_background_image) {
            DrawFrame(graphics);
            FillRoundRect(graphics, m_background_colour, 0, 0, w - 1, h - 1, m_corner_radius);
        } else {
            GdipDrawImageI(graphics, m_background_image.get(), 0, 0);
        }
    }
    if (HasIcon()) {
        DrawImageAlpha(m_icon.get(), graphics, kIconLeft, static_cast<float>((h - kIconSize) / 2),
                       static_cast<float>(kIconSize), static_cast<float>(kIconSize));
    }
}

void TextEdit::DrawFrame(GpGraphics* graphics) {
    if (!m_frame_shown) return;
    const std::int32_t w = GetWidth();
    const std::int32_t h = GetHeight();
    if (IsHot()) {
        DrawRoundRectOutline(graphics, m_hot_frame_colour, 0, 0, w - 1, h - 1, m_corner_radius, 1);
    } else {
        // The highlight stays with the pointer elsewhere: what is selected is drawn selected.
        DrawRoundRectOutline(graphics, m_frame_colour, 0, 0, w - 1, h - 1, m_corner_radius, 1);
    }
}

void TextEdit::DrawSelection(GpGraphics* graphics) {
    // With an icon, the highlight is clipped to the text area so it cannot cover the icon.
    // DrawText resets this clip.
    if (HasIcon())
        GdipSetClipRect(graphics, m_text_rect.x, m_text_rect.y, m_text_rect.width, m_text_rect.height,
                        CombineModeReplace);
    const RectF& s = m_selection_rect;
    // The highlight starts 2 pixels above the measured box and is 1 pixel narrower and 2 pixels
    // taller. A box of {40, 5, 30, 16} fills x 40, y 3, width 29, height 18. A width of 1 or less
    // draws nothing.
    const auto width = static_cast<std::int32_t>(s.width - 1);
    const auto height = static_cast<std::int32_t>(s.height + 2);
    if (width > 0 && height > 0) {
        FillSolidRect(graphics, m_selection_colour, static_cast<std::int32_t>(s.x), static_cast<std::int32_t>(s.y - 2),
                      width, height);
    }
}

void TextEdit::DrawText(GpGraphics* graphics) {
    GdipResetClip(graphics);
    const GpRectF text_area = ToGp(m_text_rect);
    const GpRectF selection = ToGp(m_selection_rect);
    GpRegion* region = nullptr;
    GdipCreateRegionRect(&text_area, &region);
    if (!region) return;
    // The selection is cut out of the clip, so unselected drawing leaves room for
    // DrawSelectedText's colour.
    GdipCombineRegionRect(region, &selection, CombineModeExclude);
    GdipSetClipRegion(graphics, region, CombineModeReplace);

    // Spans are skipped in mask mode: they would draw the real text over the mask.
    const WideText& laid = LaidText();
    const std::int32_t laid_length = laid.Length();
    for (const ColourSpan& span : m_colour_spans) {
        if (m_mask_mode != 0) break;
        if (span.start < 0 || span.count <= 0 || span.start >= TextLength()) continue;
        // A span running past the text stops at its end. For example, start 8 and count 10 in 12
        // units end at 12.
        const std::int32_t span_end = span.start + std::min(span.count, TextLength() - span.start);
        // The span's units that are laid out, counted from the laid-out text's start.
        const std::int32_t first = std::max(span.start, m_run_start) - m_run_start;
        const std::int32_t end = std::min(span_end - m_run_start, laid_length);
        if (end <= first) continue;
        // Measured where the text is laid out, so a scrolled span stays on its characters.
        const RectF r = MeasureCharRange(graphics, laid, m_font_set.font, m_font_set.stringFormat, m_layout_rect, first,
                                         end - first);
        const GpRectF gr = ToGp(r);
        GdipSetClipRegion(graphics, region, CombineModeReplace);
        GdipSetClipRect(graphics, gr.X, gr.Y, gr.Width, gr.Height, CombineModeIntersect);
        // The whole laid text is drawn in the span's colour and clipped to the span's box.
        // Excluding that box afterwards stops the plain drawing and later spans from painting over
        // it.
        DrawTextInColour(graphics, m_font_set, laid, m_layout_rect, span.colour);
        GdipCombineRegionRect(region, &gr, CombineModeExclude);
    }
    GdipSetClipRegion(graphics, region, CombineModeReplace);
    DrawSkinText(graphics, m_font_set, laid, m_layout_rect, true);
    GdipDeleteRegion(region);
    GdipResetClip(graphics);
}

void TextEdit::DrawSelectedText(GpGraphics* graphics) {
    const RectF& s = m_selection_rect;
    if (s.width <= 0) return;
    // The clip's y matches the highlight's 2-pixel lift. Drawing the whole text inside this clip
    // colours only the selected glyphs.
    GdipSetClipRect(graphics, s.x, s.y - 2, s.width, s.height, CombineModeReplace);
    GdipSetClipRect(graphics, m_text_rect.x, m_text_rect.y, m_text_rect.width, m_text_rect.height,
                    CombineModeIntersect);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(m_selected_text_colour, &brush);
    const std::u16string units = orvo::text::WideChars(LaidText());
    const GpRectF layout = ToGp(m_layout_rect);
    GdipDrawString(graphics, units.c_str(), static_cast<INT>(units.size()), m_font_set.font, &layout,
                   m_font_set.stringFormat, brush);
    if (brush) GdipDeleteBrush(brush);
    GdipResetClip(graphics);
}

void TextEdit::DrawCaret(GpGraphics* graphics) {
    // The caret is drawn only in phase 1, so other phases give the blink's hidden half.
    if (m_caret_phase != 1) return;
    ClampPositions();
    const std::u16string units = orvo::text::WideChars(LaidText());
    const GpRectF layout = ToGp(m_layout_rect);
    GpRectF box{0, 0, 0, 0};
    if (m_caret > m_run_start) {
        // The prefix is counted from the run start and limited to the laid units. With run start 0
        // and caret 3, the first 3 units are measured.
        const auto count = std::min(m_caret - m_run_start, static_cast<std::int32_t>(units.size()));
        GdipMeasureString(graphics, units.c_str(), count, m_font_set.font, &layout, m_font_set.stringFormat, &box,
                          nullptr, nullptr);
    } else {
        // Before the first unit the caret takes a digit's height.
        GdipMeasureString(graphics, u"1", 1, m_font_set.font, &layout, m_font_set.stringFormat, &box, nullptr, nullptr);
        // A zero width puts the caret on the layout rectangle's left edge.
        box.Width = 0;
    }
    // The box is kept so PlaceIme can place the composition window at the caret.
    m_caret_box = RectF{box.X, box.Y, box.Width, box.Height};
    const float x = m_caret_box.width + m_layout_rect.x;
    DrawStyledLine(graphics, m_caret_colour, x, m_caret_box.y, x,
                   m_caret_box.y + FontHeight(m_font_set.font, graphics) - 1, 1.0f);
}
