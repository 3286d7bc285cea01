/*
 * Implements the arrowless scroll bar. Create sets the range, value, steps and colours and paints
 * once. SetMax, SetMin and SetValue keep the value within minimum..maximum, and of these only
 * SetValue raises ValueChanged. A press records the pointer and the value, each later move turns
 * the pointer's travel since the press into a value offset from that start, and the release ends
 * the drag. Draw reads only the orientation, size, hot state and ThumbRect, so Paint compares a
 * Picture of those with the last one and skips a redraw that would give the same pixels.
 */
#include "controls/ScrollBar.h"

#include <algorithm>

namespace {

// A horizontal drag result at or past this is the pointer left of the window (its x arrives
// unsigned), and is ignored.
constexpr double kLeftOfWindow = 50000.0;
// Tolerance for the test against kLeftOfWindow: a horizontal result must fall more than this below
// it to be taken.
constexpr double kMargin = 1e-7;
constexpr float kTrackCorner = 6.0f;
constexpr ARGB kTrackFill = 0x28000000;     // black, alpha 40
constexpr ARGB kTrackOutline = 0x1E000000;  // black, alpha 30
constexpr ARGB kThumbOutline = 0x32000000;  // black, alpha 50
constexpr std::int32_t kThumbAlpha = 60;
constexpr std::int32_t kThumbHotAlpha = 110;

// The bar's own rounded rectangle: four d x d arcs, ending 4 pixels before the right and bottom edges.
GpPath* BarShapePath(const RectF& rect, float d) {
    GpPath* path = nullptr;
    if (GdipCreatePath(FillModeAlternate, &path) != Ok) return nullptr;
    // For example, a 12 x 100 rect with d = 6 puts the right arcs at x 2 (spanning 2..8) and the
    // bottom arcs at y 90 (spanning 90..96), so the shape covers width - 4 by height - 4.
    const float right = rect.x + rect.width - d - 4;
    const float bottom = rect.y + rect.height - d - 4;
    // The arcs go clockwise from the top-left corner, and closing the figure joins the left arc
    // back to the first one.
    GdipAddPathArc(path, rect.x, rect.y, d, d, 180, 90);
    GdipAddPathArc(path, right, rect.y, d, d, 270, 90);
    GdipAddPathArc(path, right, bottom, d, d, 0, 90);
    GdipAddPathArc(path, rect.x, bottom, d, d, 90, 90);
    GdipClosePathFigure(path);
    return path;
}

// Fills first and outlines second, so the one-pixel outline lies over the fill's edge; each GDI+
// object made here is deleted before returning, and one that was not made is skipped.
void FillAndOutline(GpGraphics* graphics, const RectF& rect, float corner, ARGB fill, ARGB outline) {
    GpPath* path = BarShapePath(rect, corner);
    GpSolidFill* brush = nullptr;
    GpPen* pen = nullptr;
    GdipCreateSolidFill(fill, &brush);
    GdipCreatePen1(outline, 1.0f, UnitWorld, &pen);
    GdipFillPath(graphics, brush, path);
    GdipDrawPath(graphics, pen, path);
    if (pen) GdipDeletePen(pen);
    if (brush) GdipDeleteBrush(brush);
    if (path) GdipDeletePath(path);
}

}  // namespace

ScrollBar::~ScrollBar() {
    Destroy();
}

bool ScrollBar::Create(ObjectHandle parent, const RectRecord& rect, std::optional<std::int32_t> minimum,
                       std::optional<std::int32_t> maximum, std::optional<std::int32_t> value,
                       std::optional<std::int32_t> small_step, std::optional<std::int32_t> page_step,
                       std::optional<ScrollOrientation> orientation, std::optional<ARGB> normal_colour,
                       std::optional<ARGB> hot_colour, std::optional<ARGB> spare_colour1,
                       std::optional<ARGB> spare_colour2, bool visible, bool disabled) {
    // The caption is empty and the bar is focusable (true); on failure no field below is touched.
    if (!Control::Create(parent, rect, WideText{}, true, visible, disabled)) return false;
    // The maximum is taken before the minimum, and the value is clamped to the minimum first and
    // then the maximum, so an inverted range such as min 10, max 5 leaves the value at 5.
    m_maximum = maximum.value_or(100);
    m_minimum = minimum.value_or(0);
    m_value = value.value_or(m_minimum);
    if (m_value < m_minimum) m_value = m_minimum;
    if (m_value > m_maximum) m_value = m_maximum;
    // An absent step and a given 0 both become the default (1 here, 20 for the page step).
    m_small_step = small_step.value_or(0) == 0 ? 1 : *small_step;
    m_page_step = page_step.value_or(0) == 0 ? 20 : *page_step;
    m_orientation = orientation.value_or(ScrollOrientation::Vertical);
    m_normal_colour = normal_colour.value_or(ArgbColor(128, 80));
    m_hot_colour = hot_colour.value_or(ArgbColor(0, 150));
    m_spare_colour1 = spare_colour1.value_or(ArgbColor(0, 80));
    m_spare_colour2 = spare_colour2.value_or(ArgbColor(0, 50));
    m_current_colour = m_normal_colour;
    m_min_thumb_length = 50;
    // A fresh Create starts neither dragging nor hot, whatever the bar held before.
    m_dragging = false;
    m_hot = false;
    Paint(false, false);
    return true;
}

