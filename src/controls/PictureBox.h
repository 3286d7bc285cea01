#pragma once
// PictureBox: a control that shows one image, stretched over the control, or cropped to a circle
// (shape 1: the ellipse inside a 5-pixel margin of the creation rectangle, the image tiled at its own
// size from the control's origin) with an optional ring on its edge. The box owns its image.
// Not focusable; raises no event of its own.
// Threads: the UI thread only.

#include <cstdint>
#include <optional>

#include "controls/Control.h"
#include "framework/OwnedBitmap.h"

inline constexpr std::int32_t kPictureCircle = 1;

class PictureBox : public Control {
  public:
    PictureBox() = default;
    ~PictureBox() override;

    void Draw(GpGraphics* graphics) override;
    void OnDestroy() override;

    // --- Own operations -----------------------------------------------------------------------------
    // Control::Create (empty caption, not focusable); the box takes `image` over (also when creation
    // fails, when it is disposed). Paints without presenting. False when the control exists already.
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, GpImage* image, std::optional<bool> visible,
                        std::int32_t shape, ARGB ring_colour);
    // Disposes the current image and takes `image` over; Refresh when asked.
    virtual void SetImage(GpImage* image, bool refresh);

  private:
    OwnedImage m_image;
    std::int32_t m_shape = 0;
    ARGB m_ring_colour = 0;  // 0: no ring
    RectRecord m_creation_rect;
};
