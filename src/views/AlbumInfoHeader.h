#pragma once
// AlbumInfoHeader: the header of the main window's song-list page (the song list lies over its lower
// part). It shows what the list holds: an album (its cover from the picture cache, title, singer and
// year), the liked songs or all songs, the song count, the boxes "全部播放" and "添加到播放列队", and for an
// album the links "返回" and "下一张" (or "到尾了" after the last album). Presses reach the owner as
// ViewEvent 1000 with 1 (back), 2 (next) or 4 (add the page to the queue).
// Threads: the UI thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "controls/Control.h"
#include "controls/ViewEvents.h"  // kHeaderEvent
#include "framework/FontSet.h"
#include "framework/OwnedBitmap.h"

enum HeaderKind : std::int32_t {
    kHeaderAlbum = 0,
    kHeaderLiked = 1,
    kHeaderAll = 2,
};

// The values of the header's ViewEvent (kHeaderEvent).
enum HeaderEventValue : std::int32_t {
    kHeaderBack = 1,
    kHeaderNext = 2,
    kHeaderAddToQueue = 4,
};

// Largest picture-cache file the header reads (bytes); a larger one gives no cover.
inline constexpr std::size_t kHeaderCoverLimit = std::size_t{64} << 20;

class AlbumInfoHeader : public Control {
  public:
    AlbumInfoHeader() = default;
    ~AlbumInfoHeader() override;
    AlbumInfoHeader(const AlbumInfoHeader&) = delete;
    AlbumInfoHeader& operator=(const AlbumInfoHeader&) = delete;

    using Control::Create;

    void OnLeftDown(PointRecord point) override;
    void OnMouseMove(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    void OnDestroy() override;

    // Control::Create (not focusable), the fonts, the frame and arrow images; kind 0; one paint.
    virtual bool Create(ObjectHandle parent, const RectRecord& rect);
    // The page's contents: kind 0 an album (its cover read from the picture cache under the singer's
    // name), 1 the liked songs, 2 all songs; the count shown before "首". Clears "到尾了"; repaints.
    virtual void SetGroup(std::string_view singer, std::string_view title, std::string_view year,
                          std::string_view count_text, std::int32_t kind = kHeaderAlbum);
    virtual void SetCountText(std::string_view text);
    // "下一张" reads "到尾了" until the next SetGroup.
    virtual void MarkLastAlbum();
    // The count text last given (code page 936).
    virtual std::string CountText() const;
    // What the page shows (HeaderKind), as the last SetGroup gave it.
    std::int32_t Kind() const { return m_kind; }

    std::array<FontSet, 4> m_fonts;
    std::string m_subtitle;
    OwnedBitmap m_frame_image;
    OwnedBitmap m_cover;  // 120 x 120; null for none
    std::string m_title;
    std::string m_year;
    OwnedBitmap m_next_arrow;
    OwnedBitmap m_back_arrow;
    std::int32_t m_hovered_link = 0;  // 0 none, 1 back, 2 next
    std::int32_t m_last_album = 0;
    std::string m_count;
    std::int32_t m_kind = kHeaderAlbum;

  private:
};

// The main window's list-page header at (0, 0, 562, 517) on the song page.
extern AlbumInfoHeader MainAlbumHeader;
