// MusicListView's pointer handling: the hovered row, the row that a press or a double click makes
// current, the two row buttons and the ViewEvents. A row's buttons answer as they are drawn (see
// ButtonEvent), whichever row is current. Every area is a RectF tested strictly (a point on an edge
// misses). Rows are tried from the first as the areas say; only the few rows around the pointer's
// height can hold it, so those alone are tried, in the same order.
// Threads: the UI thread only.
#include <utility>

#include "controls/ControlDrawing.h"
#include "framework/Cursors.h"
#include "views/MusicListView.h"

namespace {

RectF HoverArea(const RectF& r) {
    return RectF{r.x, r.y, r.width - 40, r.height};
}
RectF GroupClickArea(const RectF& r) {
    return RectF{r.x, r.y, r.width - 13, r.height};
}
RectF DoubleClickArea(const RectF& r) {
    return RectF{r.x, r.y, r.width - 45, r.height};
}
RectF FirstButton(float list_width, const RectF& r) {
    return RectF{list_width - 38, r.y + 9, 18, 23};
}
RectF SecondButton(float list_width, const RectF& r) {
    return RectF{list_width - 65, r.y + 12, 16, 16};
}
RectF CursorOnlyArea(float list_width, const RectF& r) {
    return RectF{list_width - 90, r.y + 12, 16, 16};
}

}  // namespace

MusicListView::RowButton MusicListView::ButtonAt(float list_width, const RectF& r, PointRecord point) {
    if (PtInRectF(FirstButton(list_width, r), point)) return RowButton::kFirst;
    if (PtInRectF(SecondButton(list_width, r), point)) return RowButton::kSecond;
    return RowButton::kNone;
}

bool MusicListView::IsDrawnPlaying(std::size_t index) const {
    // An empty playing path (no song played yet) marks no row, a row without a path included.
    return !m_playing_path.empty() && m_rows[index].song.path == m_playing_path;
}

std::optional<ViewEvent> MusicListView::ButtonEvent(std::size_t index, RowButton button) const {
    if (button == RowButton::kNone || m_mode == MusicListMode::Groups) return std::nullopt;
    if (IsDrawnPlaying(index))
        return button == RowButton::kFirst ? ViewEvent::ListPlayPause : ViewEvent::ListToggleLike;
    if (m_mode == MusicListMode::Songs && static_cast<std::int32_t>(index + 1) == m_hover)
        return button == RowButton::kFirst ? ViewEvent::ListPlayHovered : ViewEvent::ListDeleteHovered;
    return std::nullopt;
}

void MusicListView::OnMouseMove(PointRecord point) {
    if (m_rows.empty()) return;
    const auto w = static_cast<float>(GetWidth());
    const auto [first, last] = RowsAcross(static_cast<float>(point.y), static_cast<float>(point.y));
    bool hand = false;
    for (std::size_t i = first; i < last; ++i) {
        const RectF r = RowRectAt(i);
        const auto row = static_cast<std::int32_t>(i + 1);
        if (PtInRectF(HoverArea(r), point)) m_hover = row;
        if (ButtonEvent(i, ButtonAt(w, r, point))) hand = true;
        // Beside the hovered row's buttons, where nothing is drawn and a press raises nothing.
        if (m_mode == MusicListMode::Songs && row == m_hover && !IsDrawnPlaying(i) &&
            PtInRectF(CursorOnlyArea(w, r), point))
            hand = true;
    }
    if (hand) SetWindowCursor(GetHostWindow(), IDC_HAND);
    Refresh();
}

void MusicListView::OnMouseLeave() {
    m_hover = 0;
    m_button_press.reset();
    Refresh();
}

void MusicListView::OnLeftDown(PointRecord point) {
    if (m_mode != MusicListMode::Groups) {
        m_button_press = PressRowButton(point);
        return;
    }
    const auto [first, last] = RowsAcross(static_cast<float>(point.y), static_cast<float>(point.y));
    for (std::size_t i = first; i < last; ++i) {
        if (!PtInRectF(GroupClickArea(RowRectAt(i)), point)) continue;
        const auto row = static_cast<std::int32_t>(i + 1);
        m_current = row;
        RaiseEvent(ViewEvent::ListGroupChosen, row);
        Refresh();
        return;
    }
}

std::optional<MusicListView::ButtonPress> MusicListView::PressRowButton(PointRecord point) {
    const auto w = static_cast<float>(GetWidth());
    const auto [first, last] = RowsAcross(static_cast<float>(point.y), static_cast<float>(point.y));
    for (std::size_t i = first; i < last; ++i) {
        const RowButton button = ButtonAt(w, RowRectAt(i), point);
        const std::optional<ViewEvent> event = ButtonEvent(i, button);
        if (!event) continue;
        const auto row = static_cast<std::int32_t>(i + 1);
        const SongEntry& song = m_rows[i].song;
        ButtonPress press{row, button, *event, song.table, song.id, song.path};
        // The owner may change the rows here (a delete refills the list).
        RaiseEvent(*event, row);
        return press;
    }
    return std::nullopt;
}

void MusicListView::PressAgain(const ButtonPress& first, PointRecord point) {
    const MusicListItem* item = Row(first.row);
    if (!item || item->song.table != first.table || item->song.id != first.id || item->song.path != first.path)
        return;  // the row is gone: the song that moved up in its place is not pressed
    const auto index = static_cast<std::size_t>(first.row - 1);
    if (ButtonAt(static_cast<float>(GetWidth()), RowRectAt(index), point) != first.button) return;
    if (ButtonEvent(index, first.button) != first.event) return;
    RaiseEvent(first.event, first.row);
}

// The second press of a double click comes only as the double click. After a press on a row button it
// is a second press on that same button of that same row and nothing else, so a double click never
// plays the row that took the place of a deleted one, nor starts a song twice. Otherwise a press on a
// button answers as a single press would, and only the rest of the row plays.
void MusicListView::OnDoubleClick(PointRecord point) {
    if (m_mode == MusicListMode::Groups) return;
    if (const std::optional<ButtonPress> pressed = std::exchange(m_button_press, std::nullopt)) {
        PressAgain(*pressed, point);
        return;
    }
    if (PressRowButton(point)) return;
    const auto [first, last] = RowsAcross(static_cast<float>(point.y), static_cast<float>(point.y));
    for (std::size_t i = first; i < last; ++i) {
        if (!PtInRectF(DoubleClickArea(RowRectAt(i)), point)) continue;
        const auto row = static_cast<std::int32_t>(i + 1);
        SetCurrent(row);
        RaiseEvent(ViewEvent::ListDoubleClick, row);
        return;
    }
}
