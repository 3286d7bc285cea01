#pragma once
// DiscPanel: the now-playing panel. In cover mode (0) the song's picture fills the panel and, under
// the pointer, two dark bars show the sound quality, the artist and whether the song is liked; in
// record mode (1) the panel draws a turntable with its own SpinningDisc and DiscOverlay, which are
// members here but siblings of the panel on its parent. Raises no events of its own.
// Threads: the UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "controls/Control.h"
#include "framework/FontSet.h"
#include "framework/OwnedBitmap.h"
#include "framework/SlotArray.h"
#include "views/DiscOverlay.h"
#include "views/SpinningDisc.h"

// A cover's pictures for the panel, decoded ahead: the picture at the panel's size for the cover
// view, and at SpinningDisc::kPictureSize a side for the record.
struct DiscPictures {
    OwnedBitmap panel;
    OwnedBitmap disc;
};
// Both drawn from the cover's one decoded picture (not null), the panel's at panel_width x
// panel_height (at the picture's size when either is 0). Threads: any.
DiscPictures MakeDiscPictures(GpImage* picture, std::int32_t panel_width, std::int32_t panel_height);

// The panel's two looks: the cover alone, or the spinning record with its arm over it.
enum class DiscViewMode : std::int32_t { Cover = 0, Disc = 1 };

// The panel's pictures 1 to 7, by use: the cover; the rating mark, not liked and liked; the record
// player's knob while stopped; the platter; the light shown while playing; the knob while playing
// (skin entries in DiscPanel.cpp; the cover is replaced by each song's).
enum class DiscImage : std::size_t { Cover, NotLiked, Liked, KnobStopped, Platter, Light, KnobPlaying };
inline constexpr std::size_t kDiscImageCount = 7;

class DiscPanel : public Control {
  public:
    DiscPanel() = default;
    ~DiscPanel() override;

    // caption (ANSI) under the picture; mode 0 cover, anything else record. False when the control
    // cannot be made.
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, std::string_view caption, DiscViewMode mode);
    // A new picture (empty: the skin's "\icons\logo2.png"), the caption, the rating (5 = liked) and
    // the sound quality in kbps; refreshes.
    virtual void SetCover(std::span<const std::uint8_t> picture, std::string_view caption, std::int32_t rating,
                          std::int32_t kbps);
    // The same for a cover whose pictures were decoded ahead; the panel takes them over.
    void SetCoverPictures(DiscPictures pictures, std::string_view caption, std::int32_t rating, std::int32_t kbps);
    virtual void SetViewMode(DiscViewMode mode);
    // Playing, or (absent too) stopped.
    virtual void SetPlaying(bool playing = false);

    void Draw(GpGraphics* graphics) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnDestroy() override;

    const std::string& Caption() const { return m_caption; }
    std::int32_t Rating() const { return m_rating; }
    std::int32_t Kbps() const { return m_kbps; }
    DiscViewMode ViewMode() const { return m_view_mode; }
    bool Playing() const { return m_playing; }
    SpinningDisc& Disc() { return m_disc; }
    DiscOverlay& Overlay() { return m_overlay; }

  private:
    SlotArray<DiscImage, OwnedBitmap, kDiscImageCount> m_images;
    std::int32_t m_hover = 0;
    FontSet m_font;
    std::string m_caption;
    std::int32_t m_rating = 0;
    std::int32_t m_kbps = 0;
    DiscViewMode m_view_mode = DiscViewMode::Cover;
    GpBitmap* m_knob = nullptr;  // the stopped or the playing knob of m_images
    bool m_playing = false;
    SpinningDisc m_disc;
    DiscOverlay m_overlay;
};

// The main window's now-playing panel.
extern DiscPanel MainDiscPanel;
