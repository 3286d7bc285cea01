/*
 * Shows the albums of a group as a grid of tiles in MainAlbumGrid; each tile has a case, a cover
 * and a name, plus a shaded badge when it is hovered or playing. Tiles live in m_tiles and are
 * numbered from 1 in the public calls, from 0 in the vector. A tile's cell comes from its number
 * and m_columns, and its pixel rect from the cell and the scroll bar's value. Covers come from the
 * cache, from a decode on the spot, or from TileCoverDecoder, which asks WantedPictures for the
 * pictures near the view and hands each result to TakeDecodedCover. Mouse moves set the hover
 * tile, and a left press selects it and raises GridTilePressed.
 */
#include "views/AlbumGridView.h"

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "controls/ControlCompose.h"
#include "controls/ControlDrawing.h"
#include "framework/Drawing.h"
#include "framework/SkinResources.h"
#include "library/GroupSongRows.h"
#include "platform/kernel/Check.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Threads.h"
#include "views/ViewServices.h"

AlbumGridView MainAlbumGrid;

namespace {

using orvo::cp::Utf8ToAnsi;

// Covers are decoded and drawn at this size, whatever the tile size.
constexpr std::int32_t kCoverWidth = 105;
constexpr std::int32_t kCoverHeight = 97;
constexpr std::int32_t kWheelStep = 20;  // pixels per notch

// The clone lets each tile own its bitmap apart from the cache; a failed clone gives no cover.
OwnedBitmap CopyImage(const OwnedBitmap& image) {
    if (!image) return nullptr;
    GpImage* clone = nullptr;
    if (GdipCloneImage(image.get(), &clone) != Ok) return nullptr;
    return OwnedBitmap(static_cast<GpBitmap*>(clone));
}

}  // namespace

// Each copy gets its own clone of the cover, so freeing one tile never frees another tile's
// bitmap.
AlbumTile::AlbumTile(const AlbumTile& other)
    : cover(CopyImage(other.cover)),
      picture(other.picture),
      album(other.album),
      singer(other.singer),
      table(other.table),
      songs(other.songs),
      number(other.number),
      name_height(other.name_height) {}

AlbumTile& AlbumTile::operator=(const AlbumTile& other) {
    // Builds a full copy first, then moves it in; assigning a tile to itself does nothing.
    if (this != &other) *this = AlbumTile(other);
    return *this;
}

void AlbumGridView::CheckThread() const {
    // Until Create sets m_thread it is 0, and any thread passes.
    ORVO_CHECK(m_thread == 0 || m_thread == GetCurrentThreadId());
}

AlbumGridView::~AlbumGridView() {
    Destroy();
    FreeTiles();
}

bool AlbumGridView::Create(ObjectHandle parent, const RectRecord& rect, std::optional<std::int32_t> tile_width,
                           std::optional<std::int32_t> tile_height, std::optional<std::int32_t> spacing,
                           std::optional<ARGB> background, bool visible) {
    if (!Control::Create(parent, rect, WideText{}, true, visible, false)) return false;
    // Set only after the base control is made, so a failed Create leaves the thread unchecked.
    m_thread = GetCurrentThreadId();
    // The decoder gets three calls: which pictures to decode next, where each result goes, and how
    // one picture is decoded to 105 x 97.
    m_cover_decoder = std::make_unique<TileCoverDecoder>(
        [this] { return WantedPictures(); },
        [this](const StoredPicture& picture, OwnedBitmap cover) { TakeDecodedCover(picture, std::move(cover)); },
        [](const StoredPicture& picture) { return DecodeTilePicture(picture, kCoverWidth, kCoverHeight); });
    // Default tiles are 130 x 130 and 5 apart; width and height are kept at least 1 and the
    // spacing at least 0, because they are divided by below.
    m_tile_width = std::max(1, tile_width.value_or(130));
    m_tile_height = std::max(1, tile_height.value_or(130));
    m_spacing = std::max(0, spacing.value_or(5));
    m_background = background.value_or(MakeArgb(1, 255, 255, 255));
    // The number of whole columns that fit: a width of 560 with 130 + 5 gives 4, and a width too
    // small for one still gives 1.
    m_columns = std::max(1, rect.width / (m_tile_width + m_spacing));
    TextStyle style_b = MakeTextStyle(kTextAlignNear | kTextGlow, std::nullopt, 12, ArgbColor(0xD8D8));
    m_font_b = CreateFontSet(style_b);
    TextStyle style_a = MakeTextStyle(kTextAlignCentre | kTextBold, std::nullopt, 15, MakeArgb(255, 255, 255, 255));
    m_font_a = CreateFontSet(style_a);
    // Album names and singers wider than their tile end in an ellipsis instead of wrapping.
    DrawOnOneLineWithEllipsis(m_font_b);
    DrawOnOneLineWithEllipsis(m_font_a);
    // A 12-pixel bar along the right edge, hidden at first; it reports to this view, which gets
    // its events in OnChildEvent.
    m_scroll_bar.Create(Self(), RectRecord{rect.width - 12, 1, 12, rect.height - 1}, 0, 0, 0, std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, MakeArgb(40, 0, 0, 0),
                        false);
    m_scroll_bar.SetListener(Self());
    m_draw_covers_buffer = true;  // Paint clears the whole buffer to the background first
    const orvo::Bytes dish = GetSkinFile("\\icons\\dish.png");
    const orvo::Bytes frame = GetSkinFile("\\icons\\album.png");
    if (dish.empty() || frame.empty()) OrvoLog("views", "album grid: dish or case image missing from the skin");
    // A missing image is only logged, and the grid is still made.
    m_dish_image.reset(BytesToBitmap(dish));
    m_frame_image.reset(BytesToBitmap(frame));
    Paint(false, false);
    return true;
}

