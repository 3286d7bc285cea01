// SkinWindow: the caption buttons' layout and drawing, the title's layout and the window icon.
#include "framework/SkinWindow.h"

#include <algorithm>

#include "framework/Cursors.h"
#include "framework/Drawing.h"
#include "framework/HandleOps.h"
#include "framework/IconBytes.h"
#include "framework/ScreenGeometry.h"
#include "framework/SkinResources.h"

using namespace orvo::framework;

namespace {

// Interval of the caption fade timer in milliseconds; each tick lowers one button's fade by
// kFadeStep.
constexpr UINT kCaptionFadeMs = 5;
// A fade counts down from kFadeStart by kFadeStep on each tick: 100, 92, and so on to 4, and the
// next tick is clamped to 0. That makes 13 ticks, about 65 ms at the nominal interval.
constexpr std::int32_t kFadeStart = 100;  // percent
constexpr std::int32_t kFadeStep = 8;

// Looks up a skin picture by the integer values of kind and state. LayoutCaptionButtons treats a
// null result as a zero-sized button.
GpBitmap* CaptionImage(CaptionButtonKind kind, CaptionButtonState state) {
    return SkinResources.CaptionImage(static_cast<std::int32_t>(kind), static_cast<std::int32_t>(state));
}

// Pairs one window style bit with the caption button kind it adds.
struct StyleButton {
    std::int32_t bit;
    CaptionButtonKind kind;
};
// Order matters here. SetCaptionButtons adds buttons in this order and LayoutCaptionButtons places
// them right to left, so Close sits rightmost and Owner leftmost. Entry 0 must stay the close bit,
// because SetCaptionButtons tests it on its own.
constexpr StyleButton kStyleButtons[] = {{kWindowCloseButton, CaptionButtonKind::Close},
                                         {kWindowSettingsButton, CaptionButtonKind::Settings},
                                         {kWindowMinimiseButton, CaptionButtonKind::Minimise},
                                         {kWindowMaximiseButton, CaptionButtonKind::Maximise},
                                         {kWindowOwnerButton, CaptionButtonKind::Owner}};

}  // namespace

void SkinWindow::SetCaptionButtons(std::int32_t style) {
    // Without the close bit a window has no caption buttons at all, whatever its other bits say.
    if (!(style & kStyleButtons[0].bit)) {
        m_caption_buttons.clear();
        return;
    }
    // Each set bit adds one button in table order; its state and rectangle keep their defaults
    // until the layout below.
    for (const StyleButton& entry : kStyleButtons) {
        if (!(style & entry.bit)) continue;
        CaptionButton button;
        button.kind = entry.kind;
        m_caption_buttons.push_back(button);
    }
    LayoutCaptionButtons(Width());
}

// Places the buttons right to left from the given width, or from the window's width by default.
// Each button is as wide and high as its Normal picture, and its top is left as it was. Example:
// width 400 and pictures 30 and 28 wide put the first button at left 370 and the second at 342.
void SkinWindow::LayoutCaptionButtons(std::optional<std::int32_t> width) {
    std::int32_t x = width.value_or(Width());
    for (CaptionButton& button : m_caption_buttons) {
        UINT image_width = 0;
        UINT image_height = 0;
        if (GpBitmap* image = CaptionImage(button.kind, CaptionButtonState::Normal)) {
            GdipGetImageWidth(image, &image_width);
            GdipGetImageHeight(image, &image_height);
        }
        button.rect.width = static_cast<std::int32_t>(image_width);
        button.rect.height = static_cast<std::int32_t>(image_height);
        x -= button.rect.width;
        button.rect.left = x;
    }
    // Cached for the hit test in CaptionButtonsMouse and for the whole-area restore in
    // DrawCaptionButtons.
    m_caption_buttons_area = CaptionButtonsRect();
}

