/*
 * Runs the folder-scan dialog. The window and its button are built on demand; a click picks a
 * folder and starts a thread that walks it, filters paths already held by any group and builds the
 * rows, then posts FinishScan. FinishScan writes the rows on the UI thread, refreshes the views
 * and ends the job. TheScanDialog carries the state between these steps: the mode, the group row,
 * the thread handle, and the scanning flag that keeps the button disabled when the window is
 * reopened during a scan. Progress lines pass through a StatusFeed, so the scan thread never waits
 * on the UI.
 */
#include "library/ScanDialog.h"

#include <memory>
#include <mutex>

#include "framework/Colour.h"
#include "framework/TextStyle.h"
#include "framework/UiTaskQueue.h"
#include "framework/WideText.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/LibraryJob.h"
#include "library/LibraryServices.h"
#include "library/SongFileSet.h"
#include "library/SongFolderWalk.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Threads.h"

namespace {

using orvo::cp::Utf8ToAnsi;

// The latest "正在处理：" line of a running scan. The scan thread never waits for the UI: it replaces
// the text and posts one task while none is pending; the UI shows whatever is latest when it gets to it.
struct StatusFeed {
    std::mutex mutex;
    std::string latest;
    bool posted = false;

    std::string Take() {
        std::lock_guard lock(mutex);
        // Clearing posted under the lock lets the next Publish post again.
        posted = false;
        return std::move(latest);
    }

    void Publish(std::string text, const std::shared_ptr<StatusFeed>& self) {
        std::lock_guard lock(mutex);
        latest = std::move(text);
        // While a task is pending only the text is replaced: three Publish calls before the UI
        // runs give one task, and it shows the third text.
        if (posted) return;
        posted = true;
        // The task holds self, so the feed lives until the UI has taken its text, even after the
        // scan job is gone.
        UiTaskQueue::Post([self] { SetScanStatus(self->Take()); });
    }
};

// One scan: fixed when it starts (the target is its table name, whatever happens to the rows).
struct ScanJob {
    std::string folder;
    std::string table;
    // Each job gets its own feed, so a late task from one scan shows only that scan's latest text.
    std::shared_ptr<StatusFeed> status = std::make_shared<StatusFeed>();
};

std::string ChooseFolderCaption() {
    return Utf8ToAnsi("选择目录");
}

void ResetScanButton() {
    ScanDialog& dialog = TheScanDialog();
    // There is nothing to reset once the window is closed; a window reopened during a scan sets
    // its button from dialog.scanning instead.
    if (!dialog.window.Hwnd()) return;
    dialog.button.SetTextAnsi(ChooseFolderCaption());
    dialog.button.Disabled(false);
}

// On the UI thread, after the scan thread: writes the rows, updates the views and reports.
void FinishScan(const ScanJob& job, const ScanFolderResult& found) {
    ScanDialog& dialog = TheScanDialog();
    // The rows are written here, on the UI thread, into the table fixed when the scan started.
    const ImportWriteResult written = WriteImportRows(job.table, found.rows);
    if (written.ok) {
        ShowImportedSongs(job.table, written.added);
        // The duplicate count adds the ones the walk filtered to the ones the write refused.
        SetScanStatus(ScanSummaryText(static_cast<std::int32_t>(written.added.size()),
                                      found.duplicates + written.duplicates, found.skipped));
    } else {
        SetScanStatus(Utf8ToAnsi("扫描失败，没有添加歌曲。错误信息：") + written.error);
    }
    ResetScanButton();
    if (dialog.thread) CloseHandle(dialog.thread);  // the thread has returned or is returning
    dialog.thread = nullptr;
    // Clearing scanning lets a window reopened later show the normal, enabled button.
    dialog.scanning = false;
    EndLibraryJob(LibraryJob::kFolderScan);
}

DWORD ScanThreadEntry(LPVOID parameter) {
    // Takes ownership of the job that OnScanButton released; the shared pointer lets the posted
    // FinishScan keep it after this thread returns.
    std::shared_ptr<ScanJob> job(static_cast<ScanJob*>(parameter));
    const std::string processing = Utf8ToAnsi("正在处理：");
    const std::shared_ptr<StatusFeed> status = job->status;
    auto found =
        std::make_shared<ScanFolderResult>(ScanFolder(job->folder, AllGroupSongPaths(), [&](const std::string& path) {
            status->Publish(processing + path, status);
        }));
    // FinishScan runs on the UI thread, and this thread returns without waiting for it.
    UiTaskQueue::Post([job, found] { FinishScan(*job, *found); });
    return 0;
}

}  // namespace

