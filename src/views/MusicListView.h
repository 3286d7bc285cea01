#pragma once
// MusicListView: the owner-drawn list of the main program. One class serves three lists, chosen by the
// MusicListMode fixed at creation: the group list (30-pixel rows, one per group table, each holding the
// group's GroupSongRefs), the song list and the play queue (40-pixel rows). The list keeps a
// hovered row, a current row and the playing path, raises its ViewEvents to the owner, scrolls with its
// own ScrollBar, and writes play counts, ratings, error flags and dates back to the song's group table.
// Rows are numbered from 1; 0 means none. A row number outside 1..Count (other than an allowed 0)
// changes nothing and gives the row-0 result.
//
// Threads: the UI thread only. Rows, song references, hover, current and the playing path change on
// that thread alone; a filler on another thread hands its rows over through a MusicListFeed (see
// MusicListFeed.h), whose batches the UI thread appends, so a paint never meets a growing array.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/Control.h"
#include "controls/ScrollBar.h"
#include "controls/ViewEvents.h"  // ViewEvent::List...
#include "framework/FontSet.h"
#include "framework/OwnedBitmap.h"
#include "framework/SlotArray.h"
#include "library/GroupSongTable.h"  // GroupSongColumn
#include "views/MusicListItem.h"

class MusicListFeed;

enum class MusicListMode : std::int32_t {
    Groups = 0,
    Songs = 1,
    Queue = 2,
};

// The lists' fonts 1 to 4, by use: row texts; the current group's or playing song's title and the
// hovered song's; the empty-list text; the durations (song and queue lists only).
enum class MusicListFont : std::size_t { Row, Highlight, Empty, Duration };
inline constexpr std::size_t kMusicListFontCount = 4;

// The pictures of the song and queue rows (skin entries in MusicListView.cpp).
enum class MusicListImage : std::size_t { Play, Pause, Delete, NotLiked, Liked };
inline constexpr std::size_t kMusicListImageCount = 5;

// Longest title, singer or duration laid out, in UTF-16 units: tags may carry megabytes.
inline constexpr int kListTextLimit = kShownTextLimit;

class MusicListView : public Control {
  public:
    MusicListView();
    ~MusicListView() override;

    using Control::Create;
    using Control::GetText;