// --- Tiles and songs --------------------------------------------------------------------------------------

bool AlbumGridView::IsValidAlbum(std::int32_t tile) const {
    // Tiles are numbered from 1, so 0 or a number past the last tile is no album.
    return tile >= 1 && tile <= AlbumCount();
}

bool AlbumGridView::IsValidTile(std::int32_t tile) const {
    return IsValidAlbum(tile);
}

bool AlbumGridView::IsValidSong(std::int32_t tile, std::int32_t song) const {
    // Songs are numbered from 1 within their tile.
    return IsValidAlbum(tile) && song >= 1 && song <= static_cast<std::int32_t>(m_tiles[tile - 1].songs.size());
}

bool AlbumGridView::AddSong(std::int32_t tile, const SongEntry& song) {
    CheckThread();
    if (!IsValidAlbum(tile)) return false;
    m_tiles[tile - 1].songs.push_back(song);
    return true;
}

std::int32_t AlbumGridView::AddAlbum(std::optional<std::int32_t> position, std::string_view table,
                                     std::string_view album, std::string_view singer,
                                     const std::optional<StoredPicture>& picture, std::int32_t number) {
    CheckThread();
    AlbumTile tile;
    tile.number = number;
    tile.picture = picture;
    if (picture) {
        // A picture already in the cache is copied into the tile at once.
        if (const OwnedBitmap* kept = m_cover_cache.Find(*picture)) {
            tile.cover = CopyImage(*kept);
        } else if (!m_cover_decoder || !m_cover_decoder->Reschedule()) {
            OwnedBitmap cover = DecodeTilePicture(*picture, kCoverWidth, kCoverHeight);
            tile.cover = CopyImage(cover);
            m_cover_cache.Keep(*picture, std::move(cover));
        }
    }
    tile.album = std::string(album);
    tile.singer = std::string(singer);
    tile.table = std::string(table);
    // Positions 1 to count + 1 insert before that tile, so with 3 tiles, position 4 adds at the
    // end and returns 4. Any other position, or none, appends and returns the new count.
    if (position && *position >= 1 && *position <= AlbumCount() + 1) {
        m_tiles.insert(m_tiles.begin() + (*position - 1), std::move(tile));
        return *position;
    }
    m_tiles.push_back(std::move(tile));
    return AlbumCount();
}

void AlbumGridView::TakeDecodedCover(const StoredPicture& picture, OwnedBitmap cover) {
    CheckThread();
    bool taken = false;
    if (cover) {
        for (AlbumTile& tile : m_tiles) {
            // Only tiles still without a cover that show this picture get a copy; several tiles
            // can share one picture.
            if (tile.cover || tile.picture != picture) continue;
            tile.cover = CopyImage(cover);
            taken = true;
        }
    }
    // The result is cached even when no tile took it, but the grid repaints only when some tile
    // changed.
    m_cover_cache.Keep(picture, std::move(cover));
    if (taken) Refresh();
}

