#pragma once
// ScrollBar: a thin scroll bar without arrow buttons: a rounded thumb, and a track shown while the
// pointer is over the bar. A press anywhere starts a relative drag (the value follows the pointer's
// movement, it does not jump to the pointer) and the value changes between a minimum and a maximum;
// every press and every drag move raises ViewEvent::ValueChanged, changed or not. The lists set
// themselves as the bar's listener and scroll by the value.
// Threads: the UI thread only.

#include <cstdint>
#include <optional>

#include "controls/Control.h"
#include "controls/ControlDrawing.h"
#include "framework/Colour.h"

enum class ScrollOrientation : std::int32_t {
    None = 0,  // draws nothing (after OnDestroy)
    Vertical = 1,
    Horizontal = 2,
};

class ScrollBar : public Control {
  public:
    ScrollBar() = default;
    ~ScrollBar() override;

    void OnLeftDown(PointRecord point) override;
    void OnLeftUp(PointRecord point) override;
    void OnMouseMove(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    void OnDestroy() override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    // Control::Paint, except that the picture Draw last left in this back buffer is not drawn again:
    // the lists and the grid repaint their bar after each change, often with nothing of it changed.
    // The picture is what Draw reads (Picture below); a Draw that reads more needs its own Paint.
    void Paint(bool always = false, bool skip = false) override;

    // --- Own operations -----------------------------------------------------------------------------
    // Control::Create with an empty caption, focusable. Defaults: minimum 0, maximum 100, value the
    // minimum (held within the range), steps 1 and 20 (kept, not used; 0 counts as absent), vertical,
    // the four stored colours (kept, not drawn). Paints and composes; nothing reaches the screen.
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, std::optional<std::int32_t> minimum = std::nullopt,
                        std::optional<std::int32_t> maximum = std::nullopt,
                        std::optional<std::int32_t> value = std::nullopt,
                        std::optional<std::int32_t> small_step = std::nullopt,
                        std::optional<std::int32_t> page_step = std::nullopt,
                        std::optional<ScrollOrientation> orientation = std::nullopt,
                        std::optional<ARGB> normal_colour = std::nullopt, std::optional<ARGB> hot_colour = std::nullopt,
                        std::optional<ARGB> spare_colour1 = std::nullopt,
                        std::optional<ARGB> spare_colour2 = std::nullopt, bool visible = true, bool disabled = false);
    // Stores each given colour (the normal one also as the current one), then refreshes.
    virtual void SetColours(std::optional<ARGB> normal = std::nullopt, std::optional<ARGB> hot = std::nullopt,
                            std::optional<ARGB> spare1 = std::nullopt, std::optional<ARGB> spare2 = std::nullopt);
    // The colour of the first selector set, in this order; 0 with none.
    virtual ARGB GetColour(bool normal = false, bool hot = false, bool spare1 = false, bool spare2 = false) const;
    // Given, different and not below the minimum: stored, the value lowered to it (no event), refresh.
    virtual std::int32_t SetMax(std::optional<std::int32_t> maximum = std::nullopt);
    // Given, different and not above the maximum: stored, the value raised to it (no event), refresh.
    virtual std::int32_t SetMin(std::optional<std::int32_t> minimum = std::nullopt);
    // Given: clamped to the range; when it differs from the value, stored, ViewEvent::ValueChanged, refresh.
    // Returns the (clamped) value.
    virtual std::int32_t SetValue(std::optional<std::int32_t> value = std::nullopt);
    // Where the thumb is drawn: at least 50 pixels long, one pixel per unit while the range is short.
    virtual RectF ThumbRect() const;
    // ViewEvent::ValueChanged with the value; the owner's result.
    virtual std::int32_t RaiseValueChanged();

    // --- State queries ------------------------------------------------------------------------------
    std::int32_t Value() const { return m_value; }
    // The two steps given at creation, kept for the owner; the bar itself does not use them.
    std::int32_t SmallStep() const { return m_small_step; }
    std::int32_t PageStep() const { return m_page_step; }
    ScrollOrientation Orientation() const { return m_orientation; }
    // The stored colour that follows the hot state (normal or hot).
    ARGB CurrentColour() const { return m_current_colour; }
    // The pointer is over the bar (the track shows).
    bool Hot() const { return m_hot; }
    // Between a press on the bar and the release.
    bool Dragging() const { return m_dragging; }

  private:
    std::int32_t m_maximum = 100;
    std::int32_t m_minimum = 0;
    std::int32_t m_value = 0;
    std::int32_t m_small_step = 1;
    std::int32_t m_page_step = 20;
    ScrollOrientation m_orientation = ScrollOrientation::Vertical;
    ARGB m_current_colour = 0;
    std::int32_t m_min_thumb_length = 50;  // pixels
    bool m_dragging = false;
    PointRecord m_drag_start;       // where the drag began, relative to the bar
    std::int32_t m_drag_value = 0;  // the value when it began
    ARGB m_normal_colour = 0;
    ARGB m_hot_colour = 0;
    ARGB m_spare_colour1 = 0;
    ARGB m_spare_colour2 = 0;
    bool m_hot = false;

    // All that Draw's picture depends on, and the buffer it went into.
    struct Picture {
        HDC buffer = nullptr;
        std::int32_t width = 0;
        std::int32_t height = 0;
        ScrollOrientation orientation = ScrollOrientation::None;
        bool hot = false;
        RectF thumb;
        bool operator==(const Picture&) const = default;
    };
    Picture CurrentPicture() const;
    std::optional<Picture> m_painted;  // none before the first Draw and after OnDestroy

    // Track length L (along the bar) and cross size C.
    std::int32_t TrackLength() const;
    std::int32_t CrossSize() const;
};
