/*
 * Wraps the GDI+ flat API for the shared drawing operations: each function creates its brush,
 * attributes or temporary bitmap, draws, then releases what it made, so no GDI+ object outlives a
 * call. DrawImageAlpha and DrawNineGrid get constant transparency from AlphaScaleAttributes, which
 * only scales alpha, and fall back on ImageSize for the source size. AlphaBlendDc goes to GDI
 * through the pointer resolved at start-up instead of GDI+.
 */
#include "framework/Drawing.h"

#include "framework/Toolkit.h"

namespace {

constexpr float kPercent = 100.0f;
constexpr std::int32_t kFadeStrip = 50;  // pixels

// Image attributes whose colour matrix scales alpha by `scale` (identity otherwise); null on failure.
GpImageAttributes* AlphaScaleAttributes(float scale) {
    GpImageAttributes* attributes = nullptr;
    if (GdipCreateImageAttributes(&attributes) != Ok) return nullptr;
    ColorMatrix matrix{};
    // The 5x5 matrix starts as identity so colour and translation pass unchanged; the alpha
    // diagonal then multiplies each pixel's alpha, e.g. scale 0.7 turns alpha 200 into 140.
    for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
    matrix.m[3][3] = scale;
    GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeDefault, TRUE, &matrix, nullptr,
                                      ColorMatrixFlagsDefault);
    return attributes;
}

void ImageSize(GpImage* image, INT* width, INT* height) {
    UINT w = 0;
    UINT h = 0;
    if (image) {
        GdipGetImageWidth(image, &w);
        GdipGetImageHeight(image, &h);
    }
    *width = static_cast<INT>(w);
    *height = static_cast<INT>(h);
}

}  // namespace

bool FillSolidRect(GpGraphics* graphics, ARGB colour, std::optional<std::int32_t> x, std::optional<std::int32_t> y,
                   std::int32_t width, std::int32_t height) {
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(colour, &brush);
    const GpStatus status = GdipFillRectangleI(graphics, brush, x.value_or(0), y.value_or(0), width, height);
    if (brush) GdipDeleteBrush(brush);
    return status == Ok;
}

bool DrawImageAlpha(GpImage* image, GpGraphics* graphics, float dst_x, float dst_y, std::optional<float> dst_width,
                    std::optional<float> dst_height, float src_x, float src_y, std::optional<float> src_width,
                    std::optional<float> src_height, std::int32_t transparency) {
    INT iw = 0;
    INT ih = 0;
    ImageSize(image, &iw, &ih);
    // A given size is cut to whole pixels before use (12.9 becomes 12); an absent one takes the
    // image's side from ImageSize, which is 0 for a null image.
    const auto whole = [](std::optional<float> given, INT own) {
        return given ? static_cast<float>(static_cast<INT>(*given)) : static_cast<float>(own);
    };
    // Transparency is inverted into an alpha scale: 30 gives (100 - 30) / 100 = 0.7 and 100 gives
    // 0; at 0 or below no attributes are made and the image draws opaque.
    GpImageAttributes* attributes =
        transparency > 0 ? AlphaScaleAttributes((kPercent - static_cast<float>(transparency)) / kPercent) : nullptr;
    const GpStatus status =
        GdipDrawImageRectRect(graphics, image, dst_x, dst_y, whole(dst_width, iw), whole(dst_height, ih), src_x, src_y,
                              whole(src_width, iw), whole(src_height, ih), UnitPixel, attributes, nullptr, nullptr);
    if (attributes) GdipDisposeImageAttributes(attributes);
    return status == Ok;
}