void ScrollBar::SetColours(std::optional<ARGB> normal, std::optional<ARGB> hot, std::optional<ARGB> spare1,
                           std::optional<ARGB> spare2) {
    if (normal) {
        m_normal_colour = *normal;
        // The current colour becomes the normal one even while the pointer is over the bar; the
        // next enter sets it back to hot.
        m_current_colour = *normal;
    }
    if (hot) m_hot_colour = *hot;
    if (spare1) m_spare_colour1 = *spare1;
    if (spare2) m_spare_colour2 = *spare2;
    Refresh();
}

ARGB ScrollBar::GetColour(bool normal, bool hot, bool spare1, bool spare2) const {
    // The first true selector wins: GetColour(false, true, true) returns the hot colour.
    if (normal) return m_normal_colour;
    if (hot) return m_hot_colour;
    if (spare1) return m_spare_colour1;
    if (spare2) return m_spare_colour2;
    return 0;
}

std::int32_t ScrollBar::SetMax(std::optional<std::int32_t> maximum) {
    // A maximum below the minimum is refused and the old maximum returned; lowering the value here
    // raises no ValueChanged, so the caller must read Value() to notice the change.
    if (maximum && *maximum != m_maximum && *maximum >= m_minimum) {
        m_maximum = *maximum;
        if (m_maximum < m_value) m_value = m_maximum;
        Refresh();
    }
    return m_maximum;
}

std::int32_t ScrollBar::SetMin(std::optional<std::int32_t> minimum) {
    if (minimum && *minimum != m_minimum && *minimum <= m_maximum) {
        m_minimum = *minimum;
        if (m_value < m_minimum) m_value = m_minimum;
        Refresh();
    }
    return m_minimum;
}

std::int32_t ScrollBar::SetValue(std::optional<std::int32_t> value) {
    if (!value) return m_value;
    // The upper bound is kept no lower than the minimum because std::clamp needs lo <= hi; with
    // min 0 and max -5 every value becomes 0.
    const std::int32_t clamped = std::clamp(*value, m_minimum, std::max(m_minimum, m_maximum));
    if (clamped != m_value) {
        m_value = clamped;
        // The event goes out before the refresh, so the listener already sees the new value.
        RaiseValueChanged();
        Refresh();
    }
    return clamped;
}

std::int32_t ScrollBar::TrackLength() const {
    return m_orientation == ScrollOrientation::Horizontal ? m_rect.width : m_rect.height;
}

std::int32_t ScrollBar::CrossSize() const {
    return m_orientation == ScrollOrientation::Horizontal ? m_rect.height : m_rect.width;
}

RectF ScrollBar::ThumbRect() const {
    const std::int32_t length = TrackLength();
    const std::int32_t cross = CrossSize();
    const std::int32_t range = m_maximum - m_minimum;
    // One pixel of thumb is lost per unit of range: on a 400-pixel track a range of 100 gives a
    // 300-pixel thumb, and at value 50 it starts at 50 * (400 - 300) / 100 = 50. A range of 380 or
    // more gives the 50-pixel minimum. The product is computed in double so it cannot overflow
    // int32.
    const std::int32_t thumb = std::max(length - range, m_min_thumb_length);
    // An empty range (every list starts so) puts the thumb at the start instead of dividing by 0.
    const std::int32_t start =
        range > 0 ? static_cast<std::int32_t>(static_cast<double>(m_value - m_minimum) * (length - thumb) / range) : 0;
    if (m_orientation == ScrollOrientation::Horizontal) {
        return RectF{static_cast<float>(start), 0, static_cast<float>(thumb), static_cast<float>(cross)};
    }
    return RectF{0, static_cast<float>(start), static_cast<float>(cross), static_cast<float>(thumb)};
}

std::int32_t ScrollBar::RaiseValueChanged() {
    return RaiseEvent(ViewEvent::ValueChanged, m_value);
}

void ScrollBar::OnLeftDown(PointRecord point) {
    m_dragging = true;
    m_drag_start = point;
    m_drag_value = m_value;
    Refresh();
    RaiseValueChanged();
}

