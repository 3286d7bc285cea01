/*
 * Shows a cover picture clipped to a circle that turns while a timer runs. Create, SetCover and
 * SetCoverPicture put the picture in m_picture, with the skin logo standing in when no bytes are
 * given, and drop the bitmaps kept from earlier frames. Each Draw calls Paint, which copies the
 * picture into a kept square bitmap and rotates that into a second kept bitmap by m_angle degrees.
 * Paint then fills an ellipse with the result through a texture brush, while OnTimer advances
 * m_angle and refreshes. A picture other than the disc's own gets fresh bitmaps each call.
 */
#include "views/SpinningDisc.h"

#include <cmath>

#include "framework/SkinResources.h"

namespace {

constexpr float kPi = 3.1415926535f;

// Sets real to 1 when the given bytes were used and to 0 when the logo stood in. fallback lives
// until the function ends, so the span pointing at it stays valid through BytesToBitmap.
OwnedBitmap PictureOrLogo(std::span<const std::uint8_t> picture, std::int32_t& real) {
    real = 1;
    orvo::Bytes fallback;
    if (picture.empty()) {
        fallback = GetSkinFile("\\a\\logo.png");
        picture = fallback;
        real = 0;
    }
    return OwnedBitmap(BytesToBitmap(picture, SpinningDisc::kPictureSize, SpinningDisc::kPictureSize));
}

}  // namespace

// Gives the bounds of a width x height box turned by angle degrees, measured from edge pixel to
// edge pixel. For example, 100 x 50 gives 99 x 49 at 0 degrees and 49 x 99 at 90.
RotatedSize RotatedBounds(float width, float height, float angle) {
    const float t = angle * kPi / 180.0f;
    const float c = std::fabs(std::cos(t));
    const float s = std::fabs(std::sin(t));
    return RotatedSize{(width - 1) * c + (height - 1) * s, (width - 1) * s + (height - 1) * c};
}

OwnedBitmap RotateImage(float angle, std::optional<RotatedSize> size, std::optional<std::int32_t> interpolation,
                        GpImage* image) {
    UINT image_width = 0, image_height = 0;
    GdipGetImageWidth(image, &image_width);
    GdipGetImageHeight(image, &image_height);
    const RotatedSize out =
        size.value_or(RotatedBounds(static_cast<float>(image_width), static_cast<float>(image_height), angle));
    const auto out_width = static_cast<INT>(out.width);
    const auto out_height = static_cast<INT>(out.height);
    GpBitmap* bitmap = nullptr;
    // A non-positive target size or a failed allocation gives a null bitmap, which Paint treats as
    // no rotation.
    if (out_width <= 0 || out_height <= 0 ||
        GdipCreateBitmapFromScan0(out_width, out_height, 0, PixelFormat32bppPARGB, nullptr, &bitmap) != Ok) {
        return nullptr;
    }
    DrawRotatedImage(bitmap, angle, out, interpolation, image);
    return OwnedBitmap(bitmap);
}