ScanDialog& TheScanDialog() {
    static ScanDialog dialog;
    return dialog;
}

bool ShowScanDialog(ScanDialogMode mode, std::string_view group_name, std::int32_t group_row) {
    ScanDialog& dialog = TheScanDialog();
    // Mode and row are stored even when the window already exists; in that case only its
    // visibility is reported, and only Open mode builds a new window.
    dialog.mode = mode;
    dialog.group_row = group_row;
    if (dialog.window.Hwnd()) return dialog.window.Visible();
    if (mode != ScanDialogMode::Open) return false;

    TextStyle title_style = MakeTextStyle();
    SkinWindowOptions options;
    options.title_style = &title_style;
    options.title_text = NewWideText(Utf8ToAnsi("扫描歌曲：到") + std::string(group_name));
    options.rect = RectRecord{0, 0, 400, 200};
    options.style = kWindowCentred | kWindowCloseButton | kWindowToolWindow | kWindowNoEffect;
    options.background_colour = ArgbColor(0x38322F);
    options.veil_off = true;
    options.drag_margin_right = 100;
    if (const auto& main_window = GetLibraryServices().dialogs.MainWindow) options.owner = main_window();
    if (!dialog.window.Create(options)) {
        OrvoLog("library", "cannot create the scan window");
        return false;
    }
    ButtonOptions button;
    button.caption = NewWideText(ChooseFolderCaption());
    button.style = ButtonStyle::Flat;
    button.corner_radius = 15;
    button.fill_colour = ArgbColor(0xB38612);
    // The 100-wide button at x 150 is centred in the 400-wide window.
    dialog.button.Create(dialog.window.Handle(), RectRecord{150, 110, 100, 30}, button);
    dialog.labels[0].Create(dialog.window.Handle(), RectRecord{2, 55, 398, 50}, NewWideText(Utf8ToAnsi("准备就绪...")),
                            LabelBackground::None,
                            MakeTextStyle(kTextAlignCentre, std::nullopt, std::nullopt, ArgbColor(0xFFFFFF)), 0);
    if (dialog.scanning) {
        // Closed and asked for again while its scan still runs.
        dialog.button.SetTextAnsi(Utf8ToAnsi("请稍后.."));
        dialog.button.Disabled(true);
    }
    dialog.window.Topmost(true);
    dialog.button.SetEventCallback(OnScanButton);
    dialog.window.RepaintAll();
    return dialog.window.Visible(true);
}