    // --- Overrides (pointer handlers and Draw in MusicListViewInput.cpp / MusicListViewPaint.cpp) ---
    void OnLeftDown(PointRecord point) override;
    void OnDoubleClick(PointRecord point) override;
    void OnMouseMove(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    void OnResized() override;
    void OnDestroy() override;
    bool TakesWheel() const override { return true; }
    void OnWheel(std::int32_t notches) override;
    void OnMouseLeave() override;
    void OnChildEvent(ObjectHandle sender, const ControlEventRecord& record) override;

    // --- Own operations ------------------------------------------------------------------------------
    // Control::Create (focusable), the scroll bar along the right edge with the list as its listener,
    // the fonts, the row images (the song list and the queue) and the group mark from the skin archive, then Update.
    // False, with nothing made, when Control::Create refuses.
    virtual bool Create(ObjectHandle parent, std::int32_t left, std::int32_t top, std::int32_t width,
                        std::int32_t height, bool visible, bool disabled, std::int32_t row_height,
                        MusicListMode mode = MusicListMode::Groups, std::string_view empty_text = {});
    // Appends a row; no layout, no repaint. Groups: the group row of a table, whose display name is
    // deciphered from the table name. Songs and Queue: a row with this title alone.
    virtual void AddItem(std::string_view title);
    // Appends the song's row (Groups takes song.title as the table name, as above); zjid: the album
    // tile or group it was copied from. No layout, no repaint.
    virtual void AddItem(const SongEntry& song, std::int32_t zjid = 0);
    virtual void AddSongRef(std::int32_t row, std::string_view path, std::int32_t id, std::int32_t rating);
    // Empties the row's song references (the group is then loaded again with its references).
    virtual void ClearSongRefs(std::int32_t row);
    virtual std::string GetTitle(std::int32_t row) const;
    virtual std::string GetTable(std::int32_t row) const;
    virtual std::int32_t Count() const;
    // Some row's title equals the text byte for byte.
    virtual bool HasTitle(std::string_view text) const;
    // Some row holds a song reference of this path (byte for byte); answered from an index.
    virtual bool HasSongPath(std::string_view path) const;
    // Every path the rows' song references hold, once each, in no particular order.
    virtual std::vector<std::string> SongPaths() const;
    virtual std::int32_t GetHoverRow() const;
    // current := row; for a row other than 0 the playing path becomes the row's path; repaints.
    virtual void SetCurrent(std::int32_t row);
    virtual std::int32_t GetCurrent() const;
    // Renames the row's group table; a balloon either way. True when the database renamed it.
    virtual bool RenameGroup(std::int32_t row, std::string_view new_name);
    virtual bool IsValidRow(std::int32_t row) const;
    virtual std::int32_t TotalSongRefs() const;
    virtual std::int32_t LikedSongRefs() const;
    virtual std::int32_t SongRefCount(std::int32_t row) const;
    // Drops the row's group table and removes the row; a balloon when the database refuses.
    virtual bool DeleteGroup(std::int32_t row);
    // Removes the row (nothing is written to the database).
    virtual void RemoveRow(std::int32_t row);
    // Removes every row, no repaint (the caller follows with Update); late batches of a load are dropped.
    virtual void Clear();
    // Drops every row's table; rows whose table stays are kept and one balloon names the first error.
    virtual void DeleteAllGroups();
    virtual void ScrollToRow(std::int32_t row);
    virtual void PaintQueue(GpGraphics* graphics);
    // No repaint.
    virtual void SetPlayingPath(std::string_view path);
    // Every row of the song (group table and ID) shows `time` as its duration; repaints when one
    // changed. Nothing is written to the database (playback corrects the song's row there).
    virtual void ShowSongTime(std::string_view table, std::int32_t id, std::string_view time);
    virtual void PaintSongs(GpGraphics* graphics);
    // Songs and Queue: the playing row's button shows the pause image while playing, the play image
    // otherwise; repaints; returns playing. Groups: nothing, false.
    virtual bool SetPlayIcon(bool playing);
    virtual void PaintGroups(GpGraphics* graphics);
    // Every row's rectangle from the scroll bar's value, and the scroll bar's range and visibility.
    virtual void Layout();
    // Where the row (1..Count) lies in the list as the last Layout placed it: (0, (row - 1) x row
    // height - the scroll value, width, row height); all zero for a row added since. Computed from the
    // layout, so laying out 50,000 rows costs nothing per row.
    RectF RowRect(std::int32_t row) const;
    virtual void AddPlayCount(std::int32_t row, std::string_view table, std::int32_t id);
    virtual void MarkError(std::int32_t row, std::string_view table, std::int32_t id);
    virtual void ToggleLike(std::int32_t row, std::string_view table, std::int32_t id);
    virtual void SetLastPlayed(std::int32_t row, std::string_view table, std::int32_t id);
    // The row's song as it was added, with what the list wrote back since; an empty record for a row
    // outside the list. Valid until the rows change.
    virtual const SongEntry& GetSong(std::int32_t row) const;
    // The song's fields by item key (see SongText, SongValue), and "zjid", the row's album tile or
    // group; "" / 0 for another key.
    virtual std::string GetText(std::int32_t row, std::string_view key) const;
    virtual std::int32_t GetValue(std::int32_t row, std::string_view key) const;
    // Layout, then Refresh.
    virtual void Update();
    // The offset (0 at the top, negative when scrolled down) kept within the scroll range; unless
    // clamp_only, the scroll bar takes its value. Returns the kept offset.
    virtual std::int32_t SetScrollOffset(std::int32_t offset, bool clamp_only = false);

    // Where the list stands, kept across a refill of the same page: the songs (table and ID) of the
    // current and the hovered row, and the scroll value (pixels).
    struct Place {
        std::string current_table;
        std::int32_t current_id = 0;
        std::string hover_table;
        std::int32_t hover_id = 0;
        std::int32_t scroll = 0;
    };
    Place GetPlace() const;
    // After the rows were filled again: the current and hovered rows are those of the same songs (none
    // where a song is gone), the scroll value is kept as far as the new rows reach; then Update. The
    // playing path stays.
    void RestorePlace(const Place& place);

    // --- Handing rows over from other threads --------------------------------------------------------
    // UI thread: starts a new load and returns its feed; batches of older loads (and of loads before a
    // Clear) are dropped from now on.
    MusicListFeed BeginLoad();
    // UI thread: appends a batch of a load when it is still the latest, then Update once.
    void AppendBatch(std::uint64_t serial, std::vector<MusicListItem>& rows,
                     std::vector<std::pair<std::int32_t, GroupSongRef>>& refs);

    // --- State queries -------------------------------------------------------------------------------
    MusicListMode Mode() const { return m_mode; }
    // Pixels, as created.
    std::int32_t RowHeight() const { return m_row_height; }
    // Minus the scroll bar's value: 0 at the top, negative when scrolled down.
    std::int32_t ScrollOffset() const { return m_scroll_offset; }
    // The path whose rows are drawn as playing ("" for none).
    const std::string& PlayingPath() const { return m_playing_path; }
    ScrollBar& GetScrollBar() { return m_scroll_bar; }

  private:
    friend class MusicListFeed;

    std::vector<MusicListItem> m_rows;
    ScrollBar m_scroll_bar;
    std::int32_t m_row_height = 0;  // pixels
    std::int32_t m_hover = 0;
    std::int32_t m_current = 0;
    OwnedBitmap m_group_mark;
    SlotArray<MusicListFont, FontSet, kMusicListFontCount> m_fonts;  // no duration font for groups
    bool m_fonts_made = false;                                       // from Create to OnDestroy
    std::int32_t m_scroll_offset = 0;                                // minus the scroll bar's value
    RectRecord m_create_rect;
    MusicListMode m_mode = MusicListMode::Groups;
    // Songs and Queue (owned; null for a missing skin entry).
    SlotArray<MusicListImage, OwnedBitmap, kMusicListImageCount> m_row_images;
    GpBitmap* m_play_icon = nullptr;  // one of m_row_images, none before the first SetPlayIcon
    std::string m_empty_text;
    std::string m_playing_path;

    // Rows are 0-based here; a row number is valid when 1 <= row <= Count.
    MusicListItem* Row(std::int32_t row);
    const MusicListItem* Row(std::int32_t row) const;
    void EraseRow(std::int32_t row);
    void ForgetSongRefs(const MusicListItem& item);
    void RemoveAllRows();
    // Lays every row out for the scroll value.
    void PlaceRows(std::int32_t value);
    RectF RowRectAt(std::size_t index) const;
    // The rows whose laid-out rectangle may meet the vertical span [top, bottom), as 0-based [first, last).
    std::pair<std::size_t, std::size_t> RowsAcross(float top, float bottom) const;
    // Runs the update on the row; true when the database took it.
    bool UpdateField(std::string_view table, GroupSongColumn column, const std::string& value, std::int32_t id);
    void PaintSongRow(GpGraphics* graphics, std::size_t index, bool queue);

    // The two buttons at the right of a song or queue row.
    enum class RowButton { kNone, kFirst, kSecond };
    // A press that a row button answered, with the row's song, so that the second press of a double
    // click finds that row again (or learns that it is gone) after the owner changed the rows.
    struct ButtonPress {
        std::int32_t row = 0;
        RowButton button = RowButton::kNone;
        ViewEvent event{};
        std::string table;
        std::int32_t id = 0;
        std::string path;
    };
    // Which button of the row laid out at r holds the point (list_width: W).
    static RowButton ButtonAt(float list_width, const RectF& r, PointRecord point);
    // The row's path is the playing path, which is not empty: the row is drawn with play/pause and
    // like/unlike.
    bool IsDrawnPlaying(std::size_t index) const;
    // The event a press on the row's button raises, as the row is drawn: play/pause and like/unlike on
    // a row drawn as playing, play and delete on the song list's hovered row; none where none is drawn.
    std::optional<ViewEvent> ButtonEvent(std::size_t index, RowButton button) const;
    // Songs and Queue: raises the event of the row button at the point; nothing when none answers.
    std::optional<ButtonPress> PressRowButton(PointRecord point);
    // The second press of a double click whose first press `first` answered: that row's same button
    // again, when the row still holds its song, the point lies on that button and the button, as now
    // drawn, still raises the same event (a play that started the row is not repeated).
    void PressAgain(const ButtonPress& first, PointRecord point);

    // the paths of the rows' song references, which point at their entries here
    PathCounts m_song_path_counts;
    std::int32_t m_total_refs = 0;
    std::int32_t m_liked_refs = 0;
    std::size_t m_laid_out = 0;       // rows laid out by the last Layout (the first ones)
    std::int32_t m_layout_value = 0;  // the scroll value of the last Layout
    float m_layout_width = 0;         // the list's width at the last Layout
    std::uint64_t m_load_serial = 0;
    // The row button the last left press on a song or queue row raised its event for; taken by the double
    // click that may follow, dropped when the pointer leaves.
    std::optional<ButtonPress> m_button_press;
    // Shared with the feeds, which reach the list only through it; reset when the list goes.
    std::shared_ptr<MusicListView*> m_self;
};

// The lists the main window creates: the group list at (0, 370, 199, 145) and the song list at
// (20, 193, 520, 310). Built empty.
extern MusicListView GroupListView;
extern MusicListView SongListView;