void DrawRotatedImage(GpBitmap* bitmap, float angle, RotatedSize size, std::optional<std::int32_t> interpolation,
                      GpImage* image) {
    UINT image_width = 0, image_height = 0;
    GdipGetImageWidth(image, &image_width);
    GdipGetImageHeight(image, &image_height);
    REAL dpi_x = 96, dpi_y = 96;
    GdipGetImageHorizontalResolution(image, &dpi_x);
    GdipGetImageVerticalResolution(image, &dpi_y);
    GdipBitmapSetResolution(bitmap, dpi_x, dpi_y);
    GpGraphics* graphics = nullptr;
    if (GdipGetImageGraphicsContext(bitmap, &graphics) != Ok) return;
    // Cleared to transparent because a kept target is reused every frame and would otherwise still
    // hold the previous angle's pixels.
    GdipGraphicsClear(graphics, 0);
    if (interpolation) {
        const auto mode = *interpolation == 0 ? InterpolationModeHighQualityBicubic
                                              : static_cast<GpInterpolationMode>(*interpolation);
        GdipSetInterpolationMode(graphics, mode);
    }
    const float half_w = size.width / 2, half_h = size.height / 2;
    // Each transform is prepended, so points pass through them last to first. The image is centred
    // in the target, shifted so the target's centre is the origin, rotated, and shifted back,
    // which turns it about the target's centre.
    GdipTranslateWorldTransform(graphics, half_w, half_h, MatrixOrderPrepend);
    GdipRotateWorldTransform(graphics, angle, MatrixOrderPrepend);
    GdipTranslateWorldTransform(graphics, -half_w, -half_h, MatrixOrderPrepend);
    GdipTranslateWorldTransform(graphics, (size.width - static_cast<float>(image_width)) / 2,
                                (size.height - static_cast<float>(image_height)) / 2, MatrixOrderPrepend);
    GdipDrawImageRect(graphics, image, 0, 0, static_cast<REAL>(image_width), static_cast<REAL>(image_height));
    GdipResetWorldTransform(graphics);
    GdipDeleteGraphics(graphics);
}

SpinningDisc::~SpinningDisc() {
    Destroy();
}

bool SpinningDisc::Create(ObjectHandle parent, const RectRecord& rect, std::span<const std::uint8_t> picture,
                          bool visible) {
    if (!Control::Create(parent, rect, WideText(), false, visible)) return false;
    // The kept square was copied from the old picture, and KeptSquare rebuilds only when the size
    // changes, so it must go before m_picture changes.
    ReleaseKept();
    std::int32_t ignored = 0;
    m_picture = PictureOrLogo(picture, ignored);
    m_gloss.reset(BytesToBitmap(GetSkinFile("\\a\\mc.png"), 150, 150));
    // The real flag is dropped here, so a disc made by Create shows no gloss until SetCover or
    // SetCoverPicture reports a real picture.
    m_real_picture = 0;
    Control::Paint();
    return true;
}

GpBitmap* SpinningDisc::SetCover(std::span<const std::uint8_t> picture) {
    std::int32_t real = 0;
    OwnedBitmap made = PictureOrLogo(picture, real);
    return SetCoverPicture(std::move(made), real != 0);
}

GpBitmap* SpinningDisc::SetCoverPicture(OwnedBitmap picture, bool real) {
    ReleaseKept();
    m_picture = std::move(picture);
    m_real_picture = real ? 1 : 0;
    // The bitmap stays owned by the disc; the pointer lasts until the next cover change or
    // OnDestroy.
    return m_picture.get();
}

void SpinningDisc::SetStopped(bool stopped) {
    if (!stopped) {
        // m_turning records whether the timer was set.
        m_turning = SetTimer(kTimerKey, kTimerMs);
        return;
    }
    // The angle is kept, so a stopped disc stays where it was.
    KillTimer(kTimerKey);
    m_turning = false;
    Refresh();
}

void SpinningDisc::Paint(GpGraphics* graphics, std::int32_t angle, GpImage* picture) {
    const INT w = GetWidth(), h = GetHeight();
    if (w <= 0 || h <= 0 || !picture) return;
    // The disc's own picture and its turned copy are kept from frame to frame; another picture is
    // drawn with bitmaps of its own.
    const bool own = picture == m_picture.get();
    OwnedBitmap new_square;  // another picture's, freed after the frame
    if (!own) new_square = NewSquare(picture, w, h);
    GpBitmap* square = own ? KeptSquare(w, h) : new_square.get();
    if (!square) return;
    OwnedBitmap new_turned;
    GpBitmap* turned = nullptr;
    // At angle 0 the square is drawn unturned, and a null turned bitmap falls back to the square
    // as well.
    if (angle >= 1) {
        // The turned copy is the view's own size, so corners rotated outside it are cut off rather
        // than enlarging the bitmap.
        const RotatedSize size{static_cast<float>(w), static_cast<float>(h)};
        if (own) {
            turned = KeptTurned(w, h);
            if (turned) DrawRotatedImage(turned, static_cast<float>(angle), size, std::nullopt, square);
        } else {
            new_turned = RotateImage(static_cast<float>(angle), size, std::nullopt, square);
            turned = new_turned.get();
        }
    }
    GpTexture* brush = nullptr;
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    // The brush tiles a bitmap of exactly w x h from the origin, so the ellipse shows the picture
    // clipped to a circle.
    if (GdipCreateTexture(turned ? turned : square, WrapModeTile, &brush) == Ok) {
        GdipFillEllipse(graphics, brush, 0, 0, static_cast<REAL>(w), static_cast<REAL>(h));
        GdipDeleteBrush(brush);
    }
    if (m_real_picture == 1 && m_gloss) GdipDrawImageRect(graphics, m_gloss.get(), 3, 2, 150, 150);
}

