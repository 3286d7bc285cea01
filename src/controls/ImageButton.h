#pragma once
// ImageButton: a button drawn from skin images, one per mouse state (normal, hover, pressed), each
// stretched over the whole control. It raises no event of its own: the base turns the mouse codes
// into the click and press events. Focusable, so a click on it takes the keyboard focus.
// Threads: the UI thread only.

#include <cstdint>
#include <optional>
#include <span>

#include "controls/Control.h"
#include "framework/OwnedBitmap.h"

enum class ImageButtonState : std::int32_t {
    None = 0,  // not created
    Normal = 1,
    Hover = 2,
    Pressed = 3,
};

class ImageButton : public Control {
  public:
    ImageButton() = default;
    ~ImageButton() override;

    void OnLeftDown(PointRecord point) override;
    void OnLeftUp(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    void OnDestroy() override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;

    // Control::Create with an empty caption, focusable; the images decoded from the bytes (the pressed
    // picture is a second decoding of the normal bytes); paints and composes (nothing reaches the
    // screen).
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, std::span<const std::uint8_t> normal_image,
                        std::span<const std::uint8_t> hover_image = {}, bool visible = true, bool disabled = false);
    // Each non-empty argument replaces its picture (the pressed picture stays the one made at
    // creation), then Refresh.
    virtual void SetImages(std::span<const std::uint8_t> normal_image = {},
                           std::span<const std::uint8_t> hover_image = {});

    // --- State queries ------------------------------------------------------------------------------
    ImageButtonState ImageState() const { return m_image_state; }  // None when not created
    // Any of the three pictures is held (none before Create and after Destroy).
    bool HasImages() const { return m_normal_image || m_hover_image || m_pressed_image; }

  private:
    OwnedBitmap m_normal_image;
    OwnedBitmap m_hover_image;  // null without hover bytes (the normal picture is drawn)
    OwnedBitmap m_pressed_image;
    ImageButtonState m_image_state = ImageButtonState::None;
};