std::vector<StoredPicture> AlbumGridView::WantedPictures() const {
    // Rows from 0; the view shows rows first_row..last_row at least in part. The rows within half a
    // view's height above and below it are decoded ahead, so a scroll finds them ready; the others
    // wait until the view comes near them, so what a start costs follows the screen, not the library.
    const std::int64_t row_height = m_tile_height + m_spacing;
    const std::int64_t view_height = std::max(0, GetHeight());
    const std::int64_t top = m_scroll_bar.Value();
    const std::int64_t bottom = top + std::max<std::int64_t>(0, view_height - 1);
    // Worked: with rows 135 high and a view 400 high scrolled to 300, rows 2 to 5 show (pixels 300
    // to 699), and the near band runs from pixel 100 to 899, which is rows 0 to 6.
    const std::int64_t first_row = top / row_height;
    const std::int64_t last_row = bottom / row_height;
    const std::int64_t first_near = std::max<std::int64_t>(0, top - view_height / 2) / row_height;
    const std::int64_t last_near = (bottom + view_height / 2) / row_height;
    // Nearest the view first; of two rows as far from it, the one below (a grid is read downwards).
    const auto rank = [&](std::size_t i) {
        const auto row = static_cast<std::int64_t>(i) / m_columns;
        const std::int64_t distance = row < first_row ? first_row - row : row > last_row ? row - last_row : 0;
        // Rows in view sort first, then the rest by distance. At equal distance false sorts before
        // true, so a row below comes before one above, and the tile index settles any tie.
        return std::tuple(distance, row < first_row, i);
    };
    // Only tiles in the near band are examined; with 4 columns, rows 0 to 6 are tiles 0 to 27.
    const std::size_t begin = std::min(m_tiles.size(), static_cast<std::size_t>(first_near * m_columns));
    const std::size_t end = std::min(m_tiles.size(), static_cast<std::size_t>((last_near + 1) * m_columns));
    std::vector<std::size_t> order;
    for (std::size_t i = begin; i < end; ++i) {
        const AlbumTile& tile = m_tiles[i];
        // Tiles that already have a cover, or whose picture is already cached, are skipped.
        if (tile.picture && !tile.cover && !m_cover_cache.Contains(*tile.picture)) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
    std::vector<StoredPicture> wanted;
    // A picture shared by several tiles is asked for only once, at its best rank.
    std::set<StoredPicture> seen;
    for (const std::size_t i : order) {
        const StoredPicture& picture = *m_tiles[i].picture;
        if (seen.insert(picture).second) wanted.push_back(picture);
    }
    return wanted;
}

void AlbumGridView::RescheduleCovers() {
    if (m_cover_decoder) (void)m_cover_decoder->Reschedule();
}

void AlbumGridView::FreeTiles() {
    m_tiles.clear();
}

void AlbumGridView::Clear(bool redraw) {
    CheckThread();
    FreeTiles();
    // Tells the decoder that the set of wanted pictures has changed.
    RescheduleCovers();
    if (redraw) Update();
}

void AlbumGridView::ExchangeTiles(std::vector<AlbumTile>& tiles) {
    CheckThread();
    // A non-empty vector replaces the tiles; an empty one is instead filled with a copy of them,
    // so the same call both loads and reads.
    if (!tiles.empty()) {
        FreeTiles();
        m_tiles = tiles;  // each tile copies its cover
        RescheduleCovers();
    } else {
        tiles = m_tiles;
    }
}

std::int32_t AlbumGridView::AlbumCount() const {
    return static_cast<std::int32_t>(m_tiles.size());
}

std::int32_t AlbumGridView::SongCount() const {
    std::size_t n = 0;
    for (const AlbumTile& tile : m_tiles) n += tile.songs.size();
    return static_cast<std::int32_t>(n);
}

std::int32_t AlbumGridView::SelectedSongCount() const {
    return IsValidAlbum(m_selected) ? static_cast<std::int32_t>(m_tiles[m_selected - 1].songs.size()) : 0;
}

std::int32_t AlbumGridView::FindAlbum(std::string_view album) const {
    CheckThread();
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        if (m_tiles[i].album == album) return static_cast<std::int32_t>(i + 1);
    }
    return 0;
}

// --- The selection -------------------------------------------------------------------------------------------

std::int32_t AlbumGridView::Select(std::int32_t tile) {
    // 0, or a number out of range, keeps the old selection and returns it; a valid tile also
    // becomes the hover tile and the playing album.
    if (tile == 0 || !IsValidAlbum(tile)) return m_selected;
    m_selected = tile;
    m_hover = tile;
    m_playing_album = m_tiles[tile - 1].album;
    return m_selected;
}

