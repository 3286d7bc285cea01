#include "library/SongImport.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <optional>
#include <unordered_set>

#include "framework/FilePathNames.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/LibraryJob.h"
#include "library/LibraryServices.h"
#include "library/SongFileSet.h"
#include "library/SqliteDatabase.h"
#include "library/SqliteTransaction.h"
#include "library/tags/ReadTags.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/win/User.h"

namespace {

using orvo::cp::Utf8ToAnsi;

// text split at every separator, an empty last piece dropped.
std::vector<std::string> SplitName(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            break;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    if (!parts.empty() && parts.back().empty()) parts.pop_back();
    return parts;
}

const std::string& TagOr(const std::string& tag, const std::string& fallback) {
    return tag.empty() ? fallback : tag;
}

// True when a chosen path names a regular file under exactly that name, as the folder scan requires of
// the names it adds. A "\" (stepped by whole characters: a trail byte may be 0x5C) is a character of
// the name that our paths would read as a separator; a name that was not valid UTF-8 on disk arrives
// with U+FFFD in its place and names no file; a name the layer would find only in another case is
// another file's.
bool NamesSongFileExactly(const std::string& path) {
    for (size_t pos = 0; pos < path.size(); pos += orvo::cp::CharLength(path, pos)) {
        if (path[pos] == '\\') return false;
    }
    const std::optional<std::string> native = orvo::file::NativePath(path.c_str());
    if (!native || orvo::path::FromNativePath(*native) != path) return false;
    struct stat file {};
    return ::stat(native->c_str(), &file) == 0 && S_ISREG(file.st_mode);
}

// The dialog's path with each run of "/" made one and each "." component left out, as the file system
// reads it: "/m//a/./b.mp3" names the file "/m/a/b.mp3". ".." stays (a link may stand before it). Bytes
// are stepped one by one: "/" and "." are never part of a two- or four-byte character of the code page.
std::string NormaliseChosenPath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    size_t pos = 0;
    while (pos < path.size()) {
        if (path[pos] != '/') {
            const size_t slash = std::min(path.find('/', pos), path.size());
            out.append(path.substr(pos, slash - pos));
            pos = slash;
            continue;
        }
        while (pos < path.size() && path[pos] == '/') ++pos;
        // "/." followed by "/" or the end is a component that names the same folder.
        if (pos < path.size() && path[pos] == '.' && (pos + 1 == path.size() || path[pos + 1] == '/')) {
            ++pos;
            if (pos < path.size()) continue;
        }
        out += '/';
    }
    return out;
}

// Lets the UI thread's pending window messages be handled. A WM_QUIT is put back for the main loop.
void HandlePendingMessages() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// How often the UI thread handles its messages while a file of the dialog import is measured.
constexpr std::chrono::milliseconds kMeasureMessageSlice{10};

// Set by CancelSongImport, cleared when an import begins.
std::atomic<bool> s_import_cancelled{false};

// The dialog import's row of a file, made on a thread of its own while the UI thread handles its
// window messages: reading a long file's length from a slow disk takes seconds.
ImportRow MakeImportRowHandlingMessages(const std::string& path) {
    std::future<ImportRow> row =
        std::async(std::launch::async, [path] { return MakeImportRow(path, ImportKind::kFileDialog); });
    while (row.wait_for(kMeasureMessageSlice) != std::future_status::ready) HandlePendingMessages();
    return row.get();
}

}  // namespace

void CancelSongImport() {
    const LibraryJob job = RunningLibraryJob();
    if (job != LibraryJob::kFolderScan && job != LibraryJob::kFileImport) return;
    s_import_cancelled = true;
    const auto& stop = GetLibraryServices().audio.StopMeasuring;
    if (stop) stop(true);
}

bool SongImportCancelled() {
    return s_import_cancelled;
}

void ClearSongImportCancel() {
    s_import_cancelled = false;
    const auto& stop = GetLibraryServices().audio.StopMeasuring;
    if (stop) stop(false);
}

