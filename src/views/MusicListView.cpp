/*
 * Holds the list's rows, the bookkeeping of group song references, layout and scrolling, and the
 * UI-thread end of feed loads. Each group row's references point into m_song_path_counts, and
 * AddSongRef and ForgetSongRefs keep m_total_refs and m_liked_refs in step with them. Layout
 * stores only the scroll value, the width and how many rows were laid out, and RowRectAt computes
 * rectangles from these. Rows appended since the last Layout therefore have empty rectangles until
 * the next one. BeginLoad and Clear both advance m_load_serial, which AppendBatch checks before it
 * takes a batch.
 */
#include "views/MusicListView.h"

#include <algorithm>
#include <cmath>

#include "controls/ControlDrawing.h"
#include "controls/RowScrolling.h"
#include "framework/SkinResources.h"
#include "library/GroupTableName.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "views/MusicListFeed.h"

MusicListView GroupListView;
MusicListView SongListView;

namespace {

// Skin entries of the row images, in the order of MusicListImage.
constexpr const char* kRowImageNames[] = {"\\list\\1b.png", "\\list\\1t.png", "\\list\\sc.png", "\\list\\xh1.png",
                                          "\\list\\xh2.png"};
// Keeps the name table and MusicListImage the same length, since Create walks both in step.
static_assert(std::size(kRowImageNames) == kMusicListImageCount);

// A missing skin entry is logged and gives a null bitmap, which the caller stores as it is.
OwnedBitmap SkinImage(const char* name) {
    const orvo::Bytes bytes = GetSkinFile(name);
    if (bytes.empty()) {
        OrvoLog("views", "list image %s is missing from the skin", name);
        return nullptr;
    }
    return OwnedBitmap(BytesToBitmap(bytes));
}

// The style of a font of the lists.
TextStyle ListFontStyle(MusicListFont font) {
    // Duration, like any value outside the listed cases, falls through to the right-aligned style
    // after the switch.
    switch (font) {
        case MusicListFont::Row:
            return MakeTextStyle(kTextAlignNear | kTextLineCentre | kTextBold, std::nullopt, std::nullopt,
                                 MakeArgb(180, 255, 255, 255));
        case MusicListFont::Highlight:
            return MakeTextStyle(kTextAlignNear | kTextLineCentre | kTextBold, std::nullopt, std::nullopt,
                                 ArgbColor(0xF0B519));
        case MusicListFont::Empty:
            return MakeTextStyle(kTextAlignCentre | kTextBold, std::nullopt, 15, MakeArgb(255, 255, 255, 255));
        case MusicListFont::Duration:
            break;
    }
    return MakeTextStyle(kTextAlignFar | kTextLineCentre | kTextBold, std::nullopt, 15, MakeArgb(180, 255, 255, 255));
}

}  // namespace

// The shared pointee is this list; feeds and their posted tasks hold only weak copies of m_self.
MusicListView::MusicListView() : m_self(std::make_shared<MusicListView*>(this)) {}

// The pointee is nulled first, so a batch task that still locks the weak link finds null and
// appends nothing.
MusicListView::~MusicListView() {
    *m_self = nullptr;
    Destroy();
}

bool MusicListView::Create(ObjectHandle parent, std::int32_t left, std::int32_t top, std::int32_t width,
                           std::int32_t height, bool visible, bool disabled, std::int32_t row_height,
                           MusicListMode mode, std::string_view empty_text) {
    // A row height of at least 1 keeps RowsAcross and the scroll range free of a zero height.
    m_row_height = std::max(row_height, 1);
    m_mode = mode;
    m_empty_text = std::string(empty_text);
    if (!Control::Create(parent, RectRecord{left, top, width, height}, WideText{}, true, visible, disabled)) {
        return false;
    }
    CreateRowScrollBar(m_scroll_bar, Self(), width, height);
    m_create_rect = RectRecord{left, top, width, height};
    m_fonts = {};
    for (MusicListFont font :
         {MusicListFont::Row, MusicListFont::Highlight, MusicListFont::Empty, MusicListFont::Duration}) {
        // Duration comes last in the list, so the break leaves only its slot empty for the group
        // list.
        if (font == MusicListFont::Duration && mode == MusicListMode::Groups) break;
        TextStyle style = ListFontStyle(font);
        m_fonts[font] = CreateFontSet(style);
        // Titles, singers and times wider than their column end in an ellipsis instead of wrapping.
        DrawOnOneLineWithEllipsis(m_fonts[font]);
    }
    m_fonts_made = true;
    if (mode != MusicListMode::Groups) {
        const char* const* name = kRowImageNames;
        // The slots are filled in MusicListImage order, each taking the next name; the
        // static_assert guarantees both have the same count.
        for (OwnedBitmap& image : m_row_images) image = SkinImage(*name++);
    }
    // The group mark is loaded in every mode.
    m_group_mark = SkinImage("\\list\\mo.png");
    Update();
    return true;
}