void AlbumGridView::ReselectAlbum(std::string_view album) {
    // An empty name, or one that no tile has, clears the selection.
    m_selected = album.empty() ? 0 : FindAlbum(album);
    m_hover = 0;
}

void AlbumGridView::SetPlayingAlbum(std::string_view album) {
    m_playing_album = std::string(album);
    Refresh();
}

std::string AlbumGridView::SelectedName() const {
    return IsValidAlbum(m_selected) ? m_tiles[m_selected - 1].album : std::string();
}

std::string AlbumGridView::SelectedSinger() const {
    return IsValidAlbum(m_selected) ? m_tiles[m_selected - 1].singer : std::string();
}

std::string AlbumGridView::SelectedTable() const {
    return IsValidAlbum(m_selected) ? m_tiles[m_selected - 1].table : std::string();
}

std::string AlbumGridView::SelectedYear() const {
    const std::optional<SongEntry> first = SelectedSong(1);
    // The year comes from the first song of the selected album; with no selection or no songs, a
    // fixed text is returned.
    return first ? first->year : Utf8ToAnsi("未知");
}

std::optional<SongEntry> AlbumGridView::SelectedSong(std::int32_t song) const {
    if (!IsValidSong(m_selected, song)) return std::nullopt;
    return m_tiles[m_selected - 1].songs[static_cast<std::size_t>(song - 1)];
}

std::string AlbumGridView::GetSongText(std::int32_t song, std::string_view key) const {
    const std::optional<SongEntry> entry = SelectedSong(song);
    return entry ? SongText(*entry, key) : std::string();
}

std::int32_t AlbumGridView::GetSongValue(std::int32_t song, std::string_view key) const {
    const std::optional<SongEntry> entry = SelectedSong(song);
    return entry ? SongValue(*entry, key) : 0;
}

bool AlbumGridView::DeleteSong(std::string_view table, std::int32_t id, std::int32_t tile, std::int32_t song) {
    CheckThread();
    // Tile 0 (no album holds the song, as when the song list shows all songs) deletes the row alone.
    if (tile != 0 && !IsValidTile(tile)) return false;
    // The song's row is deleted first; if that fails, a balloon shows the error and the tile keeps
    // the song.
    if (std::string error; !DeleteGroupSong(table, id, error)) {
        ShowViewBalloon(Utf8ToAnsi("删除歌曲！"), Utf8ToAnsi("删除歌曲失败，错误信息：") + error, BalloonKind::kError);
        return false;
    }
    if (tile == 0) return true;
    TileSongs& songs = m_tiles[tile - 1].songs;
    // A song number out of range leaves the tile as it was, and true is still returned because the
    // row is gone.
    if (song >= 1 && song <= static_cast<std::int32_t>(songs.size())) songs.erase(static_cast<std::size_t>(song - 1));
    return true;
}

bool AlbumGridView::SetSongRating(std::string_view table, std::int32_t id, std::int32_t pj) {
    CheckThread();
    bool found = false;
    // SetRating comes before `||`, so it still runs on every tile after one has found the song.
    for (AlbumTile& tile : m_tiles) found = tile.songs.SetRating(table, id, pj) || found;
    return found;
}

// --- Geometry ------------------------------------------------------------------------------------------------

std::int32_t AlbumGridView::IndexOfCell(std::int32_t column, std::int32_t row) const {
    // Columns and rows count from 1: with 4 columns, column 1 of row 3 is tile 9.
    return (row - 1) * m_columns + column;
}

RectF AlbumGridView::TileRect(std::int32_t column, std::int32_t row) const {
    const std::int32_t v = m_scroll_bar.Value();
    // Each tile is preceded by one spacing: with 130-wide tiles 5 apart, column 2 starts at x 140,
    // and row 3 starts at y 270 less the scroll value.
    return RectF{static_cast<float>(m_spacing + (column - 1) * (m_spacing + m_tile_width)),
                 static_cast<float>((row - 1) * (m_tile_height + m_spacing) - v), static_cast<float>(m_tile_width),
                 static_cast<float>(m_tile_height)};
}

