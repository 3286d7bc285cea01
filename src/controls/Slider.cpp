#include "controls/Slider.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "controls/ControlDrawing.h"
#include "framework/Cursors.h"
#include "framework/HandleOps.h"
#include "framework/SkinWindow.h"
#include "framework/TextStyle.h"
#include "framework/ToolkitDefaults.h"
#include "framework/WindowProperties.h"
#include "platform/win/User.h"

namespace {

constexpr float kEpsilon = 1e-7f;
// A pointer left of the window during a capture arrives with its 16-bit x read unsigned.
constexpr std::int32_t kWrappedX = 50000;
// Where a drag puts a wrapped pointer: far before the start of any track.
constexpr std::int32_t kBeforeStart = std::numeric_limits<std::int32_t>::min();
// The bar and the seek bar take the pointer only in this band of rows (pixels from the top).
constexpr std::int32_t kBandTop = 15;
constexpr std::int32_t kBandBottom = 31;
constexpr std::int32_t kBarMargin = 9;  // pixels of SliderStyle::Bar left of the track that a press ignores

bool InBand(const PointRecord& point) {
    return point.y >= kBandTop && point.y <= kBandBottom;
}

std::int32_t Truncate(float value) {
    if (!std::isfinite(value)) return 0;
    constexpr float kMax = static_cast<float>(std::numeric_limits<std::int32_t>::max());
    constexpr float kMin = static_cast<float>(std::numeric_limits<std::int32_t>::min());
    return static_cast<std::int32_t>(std::clamp(value, kMin, kMax));
}

}  // namespace

Slider::~Slider() {
    Destroy();
}

bool Slider::Create(ObjectHandle parent, const RectRecord& rect, const SliderOptions& options) {
    m_show_value = options.show_value.value_or(false);
    m_track_colour = options.track_colour.value_or(MakeArgb(80, 255, 255, 255));
    m_fill_colour = options.fill_colour.value_or(MakeArgb(255, 255, 255, 255));
    TextStyle value_style = MakeTextStyle(kTextAlignCentre | kTextBold, std::nullopt, 16, ArgbColor(0xFFFFFF, 254));
    m_value_font = CreateFontSet(value_style);

    if (!Control::Create(parent, rect, WideText(), true, options.visible.value_or(true),
                         options.disabled.value_or(false))) {
        return false;
    }
    m_thumb_state = SliderThumbState::Normal;

    const auto max = Truncate(options.max.value_or(100.0f));
    const auto min = Truncate(options.min.value_or(0.0f));
    const auto value = Truncate(options.value.value_or(0.0f));
    m_style = options.style.value_or(SliderStyle::None);
    if (m_style <= SliderStyle::SeekBar) {
        // The range always holds the initial value.
        m_max_value = std::max({max, min, value});
        m_min_value = std::min({max, min, value});
    } else {
        m_max_value = max;
        m_min_value = min;
    }
    m_value = value;
    m_step = options.step.value_or(1.0f);
    m_page = options.page.value_or(10.0f);
    m_live = options.live.value_or(true);
    m_thumb_idle = true;

    OnMoved();
    Paint();
    return true;
}

float Slider::OffsetOfValue(std::int32_t value) const {
    const float range = static_cast<float>(m_max_value) - static_cast<float>(m_min_value);
    if (range == 0) return 0;
    return static_cast<float>(value) / range * static_cast<float>(m_track_length);
}

std::int32_t Slider::ValueAtOffset(float offset) const {
    if (m_track_length <= 0) return 0;
    const float range = static_cast<float>(m_max_value) - static_cast<float>(m_min_value);
    return Truncate(offset / static_cast<float>(m_track_length) * range);
}

void Slider::OnMoved() {
    const std::int32_t w = GetWidth();
    const std::int32_t h = GetHeight();
    switch (m_style) {
        case SliderStyle::Bar:
            m_thumb_rect = RectF{m_thumb_rect.x, 12, 16, 16};
            m_track_length = w - 35;
            break;
        case SliderStyle::VerticalBar:
            m_thumb_rect = RectF{0, 0, 20, 20};
            m_track_length = h - 22;
            break;
        case SliderStyle::SeekBar:
            m_thumb_rect = RectF{m_thumb_rect.x, 12, 16, 16};
            m_track_length = w;
            break;
        default:
            break;
    }
    if (m_style >= SliderStyle::Bar && m_style <= SliderStyle::SeekBar) {
        m_end_limit = m_track_length;
        m_start_limit = 0;
    }
    ThumbPosition();
}

float Slider::ThumbPosition() {
    const float offset = OffsetOfValue(m_value);
    if (m_style == SliderStyle::VerticalBar) {
        m_thumb_rect.y = offset;
    } else {
        m_thumb_rect.x = offset;
    }
    return offset;
}

