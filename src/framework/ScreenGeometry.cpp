/*
 * Asks the system where the pointer is, optionally converted into a window's client coordinates,
 * and where the taskbar lies.
 */
#include "framework/ScreenGeometry.h"

PointRecord CursorPosition(std::optional<HWND> window) {
    POINT point{};
    GetCursorPos(&point);
    if (window) ScreenToClient(*window, &point);
    return PointRecord{point.x, point.y};
}

RECT TaskbarRect() {
    APPBARDATA data{};
    data.cbSize = sizeof(data);
    SHAppBarMessage(ABM_GETTASKBARPOS, &data);
    return data.rc;
}