// --- Rows ------------------------------------------------------------------------------------------------

MusicListItem* MusicListView::Row(std::int32_t row) {
    // Row numbers start at 1, so row 1 is m_rows[0].
    return IsValidRow(row) ? &m_rows[static_cast<std::size_t>(row - 1)] : nullptr;
}

const MusicListItem* MusicListView::Row(std::int32_t row) const {
    return IsValidRow(row) ? &m_rows[static_cast<std::size_t>(row - 1)] : nullptr;
}

void MusicListView::AddItem(std::string_view title) {
    MusicListItem item;
    if (m_mode == MusicListMode::Groups) {
        // In the group list the argument is the table name: it is kept in song.table, and the
        // title is the display name derived from it.
        item.song.title = GroupNameFromTable(title, kGroupNameKey);
        item.song.table = std::string(title);
    } else {
        item.song.title = std::string(title);
    }
    m_rows.push_back(std::move(item));
}

void MusicListView::AddItem(const SongEntry& song, std::int32_t zjid) {
    if (m_mode == MusicListMode::Groups) {
        AddItem(song.title);
        return;
    }
    // The row starts with no song references.
    m_rows.push_back(MusicListItem{.song = song, .zjid = zjid});
}

void MusicListView::AddSongRef(std::int32_t row, std::string_view path, std::int32_t id, std::int32_t rating) {
    MusicListItem* item = Row(row);
    if (!item) return;
    // PathCounts stores each path once and returns its entry, which the reference keeps. A rating
    // of 5 counts as liked.
    item->song_refs.push_back(GroupRowSong{m_song_path_counts.Add(path), id, rating});
    ++m_total_refs;
    if (rating == 5) ++m_liked_refs;
}

// Undoes AddSongRef's counting for every reference of the row. The vector itself is left alone,
// for the caller to clear or erase.
void MusicListView::ForgetSongRefs(const MusicListItem& item) {
    for (const GroupRowSong& ref : item.song_refs) {
        m_song_path_counts.Release(ref.path);
        --m_total_refs;
        if (ref.rating == 5) --m_liked_refs;
    }
}

void MusicListView::ClearSongRefs(std::int32_t row) {
    MusicListItem* item = Row(row);
    if (!item) return;
    ForgetSongRefs(*item);
    item->song_refs.clear();
}

std::string MusicListView::GetTitle(std::int32_t row) const {
    const MusicListItem* item = Row(row);
    return item ? item->song.title : std::string();
}

std::string MusicListView::GetTable(std::int32_t row) const {
    const MusicListItem* item = Row(row);
    return item ? item->song.table : std::string();
}

std::int32_t MusicListView::Count() const {
    return static_cast<std::int32_t>(m_rows.size());
}

bool MusicListView::HasTitle(std::string_view text) const {
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [text](const MusicListItem& item) { return item.song.title == text; });
}

bool MusicListView::HasSongPath(std::string_view path) const {
    return m_song_path_counts.Contains(path);
}

std::vector<std::string> MusicListView::SongPaths() const {
    return m_song_path_counts.Paths();
}

std::int32_t MusicListView::GetHoverRow() const {
    return m_hover;
}

void MusicListView::SetCurrent(std::int32_t row) {
    // Row 0 clears the current row and leaves the playing path as it was.
    if (row != 0 && !IsValidRow(row)) return;
    m_current = row;
    if (row != 0) m_playing_path = Row(row)->song.path;
    Refresh();
}

std::int32_t MusicListView::GetCurrent() const {
    return m_current;
}

bool MusicListView::IsValidRow(std::int32_t row) const {
    return row >= 1 && row <= Count();
}

std::int32_t MusicListView::TotalSongRefs() const {
    return m_total_refs;
}

std::int32_t MusicListView::LikedSongRefs() const {
    return m_liked_refs;
}

std::int32_t MusicListView::SongRefCount(std::int32_t row) const {
    const MusicListItem* item = Row(row);
    return item ? static_cast<std::int32_t>(item->song_refs.size()) : 0;
}

