// SkinWindow: its own handling of the window's messages, the resize zones, and the subclass
// procedure that hands every message to the window first and to its controls afterwards.
#include "framework/SkinWindow.h"

#include "framework/Cursors.h"
#include "framework/HandleOps.h"
#include "framework/InputRouting.h"
#include "framework/Toolkit.h"
#include "framework/WindowProperties.h"

using namespace orvo::framework;

namespace {

constexpr std::int32_t kCaptionStripHeight = 30;  // pixels of the strip that drags the window

// The mouse message's point: x the low word read unsigned, y the high word read signed.
PointRecord MessagePoint(LPARAM lparam) {
    const auto packed = static_cast<std::int32_t>(lparam);
    return MakePoint(LoWord(packed), HiWord(packed));
}

struct ResizeZone {
    LPCSTR cursor;  // a system cursor
    UINT edge;      // WMSZ_*, added to SC_SIZE
};
// Zones 1-8: top-left, top, top-right, right, bottom-right, bottom, bottom-left, left.
const ResizeZone kResizeZones[9] = {
    {nullptr, 0},
    {IDC_SIZENWSE, WMSZ_TOPLEFT},
    {IDC_SIZENS, WMSZ_TOP},
    {IDC_SIZENESW, WMSZ_TOPRIGHT},
    {IDC_SIZEWE, WMSZ_RIGHT},
    {IDC_SIZENWSE, WMSZ_BOTTOMRIGHT},
    {IDC_SIZENS, WMSZ_BOTTOM},
    {IDC_SIZENESW, WMSZ_BOTTOMLEFT},
    {IDC_SIZEWE, WMSZ_LEFT},
};

// The first zone whose test holds; the inequalities are uneven on purpose (the corners reach 6
// pixels in, the edges 3).
std::int32_t ZoneAt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    if (x <= 6 && y <= 6) return 1;
    if (x >= 6 && x <= w - 6 && y <= 3) return 2;
    if (x >= w - 6 && y <= 6) return 3;
    if (x > w - 3 && y > 3 && y < h - 3) return 4;
    if (x >= w - 6 && y >= h - 6) return 5;
    if (x >= 7 && x < w - 6 && y >= h - 3) return 6;
    if (x <= 6 && y >= h - 6) return 7;
    if (x <= 3 && y > 6 && y < h - 6) return 8;
    return 0;
}

}  // namespace

