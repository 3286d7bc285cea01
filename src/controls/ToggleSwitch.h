#pragma once
// ToggleSwitch: an on/off switch drawn as a rounded track with a sliding pill. A left click toggles
// it: the state changes at once, then the pill slides 26 pixels in steps of 2 every 30 ms (timer 200
// towards off, 201 towards on), showing an arrow while it travels and "ON" or "OFF" at rest. It raises
// no event of its own: the owner hears the click (raised after the release has already flipped the
// state) and reads the state with SetState(). Clicks and SetState during a slide are ignored. Not
// focusable.
// Threads: the UI thread only.

#include <cstdint>
#include <optional>

#include "controls/Control.h"
#include "framework/Colour.h"
#include "framework/FontSet.h"

inline constexpr std::int32_t kSwitchTowardsOffKey = 200;
inline constexpr std::int32_t kSwitchTowardsOnKey = 201;
inline constexpr std::int32_t kSwitchTravel = 26;  // pixels from off to on
inline constexpr std::uint32_t kSwitchStepMs = 30;

class ToggleSwitch : public Control {
  public:
    ToggleSwitch() = default;
    ~ToggleSwitch() override;

    void OnLeftDown(PointRecord point) override;
    void OnLeftUp(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    void OnTimer(std::int32_t key, std::int32_t value) override;
    void OnDestroy() override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;

    // --- Own operations -----------------------------------------------------------------------------
    // The pill starts at its end (on == 1: on); then Control::Create (not focusable); animate 0 makes
    // the pill jump on the first tick instead of sliding. Paints and composes (nothing reaches the
    // screen).
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, std::optional<std::int32_t> on,
                        std::optional<bool> animate, ARGB on_colour, ARGB hover_colour, bool visible = true,
                        bool disabled = false);
    // Given: starts a slide towards that state as a click does (ignored unless the pill rests at the
    // other end; the same state only resets the mouse state). Returns the state (1 on, 0 off).
    virtual std::int32_t SetState(std::optional<std::int32_t> on = std::nullopt);
    // A number kept for the owner.
    virtual std::int32_t Data(std::optional<std::int32_t> value = std::nullopt);

    // --- State queries ---------------------------------------------------------------------------
    // 0 normal, 1 hover, 2 pressed.
    std::int32_t MouseState() const { return m_mouse_state; }
    // 0 off .. kSwitchTravel on, in between while sliding.
    std::int32_t KnobOffset() const { return m_knob_offset; }
    // The font of the "ON" and "OFF" texts and the arrows.
    const FontSet& TextFont() const { return m_text_font; }

  private:
    std::int32_t m_data = 0;
    std::int32_t m_mouse_state = 0;  // 0 normal, 1 hover, 2 pressed
    std::int32_t m_knob_offset = 0;  // 0 off .. 26 on, in between while sliding
    std::int32_t m_is_on = 0;        // changes at the start of a slide
    bool m_animate = true;
    FontSet m_text_font;
    ARGB m_hover_colour = 0;  // the pill of a switch that is on, under the pointer
    ARGB m_on_colour = 0;     // the pill of a switch that is on, at rest or sliding on

    bool AtRest() const;
    // towards_on: the wanted state (a click passes the opposite of the current one).
    void StartSlide(bool towards_on, bool from_state);
};
