/*
 * Runs an on/off switch whose state flips at once while the pill catches up under a timer. A
 * release passes the opposite of m_is_on to StartSlide, and SetState passes the wanted state.
 * StartSlide changes m_is_on and starts that direction's timer. OnTimer moves m_knob_offset by
 * kStep each tick until it reaches an end, then stops the timer. Draw picks the pill's place,
 * colour and label from m_is_on, m_mouse_state and m_knob_offset.
 */
#include "controls/ToggleSwitch.h"

#include <array>

#include "controls/ControlDrawing.h"
#include "framework/Drawing.h"
#include "framework/WideChars.h"

namespace {

// From 0, 13 ticks move the pill to 26, and the 14th finds the end and stops the timer: about 420
// ms at 30 ms a tick.
constexpr std::int32_t kStep = 2;          // pixels per tick
// Going on, offsets 0 to 22 show the arrow, and 24 and 26 show ON.
constexpr std::int32_t kArrowToOnAt = 23;  // from this offset on, a switch going on shows "ON"
constexpr ARGB kPillActive = 0xFF11DFA1;
constexpr ARGB kPillOff = 0xFF808080;
constexpr ARGB kRingColour = 0xC8FFFFFF;  // white at alpha 200
constexpr std::int32_t kNormal = 0;
constexpr std::int32_t kHover = 1;
constexpr std::int32_t kPressed = 2;

WideText Utf8(const char* text) {
    return orvo::text::WideTextFromUtf8(text);
}

}  // namespace

ToggleSwitch::~ToggleSwitch() {
    Destroy();
}

bool ToggleSwitch::Create(ObjectHandle parent, const RectRecord& rect, std::optional<std::int32_t> on,
                          std::optional<bool> animate, ARGB on_colour, ARGB hover_colour, bool visible, bool disabled) {
    // Only on == 1 starts the pill at the on end.
    m_knob_offset = on.value_or(0) == 1 ? kSwitchTravel : 0;
    if (!Control::Create(parent, rect, WideText{}, false, visible, disabled)) return false;
    TextStyle style =
        MakeTextStyle(kTextAlignCentre, std::nullopt, 12, ArgbColor(0x606060, 254), ArgbColor(0xFFFFFF, 254));
    m_text_font = CreateFontSet(style);
    m_hover_colour = hover_colour;
    m_on_colour = on_colour;
    m_is_on = on.value_or(0);
    m_animate = animate.value_or(true);
    m_mouse_state = kNormal;
    Paint(false, false);
    return true;
}

bool ToggleSwitch::AtRest() const {
    return m_knob_offset == 0 || m_knob_offset == kSwitchTravel;
}

void ToggleSwitch::StartSlide(bool towards_on, bool from_state) {
    m_mouse_state = kNormal;
    // A click decides by the current state, SetState by its argument; either way the pill must rest
    // at the end it leaves.
    if (towards_on) {
        // A click going on needs m_is_on 0 and the pill at 0. SetState needs only the pill at 0,
        // so asking for on while already resting on returns here.
        if ((from_state && m_is_on != 0) || m_knob_offset != 0) return;
    } else {
        if ((from_state && m_is_on != 1) || m_knob_offset != kSwitchTravel) return;
    }
    // Both timers stop so that one direction runs at a time; the state then flips as the slide
    // starts.
    KillTimer(kSwitchTowardsOffKey);
    KillTimer(kSwitchTowardsOnKey);
    SetTimer(towards_on ? kSwitchTowardsOnKey : kSwitchTowardsOffKey, kSwitchStepMs, 1);
    m_is_on = towards_on ? 1 : 0;
}

std::int32_t ToggleSwitch::SetState(std::optional<std::int32_t> on) {
    if (on) StartSlide(*on != 0, false);
    return m_is_on;
}

std::int32_t ToggleSwitch::Data(std::optional<std::int32_t> value) {
    if (value) m_data = *value;
    return m_data;
}

void ToggleSwitch::OnLeftDown(PointRecord /*point*/) {
    m_mouse_state = kPressed;
    // While sliding, the timer's repaints show the pressed picture.
    if (AtRest()) Refresh();
}

