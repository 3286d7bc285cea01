#pragma once
// Slider: an integer value between a minimum and a maximum, shown as a filled track with a knob
// (a horizontal bar, a vertical bar or a thin seek bar) or as arcs (three ring styles): SliderStyle.h.
// A press on the thumb holds it and the pointer until the release: the thumb follows the pointer
// along its axis wherever the pointer goes. Dragging raises ControlEvent 16 with the new value (on
// each change while `live`, else once at release); a click on the track moves the thumb without an
// event; setting the value from code raises nothing. Offsets are pixels along the track, measured from value 0 (every
// caller's minimum). Threads: UI thread only.

#include <cstdint>
#include <optional>

#include "controls/Control.h"
#include "controls/ControlEvent.h"
#include "controls/SliderStyle.h"
#include "framework/BackBuffer.h"
#include "framework/Colour.h"
#include "framework/FontSet.h"

// The optional arguments of Slider::Create, in their order; absent ones take the defaults named.
struct SliderOptions {
    std::optional<float> max;          // 100
    std::optional<float> min;          // 0
    std::optional<float> value;        // 0
    std::optional<float> step;         // 1 (kept, unused)
    std::optional<float> page;         // 10 (kept, unused)
    std::optional<bool> live;          // true
    std::optional<SliderStyle> style;  // SliderStyle::None (draws nothing)
    std::optional<ARGB> fill_colour;   // 0xFFFFFFFF
    std::optional<ARGB> track_colour;  // 0x50FFFFFF
    std::optional<bool> disabled;      // false
    std::optional<bool> visible;       // true
    std::optional<bool> show_value;    // false
};

class Slider : public Control {
  public:
    Slider() = default;
    ~Slider() override;

    // --- Overrides -------------------------------------------------------------------------------
    void OnLeftDown(PointRecord point) override;
    void OnLeftUp(PointRecord point) override;
    void OnMouseMove(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    // Lays the thumb and the track out for the style (also run by Create).
    void OnMoved() override;
    void OnDestroy() override;
    void OnMouseLeave() override;

    // --- Own operations, in order ------------------------------------------------------------------
    // False, with the base untouched, when the slider exists already (the colours, show-value flag
    // and value font are replaced all the same).
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, const SliderOptions& options = {});
    // Given: places the thumb along x, stores the value unclamped and refreshes; raises nothing.
    virtual std::int32_t Value(std::optional<std::int32_t> value = std::nullopt);
    // The same along y, for SliderStyle::VerticalBar.
    virtual std::int32_t VerticalValue(std::optional<std::int32_t> value = std::nullopt);
    // Given: stores it and re-places the thumb (no repaint).
    virtual std::int32_t Max(std::optional<std::int32_t> max = std::nullopt);
    virtual std::int32_t Min(std::optional<std::int32_t> min = std::nullopt);
    // A hidden slider paints nothing but still takes input.
    virtual void SetHidden(bool hidden);
    // Pixels of the dark mark under the track start (the bar and the seek bar); 0 draws none.
    virtual void SetMarkWidth(std::int32_t pixels);
    // Draws the ring styles into ringBuffer, remade at the control's size.
    virtual void PaintRing();
    // True: a drag reports every change; false: it reports once, at the release.
    virtual bool Live(std::optional<bool> live = std::nullopt);
    // ControlEvent 16 with the value.
    virtual void RaiseValueChanged();
    // Puts the thumb at the value's offset (y for the vertical bar, x otherwise) and returns the offset.
    virtual float ThumbPosition();

    // The names the player's views use.
    std::int32_t SetValue(std::optional<std::int32_t> value = std::nullopt) { return Value(value); }
    std::int32_t SetValue2(std::optional<std::int32_t> value = std::nullopt) { return VerticalValue(value); }

    // --- State queries ------------------------------------------------------------------------------
    // The thumb in control pixels, where Draw puts it and a press finds it.
    const RectF& ThumbRect() const { return m_thumb_rect; }
    // Pixels of thumb travel for the style at the control's size.
    std::int32_t TrackLength() const { return m_track_length; }
    // The thumb is held by the left button (from a press on it until the release or the leave).
    bool ThumbHeld() const { return m_grabbed; }
    // The pointer's offset inside the thumb when it was last grabbed.
    std::int32_t GrabOffset() const { return m_grab_offset; }
    SliderThumbState ThumbState() const { return m_thumb_state; }

  private:
    std::int32_t m_max_value = 0;
    BackBuffer m_ring_buffer;
    FontSet m_value_font;
    std::int32_t m_min_value = 0;
    std::int32_t m_value = 0;
    SliderThumbState m_thumb_state = SliderThumbState::None;
    PointRecord m_press_point;
    bool m_left_press_point = false;  // the pointer has left the press point along the axis since the press
    RectF m_thumb_rect;
    std::int32_t m_track_length = 0;  // pixels of thumb travel
    std::int32_t m_end_limit = 0;     // thumb offset of the maximum
    std::int32_t m_start_limit = 0;   // thumb offset of the minimum
    std::int32_t m_grab_offset = 0;   // pointer offset inside the thumb when grabbed
    float m_step = 0;
    float m_page = 0;
    bool m_live = false;
    bool m_hidden = false;
    SliderStyle m_style = SliderStyle::None;
    bool m_thumb_idle = false;  // neither hovered nor held (the vertical bar colours its thumb by it)
    bool m_grabbed = false;
    ARGB m_fill_colour = 0;
    std::int32_t m_mark_width = 0;
    bool m_hover = false;  // the pointer is over the slider (the bar and the seek bar show their knob)
    ARGB m_track_colour = 0;
    bool m_show_value = false;  // the ring styles print the value in their centre

    // value / (max - min) x trackLength; 0 for an empty range.
    float OffsetOfValue(std::int32_t value) const;
    // trunc(offset / trackLength x (max - min)); 0 for a track of no length.
    std::int32_t ValueAtOffset(float offset) const;
    void Report();
    void ReleaseIfHeld();
    // Holds the thumb (pressed look) and the pointer until the release.
    void Grab();
    // True while the thumb is held with the capture; ends the drag when the capture was lost.
    bool Dragging();
    // Hover and press looks of the vertical and the linear styles, then the drag of a held thumb.
    void MoveVertical(const PointRecord& point);
    void MoveLinear(const PointRecord& point);
    // Drags the held thumb along its axis: `along` is the pointer's coordinate on it (y for the
    // vertical bar, x otherwise), `pressed_at` the press point's, `thumb` the thumb's. Past an end
    // the value is exactly that end's; each step stores the value, reports it, then places the thumb
    // and repaints.
    void DragAlong(std::int32_t along, std::int32_t pressed_at, float& thumb);
    void TakeDraggedValue(std::int32_t value);
    // SliderStyle::RingDisc and SliderStyle::RingPlain: the value from the pointer's angle around the centre.
    void TurnRing(const PointRecord& point);
    void DrawBar(GpGraphics* graphics, std::int32_t w);
    void DrawVerticalBar(GpGraphics* graphics, std::int32_t h);
    void DrawSeekBar(GpGraphics* graphics, std::int32_t w);
};
