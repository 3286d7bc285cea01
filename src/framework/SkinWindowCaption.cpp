// SkinWindow: the caption buttons' layout and drawing, the title's layout and the window icon.
#include "framework/SkinWindow.h"

#include "framework/IconBytes.h"
#include "framework/SkinResources.h"

namespace {

constexpr UINT kCaptionFadeMs = 5;
constexpr WORD kCaptionFadeTimer = 301;

struct StyleButton {
    std::int32_t bit;
    std::int32_t kind;
};
constexpr StyleButton kStyleButtons[] = {
    {2, kCaptionClose}, {4, kCaptionSettings}, {8, kCaptionMinimise}, {64, kCaptionMaximise}, {128, kCaptionOwner}};

}  // namespace

void SkinWindow::SetCaptionButtons(std::int32_t style) {
    // Without the close bit a window has no caption buttons at all, whatever its other bits say.
    if (!(style & kStyleButtons[0].bit)) {
        m_caption_buttons.clear();
        return;
    }
    for (const StyleButton& entry : kStyleButtons) {
        if (!(style & entry.bit)) continue;
        CaptionButton button;
        button.kind = entry.kind;
        m_caption_buttons.push_back(button);
    }
    LayoutCaptionButtons(Width());
}

void SkinWindow::LayoutCaptionButtons(std::optional<std::int32_t> width) {
    std::int32_t x = width.value_or(Width());
    for (CaptionButton& button : m_caption_buttons) {
        UINT image_width = 0;
        UINT image_height = 0;
        if (GpBitmap* image = SkinResources.CaptionImage(button.kind, 1)) {
            GdipGetImageWidth(image, &image_width);
            GdipGetImageHeight(image, &image_height);
        }
        button.rect.width = static_cast<std::int32_t>(image_width);
        button.rect.height = static_cast<std::int32_t>(image_height);
        x -= button.rect.width;
        button.rect.left = x;
    }
    m_caption_buttons_area = CaptionButtonsRect();
}

void SkinWindow::DrawCaptionButtons(GpGraphics* graphics, HDC dc, std::optional<std::int32_t> index,
                                    std::optional<bool> restore_background, std::optional<bool> animate) {
    // Copies a rectangle of the background buffer back into the target before a button is drawn.
    const auto restore = [this](GpGraphics* target, HDC target_dc, const RectRecord& rect) {
        HDC dc_used = target_dc;
        if (!dc_used) GdipGetDC(target, &dc_used);
        BitBlt(dc_used, rect.left, rect.top, rect.width, rect.height, m_background_buffer.dc, rect.left, rect.top,
               SRCCOPY);
        if (!target_dc && dc_used) GdipReleaseDC(target, dc_used);
    };
    const auto draw = [](GpGraphics* target, const CaptionButton& button) {
        GdipDrawImageRect(target, SkinResources.CaptionImage(button.kind, button.state),
                          static_cast<REAL>(button.rect.left), static_cast<REAL>(button.rect.top),
                          static_cast<REAL>(button.rect.width), static_cast<REAL>(button.rect.height));
    };

    if (!index) {
        GpGraphics* target = graphics ? graphics : m_compose_buffer.graphics;
        if (restore_background.value_or(false)) restore(target, dc, m_caption_buttons_area);
        for (const CaptionButton& button : m_caption_buttons) draw(target, button);
        return;
    }
    if (*index < 1 || *index > static_cast<std::int32_t>(m_caption_buttons.size())) return;
    CaptionButton& button = m_caption_buttons[static_cast<size_t>(*index - 1)];
    if (animate.value_or(false)) {
        if (button.previousState == button.state) return;
        // A running fade of the same button restarts.
        button.fade = 100;
        SetTimer(m_hwnd, MAKELONG(kCaptionFadeTimer, static_cast<WORD>(*index)), kCaptionFadeMs, nullptr);
        return;
    }
    if (restore_background.value_or(false)) restore(graphics, dc, button.rect);
    draw(graphics, button);
}

bool SkinWindow::CallCaptionHandler(std::int32_t kind) {
    if (!m_caption_handler) return false;
    return m_caption_handler(m_hwnd, kind) != 0;
}

void SkinWindow::TrackMouseLeave() {
    TRACKMOUSEEVENT request{};
    request.cbSize = sizeof(request);
    request.dwFlags = TME_LEAVE;
    request.hwndTrack = m_hwnd;
    request.dwHoverTime = 0;
    TrackMouseEvent(&request);
}

RectRecord SkinWindow::LayoutCaption() {
    const PointRecord size = MeasureSkinText(m_title_text, m_title_font);
    m_title_rect = RectRecord{0, 0, Width() - CaptionButtonsWidth(), size.y};
    m_title_text_rect = m_title_rect;
    return m_title_rect;
}

void SkinWindow::SetIcon(std::span<const std::uint8_t> ico_bytes) {
    SendMessageA(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(IconFromIcoBytes(ico_bytes)));
}
