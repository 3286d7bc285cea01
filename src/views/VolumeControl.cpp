/*
 * Runs the main window's volume popup, keeping a value from 0 to 100 and a knob position in pixels
 * that are turned into each other in both directions. Layout resets the track geometry and calls
 * PlaceKnob, which turns the value into m_knob_y. The mouse handlers turn a drag back into a value
 * and raise events. The mouse handlers also set the hover, expanded, pressed and idle flags that
 * Draw reads. m_knob_y is shared by the knob hit test, the drag offset and the painting, so any
 * change to it moves all three.
 */
#include "views/VolumeControl.h"

#include <cmath>
#include <string>

#include "controls/ControlDrawing.h"
#include "framework/Cursors.h"
#include "framework/SkinResources.h"

VolumeControl MainVolumeControl;

namespace {

// Margin for comparing the dragged y with the track limits, so a y exactly on a limit counts as
// inside.
constexpr double kTolerance = 1e-7;
constexpr ARGB kViolet180 = MakeArgb(180, 144, 0, 255);

// The same 29 x 26 area at 5,130 where Draw puts the speaker picture.
bool OnSpeaker(PointRecord point) {
    return PtInRectF(MakeRectF(5, 130, 29, 26), point);
}

}  // namespace

VolumeControl::~VolumeControl() {
    Destroy();
}

bool VolumeControl::Create(ObjectHandle parent, const RectRecord& rect, std::int32_t value) {
    m_value = value;
    if (!Control::Create(parent, rect, WideText(), true)) return false;
    // Draw checks each slot and skips a null picture.
    m_speakers[VolumeSpeaker::Muted].reset(BytesToBitmap(GetSkinFile("\\win\\Voice0.png")));
    m_speakers[VolumeSpeaker::Low].reset(BytesToBitmap(GetSkinFile("\\win\\Voice1.png")));
    m_speakers[VolumeSpeaker::High].reset(BytesToBitmap(GetSkinFile("\\win\\Voice2.png")));
    TextStyle style = MakeTextStyle(kTextBold | kTextAlignCentre, std::nullopt, std::nullopt, ArgbColor(0xFFFFFF, 200));
    ReplaceFontSet(m_font, style);
    m_maximum = 100;
    m_minimum = 0;
    m_value = value;
    m_idle = true;
    Layout();
    Paint();
    return true;
}

std::int32_t VolumeControl::GetValue() const {
    return m_value;
}

void VolumeControl::RaiseValueChanged() {
    RaiseEvent(ViewEvent::ValueChanged, m_value);
}

void VolumeControl::PlaceKnob() {
    // Guards the division below; an empty range puts the knob at the top.
    if (m_maximum == m_minimum) {
        m_knob_y = 0;
        return;
    }
    // Example: value 50 over a range of 100 on a 105-pixel track gives 52.5. The result stays a
    // float, so it is not rounded to a whole pixel.
    m_knob_y =
        static_cast<float>(m_value) / static_cast<float>(m_maximum - m_minimum) * static_cast<float>(m_track_length);
}

void VolumeControl::Layout() {
    m_knob_y = 7;
    m_track_length = 105;
    m_lower_limit = 105;
    m_upper_limit = 7;
    PlaceKnob();
}

void VolumeControl::OnMoved() {
    Layout();
}

void VolumeControl::OnMouseMove(PointRecord point) {
    if (OnSpeaker(point)) {
        SetWindowCursor(GetHostWindow(), IDC_HAND);
        m_expanded = true;
        Refresh();
        return;
    }
    // The knob can only be hovered or dragged while the pill is unfolded; its hit rectangle starts
    // at m_knob_y.
    if (!m_expanded || !PtInRectF(MakeRectF(0, m_knob_y, 20, 20), point)) {
        m_knob_hover = false;
        Refresh();
        return;
    }
    m_knob_hover = true;
    SetWindowCursor(GetHostWindow(), IDC_HAND);
    const bool button_down = IsLeftButtonDown();
    // Idle is cleared while the button is down or the knob was pressed, and Draw then uses the
    // pressed look.
    m_idle = !button_down && !m_pressed;
    Refresh();
    if (!button_down) return;
    CaptureMouse();
    // Subtracting the offset taken at the press gives the knob top that the pointer now implies,
    // so the knob does not jump to the pointer.
    const double y = static_cast<double>(point.y) - m_drag_offset;
    bool changed = false;
    // Past the lower limit: the value snaps to 100 once, and the event is raised only if the value
    // changed. Example: y 110 gives 100, with the knob at 105.
    if (y - m_lower_limit > kTolerance) {
        if (m_value != 100) {
            m_value = 100;
            RaiseValueChanged();
            m_knob_y = static_cast<float>(m_lower_limit);
            changed = true;
        }
    } else if (m_upper_limit - y > kTolerance) {
        if (m_value != 0) {
            m_value = 0;
            RaiseValueChanged();
            m_knob_y = static_cast<float>(m_upper_limit);
            changed = true;
        }
    } else if (point.y != m_press_point.y) {
        // Example: y 52 gives trunc(49.52) = 49, and PlaceKnob then sets the knob to 49 / 100 x
        // 105 = 51.45.
        m_value = static_cast<std::int32_t>(std::trunc(y / 105.0 * 100.0));
        RaiseValueChanged();
        PlaceKnob();
        changed = true;
    }
    if (changed) Refresh();
}