void DrawNineGrid(GpGraphics* graphics, GpImage* image, std::optional<std::int32_t> x_arg,
                  std::optional<std::int32_t> y_arg, std::int32_t width, std::int32_t height, const RectRecord& margins,
                  std::int32_t opacity) {
    const INT x = x_arg.value_or(0);
    const INT y = y_arg.value_or(0);
    const INT w = width;
    const INT h = height;
    const INT l = margins.left;
    const INT t = margins.top;
    // The width and height fields carry the right and bottom margins here, not a size.
    const INT r = margins.width;
    const INT b = margins.height;
    INT iw = 0;
    INT ih = 0;
    ImageSize(image, &iw, &ih);
    // Unlike DrawImageAlpha, this percentage is the opacity itself: 60 scales alpha by 0.6.
    GpImageAttributes* attributes =
        opacity > 0 ? AlphaScaleAttributes(static_cast<float>(opacity) / kPercent) : nullptr;

    struct Piece {
        INT dx, dy, dw, dh, sx, sy, sw, sh;
    };
    // Each piece maps a destination cell to its source cell; e.g. a 30x30 image with 10-pixel
    // margins drawn at 100x50 sends its 10x10 centre to an 80x30 cell and its top edge to 80x10,
    // while the four 10x10 corners stay unscaled.
    const Piece pieces[9] = {
        {x, y, l, t, 0, 0, l, t},                                            // top-left
        {x + l, y, w - l - r, t, l, 0, iw - l - r, t},                       // top
        {x + w - r, y, r, t, iw - r, 0, r, t},                               // top-right
        {x, y + t, l, h - t - b, 0, t, l, ih - t - b},                       // left
        {x + l, y + t, w - l - r, h - t - b, l, t, iw - l - r, ih - t - b},  // centre
        {x + w - r, y + t, r, h - t - b, iw - r, t, r, ih - t - b},          // right
        {x, y + h - b, l, b, 0, ih - b, l, b},                               // bottom-left
        {x + l, y + h - b, w - l - r, b, l, ih - b, iw - l - r, b},          // bottom
        {x + w - r, y + h - b, r, b, iw - r, ih - b, r, b},                  // bottom-right
    };
    for (const Piece& p : pieces) {
        GdipDrawImageRectRectI(graphics, image, p.dx, p.dy, p.dw, p.dh, p.sx, p.sy, p.sw, p.sh, UnitPixel, attributes,
                               nullptr, nullptr);
    }
    if (attributes) GdipDisposeImageAttributes(attributes);
}

void FadeImageEdges(GpImage* image, GpGraphics* graphics, ARGB colour) {
    INT iw = 0;
    INT ih = 0;
    ImageSize(image, &iw, &ih);
    // The gradient starts at the same colour with alpha 0, so each strip runs from fully
    // transparent to the colour's own alpha.
    const ARGB clear = MakeArgb(0, ColourRed(colour), ColourGreen(colour), ColourBlue(colour));
    const struct {
        GpRect rect;
        GpLinearGradientMode mode;
    } strips[2] = {
        {GpRect{iw - kFadeStrip, 0, kFadeStrip, ih}, LinearGradientModeHorizontal},
        {GpRect{0, ih - kFadeStrip, iw, kFadeStrip}, LinearGradientModeVertical},
    };
    for (const auto& strip : strips) {
        GpLineGradient* brush = nullptr;
        GdipCreateLineBrushFromRectI(&strip.rect, clear, colour, strip.mode, WrapModeTile, &brush);
        GdipFillRectangleI(graphics, brush, strip.rect.X, strip.rect.Y, strip.rect.Width, strip.rect.Height);
        if (brush) GdipDeleteBrush(brush);
    }
}

void AlphaBlendDc(HDC dst, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, HDC src,
                  std::int32_t src_x, std::int32_t src_y, std::int32_t src_width, std::int32_t src_height,
                  std::uint8_t constant_alpha, std::uint8_t alpha_format) {
    if (!AlphaBlendPtr) return;
    // BlendFlags must be 0; with AC_SRC_ALPHA the constant alpha still multiplies each pixel's
    // alpha, so 255 leaves the pixels' own alpha in effect.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, constant_alpha, alpha_format};
    AlphaBlendPtr(dst, x, y, width, height, src, src_x, src_y, src_width, src_height, blend);
}

bool DrawIconImage(GpGraphics* graphics, HICON icon, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                   std::optional<std::int32_t> height) {
    GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromHICON(icon, &bitmap) != Ok || !bitmap) return false;
    // Absent sizes draw at 16 x 16 pixels, whatever the icon's own size.
    const GpStatus status = GdipDrawImageRectI(graphics, bitmap, x, y, width.value_or(16), height.value_or(16));
    GdipDisposeImage(bitmap);
    return status == Ok;
}