LRESULT SkinWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    if (!m_hwnd) return 0;
    HWND hwnd = m_hwnd;

    if (m_pre_hook) {
        LRESULT result = 0;
        if (m_pre_hook(hwnd, message, wparam, lparam, &result)) {
            // A paint the hook swallowed must still validate the window, or WM_PAINT would come
            // back for ever.
            if (message == WM_PAINT) ValidateRect(hwnd, nullptr);
            return result;
        }
        if (!m_hwnd) return 0;  // the hook destroyed the window
    }

    switch (message) {
        case WM_MOVE:
            ReadWindowRect();
            break;
        case WM_SIZE:
            if (wparam == SIZE_MINIMIZED) PutOutOfSight();
            ReadWindowRect();
            if (!m_suppress_relayout) {
                LayoutCaptionButtons();
                if (!m_awaiting_first_show) LayoutCaption();
                RebuildBackBuffers();
                Redraw(false);
            }
            if (m_corner_radius >= 1 && !m_animating) {
                HRGN region = MakeCornerRegion();
                if (!SetWindowRgn(hwnd, region, TRUE) && region) DeleteObject(region);
            }
            if (wparam != SIZE_MINIMIZED && IsWindowVisible(hwnd)) BringIntoSight();
            break;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(hwnd, &paint);
            BitBlt(dc, 0, 0, m_window_rect.width, m_window_rect.height, m_compose_buffer.dc, 0, 0, SRCCOPY);
            EndPaint(hwnd, &paint);
            break;
        }
        case WM_NCLBUTTONDOWN:
            // Chaining then lets the system handle the press (on the caption it moves the window).
            SetWindowCursor(hwnd, IDC_SIZEALL);
            break;
        case WM_TIMER:
            OnTimer(wparam);
            break;
        case WM_MOUSEMOVE: {
            if (!m_tracking_mouse) TrackMouseLeave();
            m_tracking_mouse = true;
            const PointRecord point = MessagePoint(lparam);
            if (ResizeCursorAt(point.x, point.y) == 0) CaptionButtonsMouse(point, message);
            break;
        }
        case WM_LBUTTONDOWN: {
            const PointRecord point = MessagePoint(lparam);
            const bool in_caption_strip =
                point.x > 0 && point.y > 0 && point.x < Width() - m_drag_margin_right && point.y < kCaptionStripHeight;
            if (m_caption_drag && in_caption_strip) {
                // The system's move loop runs inside this call and takes the release.
                if (BeginResizeAt(point.x, point.y) == 0) SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
            } else if (BeginResizeAt(point.x, point.y) == 0) {
                CaptionButtonsMouse(point, message);
            }
            break;
        }
        case WM_LBUTTONUP:
            CaptionButtonsMouse(MessagePoint(lparam), message);
            break;
        case WM_MOUSELEAVE:
            CaptionButtonsMouse(std::nullopt, message);
            m_tracking_mouse = false;
            break;
        case WM_IME_CHAR:
            return DefWindowProcW(hwnd, message, wparam, lparam);
        case WM_DESTROY:
            Destroy();
            break;
        case WM_SHOWWINDOW:
            // Sent before the window is shown or hidden: a window shown again is caught up first, so
            // that the show animation and the first present start from the current picture.
            if (wparam != 0) BuildBuffersForFirstShow();
            if (wparam == 0) {
                PutOutOfSight();
            } else if (!IsIconic(hwnd)) {
                BringIntoSight();
            }
            if (m_animation_kind != 0) StartAnimation(wparam != 0);
            break;
        case WM_CLOSE:
            if (m_animation_kind != 0) {
                StartAnimation(false);
                // The close waits for the hide animation, handling the thread's messages meanwhile
                // (so handlers can be re-entered). It waits for messages rather than spinning.
                while (m_animating && m_hwnd == hwnd) {
                    MSG pending{};
                    if (!PeekMessageW(&pending, nullptr, 0, 0, PM_REMOVE)) {
                        WaitMessage();
                        continue;
                    }
                    if (pending.message == WM_QUIT) {
                        PostQuitMessage(static_cast<int>(pending.wParam));  // for the outer loop
                        break;
                    }
                    TranslateMessage(&pending);
                    DispatchMessageW(&pending);
                }
            }
            break;
        default:
            if (UpdateRectMessageId != 0 && message == UpdateRectMessageId) {
                PresentRect(ReadRect(reinterpret_cast<const RectRecord*>(lparam)));
            }
            break;
    }

    if (m_post_hook) {
        LRESULT result = 0;
        if (m_post_hook(hwnd, message, wparam, lparam, &result)) return result;
    }
    // After a destroy the previous procedure is gone and the result is 0.
    const auto previous = m_hwnd ? GetWindowPropAs<WNDPROC>(m_hwnd, PropPrevWndProc) : nullptr;
    return previous ? CallWindowProcW(previous, hwnd, message, wparam, lparam) : 0;
}

std::int32_t SkinWindow::ResizeCursorAt(std::int32_t x, std::int32_t y) {
    if (!m_resizable) return 0;
    const std::int32_t zone = ZoneAt(x, y, m_window_rect.width, m_window_rect.height);
    if (zone != 0) SetWindowCursor(m_hwnd, kResizeZones[zone].cursor);
    return zone;
}

std::int32_t SkinWindow::BeginResizeAt(std::int32_t x, std::int32_t y) {
    const std::int32_t zone = ResizeCursorAt(x, y);
    if (zone != 0) SendMessageW(m_hwnd, WM_SYSCOMMAND, SC_SIZE + kResizeZones[zone].edge, 0);
    return zone;
}

LRESULT ToolkitWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    SkinWindow* window = GetWindowPropAs<SkinWindow*>(hwnd, PropWindowObject);
    if (!window) return DefWindowProcW(hwnd, message, wparam, lparam);
    // The window first, even when its owner's hook took the message; then the controls.
    const LRESULT result = window->HandleMessage(message, wparam, lparam);
    RouteToControls(hwnd, message, wparam, lparam);
    return result;
}