std::pair<std::int32_t, std::int32_t> AlbumGridView::CellOfIndex(std::int32_t tile) const {
    // The reverse of IndexOfCell: with 4 columns, tile 9 leaves remainder 1, giving column 1 of
    // row 3, while tile 8 leaves remainder 0, giving column 4 of row 2.
    std::int32_t column = tile % m_columns;
    std::int32_t row = tile / m_columns;
    if (column != 0) {
        ++row;
    } else {
        column = m_columns;
    }
    return {column, row};
}

// The colour is not stored; the grid only repaints.
void AlbumGridView::SetColour(ARGB /*colour*/) {
    Refresh();
}

// --- Input ---------------------------------------------------------------------------------------------------

void AlbumGridView::OnMouseMove(PointRecord point) {
    // Each column slot is one spacing followed by one tile: with 5 and 130, x 0 to 134 is column
    // 1, and x below 5 falls in the gap before its tile.
    std::int32_t column = point.x / (m_tile_width + m_spacing) + 1;
    std::int32_t row = (point.y + m_scroll_bar.Value()) / (m_tile_height + m_spacing) + 1;
    // Past the last column the cell becomes 0, 0, whose index is below 1, so the hover clears.
    if (column > m_columns) {
        column = 0;
        row = 0;
    }
    const RectF cell = TileRect(column, row);
    // A point left of its tile's edge lies in the gap and counts as over no tile.
    const bool outside = cell.x > static_cast<float>(point.x) || cell.y > static_cast<float>(point.y);
    const std::int32_t index = IndexOfCell(column, row);
    if (outside || index > AlbumCount() || index < 1) {
        // The grid repaints only when the hover changes.
        if (m_hover != 0) {
            m_hover = 0;
            Refresh();
        }
        return;
    }
    if (index != m_hover) {
        m_hover = index;
        Refresh();
    }
}

void AlbumGridView::OnLeftDown(PointRecord /*point*/) {
    // A press away from every tile does nothing.
    if (m_hover < 1) return;
    m_selected = m_hover;
    Update();
    // The event is raised after the repaint, so handlers find the new selection already drawn.
    RaiseTileEvent(ViewEvent::GridTilePressed, m_selected);
}

void AlbumGridView::OnLeftUp(PointRecord /*point*/) {
    Refresh();
}

void AlbumGridView::OnMouseLeave() {
    m_hover = 0;
    Refresh();
}

std::int32_t AlbumGridView::RaiseTileEvent(ViewEvent event, std::int32_t value) {
    return RaiseEvent(event, value);
}

// --- Scrolling -----------------------------------------------------------------------------------------------

void AlbumGridView::UpdateScrollRange() {
    const std::int32_t count = AlbumCount();
    // Rows are rounded up: 10 albums in 4 columns take 3 rows.
    const std::int64_t rows = count / m_columns + (count % m_columns != 0 ? 1 : 0);
    // With 3 rows 135 high and a view 400 high, the range is 405 - 400 + 5 = 10. A range of 0 or
    // less hides the bar and scrolls back to the top.
    const std::int64_t range = static_cast<std::int64_t>(m_tile_height + m_spacing) * rows - GetHeight() + 5;
    if (range <= 0) {
        if (m_scroll_bar.Visible()) m_scroll_bar.Visible(false);
        m_scroll_bar.SetValue(0);
    } else {
        // A range past the int32 limit is capped at it.
        m_scroll_bar.SetMax(static_cast<std::int32_t>(std::min<std::int64_t>(range, INT32_MAX)));
        if (!m_scroll_bar.Visible()) m_scroll_bar.Visible(true);
    }
    m_scroll_bar.Refresh();
    RescheduleCovers();  // the view may have moved
}

void AlbumGridView::Update() {
    // The scroll bar's repaint and the grid's reach the window as one picture.
    const ComposeBatch one_picture(GetHostWindow());
    UpdateScrollRange();
    Refresh();
}

void AlbumGridView::OnWheel(std::int32_t notches) {
    if (!m_scroll_bar.Visible()) return;
    // Each notch moves 20 pixels, upwards for a positive count: a value of 100 with 2 notches asks
    // for 60.
    const std::int64_t wanted =
        static_cast<std::int64_t>(m_scroll_bar.Value()) - static_cast<std::int64_t>(notches) * kWheelStep;
    // The value event's own refresh would paint the grid once more, only to be painted over by the
    // Update below: the wheel paints the grid once, and shows the bar and the grid as one picture.
    const ComposeBatch one_picture(GetHostWindow());
    // While this is set, OnChildEvent ignores the bar's value event.
    m_moving_bar = true;
    m_scroll_bar.SetValue(static_cast<std::int32_t>(std::clamp<std::int64_t>(wanted, INT32_MIN, INT32_MAX)));
    m_moving_bar = false;
    Update();
}

