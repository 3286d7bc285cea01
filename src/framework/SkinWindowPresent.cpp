// SkinWindow: the back buffers and the ways their pixels reach the screen.
#include "framework/SkinWindow.h"

#include "framework/ControlCode.h"
#include "framework/ControlEntry.h"
#include "framework/EntryList.h"
#include "framework/HandleOps.h"
#include "framework/WindowProperties.h"

void SkinWindow::RebuildBackBuffers() {
    if (m_awaiting_first_show) return;
    // Assigning frees the old buffers first.
    m_compose_buffer = CreateBackBuffer(m_window_rect.width, m_window_rect.height);
    m_background_buffer = CreateBackBuffer(m_window_rect.width, m_window_rect.height);
    SetWindowProp(m_hwnd, PropComposeDc, reinterpret_cast<LONG_PTR>(m_compose_buffer.dc));
    SetWindowProp(m_hwnd, PropBackgroundDc, reinterpret_cast<LONG_PTR>(m_background_buffer.dc));
    SetWindowProp(m_hwnd, PropComposeGraphics, reinterpret_cast<LONG_PTR>(m_compose_buffer.graphics));
    SetWindowProp(m_hwnd, PropBackgroundGraphics, reinterpret_cast<LONG_PTR>(m_background_buffer.graphics));
    // The frame (DrawFrame) is the background under the caption buttons: drawn once, then copied.
    DrawWindowBackground(m_background_buffer.graphics, m_background_buffer.dc);
    BitBlt(m_compose_buffer.dc, 0, 0, m_window_rect.width, m_window_rect.height, m_background_buffer.dc, 0, 0, SRCCOPY);
    DrawCaptionButtons(m_compose_buffer.graphics);
    // A picture at the window's own size costs no more than the back buffer and is kept: decoding
    // its bytes again on the next frame would hold the UI thread for a large one.
    if (m_background_image && IsWindowVisible(m_hwnd) && !BackgroundImageAtWindowSize()) {
        GdipDisposeImage(m_background_image);
        m_background_image = nullptr;
    }
    PresentAllControls();
}

void SkinWindow::DrawFrame(GpGraphics* graphics, HDC dc) {
    DrawWindowBackground(graphics, dc);
    DrawCaptionButtons(graphics);
}

void SkinWindow::PresentAllControls() {
    if (m_handle == 0) return;
    ObjectHandle entry = m_handle;
    do {
        if (HostWindowOf(entry) != m_hwnd) break;
        SendControlCode(entry, kCodePresent, 0, 0);
    } while (NextEntry(entry));
}

void SkinWindow::PutOutOfSight() {
    const bool was_in_sight = !OutOfSight();
    SetWindowProp(m_hwnd, PropOutOfSight, 1);
    if (was_in_sight && m_handle != 0) BroadcastToDescendants(m_handle, kCodeOutOfSight, 0, 0);
}

bool SkinWindow::OutOfSight() const {
    return m_hwnd && GetWindowProp(m_hwnd, PropOutOfSight) == 1;
}

void SkinWindow::BringIntoSight() {
    if (!OutOfSight()) return;
    // The ticks missed first, with refreshes still left out; then each control paints once.
    BroadcastToDescendants(m_handle, kCodeTimersResume, 0, 0);
    SetWindowProp(m_hwnd, PropOutOfSight, 0);
    BroadcastToDescendants(m_handle, kCodeInSightAgain, 0, 0);
    PresentRect(RectRecord{0, 0, m_window_rect.width, m_window_rect.height});
}

void SkinWindow::BuildBuffersForFirstShow() {
    if (!m_awaiting_first_show) return;
    m_awaiting_first_show = false;
    LayoutCaption();
    RebuildBackBuffers();
    if (!m_present_owed) return;
    m_present_owed = false;
    PresentRect(RectRecord{0, 0, m_window_rect.width, m_window_rect.height});
}

void SkinWindow::PresentRect(const RectRecord& rect, std::optional<std::int32_t> /*unused*/) {
    if (m_awaiting_first_show) {
        m_present_owed = true;
        return;
    }
    if (m_animating || !m_hwnd || OutOfSight()) return;
    if (m_layered) {
        // A layered window's image is replaced whole; the rectangle does not matter.
        POINT position{m_window_rect.left, m_window_rect.top};
        SIZE size{m_window_rect.width, m_window_rect.height};
        POINT source{0, 0};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(m_alpha), AC_SRC_ALPHA};
        UpdateLayeredWindow(m_hwnd, m_window_dc, &position, &size, m_compose_buffer.dc, &source, 0, &blend, ULW_ALPHA);
        return;
    }
    if (rect.width <= 0 || rect.height <= 0) return;
    BitBlt(m_window_dc, rect.left, rect.top, rect.width, rect.height, m_compose_buffer.dc, rect.left, rect.top,
           SRCCOPY);
}

void SkinWindow::OnTimer(UINT_PTR id) {
    switch (LOWORD(id)) {
        case kRepaintTimerId:
            RepaintTimerTick();
            break;
        case kCaptionFadeTimerId:
            CaptionFadeStep(HIWORD(id));
            break;
        case kAnimationTimerId:
            AnimationStep(HIWORD(id) == 1, id);
            break;
        default:
            break;
    }
}

void SkinWindow::ScheduleRepaint() {
    SetWindowProp(m_hwnd, PropRepaintPending, 1);
    if (m_repaint_timer_running || !m_hwnd) return;
    m_repaint_timer_running =
        orvo::win::SetTimerOnBeat(m_hwnd, kRepaintTimerId, kRepaintTimerMs, m_repaint_beat_origin_ms) != 0;
}

void SkinWindow::RepaintTimerTick() {
    KillTimer(m_hwnd, kRepaintTimerId);
    m_repaint_timer_running = false;
    if (GetWindowProp(m_hwnd, PropRepaintPending) != 1) return;
    SetWindowProp(m_hwnd, PropRepaintPending, 0);
    if (m_layered || m_awaiting_first_show) {
        PresentRect(RectRecord{});
        return;
    }
    // Every control's area, one pixel wider and higher, whether it asked or not; the caption and
    // the background outside the controls are not presented.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ObjectHandle entry = m_handle;
    while (NextEntry(entry) && HostWindowOf(entry) == m_hwnd) {
        ControlEntry* control = ControlFromHandle(entry);
        if (!control) continue;
        control->SetRepaintPending(false);
        const RectRecord& r = control->EntryClippedRect();
        HRGN piece = CreateRectRgn(r.left, r.top, r.left + r.width + 1, r.top + r.height + 1);
        CombineRgn(region, region, piece, RGN_OR);
        DeleteObject(piece);
    }
    SelectClipRgn(m_window_dc, region);
    BitBlt(m_window_dc, 0, 0, m_window_rect.width, m_window_rect.height, m_compose_buffer.dc, 0, 0, SRCCOPY);
    SelectClipRgn(m_window_dc, nullptr);
    DeleteObject(region);
}