std::int32_t Slider::Value(std::optional<std::int32_t> value) {
    if (value) {
        m_thumb_rect.x = OffsetOfValue(*value);
        m_value = *value;
        Refresh();
    }
    return m_value;
}

std::int32_t Slider::VerticalValue(std::optional<std::int32_t> value) {
    if (value) {
        m_thumb_rect.y = OffsetOfValue(*value);
        m_value = *value;
        Refresh();
    }
    return m_value;
}

std::int32_t Slider::Max(std::optional<std::int32_t> max) {
    if (max) {
        m_max_value = *max;
        ThumbPosition();
    }
    return m_max_value;
}

std::int32_t Slider::Min(std::optional<std::int32_t> min) {
    if (min) {
        m_min_value = *min;
        ThumbPosition();
    }
    return m_min_value;
}

void Slider::SetHidden(bool hidden) {
    if (hidden == m_hidden) return;
    m_hidden = hidden;
    Refresh();
}

void Slider::SetMarkWidth(std::int32_t pixels) {
    m_mark_width = pixels;
    Refresh();
}

bool Slider::Live(std::optional<bool> live) {
    if (!live) return m_live;
    m_live = *live;
    Refresh();
    return m_live;
}

void Slider::RaiseValueChanged() {
    RaiseEvent(ViewEvent::ValueChanged, m_value);
}

void Slider::Report() {
    if (m_live) RaiseValueChanged();
}

void Slider::ReleaseIfHeld() {
    // Another control may hold the capture (a leave reaches this one after a press elsewhere).
    HWND host = GetHostWindow();
    if (host && GetWindowProp(host, PropCapturedControl) == GetHandle()) ReleaseMouse();
}

void Slider::OnLeftDown(PointRecord point) {
    m_press_point = point;
    m_left_press_point = false;
    const auto x = static_cast<float>(point.x);
    const auto y = static_cast<float>(point.y);

    if (m_style == SliderStyle::VerticalBar) {
        m_grab_offset = Truncate(y - m_thumb_rect.y);
        // Anywhere across the thumb's height holds it, its edge rows included.
        if (y >= m_thumb_rect.y && y <= m_thumb_rect.y + m_thumb_rect.height) {
            Grab();
            Refresh();
        }
        OnMouseMove(point);
        return;
    }
    if (m_style == SliderStyle::RingDisc || m_style == SliderStyle::RingPlain) {
        CaptureMouse();
        TurnRing(point);
        return;
    }
    if (!InBand(point)) return;

    if (m_style == SliderStyle::Bar || m_style == SliderStyle::SeekBar) {
        const float margin = m_style == SliderStyle::Bar ? static_cast<float>(kBarMargin) : 0.0f;
        const auto w = static_cast<float>(GetWidth());
        const auto h = static_cast<float>(GetHeight());
        const RectF left_of_thumb = MakeRectF(margin, 0, m_thumb_rect.x - margin, h);
        const RectF right_of_thumb =
            MakeRectF(m_thumb_rect.x + m_thumb_rect.width, 0, w - margin - m_thumb_rect.width - m_thumb_rect.x, h);
        if (PtInRectF(left_of_thumb, point) || PtInRectF(right_of_thumb, point)) {
            // A click on the track moves the thumb at once and reports nothing.
            std::int32_t value = ValueAtOffset(x - static_cast<float>(m_grab_offset));
            if (m_style == SliderStyle::Bar) value -= kBarMargin;
            m_value = std::clamp(value, std::min(m_min_value, m_max_value), std::max(m_min_value, m_max_value));
            m_thumb_rect.x = OffsetOfValue(m_value);
            Refresh();
            // The thumb landed under the pointer: it is held from here on.
            if (PtInRectF(m_thumb_rect, point)) Grab();
        } else {
            m_grab_offset = Truncate(x - m_thumb_rect.x);
            CaptureMouse();
            // Anywhere across the thumb's width in the band holds it, its edge columns included.
            if (x >= m_thumb_rect.x && x <= m_thumb_rect.x + m_thumb_rect.width) Grab();
        }
    }
    OnMouseMove(point);
    Refresh();
}

void Slider::Grab() {
    // Held until the release, however fast or far the pointer moves.
    m_grabbed = true;
    m_thumb_state = SliderThumbState::Pressed;
    if (GetWindowProp(GetHostWindow(), PropCapturedControl) != GetHandle()) CaptureMouse();
}

bool Slider::Dragging() {
    if (!m_grabbed) return false;
    // The capture taken for the drag went elsewhere (another window took it): the drag is over.
    HWND host = GetHostWindow();
    if (!host || GetCapture() != host || GetWindowProp(host, PropCapturedControl) != GetHandle()) {
        ReleaseIfHeld();
        m_grabbed = false;
        m_thumb_idle = true;
        return false;
    }
    return true;
}