OwnedBitmap SpinningDisc::NewSquare(GpImage* picture, INT width, INT height) {
    GpBitmap* square = nullptr;
    if (GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppPARGB, nullptr, &square) != Ok) return nullptr;
    OwnedBitmap owned(square);
    GpGraphics* square_graphics = nullptr;
    if (GdipGetImageGraphicsContext(square, &square_graphics) == Ok) {
        GdipSetSmoothingMode(square_graphics, SmoothingModeAntiAlias);
        // Copies the picture's top-left width x height pixels at 1:1, with no scaling. If no
        // graphics context is obtained, the bitmap is returned undrawn.
        GdipDrawImageRectRectI(square_graphics, picture, 0, 0, width, height, 0, 0, width, height, UnitPixel, nullptr,
                               nullptr, nullptr);
        GdipDeleteGraphics(square_graphics);
    }
    return owned;
}

GpBitmap* SpinningDisc::KeptSquare(INT width, INT height) {
    // Rebuilt when missing or when the view's size changed. ReleaseKept here also drops m_turned,
    // which keeps it the same size as the square even though KeptTurned checks only that it
    // exists. A failed NewSquare leaves m_square null, and the next frame tries again.
    if (!m_square || m_square_width != width || m_square_height != height) {
        ReleaseKept();
        m_square = NewSquare(m_picture.get(), width, height);
        m_square_width = width;
        m_square_height = height;
    }
    return m_square.get();
}

GpBitmap* SpinningDisc::KeptTurned(INT width, INT height) {
    if (!m_turned) {
        GpBitmap* turned = nullptr;
        // On failure m_turned stays null, so this frame draws unturned and the next frame tries
        // again.
        GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppPARGB, nullptr, &turned);
        m_turned.reset(turned);
    }
    return m_turned.get();
}

void SpinningDisc::ReleaseKept() {
    m_square.reset();
    m_turned.reset();
}

void SpinningDisc::Draw(GpGraphics* graphics) {
    Paint(graphics, m_angle, m_picture.get());
}

void SpinningDisc::OnTimer(std::int32_t key, std::int32_t) {
    if (key != kTimerKey) return;
    // The angle runs from 1 to 360 and wraps from 361 back to 1, so 360 is followed by 1; a
    // negative value restarts at 359.
    ++m_angle;
    if (m_angle < 0) m_angle = 359;
    if (m_angle == 361) m_angle = 1;
    Refresh();
}

void SpinningDisc::OnTimerCatchUp(std::int32_t key, std::int32_t value, std::uint64_t ticks) {
    // More than 720 missed ticks are cut to 360 plus their remainder mod 360, which keeps the same
    // position within m_angle's 360-step cycle. For example, 1000 becomes 640, and both are 280
    // past whole turns.
    if (key == kTimerKey && ticks > 720) ticks = 360 + ticks % 360;
    Control::OnTimerCatchUp(key, value, ticks);
}

void SpinningDisc::OnDestroy() {
    // The kept bitmaps, the cover and the gloss are all freed with the window.
    m_turning = false;
    ReleaseKept();
    m_picture.reset();
    m_gloss.reset();
}
