#pragma once
// AlbumGridView: the album page's grid. It shows the songs of one group as album tiles (cover, album
// case, name; on hover the song count and the singer), holds every song of the group inside its
// album's tile so the rest of the program reads the chosen album's songs through it by item key,
// marks the playing album with "正在播放", raises ViewEvent 18 with the tile index when a tile is
// pressed, scrolls with its own ScrollBar and deletes a song from the database and from its tile.
// Tiles and songs are numbered from 1; 0 means none.
// Threads: the UI thread only, checked: fillers on other threads read the database there and hand the
// rows over (UiTaskQueue), so the tile array is never read while it is freed or grown.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controls/Control.h"
#include "controls/ScrollBar.h"
#include "controls/ViewEvents.h"  // ViewEvent::GridTilePressed
#include "framework/FontSet.h"
#include "framework/OwnedBitmap.h"
#include "framework/StoredPicture.h"
#include "library/SongRecords.h"  // SongEntry: one song of a tile
#include "views/TileCoverCache.h"
#include "views/TileCoverDecoder.h"
#include "views/TileSongs.h"

// One album.
struct AlbumTile {
    AlbumTile() = default;
    // A copy holds a cover of its own (a clone; null when cloning fails).
    AlbumTile(const AlbumTile& other);
    AlbumTile& operator=(const AlbumTile& other);
    AlbumTile(AlbumTile&&) = default;
    AlbumTile& operator=(AlbumTile&&) = default;
    ~AlbumTile() = default;

    OwnedBitmap cover;  // 105 x 97; null without a cover, and while it is being decoded
    // Where the cover comes from; none without one. The tile keeps no bytes of it.
    std::optional<StoredPicture> picture;
    std::string album;
    std::string singer;
    std::string table;
    TileSongs songs;
    std::int32_t number = 0;        // the ID of the tile's first song, as the group loader gives it
    std::int32_t name_height = -1;  // the album name's height in font A (pixels); -1 until measured
};

class AlbumGridView : public Control {
  public:
    AlbumGridView() = default;
    ~AlbumGridView() override;
    AlbumGridView(const AlbumGridView&) = delete;
    AlbumGridView& operator=(const AlbumGridView&) = delete;

    using Control::Create;
    using Control::Paint;

    void OnLeftDown(PointRecord point) override;
    void OnLeftUp(PointRecord point) override;
    void OnMouseMove(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    void OnDestroy() override;
    bool TakesWheel() const override { return true; }
    void OnWheel(std::int32_t notches) override;
    void OnMouseLeave() override;
    void OnChildEvent(ObjectHandle sender, const ControlEventRecord& record) override;

    // Control::Create (empty caption), the fonts, the hidden scroll bar along the right edge with the
    // grid as its listener, the dish and case images; one paint. Tile 130 x 130, spacing 5, background
    // white at alpha 1 unless given. False when Control::Create refuses.
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, std::optional<std::int32_t> tile_width = {},
                        std::optional<std::int32_t> tile_height = {}, std::optional<std::int32_t> spacing = {},
                        std::optional<ARGB> background = {}, bool visible = true);
    virtual bool IsValidAlbum(std::int32_t tile) const;
    virtual bool IsValidSong(std::int32_t tile, std::int32_t song) const;
    // Appends the song to the tile; false for a tile outside the grid.
    virtual bool AddSong(std::int32_t tile, const SongEntry& song);
    // Inserted at a position 1..count + 1 (the result), else appended (the result is the new count).
    // `number` is kept with the tile (the group loader passes the ID of the album's first song). The
    // cover is the picture decoded before (kept across clears), else it is read and decoded off the UI
    // thread once the view is on or near the tile (WantedPictures); without a UI task queue it is
    // decoded here.
    virtual std::int32_t AddAlbum(std::optional<std::int32_t> position, std::string_view table, std::string_view album,
                                  std::string_view singer, const std::optional<StoredPicture>& picture,
                                  std::int32_t number = 0);
    virtual void Paint(GpGraphics* graphics);
    virtual void SetPlayingAlbum(std::string_view album);
    virtual std::string SelectedName() const;
    virtual std::string SelectedSinger() const;
    virtual std::string SelectedTable() const;
    // The selected tile's first song's year; "未知" with no selected tile or no song.
    virtual std::string SelectedYear() const;
    // Song `song` (from 1) of the selected tile as it was added; none out of range.
    std::optional<SongEntry> SelectedSong(std::int32_t song) const;
    // The song of the selected tile by item key (see SongText, SongValue); "" / 0 out of range or for
    // another key.
    virtual std::string GetSongText(std::int32_t song, std::string_view key) const;
    virtual std::int32_t GetSongValue(std::int32_t song, std::string_view key) const;
    virtual bool IsValidTile(std::int32_t tile) const;
    virtual std::int32_t RaiseTileEvent(ViewEvent event, std::int32_t value);
    // 0 only returns the selected index; a tile makes it selected, hovered and the playing album; a
    // non-zero index naming no tile changes nothing. Returns the selected index.
    virtual std::int32_t Select(std::int32_t tile = 0);
    // After the tiles were loaded again: the tile of this album becomes the selected one (none when it
    // is gone or the name is empty) and no tile is hovered; the playing album stays.
    void ReselectAlbum(std::string_view album);
    virtual std::int32_t IndexOfCell(std::int32_t column, std::int32_t row) const;
    virtual RectF TileRect(std::int32_t column, std::int32_t row) const;
    virtual std::pair<std::int32_t, std::int32_t> CellOfIndex(std::int32_t tile) const;
    // A non-empty array replaces the tiles by a copy of it; with an empty one the array receives a copy
    // of the tiles. A copied tile holds a cover of its own.
    virtual void ExchangeTiles(std::vector<AlbumTile>& tiles);
    virtual void Update();
    virtual void UpdateScrollRange();
    // Frees every tile (their decoded covers stay in the cover cache); Update when redraw. Selection,
    // hover and playing album stay. Pictures queued for the tiles freed are no longer decoded.
    virtual void Clear(bool redraw = false);
    // Deletes the song's database row and, on success, the song from the tile (the tile stays); tile 0
    // deletes the row alone. A tile outside the grid gives false; a refused table name or a database
    // error shows a balloon, changes nothing and gives false.
    virtual bool DeleteSong(std::string_view table, std::int32_t id, std::int32_t tile, std::int32_t song);
    // The rating (SongEntry::pj) of the song of that group table and ID, in whichever tile holds it;
    // nothing is redrawn (a tile does not show ratings). False when no tile holds the song.
    bool SetSongRating(std::string_view table, std::int32_t id, std::int32_t pj);
    virtual std::int32_t AlbumCount() const;
    virtual std::int32_t SongCount() const;
    virtual std::int32_t SelectedSongCount() const;
    // The first tile whose album equals the name byte for byte; 0 when none.
    virtual std::int32_t FindAlbum(std::string_view album) const;
    // Only refreshes: the grid draws nothing in this colour, so it is not kept.
    virtual void SetColour(ARGB colour);
    // The pictures of the tiles still waiting for their cover, each once: those of the tiles on screen in
    // tile order, then those of the rows within half a view's height above and below, nearest the view
    // first. The tiles further away want nothing until a scroll brings the view near them.
    std::vector<StoredPicture> WantedPictures() const;

