#pragma once
// AlbumInfoHeader: the header of the main window's song-list page (the song list lies over its lower
// part). It shows what the list holds: an album (its cover from the picture cache, title, singer and
// year), the liked songs or all songs, the song count, the boxes "全部播放" and "添加到播放列队", and for an
// album the links "返回" and "下一张" (or "到尾了" after the last album). Presses reach the owner as
// ViewEvent 1000 with 1 (back), 2 (next) or 4 (add the page to the queue).
// Threads: the UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "controls/Control.h"
#include "controls/ViewEvents.h"  // ViewEvent::Header
#include "framework/FontSet.h"
#include "framework/OwnedBitmap.h"
#include "framework/SlotArray.h"

// The header's fonts 1 to 4, by use: the title and the list's caption; the subtitle, the year and the
// links; the boxes' captions; "到尾了".
enum class HeaderFont : std::size_t { Title, Text, Box, LastAlbum };
inline constexpr std::size_t kHeaderFontCount = 4;

enum class HeaderKind : std::int32_t {
    Album = 0,
    Liked = 1,
    All = 2,
};

// The values of the header's ViewEvent (ViewEvent::Header).
enum class HeaderEventValue : std::int32_t {
    Back = 1,
    Next = 2,
    AddToQueue = 4,
};

// The number a HeaderEventValue travels as (the event's value a), and the value read back from it; a
// number listed nowhere above matches no name.
constexpr std::int32_t HeaderEventCode(HeaderEventValue value) {
    return static_cast<std::int32_t>(value);
}
constexpr HeaderEventValue AsHeaderEventValue(std::int32_t code) {
    return static_cast<HeaderEventValue>(code);
}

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

    // Control::Create (not focusable), the fonts, the frame and arrow images; kind Album; one paint.
    virtual bool Create(ObjectHandle parent, const RectRecord& rect);
    // The page's contents: an album (its cover read from the picture cache under the singer's name),
    // the liked songs or all songs; the count shown before "首". Clears "到尾了"; repaints.
    virtual void SetGroup(std::string_view singer, std::string_view title, std::string_view year,
                          std::string_view count_text, HeaderKind kind = HeaderKind::Album);
    virtual void SetCountText(std::string_view text);
    // "下一张" reads "到尾了" until the next SetGroup.
    virtual void MarkLastAlbum();
    // The count text last given (code page 936).
    virtual std::string CountText() const;
    // What the page shows, as the last SetGroup gave it.
    HeaderKind Kind() const { return m_kind; }
    // The texts as the last SetGroup gave them (code page 936): the album title or the page's name, the
    // singer or where the songs come from, the album's year.
    const std::string& Title() const { return m_title; }
    const std::string& Subtitle() const { return m_subtitle; }
    const std::string& Year() const { return m_year; }
    // "下一张" reads "到尾了".
    bool IsLastAlbum() const { return m_last_album; }
    // The link drawn shaded, named by the value its press raises (Back or Next); none for neither.
    std::optional<HeaderEventValue> HoveredLink() const { return m_hovered_link; }

  private:
    SlotArray<HeaderFont, FontSet, kHeaderFontCount> m_fonts;
    std::string m_subtitle;
    OwnedBitmap m_frame_image;
    OwnedBitmap m_cover;  // 120 x 120; null for none
    std::string m_title;
    std::string m_year;
    OwnedBitmap m_next_arrow;
    OwnedBitmap m_back_arrow;
    std::optional<HeaderEventValue> m_hovered_link;
    bool m_last_album = false;
    std::string m_count;
    HeaderKind m_kind = HeaderKind::Album;
};

// The main window's list-page header at (0, 0, 562, 517) on the song page.
extern AlbumInfoHeader MainAlbumHeader;
