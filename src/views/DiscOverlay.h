#pragma once
// DiscOverlay: the tone arm over the spinning disc (lifted while stopped, on the record while
// playing) and, while the pointer is over the record's middle, a dark circle with the caption.
// Threads: the UI thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "controls/Control.h"
#include "framework/FontSet.h"
#include "framework/OwnedBitmap.h"
#include "framework/SlotArray.h"

// The tone arm's pictures 1 and 2.
enum class DiscArm : std::size_t { Resting, Playing };
inline constexpr std::size_t kDiscArmCount = 2;

class DiscOverlay : public Control {
  public:
    DiscOverlay() = default;
    ~DiscOverlay() override;

    virtual bool Create(ObjectHandle parent, const RectRecord& rect, std::string_view caption, bool visible);
    // ANSI text; refreshes.
    virtual void SetCaption(std::string_view caption);
    // 1: the playing arm; anything else the resting arm. Refreshes.
    virtual void SetArm(std::int32_t playing);

    void OnMouseMove(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    void OnMouseLeave() override;
    void OnDestroy() override;

    std::int32_t Hover() const { return m_hover; }
    const std::string& Caption() const { return m_caption; }
    bool ArmPlaying() const { return m_arm == m_arm_images[DiscArm::Playing].get(); }

  private:
    GpBitmap* m_arm = nullptr;  // one of m_arm_images
    SlotArray<DiscArm, OwnedBitmap, kDiscArmCount> m_arm_images;
    FontSet m_font;
    std::string m_caption;
    std::int32_t m_hover = 0;
};