void AlbumGridView::OnChildEvent(ObjectHandle sender, const ControlEventRecord& /*record*/) {
    // Events from other children, and from the bar while the wheel is moving it, are ignored.
    if (sender != m_scroll_bar.GetHandle() || m_moving_bar) return;
    RescheduleCovers();
    Refresh();
}

// --- Painting ------------------------------------------------------------------------------------------------

void AlbumGridView::Draw(GpGraphics* graphics) {
    Paint(graphics);
}

void AlbumGridView::Paint(GpGraphics* graphics) {
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    GdipGraphicsClear(graphics, m_background);
    const auto view_height = static_cast<float>(GetHeight());
    const float w = static_cast<float>(m_tile_width);
    const float h = static_cast<float>(m_tile_height);
    // Tiles above the view are skipped a whole row at a time.
    const std::int32_t first_row = std::max(0, m_scroll_bar.Value() / (m_tile_height + m_spacing) - 1);
    const std::size_t first = static_cast<std::size_t>(first_row) * static_cast<std::size_t>(m_columns);
    const ARGB shade = MakeArgb(200, 0, 0, 0);
    for (std::size_t i = first; i < m_tiles.size(); ++i) {
        AlbumTile& tile = m_tiles[i];
        const auto index = static_cast<std::int32_t>(i + 1);
        const auto [column, row] = CellOfIndex(index);
        const RectF r = TileRect(column, row);
        // Tiles above the view are skipped, and the first tile below it ends the loop, since tiles
        // run in order.
        if (r.y + r.height < 0) continue;
        if (r.y > view_height) break;
        const WideText name = NewShownText(tile.album);
        // The name and its font do not change while the tile lives: measured once.
        if (tile.name_height < 0) tile.name_height = MeasureSkinText(name, m_font_a, graphics).y;
        const auto t = static_cast<float>(tile.name_height);
        const bool playing = tile.album == m_playing_album;
        if (index == m_hover || playing) {
            // The dish is drawn before the case, so it sits behind it, and only for the hovered
            // and playing tiles.
            DrawImageAlpha(m_dish_image.get(), graphics, r.x + 25, r.y + 8, w - 20, h - 12 - t, 0, 0, 120, 120);
        }
        DrawImageAlpha(m_frame_image.get(), graphics, r.x + 10, r.y + 8, w - 20, h - 12 - t, 0, 0, 126, 120);
        if (tile.cover) {
            DrawImageAlpha(tile.cover.get(), graphics, r.x + 10, r.y + 8, kCoverWidth, kCoverHeight, 0, 0, kCoverWidth,
                           kCoverHeight);
        }
        const RectF badge{r.x + 10, r.y + 50, kCoverWidth, 18};
        // The playing tile shows its badge even when hovered; the song count and singer show only
        // on a hovered tile that is not playing.
        if (playing) {
            FillSolidRect(graphics, shade, static_cast<std::int32_t>(r.x + 10), static_cast<std::int32_t>(r.y + 8),
                          kCoverWidth, kCoverHeight);
            DrawSkinText(graphics, m_font_a, NewWideText(Utf8ToAnsi("正在播放")), badge, true);
        } else if (index == m_hover) {
            FillSolidRect(graphics, shade, static_cast<std::int32_t>(r.x + 10), static_cast<std::int32_t>(r.y + 8),
                          kCoverWidth, kCoverHeight);
            DrawSkinText(graphics, m_font_a, NewWideText(std::to_string(tile.songs.size()) + Utf8ToAnsi("首")), badge,
                         true);
            DrawSkinText(graphics, m_font_b, NewShownText(tile.singer), RectF{r.x + 10, r.y + 85, kCoverWidth, 19},
                         true);
        }
        DrawSkinText(graphics, m_font_a, name, RectF{r.x, r.y + r.height - t, r.width, t}, true);
    }
}

void AlbumGridView::OnDestroy() {
    // The decoder goes first, because its calls read the tiles and the cache that are freed after
    // it.
    m_cover_decoder.reset();
    FreeTiles();
    m_cover_cache.Clear();
    FreeFontSet(m_font_b);
    FreeFontSet(m_font_a);
    m_dish_image.reset();
    m_frame_image.reset();
}
