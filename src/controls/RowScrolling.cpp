/*
 * Ties a vertical ScrollBar to a list whose rows move by an offset that is never positive. The
 * bar's value is that offset negated and runs from 0 to the overflow, which is the total height
 * minus the visible height. LayoutRowScroll sets the bar's range after a layout. The wheel path
 * and the bar-event path both go through KeepRowScrollOffset, which clamps the offset to the range
 * -maximum to 0.
 */
#include "controls/RowScrolling.h"

#include <algorithm>
#include <climits>

void LayoutRowScroll(ScrollBar& bar, std::int64_t total, std::int32_t height,
                     const std::function<void(std::int32_t value)>& place_rows) {
    // Called without an argument, SetValue and SetMax return the bar's current value and maximum.
    const std::int32_t value = bar.SetValue();
    place_rows(value);
    const bool overflow = total > height;
    if (bar.Visible() != overflow) bar.Visible(overflow);
    if (overflow) {
        // For example, a total of 1000 and a height of 300 give a maximum of 700; a total beyond
        // the int32 range is capped.
        bar.SetMax(static_cast<std::int32_t>(std::min<std::int64_t>(total - height, INT32_MAX)));
    } else {
        bar.SetValue(0);
        bar.SetMax(0);
    }
    // A smaller maximum lowers the bar's value without an event (a taller list, fewer rows): the rows
    // follow it here rather than at the next scroll.
    if (bar.SetValue() != value) place_rows(bar.SetValue());
}

void CreateRowScrollBar(ScrollBar& bar, ObjectHandle list, std::int32_t width, std::int32_t height) {
    bar.Create(list, RectRecord{width - 11, 0, 12, height}, 0, 0, 0, std::nullopt, std::nullopt,
               ScrollOrientation::Vertical, ArgbColor(0x80, 80), std::nullopt, std::nullopt, ArgbColor(0, 40));
    bar.SetListener(list);
}

std::int32_t KeepRowScrollOffset(ScrollBar& bar, std::int32_t offset, bool clamp_only) {
    const std::int32_t maximum = bar.SetMax();
    // The comparison is done in 64 bits, so negating INT32_MIN cannot overflow. For example, with
    // a maximum of 700, -900 becomes -700 and 50 becomes 0.
    if (-static_cast<std::int64_t>(offset) > maximum) offset = -maximum;
    if (offset > 0) offset = 0;
    if (clamp_only) return offset;
    bar.SetValue(-offset);
    bar.Refresh();
    return offset;
}

std::int32_t WheelRowScrollOffset(std::int32_t offset, std::int32_t notches) {
    const std::int64_t wanted = static_cast<std::int64_t>(offset) + std::int64_t{kRowWheelStep} * notches;
    // Each notch adds kRowWheelStep, and the sum is held within half the int32 range before the
    // bar's maximum clamps it.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(wanted, INT32_MIN / 2, INT32_MAX / 2));
}

namespace {

bool TakeRowScrollOffset(std::int32_t& offset, std::int32_t kept) {
    if (kept == offset) return false;
    offset = kept;
    return true;
}

}  // namespace

bool ScrollRowsByWheel(ScrollBar& bar, std::int32_t& offset, std::int32_t notches) {
    return TakeRowScrollOffset(offset, KeepRowScrollOffset(bar, WheelRowScrollOffset(offset, notches), false));
}

bool ScrollRowsWithBar(ScrollBar& bar, std::int32_t& offset, ObjectHandle sender, const ControlEventRecord& record) {
    // Only a ValueChanged from this bar counts. Its value `a` becomes the offset -a, clamped
    // without being written back to the bar. The result is true only when the offset changed.
    if (AsViewEvent(record.event) != ViewEvent::ValueChanged || sender != bar.GetHandle()) return false;
    return TakeRowScrollOffset(offset, KeepRowScrollOffset(bar, -record.a, true));
}
