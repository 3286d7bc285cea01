#pragma once
// VolumeControl: the volume popup of the main window. Collapsed it shows a speaker; with the pointer
// over the speaker it unfolds into a pill with a track, a knob and the value. A click on the speaker
// toggles mute (0 and 50, event 422); dragging the knob raises event 16 with each new value (0-100,
// growing downwards). Threads: the UI thread only.

#include <array>
#include <cstdint>

#include "controls/Control.h"
#include "controls/ViewEvents.h"  // ViewEvent::VolumeMute
#include "framework/FontSet.h"
#include "framework/OwnedBitmap.h"
#include "framework/SlotArray.h"

// The speaker pictures, drawn for a value of 0, of 1 to 49, and of 50 and more.
enum class VolumeSpeaker : std::size_t { Muted, Low, High };
inline constexpr std::size_t kVolumeSpeakerCount = 3;

class VolumeControl : public Control {
  public:
    VolumeControl() = default;
    ~VolumeControl() override;

    virtual bool Create(ObjectHandle parent, const RectRecord& rect, std::int32_t value);
    virtual std::int32_t GetValue() const;
    virtual void RaiseValueChanged();
    // Knob y := value / (maximum - minimum) x track length.
    virtual void PlaceKnob();
    // Knob 20 x 20 at y 7, track 105, limits 105 and 7, then PlaceKnob.
    virtual void Layout();

    void OnLeftDown(PointRecord point) override;
    void OnLeftUp(PointRecord point) override;
    void OnMouseMove(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    void OnMoved() override;
    void OnMouseLeave() override;
    void OnDestroy() override;

    bool Expanded() const { return m_expanded; }
    float KnobY() const { return m_knob_y; }

  private:
    SlotArray<VolumeSpeaker, OwnedBitmap, kVolumeSpeakerCount> m_speakers;
    bool m_expanded = false;  // the pill is unfolded (the pointer came over the speaker)
    FontSet m_font;
    std::int32_t m_track_length = 105;
    std::int32_t m_lower_limit = 105;
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = 100;
    std::int32_t m_value = 0;
    std::int32_t m_upper_limit = 7;
    PointRecord m_press_point;
    float m_knob_y = 0;
    bool m_knob_hover = false;
    bool m_pressed = false;  // the knob is held by the left button
    bool m_idle = true;      // the knob is not being dragged: drawn in its resting look
    std::int32_t m_drag_offset = 0;
};

// The main window's volume control.
extern VolumeControl MainVolumeControl;
