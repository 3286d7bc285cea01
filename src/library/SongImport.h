#pragma once
// The song import's shared steps: what a file becomes (the name rules, its duration, the row of its
// group table) and the one way rows are written (all of an import in one transaction, on the UI
// thread); and the file-dialog import (ChooseSongFiles, AddSongFiles). The folder scan is in
// ScanDialog.h. Texts are code page 936 (GB18030) bytes.
// Threads: the name rules, MakeImportRow and SongDurationText on any thread (the folder scan calls
// them on its own thread, the file-dialog import on a measuring thread of its own); WriteImportRows,
// ChooseSongFiles, AddSongFiles and ClearSongImportCancel on the UI thread only; CancelSongImport and
// SongImportCancelled on any (the cancel is an atomic).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/SongRecords.h"
#include "library/tags/TagInfo.h"
#include "platform/kernel/WinTypes.h"

// The two imports split file names and fall back differently.
enum class ImportKind {
    kFolderScan,
    kFileDialog,
};

// Artist, title, album, year and genre of a file: its tags where they are not empty, else from its
// name (base = the file name without its extension, split at " - ", an empty last piece dropped; the
// dialog import splits at "-" when that gives one piece): artist piece 1 or "未知艺术家"; title piece 2,
// else piece 1 (scan) or "未知标题" (dialog); album "未知专辑"; year "未知"; genre none.
struct SongNames {
    std::string artist;
    std::string title;
    std::string album;
    std::string year;
    std::string genre;

    bool operator==(const SongNames&) const = default;
};
SongNames ApplyNameRules(std::string_view path, const orvo::tags::TagInfo& tags, ImportKind kind);

// "mm:ss" of whole seconds, each number at least two digits ("%02" rule, the sign kept): 185 gives
// "03:05", 6005 "100:05", -1 "00:-1".
std::string FormatSongDuration(std::int64_t seconds);
// The seconds of a duration text as FormatSongDuration writes it ("03:05" 185, "100:05" 6005, "00:-1"
// -1); nothing for a text of another form.
std::optional<std::int64_t> ParseSongDuration(std::string_view text);

// The song's length through the audio-length services (a channel of its own, freed again): exact
// wherever the file gives one, so it may take seconds for a long MP3 on a slow disk. measured is false
// when the file cannot be opened or decoded; the text is then "00:-1".
struct SongDuration {
    std::string text;
    bool measured = false;
};
SongDuration MeasureSongDuration(const std::string& path);
std::string SongDurationText(const std::string& path);

// The values one file gives its group-table row (ID, rating, play count, web flag, EQ and last play
// are the import's constants: NULL for a fresh ID, 0, 0, 0, 0 and empty).
struct ImportRow {
    std::string name;         // 歌曲名称: the file name without its extension
    std::string time;         // 歌曲时间
    std::string path;         // 歌曲路径
    SongNames names;          // ID3V2 (title), 歌手, 专辑, 年份, 流派
    std::int32_t faulty = 0;  // 是否错误: 1 when the file cannot be opened or decoded

    bool operator==(const ImportRow&) const = default;
};
// Reads the tags (no picture), applies the name rules and measures the duration.
ImportRow MakeImportRow(const std::string& path, ImportKind kind);

// What writing an import's rows did.
struct ImportWriteResult {
    bool ok = false;
    std::string error;                // the database's message when !ok
    std::vector<GroupSongRef> added;  // one per row written, with the ID the table gave it
    std::int32_t duplicates = 0;      // rows left out because a group already holds their path
};

// On the UI thread: leaves out rows whose path a group (GroupListServices::HasSongPath) or an earlier
// row of this list holds, then writes the rest into the table in one transaction (BEGIN, one bound
// INSERT per row with the ID left to AUTOINCREMENT, COMMIT), handling no window message meanwhile.
// Any failure rolls everything back: nothing is written and added is empty. A table name the cipher
// did not make is refused before SQL.
ImportWriteResult WriteImportRows(std::string_view table, std::span<const ImportRow> rows);

// The running import (folder scan or file-dialog import) ends: a length being measured is given up at
// once (AudioLengthServices::StopMeasuring) and no further file is read or kept. Nothing while no
// import runs. The exit calls it.
void CancelSongImport();
// True from CancelSongImport until the next import begins (ClearSongImportCancel).
bool SongImportCancelled();
// An import begins: a cancel of an earlier one no longer holds, and lengths are waited for again.
void ClearSongImportCancel();

// The failure text of an import without a current group.
std::string NoGroupText();
// The message an import asked for while another library job runs shows.
std::string LibraryBusyText();

// The open dialog's title and filter as the list menu passes them.
std::string SongFilesDialogTitle();
std::string SongFilesDialogFilter();

// ChooseSongFiles: the chosen full paths in the dialog's order; empty when cancelled. Several files in
// one folder come back as folder + "/" + name (as the folder scan joins them). too_many is set when
// the selection did not fit the dialog's buffer.
struct ChosenSongFiles {
    std::vector<std::string> paths;
    bool too_many = false;
};
// The dialog buffer, large enough for any practical selection (bytes).
inline constexpr std::size_t kSongFilesBufferBytes = 1 << 20;
ChosenSongFiles ChooseSongFiles(HWND owner, std::string_view title, std::string_view filter,
                                std::string_view initial_folder);
// The paths of an open dialog's file buffer (exposed for tests).
std::vector<std::string> SplitChosenFiles(std::string_view file_buffer);

// Imports the paths into the table of the group row, on the UI thread, letting window messages be
// handled between files and while a file is read and measured (on a thread of its own); ends with the balloon
// "添加歌曲！". A path is imported only when it names a regular file under exactly that name (as the folder scan's
// names): one holding "\", one whose name the dialog could not carry, or one naming no file is left out, logged and
// counted in the balloon. A path whose file a group (GroupListServices::SongPaths) or an earlier path of the list
// already names, under any spelling, is a duplicate (SongFileSet). Does nothing when !run. The rows written are shown
// at once (ShowImportedSongs: the group's references, the current group's grid, the tab counts and the album header).
// Refused, with the balloon, while another library job runs.
void AddSongFiles(std::span<const std::string> paths, bool run, std::string_view ignored, std::int32_t group_row);
// The list menu's "添加音乐" path: ChooseSongFiles with the main window, the title and the filter, then
// AddSongFiles into the row; a selection too large for the dialog shows its balloon instead.
void ImportChosenSongFiles(std::int32_t group_row);
