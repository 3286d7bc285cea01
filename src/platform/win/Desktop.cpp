// Desktop geometry for SHAppBarMessage and SystemParametersInfo. Threads: any.

#include "platform/win/Desktop.h"

#include "platform/win/detail/State.h"

using namespace orvo::win;

UINT_PTR SHAppBarMessage(DWORD message, APPBARDATA* data) {
    if (message != ABM_GETTASKBARPOS || !data) return 0;
    const RECT bar = TaskbarRectNow();
    data->rc = bar;
    // An empty or inverted rectangle means there is no taskbar, so the caller gets an all-zero
    // rectangle and FALSE; the edge is left unset.
    if (bar.right <= bar.left || bar.bottom <= bar.top) {
        data->rc = RECT{0, 0, 0, 0};
        return FALSE;
    }
    const RECT screen = ScreenGeometryNow().screen;
    // The edge is the side of the screen the bar touches; the tests run in this order. For
    // example, on a 0..1080-high screen a bar with top 1040 is ABE_BOTTOM; a bar flush with top
    // and left but short of the right edge is ABE_LEFT; a full-width bar at the top falls through
    // to ABE_TOP.
    if (bar.top > screen.top) {
        data->uEdge = ABE_BOTTOM;
    } else if (bar.left > screen.left) {
        data->uEdge = ABE_RIGHT;
    } else if (bar.right < screen.right) {
        data->uEdge = ABE_LEFT;
    } else {
        data->uEdge = ABE_TOP;
    }
    return TRUE;
}

// The second and fourth arguments are ignored.
BOOL SystemParametersInfoW(UINT action, UINT, PVOID data, UINT) {
    if (action != SPI_GETWORKAREA || !data) return FALSE;
    *static_cast<RECT*>(data) = ScreenGeometryNow().work_area;
    return TRUE;
}