SongNames ApplyNameRules(std::string_view path, const orvo::tags::TagInfo& tags, ImportKind kind) {
    const std::string base = FileNameWithoutExtension(FileNameOfPath(path));
    std::vector<std::string> parts = SplitName(base, " - ");
    if (kind == ImportKind::kFileDialog && parts.size() == 1) parts = SplitName(base, "-");

    SongNames names;
    names.artist = TagOr(tags.artist, parts.empty() ? Utf8ToAnsi("未知艺术家") : parts[0]);
    std::string title_fallback;
    if (parts.size() >= 2) {
        title_fallback = parts[1];
    } else if (kind == ImportKind::kFolderScan) {
        title_fallback = parts.empty() ? std::string() : parts[0];
    } else {
        title_fallback = Utf8ToAnsi("未知标题");
    }
    names.title = TagOr(tags.title, title_fallback);
    names.album = TagOr(tags.album, Utf8ToAnsi("未知专辑"));
    names.year = TagOr(tags.year, Utf8ToAnsi("未知"));
    names.genre = tags.genre;
    return names;
}

std::string FormatSongDuration(std::int64_t seconds) {
    const auto two_digits = [](std::int64_t value) {
        char text[24];
        std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
        return std::string(text);
    };
    return two_digits(seconds / 60) + ":" + two_digits(seconds % 60);
}

std::optional<std::int64_t> ParseSongDuration(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view digits) -> std::optional<std::int64_t> {
        std::int64_t value = 0;
        const char* end = digits.data() + digits.size();
        const auto [at, error] = std::from_chars(digits.data(), end, value);
        if (digits.empty() || error != std::errc() || at != end) return std::nullopt;
        return value;
    };
    const std::optional<std::int64_t> minutes = number(text.substr(0, colon));
    const std::optional<std::int64_t> seconds = number(text.substr(colon + 1));
    // A minute count this large is no duration FormatSongDuration wrote (and would overflow).
    if (!minutes || !seconds || *minutes < -(INT64_C(1) << 40) || *minutes > (INT64_C(1) << 40)) return std::nullopt;
    return *minutes * 60 + *seconds;
}

SongDuration MeasureSongDuration(const std::string& path) {
    const AudioLengthServices& audio = GetLibraryServices().audio;
    const DWORD channel = audio.Open ? audio.Open(path) : 0;
    const QWORD bytes = audio.GetLength ? audio.GetLength(channel) : static_cast<QWORD>(-1);
    const double seconds = audio.BytesToSeconds ? audio.BytesToSeconds(channel, bytes) : -1.0;
    if (audio.FreeChannel) audio.FreeChannel(channel);
    const bool measured = channel != 0 && bytes != static_cast<QWORD>(-1) && seconds >= 0 && std::isfinite(seconds);
    if (!measured) OrvoLog("library", "cannot measure the length of %s", orvo::path::ToNativePath(path).c_str());
    // Truncated toward zero, as the engine's error value -1 is.
    const std::int64_t whole = measured ? static_cast<std::int64_t>(seconds) : -1;
    return SongDuration{FormatSongDuration(whole), measured};
}

std::string SongDurationText(const std::string& path) {
    return MeasureSongDuration(path).text;
}

ImportRow MakeImportRow(const std::string& path, ImportKind kind) {
    orvo::tags::TagInfo tags;
    orvo::tags::TagBytes no_picture;
    // False for a kind without a tag reader or a file without tags: the name rules fill in.
    (void)orvo::tags::ReadTags(path, tags, no_picture, false);
    ImportRow row;
    row.name = FileNameWithoutExtension(FileNameOfPath(path));
    row.path = path;
    row.names = ApplyNameRules(path, tags, kind);
    const SongDuration duration = MeasureSongDuration(path);
    row.time = duration.text;
    row.faulty = duration.measured ? 0 : 1;
    return row;
}