    // --- State queries ------------------------------------------------------------------------------
    // The tiles in grid order (tile n is element n - 1).
    const std::vector<AlbumTile>& Tiles() const { return m_tiles; }
    // Tiles per row, at least 1.
    std::int32_t Columns() const { return m_columns; }
    // The tile under the pointer; 0 or negative: none.
    std::int32_t HoveredTile() const { return m_hover; }
    // The album that carries the "正在播放" badge.
    const std::string& PlayingAlbum() const { return m_playing_album; }
    // The grid's own bar along its right edge; its value is the scroll offset in pixels, and a value
    // set on it repaints the grid as a drag does.
    ScrollBar& GetScrollBar() { return m_scroll_bar; }

  private:
    // Decoded tile pictures kept over clears: enough for the albums of a large library.
    static constexpr std::size_t kKeptCovers = 1000;

    std::vector<AlbumTile> m_tiles;
    TileCoverCache m_cover_cache{kKeptCovers};
    // Made by Create; tiles whose picture it decodes show none until it is done.
    std::unique_ptr<TileCoverDecoder> m_cover_decoder;
    ScrollBar m_scroll_bar;
    std::int32_t m_tile_width = 130;
    std::int32_t m_tile_height = 130;
    std::int32_t m_spacing = 5;
    ARGB m_background = 0x01FFFFFF;
    std::int32_t m_columns = 1;  // at least 1
    std::int32_t m_hover = 0;    // 0 or negative: none
    FontSet m_font_a;
    FontSet m_font_b;
    OwnedBitmap m_dish_image;
    OwnedBitmap m_frame_image;
    std::int32_t m_selected = 0;
    std::string m_playing_album;
    DWORD m_thread = 0;         // the creating thread; 0 before Create
    bool m_moving_bar = false;  // the wheel is setting the scroll bar's value; Update repaints after

    // A filler on another thread is a programmer error: the grid belongs to the thread that created it.
    void CheckThread() const;
    void FreeTiles();
    // A picture decoded off the UI thread goes to the cover cache and every tile still waiting for it.
    void TakeDecodedCover(const StoredPicture& picture, OwnedBitmap cover);
    // The decoder's queue follows the tiles and the view (soon, once per UI turn).
    void RescheduleCovers();
};

// The album page's grid at (0, 50, 562, 467) on the main window.
extern AlbumGridView MainAlbumGrid;
