/*
 * Draws a control's caption on one line and, when the caption is wider than the label, scrolls it
 * as a looping marquee. Layout measures the caption with MeasureTextBox. For a wide caption it
 * renders the caption once with DrawTextToImage into m_marquee_image and starts the marquee timer.
 * OnTimer advances the pause count and m_scroll_offset, and Draw copies slices of that image with
 * DrawImageRect; without an active marquee, Draw paints the background and text directly. OnTimer
 * records in m_shown_marquee and m_shown_mark what it last drew, so a tick whose picture would not
 * change skips the repaint.
 */
#include "controls/TextLabel.h"

#include <algorithm>

#include "controls/ControlDrawing.h"
#include "framework/Drawing.h"
#include "framework/WideChars.h"

namespace {

// OnTimer starts scrolling on the tick where m_pause_ticks passes this count. From offset 0, ticks
// 1 to 100 rest and tick 101 moves the caption to offset 1.
constexpr std::int32_t kMarqueePauseTicks = 100;
// Draw adds the wrapped copy only when the offset passes m_text_width - w by more than this. With
// width 300 and a label of 200, offset 100 gives 0 and no copy; offset 101 gives 1 and a copy.
constexpr double kWrapMargin = 1e-7;

}  // namespace

bool DrawImageRect(GpGraphics* graphics, GpImage* image, float x, float y, std::optional<float> width,
                   std::optional<float> height, float src_x, float src_y, std::optional<float> src_width,
                   std::optional<float> src_height, const GpImageAttributes* attributes) {
    const auto own_width = static_cast<float>(ImageWidth(image));
    const auto own_height = static_cast<float>(ImageHeight(image));
    return GdipDrawImageRectRect(graphics, image, x, y, width.value_or(own_width), height.value_or(own_height), src_x,
                                 src_y, src_width.value_or(own_width), src_height.value_or(own_height), UnitPixel,
                                 attributes, nullptr, nullptr) == Ok;
}

RectF MeasureTextBox(const WideText& text, const GpFont* font, const RectF& layout, const GpStringFormat* format) {
    GpGraphics* screen = nullptr;
    GdipCreateFromHWND(nullptr, &screen);
    const std::u16string units = orvo::text::WideChars(text);
    const GpRectF layout_rect{layout.x, layout.y, layout.width, layout.height};
    GpRectF box{0, 0, 0, 0};
    GdipMeasureString(screen, units.c_str(), static_cast<INT>(units.size()), font, &layout_rect, format, &box, nullptr,
                      nullptr);
    if (screen) GdipDeleteGraphics(screen);
    return RectF{box.X, box.Y, box.Width, box.Height};
}

void DrawTextToImage(GpGraphics* target, const WideText& text, const FontSet& set, const RectF& rect) {
    const auto width = static_cast<INT>(rect.width);
    const auto height = static_cast<INT>(rect.height);
    GpBitmap* bitmap = nullptr;
    GpGraphics* graphics = nullptr;
    GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap);
    if (bitmap) GdipGetImageGraphicsContext(bitmap, &graphics);
    if (graphics) {
        GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
        GdipSetTextRenderingHint(graphics, TextRenderingHintAntiAliasGridFit);
        GdipSetCompositingQuality(graphics, CompositingQualityHighSpeed);
        GdipSetInterpolationMode(graphics, InterpolationModeHighQualityBicubic);
        GdipSetPixelOffsetMode(graphics, PixelOffsetModeNone);
        // Layout measures ShownUnits of the caption with the same set, so the drawn string and the
        // measured width come from the same units.
        const std::u16string units = ShownUnits(text, set);
        const GpRectF layout{rect.x, rect.y, rect.width, rect.height};
        GdipDrawString(graphics, units.c_str(), static_cast<INT>(units.size()), set.font, &layout, set.stringFormat,
                       set.textBrush);
        GdipDeleteGraphics(graphics);
    }
    if (bitmap) {
        GdipDrawImage(target, bitmap, rect.x, rect.y);
        GdipDisposeImage(bitmap);
    }
}

TextLabel::~TextLabel() {
    Destroy();
}

bool TextLabel::Create(ObjectHandle parent, const RectRecord& rect, const WideText& caption, LabelBackground background,
                       TextStyle style, std::int32_t marquee_period_ms, bool visible, bool disabled) {
    if (!Control::Create(parent, rect, caption, true, visible, disabled)) return false;
    m_marquee_period = marquee_period_ms;
    // With a period of 0, Layout is never called here: m_text_width stays 0, no image is made, and
    // Draw takes the static path.
    m_marquee_active = marquee_period_ms;
    m_draw_covers_buffer = true;
    m_font = CreateFontSet(style, false, false);
    DrawOnOneLineWithEllipsis(m_font);
    if (marquee_period_ms != 0) Layout();
    m_background = background;
    Paint(false, false);
    return true;
}