ImportWriteResult WriteImportRows(std::string_view table, std::span<const ImportRow> rows) {
    ImportWriteResult result;
    if (table.empty()) {
        result.error = NoGroupText();
        return result;
    }
    if (!orvo::library::IsGroupTableName(table)) {
        result.error = "not a group table name";
        return result;
    }
    const GroupListServices& groups = GetLibraryServices().group_list;
    std::vector<const ImportRow*> fresh;
    std::unordered_set<std::string> taken;
    for (const ImportRow& row : rows) {
        if ((groups.HasSongPath && groups.HasSongPath(row.path)) || !taken.insert(row.path).second) {
            ++result.duplicates;
        } else {
            fresh.push_back(&row);
        }
    }

    SqliteTransaction transaction(SongDatabase);
    if (!transaction.Begin(result.error)) return result;
    // The ID is NULL: AUTOINCREMENT gives a number no row of the table ever had.
    ScopedStatement insert(SongDatabase,
                           SongDatabase.Prepare("INSERT INTO " + orvo::library::QuoteIdentifier(table) +
                                                " VALUES (NULL,?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)"));
    if (!insert) {
        result.error = SongDatabase.ErrorMessage();
        return result;
    }
    std::vector<GroupSongRef> added;
    added.reserve(fresh.size());
    for (const ImportRow* row : fresh) {
        const std::string faulty = std::to_string(row->faulty);
        const std::string_view values[] = {row->name,
                                           row->time,
                                           row->path,
                                           row->names.title,
                                           "0",
                                           "0",
                                           row->names.artist,
                                           "0",
                                           "0",
                                           row->names.album,
                                           faulty,
                                           "",
                                           row->names.year,
                                           row->names.genre};
        bool bound = true;
        for (int i = 0; i < 14; ++i) bound = bound && SongDatabase.BindText(insert.get(), i + 1, values[i]);
        const int code = bound ? SongDatabase.StepCode(insert.get()) : 1;
        if (code != 101 /* SQLITE_DONE */) {
            result.error = SongDatabase.ErrorMessage();
            OrvoLog("library", "import INSERT failed (%d): %s", code, result.error.c_str());
            return result;  // the transaction rolls back
        }
        added.push_back(GroupSongRef{0, row->path, static_cast<std::int32_t>(SongDatabase.LastInsertRowid())});
        SongDatabase.Reset(insert.get());
        SongDatabase.ClearBindings(insert.get());
    }
    if (!transaction.Commit(result.error)) return result;
    result.ok = true;
    result.error.clear();
    result.added = std::move(added);
    return result;
}

std::string NoGroupText() {
    return Utf8ToAnsi("没有选择分组");
}

std::string LibraryBusyText() {
    return Utf8ToAnsi("正在导入或加载歌曲，请稍后再试。");
}

std::string SongFilesDialogTitle() {
    return Utf8ToAnsi("添加歌曲");
}

std::string SongFilesDialogFilter() {
    return Utf8ToAnsi(
        "所有音频文件|*.mp3;*.wma;*.ape;*.ogg;*.flac;*.wav;*.mp4;*.m4a;*.mid;*.mpc;*.wave;*.cd;*.rm;*.tta;*.aiff;*.au|"
        "MP3文件|*.mp3|WMA文件|*.wma|APE文件|*.ape|OGG文件|*.ogg|FLAC文件|*.flac|WAV文件|*.wav|M4A文件|*.m4a|"
        "所有文件|*.*");
}

std::vector<std::string> SplitChosenFiles(std::string_view file_buffer) {
    const size_t end = file_buffer.find(std::string_view("\0\0", 2));
    if (end != std::string_view::npos) file_buffer = file_buffer.substr(0, end);
    while (!file_buffer.empty() && file_buffer.back() == '\0') file_buffer.remove_suffix(1);
    const size_t first_zero = file_buffer.find('\0');
    if (first_zero == std::string_view::npos) {
        if (file_buffer.empty()) return {};
        return {std::string(file_buffer)};
    }
    std::string folder(file_buffer.substr(0, first_zero));
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    std::vector<std::string> paths;
    size_t start = first_zero + 1;
    while (start < file_buffer.size()) {
        size_t zero = file_buffer.find('\0', start);
        if (zero == std::string_view::npos) zero = file_buffer.size();
        if (zero > start) paths.push_back(folder + std::string(file_buffer.substr(start, zero - start)));
        start = zero + 1;
    }
    return paths;
}

