#pragma once
// SpinningDisc: the playing song's picture as a circular record that turns one degree per 50 ms tick
// (timer 3003) while the song plays, with a gloss over a real picture. Sits beside DiscPanel on the
// panel's parent. Threads: the UI thread only.

#include <cstdint>
#include <optional>
#include <span>

#include "controls/Control.h"
#include "framework/OwnedBitmap.h"

// The output of RotatedBounds: the box (pixels) that holds a rotated w x h image.
struct RotatedSize {
    float width = 0;
    float height = 0;
};
// (w - 1)|cos t| + (h - 1)|sin t| by (w - 1)|sin t| + (h - 1)|cos t|, t in degrees.
RotatedSize RotatedBounds(float width, float height, float angle);
// A new 32-bit premultiplied bitmap of `size` (absent: RotatedBounds of the
// image) holding the image rotated by `angle` degrees about its centre, centred. Interpolation 0
// means high-quality bicubic. Null when the bitmap cannot be made.
OwnedBitmap RotateImage(float angle, std::optional<RotatedSize> size, std::optional<std::int32_t> interpolation,
                        GpImage* image);
// The same drawing into a bitmap of `size` (cleared to transparent first): its pixels are those of
// RotateImage's new bitmap.
void DrawRotatedImage(GpBitmap* bitmap, float angle, RotatedSize size, std::optional<std::int32_t> interpolation,
                      GpImage* image);

class SpinningDisc : public Control {
  public:
    static constexpr std::int32_t kTimerKey = 3003;
    static constexpr std::uint32_t kTimerMs = 50;
    static constexpr std::int32_t kPictureSize = 156;

    using Control::Paint;

    SpinningDisc() = default;
    ~SpinningDisc() override;

    virtual bool Create(ObjectHandle parent, const RectRecord& rect, std::span<const std::uint8_t> picture,
                        bool visible);
    // A new picture (empty: the skin's "\a\logo.png", drawn without gloss); not repainted here.
    // Answers the picture, which the disc keeps owning.
    virtual GpBitmap* SetCover(std::span<const std::uint8_t> picture);
    // A picture decoded ahead (kPictureSize a side; real: a cover, drawn with gloss), taken over.
    GpBitmap* SetCoverPicture(OwnedBitmap picture, bool real);
    // Not stopped: the turning starts; stopped: it stops and the disc refreshes.
    virtual void SetStopped(bool stopped);
    virtual void Paint(GpGraphics* graphics, std::int32_t angle, GpImage* picture);

    void Draw(GpGraphics* graphics) override;
    void OnTimer(std::int32_t key, std::int32_t value) override;
    // After its first tick the angle goes round in 360: of many ticks missed, one turn and the
    // remainder are enough.
    void OnTimerCatchUp(std::int32_t key, std::int32_t value, std::uint64_t ticks) override;
    void OnDestroy() override;

    std::int32_t Angle() const { return m_angle; }
    std::int32_t RealPicture() const { return m_real_picture; }
    bool Turning() const { return m_turning; }

  private:
    // The picture drawn into a new width x height bitmap, as the disc's texture.
    static OwnedBitmap NewSquare(GpImage* picture, INT width, INT height);
    // The own picture's square and the bitmap its turned copy is drawn into, kept while the picture
    // and the size stay (null when they cannot be made).
    GpBitmap* KeptSquare(INT width, INT height);
    GpBitmap* KeptTurned(INT width, INT height);
    void ReleaseKept();

    std::int32_t m_angle = 0;
    OwnedBitmap m_picture;  // 156 x 156
    OwnedBitmap m_gloss;    // 150 x 150
    OwnedBitmap m_square;   // m_square_width x m_square_height (see KeptSquare)
    OwnedBitmap m_turned;   // the same size
    INT m_square_width = 0;
    INT m_square_height = 0;
    std::int32_t m_real_picture = 0;
    bool m_turning = false;
};