void MusicListView::EraseRow(std::int32_t row) {
    // Expects a valid row; RemoveRow checks it first.
    const auto index = static_cast<std::size_t>(row - 1);
    ForgetSongRefs(m_rows[index]);
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
    // Later rows shift up, so their stored layout is stale. Truncating m_laid_out makes their
    // rectangles empty until the next Layout. For example, with 10 rows laid out, erasing row 4
    // (index 3) leaves 3.
    m_laid_out = std::min(m_laid_out, index);
}

void MusicListView::RemoveRow(std::int32_t row) {
    if (!IsValidRow(row)) return;
    EraseRow(row);
    // Only the current row resets hover and current; a row removed above the current one leaves the
    // number, which then names the row that followed.
    if (row == m_current) {
        m_hover = 0;
        m_current = 0;
    }
    Update();
}

void MusicListView::RemoveAllRows() {
    m_rows.clear();
    // Emptied wholesale instead of releasing each reference one by one.
    m_song_path_counts.Clear();
    m_total_refs = 0;
    m_liked_refs = 0;
    m_laid_out = 0;
}

void MusicListView::Clear() {
    m_hover = 0;
    m_current = 0;
    RemoveAllRows();
    // Feeds made before this Clear carry an older serial, so AppendBatch drops their late batches.
    ++m_load_serial;
    m_scroll_bar.SetMax(0);
}

const SongEntry& MusicListView::GetSong(std::int32_t row) const {
    // A shared empty record, so a reference can be returned for any row number.
    static const SongEntry kNone;
    const MusicListItem* item = Row(row);
    return item ? item->song : kNone;
}

std::string MusicListView::GetText(std::int32_t row, std::string_view key) const {
    return SongText(GetSong(row), key);
}

std::int32_t MusicListView::GetValue(std::int32_t row, std::string_view key) const {
    const MusicListItem* item = Row(row);
    if (!item) return 0;
    // The one key of the row itself rather than of its song.
    return orvo::cp::LowerAscii(key) == "zjid" ? item->zjid : SongValue(GetSong(row), key);
}

bool MusicListView::SetPlayIcon(bool playing) {
    if (m_mode == MusicListMode::Groups) return false;
    // The slot may be null when the skin lacks the image. The function returns its argument, not
    // whether an icon was set.
    m_play_icon = (playing ? m_row_images[MusicListImage::Pause] : m_row_images[MusicListImage::Play]).get();
    Refresh();
    return playing;
}

void MusicListView::SetPlayingPath(std::string_view path) {
    m_playing_path = std::string(path);
}

void MusicListView::ShowSongTime(std::string_view table, std::int32_t id, std::string_view time) {
    bool changed = false;
    for (MusicListItem& item : m_rows) {
        // The song is matched by table and ID. Rows already showing this time are skipped, so a
        // repaint happens only on a real change.
        if (item.song.id != id || item.song.table != table || item.song.time == time) continue;
        item.song.time = std::string(time);
        changed = true;
    }
    if (changed) Refresh();
}

// --- Layout and scrolling ----------------------------------------------------------------------------

void MusicListView::Layout() {
    // The content height is computed in 64 bits; for example, 60,000 rows of 40 pixels give
    // 2,400,000 pixels.
    LayoutRowScroll(m_scroll_bar, static_cast<std::int64_t>(m_rows.size()) * m_row_height, GetHeight(),
                    [this](std::int32_t value) { PlaceRows(value); });
}

// Called back by LayoutRowScroll with the scroll value; every row present now counts as laid out.
void MusicListView::PlaceRows(std::int32_t value) {
    m_layout_width = static_cast<float>(GetWidth());
    m_layout_value = value;
    m_laid_out = m_rows.size();
    m_scroll_offset = -value;
}

RectF MusicListView::RowRectAt(std::size_t index) const {
    if (index >= m_laid_out) return RectF{};
    // Example: index 3, row height 40 and scroll value 100 give y = 3 × 40 − 100 = 20.
    return RectF{0, static_cast<float>(static_cast<std::int64_t>(index) * m_row_height - m_layout_value),
                 m_layout_width, static_cast<float>(m_row_height)};
}

RectF MusicListView::RowRect(std::int32_t row) const {
    return IsValidRow(row) ? RowRectAt(static_cast<std::size_t>(row - 1)) : RectF{};
}

void MusicListView::Update() {
    Layout();
    Refresh();
}

std::int32_t MusicListView::SetScrollOffset(std::int32_t offset, bool clamp_only) {
    return KeepRowScrollOffset(m_scroll_bar, offset, clamp_only);
}

MusicListView::Place MusicListView::GetPlace() const {
    Place place;
    if (const MusicListItem* current = Row(m_current)) {
        place.current_table = current->song.table;
        place.current_id = current->song.id;
    }
    if (const MusicListItem* hovered = Row(m_hover)) {
        place.hover_table = hovered->song.table;
        place.hover_id = hovered->song.id;
    }
    // Stored as the positive scroll value, the negation of the offset.
    place.scroll = -m_scroll_offset;
    return place;
}

