// MusicListView's writes to the song database, through the library's group-table operations: play
// counts, error flags, ratings and last-played dates of a row's song, and the renaming and dropping of
// group tables.
// Threads: the UI thread (the database's writes all run there).
#include <ctime>
#include <string>

#include "library/GroupSongRows.h"
#include "library/GroupTableName.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "views/MusicListView.h"
#include "views/ViewServices.h"

namespace {

using orvo::cp::Utf8ToAnsi;

// Today in the form the rows keep, "2024年3月7日" (no leading zeros), in code page 936.
std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Utf8ToAnsi(std::to_string(local.tm_year + 1900) + "年" + std::to_string(local.tm_mon + 1) + "月" +
                      std::to_string(local.tm_mday) + "日");
}

}  // namespace

bool MusicListView::UpdateField(std::string_view table, GroupSongColumn column, const std::string& value,
                                std::int32_t id) {
    std::string error;
    if (UpdateGroupSong(table, column, value, id, error)) return true;
    OrvoLog("views", "list update of song %d failed: %s", static_cast<int>(id), orvo::cp::AnsiToUtf8(error).c_str());
    return false;
}

void MusicListView::AddPlayCount(std::int32_t row, std::string_view table, std::int32_t id) {
    MusicListItem* item = Row(row);
    if (!item) return;
    const std::int32_t count = item->song.cs + 1;
    if (UpdateField(table, kGroupSongPlayCount, std::to_string(count), id)) item->song.cs = count;
}

void MusicListView::MarkError(std::int32_t row, std::string_view table, std::int32_t id) {
    MusicListItem* item = Row(row);
    if (!item) return;
    // The row shows the song as faulty for this session even when the database does not take it.
    item->song.cw = 1;
    (void)UpdateField(table, kGroupSongFaulty, "1", id);
}

void MusicListView::ToggleLike(std::int32_t row, std::string_view table, std::int32_t id) {
    MusicListItem* item = Row(row);
    if (!item) return;
    const std::int32_t value = item->song.pj == 5 ? 0 : 5;
    if (UpdateField(table, kGroupSongRating, std::to_string(value), id)) item->song.pj = value;
    Refresh();
}

void MusicListView::SetLastPlayed(std::int32_t row, std::string_view table, std::int32_t id) {
    MusicListItem* item = Row(row);
    if (!item) return;
    const std::string today = TodayText();
    if (item->song.jl == today) return;
    if (UpdateField(table, kGroupSongLastPlayed, today, id)) item->song.jl = today;
}

bool MusicListView::RenameGroup(std::int32_t row, std::string_view new_name) {
    MusicListItem* item = Row(row);
    if (!item) return false;
    const std::string new_table = GroupTableName(new_name, kGroupNameKey);
    std::string error;
    if (!RenameGroupTable(item->song.table, new_table, error)) {
        ShowViewBalloon(Utf8ToAnsi("修改分组！"), Utf8ToAnsi("修改分组失败，错误信息：") + error, BalloonKind::kError);
        return false;
    }
    ShowViewBalloon(
        Utf8ToAnsi("修改分组！"),
        Utf8ToAnsi("成功修改分组。原分组【") + item->song.title + Utf8ToAnsi("】现分组：") + std::string(new_name),
        BalloonKind::kInformation);
    item->song.title = std::string(new_name);
    item->song.table = new_table;
    Refresh();
    return true;
}

bool MusicListView::DeleteGroup(std::int32_t row) {
    if (!IsValidRow(row)) return false;
    std::string error;
    if (!DropGroupTable(GetTable(row), error)) {
        ShowViewBalloon(Utf8ToAnsi("错误信息！"), Utf8ToAnsi("删除分组失败，错误信息：") + error, BalloonKind::kError);
        return false;
    }
    if (row == m_current) {
        m_hover = 0;
        m_current = 0;
    }
    EraseRow(row);
    m_scroll_bar.SetMax(0);
    Update();
    return true;
}

void MusicListView::DeleteAllGroups() {
    bool failed = false;
    std::string first_error;
    std::vector<MusicListItem> kept;
    for (MusicListItem& item : m_rows) {
        std::string error;
        if (DropGroupTable(item.song.table, error)) {
            ForgetSongRefs(item);
            continue;
        }
        OrvoLog("views", "dropping a group table failed: %s", orvo::cp::AnsiToUtf8(error).c_str());
        if (!failed) first_error = error;
        failed = true;
        kept.push_back(std::move(item));
    }
    m_hover = 0;
    m_current = 0;
    // The groups the database kept stay listed, with their songs (still counted).
    m_rows = std::move(kept);
    m_laid_out = 0;
    m_scroll_bar.SetMax(0);
    Update();
    if (failed) {
        ShowViewBalloon(Utf8ToAnsi("错误信息！"), Utf8ToAnsi("删除分组失败，错误信息：") + first_error,
                        BalloonKind::kError);
    }
}