void ToggleSwitch::OnLeftUp(PointRecord /*point*/) {
    // A state other than 0 or 1 starts no slide and only clears the pressed look.
    if (m_is_on == 1) {
        StartSlide(false, true);
    } else if (m_is_on == 0) {
        StartSlide(true, true);
    } else {
        m_mouse_state = kNormal;
    }
}

void ToggleSwitch::OnMouseEnter() {
    // Hover changes are dropped while the pill travels.
    if (!AtRest()) return;
    m_mouse_state = kHover;
    Refresh();
}

void ToggleSwitch::OnMouseLeave() {
    if (!AtRest()) return;
    m_mouse_state = kNormal;
    Refresh();
}

void ToggleSwitch::OnTimer(std::int32_t key, std::int32_t /*value*/) {
    if (key == kSwitchTowardsOffKey) {
        if (m_knob_offset == 0) {
            KillTimer(kSwitchTowardsOffKey);
        } else {
            // Without animation, the pill jumps to the end in one tick, and the next tick stops
            // the timer.
            m_knob_offset = m_animate ? m_knob_offset - kStep : 0;
        }
    } else if (key == kSwitchTowardsOnKey) {
        if (m_knob_offset >= kSwitchTravel) {
            m_knob_offset = kSwitchTravel;
            KillTimer(kSwitchTowardsOnKey);
        } else {
            m_knob_offset = m_animate ? m_knob_offset + kStep : kSwitchTravel;
        }
    } else {
        return;
    }
    // Each handled tick repaints, including the one that stops the timer.
    Refresh();
}

void ToggleSwitch::Draw(GpGraphics* graphics) {
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    const std::int32_t w = m_rect.width;
    const std::int32_t pill_width = w - 28;
    const bool on = m_is_on != 0;
    const std::int32_t k = m_knob_offset;

    const RectRecord gradient{0, 10, w, 30};
    if (on) {
        FillGradientRect(graphics, gradient, ArgbColor(0x0000FF, 80), ArgbColor(0xFFFFFF, 100), 0, 1, 7, w - 3, 19, 8,
                         {});
    } else {
        FillGradientRect(graphics, gradient, ArgbColor(0x808080, 150), ArgbColor(0x808080), 0, 1, 7, w - 3, 19, 8, {});
    }

    // In the normal state the pill follows the offset; hover and pressed pin it to the end that
    // matches the state.
    std::int32_t pill_x = k;
    ARGB pill_colour = kPillOff;
    WideText text;
    float text_height = 30;
    bool ring = false;
    if (on) {
        if (m_mouse_state == kNormal) {
            pill_colour = m_on_colour;
            text = k < kArrowToOnAt ? Utf8("\u2192") : Utf8("ON");
        } else {
            pill_x = kSwitchTravel;
            pill_colour = m_mouse_state == kHover ? m_hover_colour : kPillActive;
            text = Utf8("ON");
            ring = m_mouse_state == kHover;
        }
    } else {
        if (m_mouse_state == kNormal) {
            // Going off, an offset above 1 means the pill is still travelling, so the arrow shows
            // instead of OFF.
            if (k > 1) {
                pill_colour = kPillActive;
                text = Utf8("\u2190");
                text_height = 27;
            } else {
                pill_colour = kPillOff;
                text = Utf8("OFF");
            }
        } else {
            pill_x = 0;
            pill_colour = kPillActive;
            text = Utf8("OFF");
            text_height = 27;
            ring = m_mouse_state == kHover;
        }
    }
    FillRoundRect(graphics, pill_colour, pill_x, 1, pill_width, 30, 15);
    DrawSkinText(graphics, m_text_font, text,
                 RectF{static_cast<float>(pill_x), 3, static_cast<float>(pill_width), text_height}, true);
    if (ring) DrawRoundRectOutline(graphics, kRingColour, k + 1, 1, 30, 30, 15, 3);
}

void ToggleSwitch::OnDestroy() {
    FreeFontSet(m_text_font);
    // The base stops every timer of a destroyed control; a slide simply ends where it was.
    KillTimer(kSwitchTowardsOffKey);
    KillTimer(kSwitchTowardsOnKey);
}