void ScrollBar::OnMouseMove(PointRecord point) {
    if (!m_dragging) return;
    // The capture is taken on each drag move, not at the press.
    CaptureMouse();
    const std::int32_t length = TrackLength();
    const std::int32_t cross = CrossSize();
    const std::int32_t range = m_maximum - m_minimum;
    // The drag scale subtracts the cross size and 2 more. With length 400, cross 12 and range 100,
    // the grip is 286 and the travel is 100, so one pixel moves the value by one unit. With range
    // 1000, the grip is 50 and the travel is 336, so one pixel moves the value by about 2.98
    // units.
    const std::int32_t grip = std::max(length - range - cross - 2, m_min_thumb_length);
    const std::int32_t travel = length - grip - cross - 2;
    const bool horizontal = m_orientation == ScrollOrientation::Horizontal;
    const double moved = horizontal ? point.x - m_drag_start.x : point.y - m_drag_start.y;
    // No range or no room to travel: the value stays where the drag began.
    const double next =
        range > 0 && travel > 0 ? m_drag_value + moved / (static_cast<double>(travel) / range) : m_drag_value;
    // A vertical bar always takes the result; a horizontal one takes it only while the pointer is
    // not reported left of the window.
    if (!horizontal || next - kLeftOfWindow < -kMargin) {
        // SetValue clamps to the range; the clamp here only keeps the conversion defined.
        const double bounded =
            std::clamp(next, static_cast<double>(m_minimum), static_cast<double>(std::max(m_minimum, m_maximum)));
        // The cast truncates toward zero, so the value moves only after a whole unit of travel.
        SetValue(static_cast<std::int32_t>(bounded));
    }
    // Raised on every move; when SetValue changed the value, this is the second ValueChanged for
    // the same move.
    RaiseValueChanged();
}

void ScrollBar::OnLeftUp(PointRecord /*point*/) {
    // The release raises no event and leaves the value where the last move put it.
    ReleaseMouse();
    m_dragging = false;
    Refresh();
}

void ScrollBar::OnMouseEnter() {
    m_hot = true;
    // Hot is what Draw reads (it adds the track and uses the stronger thumb alpha); the current
    // colour itself is not drawn.
    m_current_colour = m_hot_colour;
    Refresh();
}

void ScrollBar::OnMouseLeave() {
    m_current_colour = m_normal_colour;
    m_hot = false;
    Refresh();
}

void ScrollBar::Draw(GpGraphics* graphics) {
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    const RectF thumb = ThumbRect();
    std::int32_t alpha = kThumbAlpha;
    const auto width = static_cast<float>(m_rect.width);
    const auto height = static_cast<float>(m_rect.height);
    if (m_orientation == ScrollOrientation::Vertical) {
        if (m_hot) {
            // A vertical bar's track covers the whole bar.
            FillAndOutline(graphics, RectF{0, 0, width, height}, kTrackCorner, kTrackFill, kTrackOutline);
            alpha = kThumbHotAlpha;
        }
        // The thumb's corner is half the bar's width, truncated: both 12 and 13 pixels give 6.
        FillAndOutline(graphics, RectF{0, thumb.y, width, thumb.height},
                       static_cast<float>(static_cast<std::int32_t>(width * 0.5f)), MakeArgb(alpha, 0, 0, 0),
                       kThumbOutline);
    } else if (m_orientation == ScrollOrientation::Horizontal) {
        // A horizontal bar's hot track uses the thumb's own span, not the whole bar.
        const RectF rect{thumb.x, 0, thumb.width, height};
        if (m_hot) {
            FillAndOutline(graphics, rect, kTrackCorner, kTrackFill, kTrackOutline);
            alpha = kThumbHotAlpha;
        }
        FillAndOutline(graphics, rect, static_cast<float>(static_cast<std::int32_t>(height * 0.5f)),
                       MakeArgb(alpha, 0, 0, 0), kThumbOutline);
    }
}

ScrollBar::Picture ScrollBar::CurrentPicture() const {
    return Picture{m_back_buffer.dc, m_rect.width, m_rect.height, m_orientation, m_hot, ThumbRect()};
}

void ScrollBar::Paint(bool always, bool skip) {
    const Picture picture = CurrentPicture();
    // When the picture matches the last one drawn, nothing is redrawn; the buffer is still
    // presented when always is set, or when skip is not set and the bar is shown.
    if (m_painted == picture) {
        if (always || (!skip && IsShown())) Present();
        return;
    }
    Control::Paint(always, skip);
    m_painted = CurrentPicture();  // the buffer may have been made by this paint
}

void ScrollBar::OnDestroy() {
    // Clearing the picture makes the next Paint draw again.
    m_painted.reset();
    m_maximum = 0;
    m_minimum = 0;
    m_value = 0;
    m_small_step = 0;
    m_page_step = 0;
    m_orientation = ScrollOrientation::None;
    m_min_thumb_length = 0;
    m_dragging = false;
    m_hot = false;
}