bool TextLabel::StopMarquee() {
    // Only the timer stops. m_marquee_active keeps its value, so Draw still draws from the image
    // at the offset already reached.
    return KillTimer(kMarqueeTimerKey);
}

void TextLabel::Layout() {
    // Dropped first, so a caption that now fits leaves no image behind, and a failed bitmap leaves
    // the pointer empty rather than stale.
    m_marquee_image.reset();
    const WideText shown = orvo::text::WideTextFromUnits(ShownUnits(m_caption, m_font));
    // The width is measured with an empty layout box. Truncating the measure and adding one gives,
    // for example, 124 from 123.6.
    m_text_width = static_cast<std::int32_t>(MeasureTextBox(shown, m_font.font, RectF{}).width + 1);
    const std::int32_t height = m_rect.height;
    if (m_rect.width < m_text_width) {
        // A label created without a marquee gets 0 here, so it keeps drawing statically with the
        // ellipsis.
        m_marquee_active = m_marquee_period;
        // A label made without a marquee draws statically; a timer of period 0 would only repaint it
        // at the system's shortest interval for ever.
        if (m_marquee_period != 0) SetTimer(kMarqueeTimerKey, static_cast<std::uint32_t>(m_marquee_period), 0);
        GpBitmap* marquee_image = nullptr;
        GdipCreateBitmapFromScan0(m_text_width, height, 0, PixelFormat32bppARGB, nullptr, &marquee_image);
        m_marquee_image.reset(marquee_image);
        // Each image gets a new serial, so MarqueePictureShown never takes a picture drawn from an
        // older image for the current one, even when offset, width and rect match.
        ++m_marquee_serial;
        GpGraphics* graphics = nullptr;
        if (m_marquee_image) GdipGetImageGraphicsContext(m_marquee_image.get(), &graphics);
        if (graphics) {
            DrawTextToImage(graphics, m_caption, m_font,
                            RectF{0, 0, static_cast<float>(m_text_width), static_cast<float>(height)});
            GdipDeleteGraphics(graphics);
        }
        return;
    }
    KillTimer(kMarqueeTimerKey);
    m_marquee_active = 0;
    Refresh();
}

void TextLabel::SetText(const WideText& text) {
    Control::SetText(ShownText(text));
    // Layout refreshes only a caption that fits; this Refresh also shows a new marquee caption at
    // once rather than on the next tick.
    Layout();
    Refresh();
}

void TextLabel::SetTextAnsi(std::string_view text) {
    Control::SetText(NewShownText(text));
    Refresh();
}

void TextLabel::SetTextBytes(std::span<const std::uint8_t> bytes) {
    Control::SetText(ShownText(NewWideTextFromBytes(bytes)));
}

LabelBackground TextLabel::Background(std::optional<LabelBackground> kind, std::optional<bool> repaint) {
    if (kind) {
        m_background = *kind;
        if (repaint.value_or(false)) Refresh();
    }
    return m_background;
}

TextStyle TextLabel::Font(std::optional<TextStyle> style) {
    if (style) {
        ReplaceFontSet(m_font, *style, false, false);
        DrawOnOneLineWithEllipsis(m_font);
    }
    return m_font.style;
}

void TextLabel::OnTimer(std::int32_t key, std::int32_t /*value*/) {
    if (key != kMarqueeTimerKey) return;
    if (m_rect.width >= m_text_width) return;
    // The cycle rests until the count passes kMarqueePauseTicks, then moves one pixel a tick. When
    // the offset passes m_text_width (301 for a width of 300), it returns to 0 and the next rest
    // begins.
    if (!m_scrolling) {
        m_pause_ticks += 1;
        if (m_pause_ticks > kMarqueePauseTicks) {
            m_pause_ticks = 0;
            m_scrolling = true;
        }
    }
    if (m_scrolling) m_scroll_offset += 1;
    if (m_scroll_offset > m_text_width) {
        m_scroll_offset = 0;
        m_scrolling = false;
    }
    // On resting ticks the offset, image and rect are unchanged, so the picture already in the
    // back buffer is left in place.
    if (MarqueePictureShown()) return;
    BufferMark before;
    before.Take(m_back_buffer);
    Refresh();
    // A refresh left out (the window out of sight) drew nothing to remember.
    if (before.Holds(m_back_buffer)) return;
    // Records what this tick drew and marks the buffer; MarqueePictureShown compares both on the
    // next tick.
    m_shown_marquee = MarqueePicture{m_marquee_serial, m_scroll_offset, m_text_width, m_rect};
    m_shown_mark.Take(m_back_buffer);
}

