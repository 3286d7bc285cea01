// MusicListView's pointer handling: the hovered row, the row that a press or a double click makes
// current, the two row buttons and the ViewEvents. Every area is a RectF tested strictly (a point on
// an edge misses). Rows are tried from the first as the areas say; only the few rows around the
// pointer's height can hold it, so those alone are tried, in the same order.
// Threads: the UI thread only.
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

void MusicListView::OnMouseMove(PointRecord point) {
    if (m_rows.empty()) return;
    const auto w = static_cast<float>(GetWidth());
    const auto [first, last] = RowsAcross(static_cast<float>(point.y), static_cast<float>(point.y));
    bool hand = false;
    for (std::size_t i = first; i < last; ++i) {
        const RectF r = RowRectAt(i);
        const auto row = static_cast<std::int32_t>(i + 1);
        if (PtInRectF(HoverArea(r), point)) m_hover = row;
        const bool on_buttons = PtInRectF(FirstButton(w, r), point) || PtInRectF(SecondButton(w, r), point);
        if (m_mode == kListSongs) {
            if (row == m_hover && row != m_current) {
                hand = hand || on_buttons || PtInRectF(CursorOnlyArea(w, r), point);
            } else if (row == m_current) {
                hand = hand || on_buttons;
            }
        } else if (m_mode == kListQueue && row == m_current) {
            hand = hand || on_buttons;
        }
    }
    if (hand) SetWindowCursor(GetHostWindow(), IDC_HAND);
    Refresh();
}

void MusicListView::OnMouseLeave() {
    m_hover = 0;
    Refresh();
}

void MusicListView::OnLeftDown(PointRecord point) {
    if (m_mode != kListGroups) {
        (void)PressRowButton(point);
        return;
    }
    const auto [first, last] = RowsAcross(static_cast<float>(point.y), static_cast<float>(point.y));
    for (std::size_t i = first; i < last; ++i) {
        if (!PtInRectF(GroupClickArea(RowRectAt(i)), point)) continue;
        const auto row = static_cast<std::int32_t>(i + 1);
        m_current = row;
        RaiseEvent(kListEventGroupChosen, row);
        Refresh();
        return;
    }
}

bool MusicListView::PressRowButton(PointRecord point) {
    const auto w = static_cast<float>(GetWidth());
    const auto [first, last] = RowsAcross(static_cast<float>(point.y), static_cast<float>(point.y));
    for (std::size_t i = first; i < last; ++i) {
        const RectF r = RowRectAt(i);
        const auto row = static_cast<std::int32_t>(i + 1);
        const bool first_button = PtInRectF(FirstButton(w, r), point);
        const bool second_button = PtInRectF(SecondButton(w, r), point);
        if (!first_button && !second_button) continue;
        if (row == m_current) {
            RaiseEvent(first_button ? kListEventPlayCurrent : kListEventLikeCurrent, row);
            return true;
        }
        if (m_mode == kListSongs && row == m_hover) {
            RaiseEvent(first_button ? kListEventPlayHovered : kListEventDeleteHovered, row);
            return true;
        }
    }
    return false;
}

// The second press of a double click comes only as the double click: on a row button it is that
// button's second press (a like and at once an unlike), and only the rest of the row plays.
void MusicListView::OnDoubleClick(PointRecord point) {
    if (m_mode == kListGroups || PressRowButton(point)) return;
    const auto [first, last] = RowsAcross(static_cast<float>(point.y), static_cast<float>(point.y));
    for (std::size_t i = first; i < last; ++i) {
        if (!PtInRectF(DoubleClickArea(RowRectAt(i)), point)) continue;
        const auto row = static_cast<std::int32_t>(i + 1);
        SetCurrent(row);
        RaiseEvent(kListEventDoubleClick, row);
        return;
    }
}