std::int32_t OnScanButton(HWND /*host*/, ObjectHandle sender, std::int32_t event, std::int32_t, std::int32_t,
                          std::int32_t, std::int32_t, std::int32_t) {
    ScanDialog& dialog = TheScanDialog();
    // Only a click on this dialog's own button in Open mode starts anything.
    if (AsViewEvent(event) != ViewEvent::Click || sender != dialog.button.GetHandle() ||
        dialog.mode != ScanDialogMode::Open)
        return 0;
    const auto& browse = GetLibraryServices().dialogs.BrowseForFolder;
    dialog.folder = browse ? browse(Utf8ToAnsi("选择歌曲文件夹...")) : std::string();
    // A cancelled or unbound folder browser gives an empty path and starts nothing.
    if (dialog.folder.empty()) return 0;
    // While another library job runs, only the busy text is shown.
    if (!TryBeginLibraryJob(LibraryJob::kFolderScan)) {
        SetScanStatus(LibraryBusyText());
        return 0;
    }
    const GroupListServices& groups = GetLibraryServices().group_list;
    auto job = std::make_unique<ScanJob>();
    job->folder = dialog.folder;
    // The target table is taken now from the row given when the dialog opened; row 0 gives no
    // table.
    job->table = groups.GetTable ? groups.GetTable(dialog.group_row) : std::string();
    if (job->table.empty()) {
        SetScanStatus(Utf8ToAnsi("扫描失败，没有添加歌曲。错误信息：") + NoGroupText());
        // Every return after a successful TryBeginLibraryJob clears the job mark again.
        EndLibraryJob(LibraryJob::kFolderScan);
        return 0;
    }
    dialog.button.SetTextAnsi(Utf8ToAnsi("请稍后.."));
    dialog.button.Disabled(true);
    dialog.scanning = true;
    // Clears a cancel left over from an earlier import, so it does not stop this scan at once.
    ClearSongImportCancel();
    // The thread gets the raw pointer, but the unique_ptr keeps ownership until the start
    // succeeds, so the failure path below still frees the job.
    dialog.thread = StartThread(ScanThreadEntry, job.get());
    if (!dialog.thread) {
        OrvoLog("library", "cannot start the scan thread");
        dialog.scanning = false;
        ResetScanButton();
        EndLibraryJob(LibraryJob::kFolderScan);
        return 0;
    }
    job.release();  // the thread owns it now
    return 0;
}

void SetScanStatus(std::string_view text) {
    ScanDialog& dialog = TheScanDialog();
    // Text that arrives after the window has closed is dropped.
    if (!dialog.window.Hwnd()) return;
    dialog.labels[0].SetTextAnsi(text);
}

std::vector<std::string> AllGroupSongPaths() {
    std::vector<std::string> paths;
    // A path held by several tables is pushed once per table, and SongFileSet receives all of
    // them.
    for (const std::string& table : ListGroupTables()) {
        ScopedStatement rows = SelectGroupTableRows(table);
        while (SongDatabase.Step(rows.get())) paths.push_back(SongDatabase.ColumnText(rows.get(), kGroupSongPath));
    }
    return paths;
}

ScanFolderResult ScanFolder(std::string_view folder, const std::vector<std::string>& known_paths,
                            const std::function<void(const std::string&)>& on_file) {
    ScanFolderResult result;
    const SongFolderWalk walk = WalkSongFolder(folder);
    result.skipped = walk.skipped;
    SongFileSet songs(known_paths);
    for (const std::string& path : walk.files) {
        // A path the set already holds (Insert returns false) counts as a duplicate and gets no
        // row.
        if (!songs.Insert(path)) {
            ++result.duplicates;
            continue;
        }
        // The cancel is checked before each new file: it stops the walk without building rows for
        // the rest, and the rows built so far are kept.
        if (SongImportCancelled()) break;
        if (on_file) on_file(path);
        ImportRow row = MakeImportRow(path, ImportKind::kFolderScan);
        // A length given up by the cancel may be an estimate: the row is not kept.
        if (SongImportCancelled()) break;
        result.rows.push_back(std::move(row));
    }
    return result;
}

std::string ScanSummaryText(std::int32_t added, std::int32_t duplicates, std::int32_t skipped) {
    std::string text = Utf8ToAnsi("扫描完成，共添加") + std::to_string(added) + Utf8ToAnsi("首，过滤") +
                       std::to_string(duplicates) + Utf8ToAnsi("首重复。");
    // With 5 added, 2 duplicates and 0 skipped, the text has only the first sentence, with 5 and
    // 2; the skipped sentence appears only when skipped > 0.
    if (skipped > 0) text += Utf8ToAnsi("跳过") + std::to_string(skipped) + Utf8ToAnsi("个无法读取的文件或文件夹。");
    return text;
}
