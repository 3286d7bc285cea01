#pragma once
// The folder scan: the scan window (a button that opens the folder browser and a status line), the
// scan thread that walks the chosen folder and makes the rows of its new songs, and the UI thread's
// end of the scan, which writes the rows in one transaction and updates the group list, the album
// grid and the headers.
// Threads: ShowScanDialog, OnScanButton and SetScanStatus on the UI thread. The scan thread reads the
// file system, the tags, the song lengths and the database, and hands everything else to the UI
// thread through UiTaskQueue; it touches no view and writes nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/Button.h"
#include "controls/TextLabel.h"
#include "framework/SkinWindow.h"
#include "library/SongImport.h"
#include "platform/kernel/WinTypes.h"

// The scan window's mode: only in Open is it built and does its button scan (the group menu always
// asks for it; None is the state before any call).
enum class ScanDialogMode : std::int32_t { None = 0, Open = 1 };

// The scan state, one set for the program.
struct ScanDialog {
    SkinWindow window;
    Button button;                    // "选择目录" / "请稍后.."
    std::array<TextLabel, 2> labels;  // only the first is created: the status line
    ScanDialogMode mode = ScanDialogMode::None;
    std::int32_t group_row = 0;  // the group-list row the next scan imports into
    std::string folder;          // the folder of the last scan
    bool scanning = false;       // a scan thread runs or its rows are not written yet
    HANDLE thread = nullptr;     // the running scan's thread, closed when the scan ends
};

ScanDialog& TheScanDialog();

// Stores mode and row (for the next scan); builds and shows the window in mode Open when it does not
// exist; an open window keeps its title. Returns whether the window is shown.
bool ShowScanDialog(ScanDialogMode mode, std::string_view group_name, std::int32_t group_row);

// The scan button's event procedure: on a click (mode 1) asks for a folder and starts the scan. 0.
std::int32_t OnScanButton(HWND host, ObjectHandle sender, std::int32_t event, std::int32_t a, std::int32_t b,
                          std::int32_t c, std::int32_t d, std::int32_t e);

// The status line's text (code page 936); nothing while the window does not exist.
void SetScanStatus(std::string_view text);

// What the scan thread found: the rows of the new files in the order they are added, the files left
// out because a group already held their path, and what the walk skipped.
struct ScanFolderResult {
    std::vector<ImportRow> rows;
    std::int32_t duplicates = 0;
    std::int32_t skipped = 0;
};

// The scan thread's work on one folder tree: the walk, the duplicate test against known_paths (the
// paths of every group table when the scan began; a file they name under another spelling counts,
// SongFileSet) and the rows of the rest. on_file is told each new file's path before its tags and
// length are read. Stops, keeping the rows made before, when the import is cancelled
// (CancelSongImport). Any thread.
ScanFolderResult ScanFolder(std::string_view folder, const std::vector<std::string>& known_paths,
                            const std::function<void(const std::string&)>& on_file = {});

// The song paths of every group table of SongDatabase (tables the cipher did not make are passed by).
std::vector<std::string> AllGroupSongPaths();

// The summary line: "扫描完成，共添加N首，过滤M首重复。", then "跳过K个无法读取的文件或文件夹。" when K > 0.
std::string ScanSummaryText(std::int32_t added, std::int32_t duplicates, std::int32_t skipped);
