#pragma once
// RecommendPanel: a banner naming the local-song list, whether it plays, and a recommendation line.
// The main program builds the object and tells it when playing starts and stops, but never creates
// its window. Threads: the UI thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "controls/Control.h"
#include "framework/FontSet.h"
#include "framework/OwnedBitmap.h"
#include "framework/SlotArray.h"

// The panel's fonts 1 to 3, by use: the title line, the song count, the recommendation line.
enum class RecommendFont : std::size_t { Title, Count, Recommendation };
inline constexpr std::size_t kRecommendFontCount = 3;

// The panel's pictures 1 to 4, by use: beside the title; the top-right corner, resting and under the
// pointer; beside the recommendation line (skin entries in RecommendPanel.cpp).
enum class RecommendImage : std::size_t { Title, Corner, CornerHover, Recommendation };
inline constexpr std::size_t kRecommendImageCount = 4;

class RecommendPanel : public Control {
  public:
    RecommendPanel() = default;
    ~RecommendPanel() override;

    virtual bool Create(ObjectHandle parent, const RectRecord& rect);
    virtual void SetSongName(std::string_view name);
    virtual void SetPlaying(bool playing);
    virtual void SetCount(std::int32_t count);

    void OnLeftDown(PointRecord point) override;
    void OnMouseMove(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    void OnMouseLeave() override;
    void OnDestroy() override;

    bool Playing() const { return m_playing; }
    // The two lines the panel shows (ANSI).
    std::string TitleLine() const;
    std::string RecommendLine() const;

  private:
    SlotArray<RecommendFont, FontSet, kRecommendFontCount> m_fonts;
    SlotArray<RecommendImage, OwnedBitmap, kRecommendImageCount> m_images;
    std::int32_t m_top_hover = 0;
    std::int32_t m_bottom_hover = 0;
    std::int32_t m_count = 0;
    bool m_playing = false;
    std::string m_song_name;
};

// Built by the main program; its window is never created.
extern RecommendPanel MainRecommendPanel;
