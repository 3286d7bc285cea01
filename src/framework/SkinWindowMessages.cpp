// SkinWindow: its own handling of the window's messages, and the subclass procedure.
#include "framework/SkinWindow.h"

#include "framework/Toolkit.h"
#include "framework/WindowProperties.h"

LRESULT SkinWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    if (!m_hwnd) return 0;
    HWND hwnd = m_hwnd;

    if (m_pre_hook) {
        LRESULT result = 0;
        if (m_pre_hook(hwnd, message, wparam, lparam, &result)) return result;
        if (!m_hwnd) return 0;  // the hook destroyed the window
    }

    switch (message) {
        case WM_MOVE:
            ReadWindowRect();
            break;
        case WM_SIZE:
            ReadWindowRect();
            if (!m_suppress_relayout) {
                LayoutCaptionButtons();
                LayoutCaption();
                RebuildBackBuffers();
                Redraw(false);
            }
            if (m_corner_radius >= 1 && !m_animating) {
                HRGN region = MakeCornerRegion();
                if (!SetWindowRgn(hwnd, region, TRUE) && region) DeleteObject(region);
            }
            break;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(hwnd, &paint);
            BitBlt(dc, 0, 0, m_window_rect.width, m_window_rect.height, m_compose_buffer.dc, 0, 0, SRCCOPY);
            EndPaint(hwnd, &paint);
            break;
        }
        case WM_TIMER:
            OnTimer(wparam);
            break;
        case WM_IME_CHAR:
            return DefWindowProcW(hwnd, message, wparam, lparam);
        case WM_DESTROY:
            Destroy();
            break;
        default:
            if (UpdateRectMessageId != 0 && message == UpdateRectMessageId) {
                RectRecord rect{};
                if (lparam != 0) rect = *reinterpret_cast<const RectRecord*>(lparam);
                PresentRect(rect);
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

LRESULT ToolkitWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    SkinWindow* window = GetWindowPropAs<SkinWindow*>(hwnd, PropWindowObject);
    if (!window) return DefWindowProcW(hwnd, message, wparam, lparam);
    return window->HandleMessage(message, wparam, lparam);
}
