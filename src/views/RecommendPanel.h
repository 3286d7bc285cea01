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
    std::array<FontSet, 4> m_fonts;       // [1]-[3]
    std::array<OwnedBitmap, 5> m_images;  // [1]-[4]
    std::int32_t m_top_hover = 0;
    std::int32_t m_bottom_hover = 0;
    std::int32_t m_count = 0;
    bool m_playing = false;
    std::string m_song_name;
};

// Built by the main program; its window is never created.
extern RecommendPanel MainRecommendPanel;