void MusicListView::RestorePlace(const Place& place) {
    // Searches linearly and takes the first row with this table and ID. An empty table means no
    // row, which is 0.
    const auto row_of = [this](const std::string& table, std::int32_t id) {
        if (table.empty()) return 0;
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].song.table == table && m_rows[i].song.id == id) return static_cast<std::int32_t>(i + 1);
        }
        return 0;
    };
    m_current = row_of(place.current_table, place.current_id);
    m_hover = row_of(place.hover_table, place.hover_id);
    // The offset is clamped against the scroll range, so the range must already fit the refilled
    // rows.
    Layout();  // the scroll range of the new rows first
    SetScrollOffset(-place.scroll);
    Update();
}

void MusicListView::OnWheel(std::int32_t notches) {
    if (ScrollRowsByWheel(m_scroll_bar, m_scroll_offset, notches)) Refresh();
}

void MusicListView::OnChildEvent(ObjectHandle sender, const ControlEventRecord& record) {
    if (ScrollRowsWithBar(m_scroll_bar, m_scroll_offset, sender, record)) Update();
}

void MusicListView::OnResized() {
    m_scroll_bar.SetBounds(std::nullopt, std::nullopt, std::nullopt, GetHeight());
    Update();
}

void MusicListView::ScrollToRow(std::int32_t row) {
    // The row's bottom edge in content pixels. The scroll bar is moved only when that edge lies
    // below the list's height, and it is given the bottom itself as its value.
    const std::int64_t bottom = static_cast<std::int64_t>(row) * m_row_height;
    if (GetHeight() < bottom) {
        // Capped so that a huge row × height product still fits the scroll bar's 32-bit value.
        m_scroll_bar.SetValue(static_cast<std::int32_t>(std::min<std::int64_t>(bottom, INT32_MAX)));
        m_scroll_bar.Refresh();
    }
}

std::pair<std::size_t, std::size_t> MusicListView::RowsAcross(float top, float bottom) const {
    if (m_laid_out == 0 || m_row_height <= 0) return {0, 0};
    // Laid-out rows are stacked from the first one's y down, one row height each.
    const double first_y = RowRectAt(0).y;
    const double h = m_row_height;
    // One extra row on each side covers partly visible rows and rounding. Example: first_y −100, h
    // 40, span 0 to 310 gives from = floor(2.5) − 1 = 1 and to = ceil(10.25) + 1 = 12, both
    // clamped to m_laid_out.
    const double from = std::floor((top - first_y) / h) - 1;
    const double to = std::ceil((bottom - first_y) / h) + 1;
    const auto clamp = [this](double v) {
        return static_cast<std::size_t>(std::clamp(v, 0.0, static_cast<double>(m_laid_out)));
    };
    return {clamp(from), clamp(to)};
}

// --- Loads from other threads ------------------------------------------------------------------------

MusicListFeed MusicListView::BeginLoad() {
    // Pre-increment: the new feed carries the current serial, and every older feed's serial now
    // mismatches.
    return MusicListFeed(m_self, ++m_load_serial);
}

void MusicListView::AppendBatch(std::uint64_t serial, std::vector<MusicListItem>& rows,
                                std::vector<std::pair<std::int32_t, GroupSongRef>>& refs) {
    // A batch from an older load, or from one made before a Clear, is ignored.
    if (serial != m_load_serial) return;
    for (MusicListItem& item : rows) {
        if (m_mode == MusicListMode::Groups) {
            // Rebuilt through AddItem, so only song.title (the table name) is used and the display
            // name is derived here.
            AddItem(item.song.title);
        } else {
            m_rows.push_back(std::move(item));
            // References arrive only through refs, so any copied into the item are dropped to keep
            // the path counts and totals in step.
            m_rows.back().song_refs.clear();
        }
    }
    // The row numbers count the rows already appended, this batch's included. AddSongRef ignores a
    // number that names no row.
    for (auto& [row, ref] : refs) AddSongRef(row, ref.path, ref.id, ref.rating);
    // One layout and one repaint per batch, not per row.
    Update();
}

void MusicListView::OnDestroy() {
    RemoveAllRows();
    m_hover = 0;
    m_current = 0;
    m_fonts = {};
    m_fonts_made = false;
    // Nulled before the images are freed, since it points at one of them.
    m_play_icon = nullptr;
    m_row_images = {};
    m_group_mark.reset();
}