// Works in three modes. With no index it draws every button. With an index and animate it starts a
// fade timer instead of drawing. With an index but no animate it draws that one button at once.
void SkinWindow::DrawCaptionButtons(GpGraphics* graphics, HDC dc, std::optional<std::int32_t> index,
                                    std::optional<bool> restore_background, std::optional<bool> animate) {
    // Copies a rectangle of the background buffer back into the target before a button is drawn.
    const auto restore = [this](GpGraphics* target, HDC target_dc, const RectRecord& rect) {
        // With no DC given, one is borrowed from the GDI+ graphics for the copy and released
        // afterwards. A DC passed in by the caller is left alone.
        HDC dc_used = target_dc;
        if (!dc_used) GdipGetDC(target, &dc_used);
        BitBlt(dc_used, rect.left, rect.top, rect.width, rect.height, m_background_buffer.dc, rect.left, rect.top,
               SRCCOPY);
        if (!target_dc && dc_used) GdipReleaseDC(target, dc_used);
    };
    const auto draw = [](GpGraphics* target, const CaptionButton& button) {
        GdipDrawImageRect(target, CaptionImage(button.kind, button.state), static_cast<REAL>(button.rect.left),
                          static_cast<REAL>(button.rect.top), static_cast<REAL>(button.rect.width),
                          static_cast<REAL>(button.rect.height));
    };

    if (!index) {
        // With no graphics given, drawing goes to the compose buffer.
        GpGraphics* target = graphics ? graphics : m_compose_buffer.graphics;
        if (restore_background.value_or(false)) restore(target, dc, m_caption_buttons_area);
        for (const CaptionButton& button : m_caption_buttons) draw(target, button);
        return;
    }
    // The index is 1-based; a value outside 1 to the button count draws nothing.
    if (*index < 1 || *index > static_cast<std::int32_t>(m_caption_buttons.size())) return;
    CaptionButton& button = m_caption_buttons[static_cast<size_t>(*index - 1)];
    if (animate.value_or(false)) {
        // Without a state change there is nothing to fade between, so no timer starts.
        if (button.previousState == button.state) return;
        // A running fade of the same button restarts.
        button.fade = 100;
        // The timer id packs the fade timer id in its low word and the 1-based button index in its
        // high word. This gives each button its own timer and lets CaptionFadeStep recover the
        // index.
        SetTimer(m_hwnd, MAKELONG(kCaptionFadeTimerId, static_cast<WORD>(*index)), kCaptionFadeMs, nullptr);
        return;
    }
    if (restore_background.value_or(false)) restore(graphics, dc, button.rect);
    draw(graphics, button);
}

// Returns true only when a handler is set and it returns nonzero; CaptionButtonAction then skips
// its default action.
bool SkinWindow::CallCaptionHandler(std::int32_t kind) {
    if (!m_caption_handler) return false;
    return m_caption_handler(m_hwnd, kind) != 0;
}

// Requests a single WM_MOUSELEAVE. Win32 ends this tracking once the message is posted, so it must
// be requested again for the next leave.
void SkinWindow::TrackMouseLeave() {
    TRACKMOUSEEVENT request{};
    request.cbSize = sizeof(request);
    request.dwFlags = TME_LEAVE;
    request.hwndTrack = m_hwnd;
    request.dwHoverTime = 0;
    TrackMouseEvent(&request);
}

// The title spans from the left edge to where the caption buttons begin, and is as tall as the
// measured text. DrawWindowBackground later moves the text rectangle's left edge past the icon and
// narrows it to match.
RectRecord SkinWindow::LayoutCaption() {
    const PointRecord size = MeasureSkinText(m_title_text, m_title_font);
    m_title_rect = RectRecord{0, 0, Width() - CaptionButtonsWidth(), size.y};
    m_title_text_rect = m_title_rect;
    return m_title_rect;
}

void SkinWindow::SetIcon(std::span<const std::uint8_t> ico_bytes) {
    SendMessageA(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(IconFromIcoBytes(ico_bytes)));
}

void SkinWindow::SetCursors(std::span<const std::span<const std::uint8_t>> ico_files) {
    CursorCacheRecord record;
    // Files beyond the cache's slots are ignored, and an empty entry leaves its slot at the
    // record's default.
    const size_t count = std::min(ico_files.size(), record.cursors.size());
    for (size_t i = 0; i < count; ++i) {
        if (!ico_files[i].empty()) record.cursors[i] = IconFromIcoBytes(ico_files[i]);
    }
    // The old cursors are not destroyed: a window class may still show one of them.
    CursorCache = record;
}