void TextLabel::OnTimerCatchUp(std::int32_t key, std::int32_t value, std::uint64_t ticks) {
    // From any place the first round ends on the round (a pause of kMarqueePauseTicks + 1 ticks, then
    // a step per pixel of the caption); each round after it is the same.
    const std::uint64_t round = kMarqueePauseTicks + 1 + static_cast<std::uint64_t>(std::max(m_text_width, 0));
    // A count above two rounds becomes one round plus the remainder. With width 300 a round is 401
    // ticks, so 1000 becomes 401 + 599 % 401 = 599; the 401 ticks dropped form one whole round and
    // end in the same state.
    if (key == kMarqueeTimerKey && ticks > 2 * round) ticks = round + (ticks - round) % round;
    Control::OnTimerCatchUp(key, value, ticks);
}

bool TextLabel::MarqueePictureShown() const {
    // m_marquee_active is checked as well, so a label that has turned static never skips its
    // repaint.
    return m_marquee_active != 0 && m_shown_mark.Holds(m_back_buffer) &&
           m_shown_marquee.image_serial == m_marquee_serial && m_shown_marquee.offset == m_scroll_offset &&
           m_shown_marquee.text_width == m_text_width && m_shown_marquee.rect == m_rect;
}

bool TextLabel::MarqueeCoversBuffer() const {
    const std::int32_t w = m_rect.width;
    const std::int32_t h = m_rect.height;
    // With w 200, width 300 and offset 150, the first copy fills columns 0 to 149 and the wrapped
    // one starts at 150. At offset m_text_width, the first copy is empty and the wrapped one
    // starts at 0.
    GpImage* image = m_marquee_image.get();
    // The caption from the scroll offset on, then (where it ends inside the label) again from its
    // start: together every column of the label, each from a whole pixel of an image as high as it.
    return image && m_back_buffer.width == w && m_back_buffer.height == h && w < m_text_width &&
           ImageWidth(image) == m_text_width && ImageHeight(image) == h && m_scroll_offset >= 0 &&
           m_scroll_offset <= m_text_width;
}

void TextLabel::Draw(GpGraphics* graphics) {
    const std::int32_t w = m_rect.width;
    const std::int32_t h = m_rect.height;
    const auto height = static_cast<float>(h);
    // Paint leaves the clear to this (m_draw_covers_buffer): a marquee picture that sets every pixel
    // of the back buffer copies the caption's pixels in place of a clear and a blend over it, which
    // give the same pixels; any other picture is drawn onto the cleared buffer.
    const bool into_buffer = graphics == m_back_buffer.graphics;
    const bool copy = into_buffer && m_marquee_active != 0 && MarqueeCoversBuffer();
    if (into_buffer && !copy) GdipGraphicsClear(graphics, 0);
    if (m_marquee_active != 0) {
        GpCompositingMode mode = CompositingModeSourceOver;
        if (copy) {
            // SourceCopy makes the caption's translucent pixels replace the buffer's pixels
            // instead of blending with them; the previous mode is put back below.
            GdipGetCompositingMode(graphics, &mode);
            GdipSetCompositingMode(graphics, CompositingModeSourceCopy);
        }
        // The caption comes from the image only, without the background.
        const auto rest = static_cast<float>(m_text_width - m_scroll_offset);
        DrawImageRect(graphics, m_marquee_image.get(), 0, 0, rest, height, static_cast<float>(m_scroll_offset), 0, rest,
                      height);
        if (static_cast<double>(m_scroll_offset) - (m_text_width - w) > kWrapMargin && w < m_text_width) {
            // With w 200, width 300 and offset 150, m_wrap_x is 50 and the repeat is drawn at x
            // 150, right where the first slice ends.
            m_wrap_x = w - (m_text_width - m_scroll_offset);
            const auto whole = static_cast<float>(m_text_width);
            DrawImageRect(graphics, m_marquee_image.get(), static_cast<float>(w - m_wrap_x), 0, whole, height, 0, 0,
                          whole, height);
        }
        if (copy) GdipSetCompositingMode(graphics, mode);
        return;
    }
    if (m_background == LabelBackground::Box) {
        FillSolidRect(graphics, kLabelBackgroundColour, 0, 0, w - 1, h - 1);
        DrawRectOutline(graphics, kLabelBackgroundColour, 0, 0, w - 1, h - 1, 1);
    } else if (m_background == LabelBackground::Pill) {
        GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
        FillRoundRect(graphics, kLabelBackgroundColour, 0, 0, w, h, h / 2);
    }
    DrawSkinText(graphics, m_font, m_caption, RectF{0, 0, static_cast<float>(w), height}, true);
}

void TextLabel::OnDestroy() {
    FreeFontSet(m_font);
    // A period of 0 keeps any later Layout from starting the timer again.
    m_marquee_period = 0;
    // The timer goes with the control (the base stops every timer of a destroyed control); the image
    // would otherwise live on until the next layout.
    KillTimer(kMarqueeTimerKey);
    m_marquee_image.reset();
    m_marquee_active = 0;
}