void VolumeControl::OnLeftDown(PointRecord point) {
    // Clicks on the collapsed speaker do nothing; a press needs an earlier move over the speaker
    // to unfold the pill.
    if (!m_expanded) return;
    if (OnSpeaker(point)) {
        // Toggles between mute and 50: 0 becomes 50, and any other value becomes 0. There is no
        // return, so the press handling below still runs.
        m_value = m_value == 0 ? 50 : 0;
        RaiseEvent(ViewEvent::VolumeMute, m_value);
        Layout();
        Refresh();
    }
    m_press_point = point;
    // Example: a press at y 60 on a knob at 52.5 keeps 7, so later moves keep that distance.
    m_drag_offset = static_cast<std::int32_t>(std::trunc(point.y - m_knob_y));
    if (PtInRectF(MakeRectF(0, m_knob_y, 20, 20), point)) {
        m_pressed = true;
        Refresh();
    }
    // Counts the press itself as the first drag step.
    OnMouseMove(point);
}

void VolumeControl::OnLeftUp(PointRecord) {
    ReleaseMouse();
    m_idle = true;
    m_pressed = false;
}

void VolumeControl::OnMouseLeave() {
    m_expanded = false;
    m_knob_hover = false;
    Refresh();
}

void VolumeControl::Draw(GpGraphics* graphics) {
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    // The pill, track, value text and knob are painted only while expanded. The speaker below is
    // always painted.
    if (m_expanded) {
        const std::int32_t width = GetWidth(), height = GetHeight();
        FillRoundRect(graphics, ArgbColor(0, 170), 0, 0, width, height, width / 2);
        DrawRoundRectOutline(graphics, ArgbColor(0xFFFFFF, 200), 1, 1, 38, height - 2, 19, 1);
        WideText text;
        text.SetAnsi(std::to_string(m_value));
        DrawSkinText(graphics, m_font, text, MakeRectF(0, 10, 40, 15), true);
        FillRoundRect(graphics, ArgbColor(0xFFFFFF, 80), 14, 27, 10, 100, 5);
        // The violet fill reaches the knob's y, truncated to whole pixels; at 0 it is skipped.
        const auto filled = static_cast<std::int32_t>(m_knob_y);
        if (filled > 0) {
            const RectRecord area{14, 27, 10, filled};
            FillGradientRect(graphics, area, kViolet180, ArgbColor(0xFFFFFF, 80), 1, 14, 27, 10, filled, 5, {});
        }
        // The knob is painted 10 pixels below and 9 to the right of the rectangle the mouse
        // handlers hit-test.
        const auto knob_top = static_cast<std::int32_t>(m_knob_y + 10);
        if (m_idle) {
            FillRoundRect(graphics, m_knob_hover ? kViolet180 : ArgbColor(0xFFFFFF), 9, knob_top, 20, 20, 10);
            FillRoundRect(graphics, kViolet180, 14, static_cast<std::int32_t>(m_knob_y + 15), 10, 10, 5);
        } else {
            FillRoundRect(graphics, MakeArgb(255, 128, 160, 128), 9, knob_top, 20, 20, 10);
        }
        DrawRoundRectOutline(graphics, ArgbColor(0xFFFFFF, 200), 9, knob_top, 20, 20, 10, 2);
    }
    // 0 picks the muted picture, 1 to 49 the low one, and 50 and more the high one.
    GpBitmap* speaker =
        m_speakers[m_value == 0 ? VolumeSpeaker::Muted : (m_value < 50 ? VolumeSpeaker::Low : VolumeSpeaker::High)]
            .get();
    if (speaker) {
        UINT w = 0, h = 0;
        GdipGetImageWidth(speaker, &w);
        GdipGetImageHeight(speaker, &h);
        GdipDrawImageRectI(graphics, speaker, 5, 130, static_cast<INT>(w), static_cast<INT>(h));
    }
}

void VolumeControl::OnDestroy() {
    // Called through Destroy, which the destructor also calls. It frees the font set and empties
    // every picture slot.
    FreeFontSet(m_font);
    m_speakers = {};
}