// Updates button states from one mouse message, using the given point or else the cursor's
// position. change() keeps the old state in previousState and marks the button dirty. After the
// switch, each dirty button gets a fade. Messages not handled here return before any drawing.
void SkinWindow::CaptionButtonsMouse(std::optional<PointRecord> given, UINT message) {
    const HWND hwnd = m_hwnd;
    const PointRecord point = given ? *given : CursorPosition(hwnd);
    bool changed = false;
    const auto change = [&changed](CaptionButton& button, CaptionButtonState state) {
        button.previousState = button.state;
        button.state = state;
        button.dirty = true;
        changed = true;
    };
    const auto reset = [&] {
        for (CaptionButton& button : m_caption_buttons) {
            if (button.hot || button.pressed) change(button, CaptionButtonState::Normal);
        }
        for (CaptionButton& button : m_caption_buttons) {
            button.hot = false;
            button.pressed = false;
        }
    };
    // reset runs only on the first message after the pointer leaves the area; later messages
    // outside only keep the flag set.
    const auto left_area = [&] {
        if (!m_caption_pointer_outside) reset();
        m_caption_pointer_outside = true;
    };
    const bool inside = PointInRect(m_caption_buttons_area, point);

    switch (message) {
        case WM_MOUSELEAVE:
            reset();
            m_caption_pointer_outside = true;
            break;
        case WM_LBUTTONDOWN:
            if (!inside) {
                left_area();
                break;
            }
            m_caption_pointer_outside = false;
            for (CaptionButton& button : m_caption_buttons) {
                const bool over = PointInRect(button.rect, point);
                // The button under the pointer becomes Pressed and every other button returns to
                // Normal; change() runs only when the state actually differs.
                if (button.state != (over ? CaptionButtonState::Pressed : CaptionButtonState::Normal))
                    change(button, over ? CaptionButtonState::Pressed : CaptionButtonState::Normal);
                button.hot = over;
                button.pressed = over;
            }
            break;
        case WM_LBUTTONUP:
            if (!inside) {
                left_area();
                break;
            }
            m_caption_pointer_outside = false;
            // By index, the size checked on every turn: an action may change the buttons, and one
            // that closes the window frees them (and the buffers) before it returns.
            for (size_t i = 0; i < m_caption_buttons.size(); ++i) {
                CaptionButton& button = m_caption_buttons[i];
                if (!PointInRect(button.rect, point)) {
                    if (button.state != CaptionButtonState::Normal) change(button, CaptionButtonState::Normal);
                    button.hot = false;
                    button.pressed = false;
                    continue;
                }
                if (button.state != CaptionButtonState::Hover) change(button, CaptionButtonState::Hover);
                button.hot = true;
                // A click fires only when an earlier WM_LBUTTONDOWN pressed this same button.
                // Pressing one button and releasing over another does nothing, because the release
                // target's pressed flag is false.
                if (!button.pressed) continue;
                button.pressed = false;
                CaptionButtonAction(button.kind);
                // hwnd was captured at entry. If the action rebinds the window or zeroes m_handle,
                // the method ends here, before it touches the buttons again.
                if (m_hwnd != hwnd || m_handle == 0) return;
            }
            break;
        case WM_MOUSEMOVE:
            if (!inside) {
                left_area();
                SetWindowCursor(hwnd, IDC_ARROW);  // on every move outside the buttons
                break;
            }
            m_caption_pointer_outside = false;
            for (CaptionButton& button : m_caption_buttons) {
                if (PointInRect(button.rect, point)) {
                    // The hand cursor is set on every move over a button, whatever that button's
                    // state.
                    SetWindowCursor(hwnd, IDC_HAND);
                    // A pressed button stays pressed while the pointer moves over it.
                    if (button.state != CaptionButtonState::Normal) continue;
                    change(button, CaptionButtonState::Hover);
                    button.hot = true;
                    button.pressed = false;
                } else if (button.state != CaptionButtonState::Normal) {
                    change(button, CaptionButtonState::Normal);
                    button.hot = false;
                    button.pressed = false;
                }
            }
            break;
        default:
            return;
    }
    // Nothing is redrawn unless some button's state changed.
    if (!changed) return;
    for (size_t i = 0; i < m_caption_buttons.size(); ++i) {
        CaptionButton& button = m_caption_buttons[i];
        if (!button.dirty) continue;
        button.dirty = false;
        button.fade = kFadeStart;
        // Passing both restore and animate makes this call start a per-button fade timer rather
        // than draw now; each tick then draws.
        DrawCaptionButtons(m_compose_buffer.graphics, m_compose_buffer.dc, static_cast<std::int32_t>(i + 1), true,
                           true);
    }
}

