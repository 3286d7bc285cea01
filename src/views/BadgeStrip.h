#pragma once
// BadgeStrip: four coloured caption badges of the transport bar (bit rate, file type, play count and
// "可视化"). Created hidden; clicking a badge raises event 141 with its number (1-4); the fourth stays
// lit while the visualisation panel is shown. Threads: the UI thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "controls/Control.h"
#include "controls/ViewEvents.h"  // ViewEvent::Badge
#include "framework/FontSet.h"

class BadgeStrip : public Control {
  public:
    static constexpr std::int32_t kVisualBadge = 4;  // "可视化"

    BadgeStrip() = default;
    ~BadgeStrip() override;

    // False when the strip exists already.
    virtual bool Create(ObjectHandle parent, const RectRecord& rect);
    // ANSI texts of badges 1-3; refreshes.
    virtual void SetCaptions(std::string_view bitrate, std::string_view extension, std::string_view play_count);
    virtual void SetVisualLit(bool lit);
    virtual std::int32_t Raise(ViewEvent event, std::int32_t value);

    void OnLeftDown(PointRecord point) override;
    void OnMouseMove(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    void OnMouseLeave() override;
    void OnDestroy() override;

    // The badge (1-4) whose rectangle strictly holds the point, 0 for none.
    static std::int32_t BadgeAt(PointRecord point);
    bool Lit(std::int32_t badge) const { return m_lit[static_cast<std::size_t>(badge)] != 0; }

    // The ANSI caption last given to badge 1, 2 or 3; "" for any other number.
    std::string Caption(std::int32_t badge) const;

  private:
    std::string m_bitrate, m_extension, m_play_count;
    FontSet m_font;
    std::array<std::int32_t, 5> m_lit{};  // [1]-[4]
    bool m_visual_lit = false;
};

// The main window's badge strip.
extern BadgeStrip MainBadgeStrip;