void Slider::OnMouseMove(PointRecord point) {
    // A held thumb follows the pointer along its axis wherever the pointer is.
    const bool dragging = Dragging();
    if (m_style == SliderStyle::VerticalBar) {
        if (dragging || PtInRectF(m_thumb_rect, point)) MoveVertical(point);
    } else if (m_style == SliderStyle::RingDisc || m_style == SliderStyle::RingPlain) {
        if (IsLeftButtonDown()) {
            SetWindowCursor(GetHostWindow(), IDC_HAND);
            TurnRing(point);
        }
    } else if (dragging || InBand(point)) {
        MoveLinear(point);
    }
}

void Slider::MoveVertical(const PointRecord& point) {
    m_hover = true;
    SetWindowCursor(GetHostWindow(), IDC_HAND);
    m_thumb_idle = !IsLeftButtonDown() && !m_grabbed;
    Refresh();
    if (IsLeftButtonDown()) DragAlong(point.y, m_press_point.y, m_thumb_rect.y);
}

void Slider::MoveLinear(const PointRecord& point) {
    SetWindowCursor(GetHostWindow(), IDC_HAND);
    m_hover = true;
    const bool left_down = IsLeftButtonDown();
    if (PtInRectF(m_thumb_rect, point) && !m_grabbed) {
        m_thumb_state = SliderThumbState::Hover;
        m_thumb_idle = false;
    } else if (!left_down && !m_grabbed) {
        m_thumb_state = SliderThumbState::Normal;
        m_thumb_idle = true;
    } else {
        m_thumb_state = SliderThumbState::Pressed;
        m_thumb_idle = false;
    }
    Refresh();
    if (!left_down || !m_grabbed) return;
    // A wrapped x is the pointer left of the window: that is before the start, whatever the
    // coordinate says.
    DragAlong(point.x > kWrappedX ? kBeforeStart : point.x, m_press_point.x, m_thumb_rect.x);
}

void Slider::DragAlong(std::int32_t along, std::int32_t pressed_at, float& thumb) {
    // Nothing moves while the pointer is still on the press row (or column); back on it after the
    // drag left it, the thumb follows there too.
    if (along != pressed_at) m_left_press_point = true;
    const float d = static_cast<float>(along) - static_cast<float>(m_grab_offset);
    if (d - static_cast<float>(m_end_limit) > kEpsilon) {
        if (m_value == m_max_value) return;
        TakeDraggedValue(m_max_value);
        thumb = static_cast<float>(m_end_limit);
    } else if (d - static_cast<float>(m_start_limit) < -kEpsilon) {
        if (m_value == m_min_value) return;
        TakeDraggedValue(m_min_value);
        thumb = static_cast<float>(m_start_limit);
    } else if (m_left_press_point) {
        TakeDraggedValue(ValueAtOffset(d));
        thumb = OffsetOfValue(m_value);
    } else {
        return;
    }
    Refresh();
}

void Slider::TakeDraggedValue(std::int32_t value) {
    // Only a changed value is reported: a drag never reports the same value twice in a row.
    const bool changed = value != m_value;
    m_value = value;
    if (changed) Report();
}

void Slider::TurnRing(const PointRecord& point) {
    if (m_max_value <= 0) return;
    // A wrapped x (pointer left of the window) is negative again.
    const std::int32_t px = point.x > kWrappedX ? point.x - 65536 : point.x;
    const double dx = px - GetWidth() / 2.0;
    const double dy = point.y - GetHeight() / 2.0;
    if (dx == 0 && dy == 0) return;
    // Degrees clockwise from the bottom of the ring, where the disc ring's value arc starts.
    double degrees = std::atan2(dy, dx) * 180.0 / std::numbers::pi - 90.0;
    while (degrees < 0) degrees += 360.0;
    const auto value = std::clamp(static_cast<std::int32_t>(degrees / 360.0 * m_max_value), 0, m_max_value);
    if (value == m_value) return;
    m_value = value;
    Report();
    Refresh();
}

void Slider::OnLeftUp(PointRecord) {
    ReleaseIfHeld();
    m_thumb_idle = true;
    if (!m_live) RaiseValueChanged();
    m_grabbed = false;
}

void Slider::OnMouseLeave() {
    // A leave while the thumb is held (the pointer left the window during the drag) ends nothing:
    // the release does.
    if (Dragging() && IsLeftButtonDown()) return;
    ReleaseIfHeld();
    m_thumb_state = SliderThumbState::Normal;
    m_hover = false;
    m_thumb_idle = true;
    m_grabbed = false;
    Refresh();
}

void Slider::OnDestroy() {
    FreeBackBuffer(m_ring_buffer);
    FreeFontSet(m_value_font);
    m_thumb_rect = RectF{};
    m_track_length = 0;
    m_max_value = 0;
    m_min_value = 0;
    m_value = 0;
    m_style = SliderStyle::None;
    m_grab_offset = 0;
    m_thumb_state = SliderThumbState::None;
    m_step = 0;
    m_page = 0;
    m_live = false;
    m_hidden = false;
}