ChosenSongFiles ChooseSongFiles(HWND owner, std::string_view title, std::string_view filter,
                                std::string_view initial_folder) {
    ChosenSongFiles chosen;
    const auto& open = GetLibraryServices().dialogs.OpenFiles;
    if (!open) {
        OrvoLog("library", "no open dialog is bound");
        return chosen;
    }
    // "|" becomes a zero byte (a whole character's step: a trail byte 0x7C is not a separator), then
    // the final double zero.
    std::string filter_bytes;
    for (size_t pos = 0; pos < filter.size();) {
        const size_t length = orvo::cp::CharLength(filter, pos);
        if (length == 1 && filter[pos] == '|') {
            filter_bytes += '\0';
        } else {
            filter_bytes.append(filter.substr(pos, length));
        }
        pos += length;
    }
    filter_bytes.append(2, '\0');
    const OpenDialogAnswer answer =
        open(owner, std::string(title), filter_bytes, std::string(initial_folder), kSongFilesBufferBytes);
    if (!answer.chosen) {
        chosen.too_many = answer.error == 0x3003;  // FNERR_BUFFERTOOSMALL
        if (answer.error != 0) OrvoLog("library", "the open dialog failed: 0x%x", static_cast<unsigned>(answer.error));
        return chosen;
    }
    chosen.paths = SplitChosenFiles(answer.file_buffer);
    return chosen;
}

void AddSongFiles(std::span<const std::string> paths, bool run, std::string_view /*ignored*/, std::int32_t group_row) {
    if (!run) return;
    const std::string title = Utf8ToAnsi("添加歌曲！");
    if (!TryBeginLibraryJob(LibraryJob::kFileImport)) {
        ShowBalloon(title, LibraryBusyText(), BalloonKind::kError);
        return;
    }
    ClearSongImportCancel();
    const GroupListServices& groups = GetLibraryServices().group_list;
    const std::string table = groups.GetTable ? groups.GetTable(group_row) : std::string();
    ImportWriteResult result;
    std::int32_t skipped = 0;
    if (table.empty()) {
        result.error = NoGroupText();
    } else {
        std::vector<ImportRow> rows;
        SongFileSet songs(groups.SongPaths ? groups.SongPaths() : std::vector<std::string>());
        std::int32_t duplicates = 0;
        for (const std::string& chosen : paths) {
            HandlePendingMessages();
            if (SongImportCancelled()) break;
            const std::string path = NormaliseChosenPath(chosen);
            if (!NamesSongFileExactly(path)) {
                OrvoLog("library", "import: leaving out %s, a name our paths cannot carry or no regular file",
                        orvo::path::ToNativePath(path).c_str());
                ++skipped;
                continue;
            }
            if (!songs.Insert(path)) {
                ++duplicates;
                continue;
            }
            ImportRow row = MakeImportRowHandlingMessages(path);
            // A length given up by the cancel may be an estimate: the row is not kept.
            if (SongImportCancelled()) break;
            rows.push_back(std::move(row));
        }
        result = WriteImportRows(table, rows);
        result.duplicates += duplicates;
    }
    EndLibraryJob(LibraryJob::kFileImport);
    if (!result.ok) {
        ShowBalloon(title, Utf8ToAnsi("添加失败，没有添加歌曲。错误信息：") + result.error, BalloonKind::kError);
        return;
    }
    std::string text = Utf8ToAnsi("添加完成，共添加") + std::to_string(result.added.size()) + Utf8ToAnsi("首，过滤") +
                       std::to_string(result.duplicates) + Utf8ToAnsi("首重复。");
    if (skipped > 0) text += Utf8ToAnsi("跳过") + std::to_string(skipped) + Utf8ToAnsi("个无法读取的文件。");
    ShowImportedSongs(table, result.added);
    ShowBalloon(title, text, BalloonKind::kInformation);
}

void ImportChosenSongFiles(std::int32_t group_row) {
    const DialogServices& dialogs = GetLibraryServices().dialogs;
    const HWND owner = dialogs.MainWindow ? dialogs.MainWindow() : nullptr;
    const ChosenSongFiles chosen = ChooseSongFiles(owner, SongFilesDialogTitle(), SongFilesDialogFilter(), "");
    if (chosen.too_many) {
        ShowBalloon(Utf8ToAnsi("添加歌曲！"), Utf8ToAnsi("选择的文件太多，请分批添加。"), BalloonKind::kError);
        return;
    }
    if (chosen.paths.empty()) return;
    AddSongFiles(chosen.paths, true, "", group_row);
}
