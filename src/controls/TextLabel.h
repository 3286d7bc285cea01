#pragma once
// TextLabel: a control that draws its caption on one line with one FontSet (DrawOnOneLineWithEllipsis:
// a caption wider than a label without a marquee ends in an ellipsis), optionally on a translucent
// white box or pill, and scrolls a caption wider than itself sideways in a loop (a marquee) on control timer
// 22878: the caption rests for 100 ticks, moves one pixel per tick until it has gone past its whole
// width, jumps back and rests again. The caption is rendered once into an image when the text or the
// size changes; a tick only copies parts of that image, and a resting tick, whose picture is the one
// already drawn, draws and shows nothing.
// Threads: the UI thread only.

#include <cstdint>
#include <optional>

#include "controls/BufferMark.h"
#include "controls/Control.h"
#include "framework/FontSet.h"
#include "framework/OwnedBitmap.h"
#include "framework/TextStyle.h"

enum class LabelBackground : std::int32_t {
    None = 0,
    Box = 1,   // translucent white box with a one-pixel outline
    Pill = 2,  // translucent white pill
};

inline constexpr std::int32_t kMarqueeTimerKey = 22878;
inline constexpr ARGB kLabelBackgroundColour = 0x48FFFFFF;  // white at alpha 72

class TextLabel : public Control {
  public:
    TextLabel() = default;
    ~TextLabel() override;

    // Control::SetText, Layout, Refresh. (The base text operations SetTextAnsi and SetTextBytes do not
    // measure again: a running marquee keeps showing the old caption until this or Layout runs.)
    // Every caption is cut to kShownTextLimit units, so a title of megabytes neither lays out for
    // minutes nor leaves its memory taken once a shorter one replaces it.
    void SetText(const WideText& text) override;
    void SetTextAnsi(std::string_view text) override;
    void SetTextBytes(std::span<const std::uint8_t> bytes) override;
    void Draw(GpGraphics* graphics) override;
    void OnTimer(std::int32_t key, std::int32_t value) override;
    // The marquee comes round to where it was after every pause and scroll of its caption: of many
    // ticks missed, one round and the remainder are enough.
    void OnTimerCatchUp(std::int32_t key, std::int32_t value, std::uint64_t ticks) override;
    void OnDestroy() override;

    // --- Own operations -----------------------------------------------------------------------------
    // Control::Create (focusable), then the font from the style and, with a marquee period (ms per
    // one-pixel step), the first layout; then paints and composes (nothing reaches the screen). A
    // period of 0 never scrolls.
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, const WideText& caption,
                        LabelBackground background, TextStyle style, std::int32_t marquee_period_ms,
                        bool visible = true, bool disabled = false);
    // Stops the marquee timer; the caption stays where it was scrolled to.
    virtual bool StopMarquee();
    // Measures the caption; wider than the label it starts the marquee (with a period) and renders
    // the caption image (the next tick repaints), otherwise stops it and refreshes. The scroll
    // position and pause are kept.
    virtual void Layout();
    // Given: sets the kind, and refreshes when repaint is true.
    virtual LabelBackground Background(std::optional<LabelBackground> kind = std::nullopt,
                                       std::optional<bool> repaint = std::nullopt);
    // Given: a new font from the style (no measuring, no repaint). Returns the current font's style.
    virtual TextStyle Font(std::optional<TextStyle> style = std::nullopt);

    // --- State queries ---------------------------------------------------------------------------
    const FontSet& Fonts() const { return m_font; }
    // The caption's measured width + 1, pixels (0 until first measured).
    std::int32_t TextWidth() const { return m_text_width; }
    // Pixels the caption is scrolled to the left.
    std::int32_t ScrollOffset() const { return m_scroll_offset; }
    // False while the marquee pauses between rounds, counting its resting ticks.
    bool Scrolling() const { return m_scrolling; }
    std::int32_t PauseTicks() const { return m_pause_ticks; }
    // Where the repeated caption starts, as last drawn.
    std::int32_t WrapX() const { return m_wrap_x; }
    // The marquee period while the caption is drawn from its image, else 0.
    std::int32_t ActiveMarqueePeriod() const { return m_marquee_active; }
    bool HasMarqueeImage() const { return m_marquee_image != nullptr; }

  private:
    FontSet m_font;
    LabelBackground m_background = LabelBackground::None;
    std::int32_t m_marquee_period = 0;  // ms per step; 0: created without a marquee
    OwnedBitmap m_marquee_image;        // the whole caption, m_text_width x height
    std::int32_t m_text_width = 0;      // measured width + 1, pixels
    std::int32_t m_scroll_offset = 0;   // pixels scrolled to the left
    std::int32_t m_wrap_x = 0;          // where the repeated caption starts (drawing only)
    bool m_scrolling = false;           // false while pausing
    std::int32_t m_pause_ticks = 0;
    std::int32_t m_marquee_active = 0;  // the period while the caption is drawn from the image

    // True when the marquee's two placements of the caption image (from the scroll offset, then
    // wrapped) together set every pixel of the back buffer, each from a whole image pixel.
    bool MarqueeCoversBuffer() const;
    // True when the last tick drew and showed the picture the label would draw now, and nothing has
    // drawn into the back buffer since.
    bool MarqueePictureShown() const;

    // What the last tick's picture was drawn from (valid while the mark holds).
    struct MarqueePicture {
        std::uint64_t image_serial = 0;
        std::int32_t offset = 0;
        std::int32_t text_width = 0;
        RectRecord rect;
    };
    std::uint64_t m_marquee_serial = 0;  // counts the caption images made
    MarqueePicture m_shown_marquee;
    BufferMark m_shown_mark;
};

// GdipDrawImageRectRect in pixels; absent sizes are the image's own.
bool DrawImageRect(GpGraphics* graphics, GpImage* image, float x, float y, std::optional<float> width,
                   std::optional<float> height, float src_x, float src_y, std::optional<float> src_width,
                   std::optional<float> src_height, const GpImageAttributes* attributes = nullptr);
// The text's box laid out in `layout` with the font (and format; absent: GDI+'s default, with its
// side padding and without trailing spaces), measured on a screen graphics.
RectF MeasureTextBox(const WideText& text, const GpFont* font, const RectF& layout,
                     const GpStringFormat* format = nullptr);
// Draws the text with the set's font, format and text brush (no glow) into a temporary bitmap of the
// rectangle's size, then that bitmap into the target at the rectangle's origin.
void DrawTextToImage(GpGraphics* target, const WideText& text, const FontSet& set, const RectF& rect);