// Handles one timer tick of a button's fade. It lowers fade, copies the button's rectangle back
// from the background buffer, blends the pictures for previousState and state with weights that
// always sum to kFadeStart, and presents the rectangle. At 0 it kills its own timer.
void SkinWindow::CaptionFadeStep(std::int32_t index) {
    const UINT_PTR id = MAKELONG(kCaptionFadeTimerId, static_cast<WORD>(index));
    // The buttons may have been replaced while the fade ran: a fade of no button stops itself.
    if (index < 1 || index > static_cast<std::int32_t>(m_caption_buttons.size())) {
        KillTimer(m_hwnd, id);
        return;
    }
    CaptionButton& button = m_caption_buttons[static_cast<size_t>(index - 1)];
    // Clamped so the last tick lands exactly on 0, which is the value that stops the timer below.
    button.fade = std::max(button.fade - kFadeStep, 0);
    const RectRecord& r = button.rect;
    // The background is copied first so the part-transparent pictures do not pile up over earlier
    // ticks.
    BitBlt(m_compose_buffer.dc, r.left, r.top, r.width, r.height, m_background_buffer.dc, r.left, r.top, SRCCOPY);
    const auto left = static_cast<float>(r.left);
    const auto top = static_cast<float>(r.top);
    const auto width = static_cast<float>(r.width);
    const auto height = static_cast<float>(r.height);
    // The previous picture fades out while the new one fades in.
    DrawImageAlpha(CaptionImage(button.kind, button.previousState), m_compose_buffer.graphics, left, top, width, height,
                   0, 0, width, height, kFadeStart - button.fade);
    DrawImageAlpha(CaptionImage(button.kind, button.state), m_compose_buffer.graphics, left, top, width, height, 0, 0,
                   width, height, button.fade);
    PresentRect(r);
    if (button.fade != 0) return;
    KillTimer(m_hwnd, id);
    button.previousState = button.state;
}

// The owner's handler is asked first; if it handles the kind, none of the default actions below
// run.
void SkinWindow::CaptionButtonAction(CaptionButtonKind kind) {
    if (CallCaptionHandler(static_cast<std::int32_t>(kind))) return;
    const HWND hwnd = m_hwnd;
    const auto first_of_kind = [this](CaptionButtonKind wanted) -> CaptionButton* {
        for (CaptionButton& button : m_caption_buttons) {
            if (button.kind == wanted) return &button;
        }
        return nullptr;
    };
    switch (kind) {
        case CaptionButtonKind::Close:
            // SendMessageW is synchronous, so the window may already be closed when it returns;
            // CaptionButtonsMouse checks for that.
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
            break;
        case CaptionButtonKind::Settings:
            SendMessageW(hwnd, kSettingsButtonMessage, 0, 0);
            break;
        case CaptionButtonKind::Restore:
            ShowWindow(hwnd, SW_RESTORE);
            // The restored window offers to maximise again.
            if (CaptionButton* button = first_of_kind(CaptionButtonKind::Restore))
                button->kind = CaptionButtonKind::Maximise;
            break;
        case CaptionButtonKind::Minimise:
            // In Win32, CloseWindow minimises the window; it does not destroy it.
            CloseWindow(hwnd);
            break;
        case CaptionButtonKind::Maximise: {
            // The button becomes Restore before maximising, so the next click on it takes the
            // Restore case above.
            if (CaptionButton* button = first_of_kind(CaptionButtonKind::Maximise))
                button->kind = CaptionButtonKind::Restore;
            const RECT taskbar = TaskbarRect();
            RECT desktop{};
            GetWindowRect(GetDesktopWindow(), &desktop);
            // m_suppress_relayout is true only while ShowWindow maximises, and is cleared before
            // the window is moved into place.
            m_suppress_relayout = true;
            ShowWindow(hwnd, SW_MAXIMIZE);
            m_suppress_relayout = false;
            // The free area beside the taskbar, one pixel larger each way.
            const int desktop_width = desktop.right - desktop.left;
            const int desktop_height = desktop.bottom - desktop.top;
            const int taskbar_width = taskbar.right - taskbar.left;
            const int taskbar_height = taskbar.bottom - taskbar.top;
            // The taskbar's edge is judged from its rectangle. Example: on a 1920x1080 desktop, a
            // taskbar 40 high with top 1040 takes this branch, giving a window at 0,0 that is 1921
            // by 1041. A taskbar on the left, spanning 0 to 60, takes the third branch: x 60,
            // width 1861. If no branch matches, the window keeps its maximised size.
            if (taskbar.top != 0) {
                MoveWindow(hwnd, 0, 0, desktop_width + 1, desktop_height - taskbar_height + 1, FALSE);
            } else if (taskbar.left != 0) {
                MoveWindow(hwnd, 0, 0, desktop_width - taskbar_width + 1, desktop_height + 1, FALSE);
            } else if (taskbar.right != desktop.right) {
                MoveWindow(hwnd, taskbar.right, 0, desktop_width - taskbar_width + 1, desktop_height + 1, FALSE);
            } else if (taskbar.bottom != desktop.bottom) {
                MoveWindow(hwnd, 0, taskbar.bottom, desktop_width + 1, desktop_height - taskbar_height + 1, FALSE);
            }
            break;
        }
        default:
            break;  // kinds 5 and 7: only the owner's handler acts on them
    }
}
