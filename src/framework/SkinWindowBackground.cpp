// SkinWindow: the background (picture or colour), small icon, title and veil.
#include "framework/SkinWindow.h"

#include <algorithm>

#include "framework/Drawing.h"
#include "framework/SkinResources.h"

namespace {

constexpr std::int32_t kIconX = 7;  // pixels
constexpr std::int32_t kIconY = 6;
constexpr std::int32_t kTitleLeftWithIcon = 28;
constexpr std::int32_t kTitleLeft = 5;
constexpr std::int32_t kTitleTop = 3;
constexpr std::int32_t kVeilAlpha = 100;

}  // namespace

void SkinWindow::DrawWindowBackground(GpGraphics* graphics, HDC dc) {
    DrawBackgroundImage(graphics, dc);
    bool icon_drawn = false;
    if (m_show_icon) {
        auto icon = reinterpret_cast<HICON>(SendMessageW(m_hwnd, WM_GETICON, ICON_SMALL, 0));
        if (icon) icon_drawn = DrawIconImage(graphics, icon, kIconX, kIconY);
    }
    m_title_text_rect.left = icon_drawn ? kTitleLeftWithIcon : kTitleLeft;
    m_title_text_rect.top = kTitleTop;
    // The title ends where the caption buttons begin, so its ellipsis is not drawn under them.
    m_title_text_rect.width = std::max(0, m_title_rect.width - m_title_text_rect.left);
    DrawSkinText(graphics, m_title_font, m_title_text, RectRecordToRectF(m_title_text_rect), true);
    if (!m_veil_off) FillSolidRect(graphics, ArgbColor(0, kVeilAlpha), 0, 0, Width(), Height());
}

bool SkinWindow::BackgroundImageAtWindowSize() const {
    if (!m_background_image) return false;
    UINT width = 0, height = 0;
    GdipGetImageWidth(m_background_image, &width);
    GdipGetImageHeight(m_background_image, &height);
    return static_cast<std::int32_t>(width) == m_window_rect.width &&
           static_cast<std::int32_t>(height) == m_window_rect.height;
}

void SkinWindow::DrawBackgroundImage(GpGraphics* /*graphics*/, HDC dc) {
    const std::int32_t width = m_window_rect.width;
    const std::int32_t height = m_window_rect.height;
    BackBuffer picture = CreateBackBuffer(width, height);
    if (m_background_colour != 0) {
        FillSolidRect(picture.graphics, m_background_colour, 0, 0, width, height);
    } else {
        if (!m_background_image && !m_background_bytes.empty()) {
            m_background_image = BytesToBitmap(m_background_bytes);
            // Bytes that give no picture (logged once by the decoder) are not tried again.
            if (!m_background_image) m_background_bytes.clear();
        }
        DrawNineGrid(picture.graphics, m_background_image, 0, 0, width, height, m_nine_grid_margins);
        if (m_background_flags & 1) {
            DrawImageAlpha(m_background_image, picture.graphics);
            // The colour is always 0 on this path, so the edges fade into nothing visible.
            FadeImageEdges(m_background_image, picture.graphics, m_background_colour);
        } else {
            DrawImageAlpha(m_background_image, picture.graphics, 0, 0, static_cast<float>(width),
                           static_cast<float>(height));
        }
    }
    AlphaBlendDc(dc, 0, 0, width, height, picture.dc, 0, 0, width, height,
                 static_cast<std::uint8_t>(255 - m_background_transparency), 0);
}
