/*
 * Runs the lyrics search window: reads the last played song's name and tags, builds the window,
 * starts lyrics searches, portrait searches and lyrics downloads on the services' worker threads,
 * and shows their outcomes in the status line and result list. Each start records the current
 * values of the counters g_opening, g_search or g_download. Its done callback, run later on the UI
 * thread, compares those values with the counters and drops the outcome if anything moved on. Tags
 * are cached against the song file's path and stamp, so repeated asks while the file is unchanged
 * skip the read. OnSearchWindowEvent routes clicks and the list's double click to these starts.
 */
#include "companion/LyricsSearchWindow.h"

#include <optional>
#include <vector>

#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "companion/LyricsServices.h"
#include "framework/Colour.h"
#include "framework/FilePathNames.h"
#include "framework/WideText.h"
#include "library/tags/ReadTags.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Log.h"

SkinWindow SearchWindow;
BarShape SearchSeparator;
BarShape SearchSecondBar;
TextLabel SearchLabels[3];
TextEdit SearchEdits[2];
Button SearchButtons[5];
SearchResultList SearchResults;

std::string SearchTitle;
std::string SearchArtist;
std::string CurrentSongName;
std::int32_t SearchMode = 0;
orvo::tags::CompanionTagInfo CompanionTagInfo;

namespace {

using orvo::cp::Utf8ToAnsi;

constexpr std::int32_t kWindowStyle = kWindowCentred | kWindowCloseButton | kWindowMinimiseButton | kWindowNoEffect;
// Opaque white at alpha 180, shared by the separator line and the edits' background and frames.
constexpr ARGB kWhite180 = MakeArgb(180, 255, 255, 255);

// Which outcome is still wanted: the opening of the window, the latest search (buttons 4 and 5)
// and the latest download (event 20, counted across openings: only the last double click's
// download is written, also after the window closed). An outcome carries the numbers of its start.
std::uint64_t g_opening = 0;
// StartSearch and StartPortraitSearch both raise this one counter, so starting either kind makes a
// pending outcome of the other kind stale.
std::uint64_t g_search = 0;
std::uint64_t g_download = 0;

// The song file as it was when CompanionTagInfo was read from it. A play asks for the lyrics and the
// picture at once; while the file is unchanged the second asking does not read its tags again (with a
// picture of tens of megabytes, that costs as long as the rest of the fetch).
struct SongFileState {
    std::string path;
    orvo::file::FileStamp stamp;
    bool operator==(const SongFileState&) const = default;
};
// Empty when no stamp could be had. An empty current state never counts as unchanged, so such a
// song's tags are read on every ask.
std::optional<SongFileState> g_tags_read_from;
bool g_tags_hold_picture = false;  // the read of g_tags_read_from asked for the picture

// An empty path or a path with no stamp gives nullopt, which makes LoadCurrentSongInfo read the
// tags again.
std::optional<SongFileState> SongFileNow(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const std::optional<orvo::file::FileStamp> stamp = orvo::file::StampOfFile(path);
    if (!stamp) return std::nullopt;
    return SongFileState{path, *stamp};
}

// A closed window fails the handle test. A reopened one fails the opening test, because
// BuildWindow raises g_opening on each opening.
bool SearchIsCurrent(std::uint64_t opening, std::uint64_t search) {
    return SearchWindow.Hwnd() != nullptr && opening == g_opening && search == g_search;
}

void SetStatus(const std::string& ansi) {
    SearchLabels[2].SetTextAnsi(ansi);
}
void SetStatusUtf8(const char* utf8) {
    SetStatus(Utf8ToAnsi(utf8));
}

// Split at every separator: an empty last part is dropped, an empty text gives no part.
std::vector<std::string> SplitParts(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    size_t pos = 0;
    while (true) {
        const size_t at = text.find(separator, pos);
        if (at == std::string::npos) {
            parts.push_back(text.substr(pos));
            break;
        }
        parts.push_back(text.substr(pos, at - pos));
        pos = at + separator.size();
    }
    // Only a trailing empty part goes: "A - B - " split at " - " gives "A", "B", while "A -  - B"
    // keeps its empty middle part.
    if (!parts.empty() && parts.back().empty()) parts.pop_back();
    return parts;
}

// Snapshot of the UI-thread globals handed to a worker. A later click that rewrites the globals
// does not change a fetch already started.
FlowInputs CurrentInputs() {
    FlowInputs inputs;
    inputs.search_title = SearchTitle;
    inputs.search_artist = SearchArtist;
    inputs.current_song_name = CurrentSongName;
    inputs.tag_info = CompanionTagInfo;
    return inputs;
}

// StartSearch cleared the list before starting, so the list holds only this search's hits. With 3
// hits the status reads "搜索完成！共搜到（3）条结果。".
void OnSearchDone(std::uint64_t opening, std::uint64_t search, LyricsSearchOutcome outcome) {
    if (!SearchIsCurrent(opening, search)) return;
    if (!outcome.answered) {
        SetStatusUtf8("搜索失败！无法连接歌词服务器，请稍后再试。");
        return;
    }
    for (const LyricsSearchResult& hit : outcome.hits) SearchResults.AddItem(hit.title, hit.artist, hit.url);
    SearchResults.Update();
    SetStatus(Utf8ToAnsi("搜索完成！共搜到（") + std::to_string(SearchResults.Count()) + Utf8ToAnsi("）条结果。"));
}

// A picture saved from the service or from the song's tags shows the artist's name. Every outcome
// not handled separately shares the picture server's connection-failure text.
void OnPortraitDone(std::uint64_t opening, std::uint64_t search, const std::string& artist, FetchOutcome outcome) {
    if (!SearchIsCurrent(opening, search)) return;
    switch (outcome) {
        case FetchOutcome::Saved:
        case FetchOutcome::SavedFromTags:
            SetStatus(Utf8ToAnsi("已保存歌手头像：") + artist);
            break;
        case FetchOutcome::NothingFound:
            SetStatusUtf8("没有找到该歌手的头像。");
            break;
        case FetchOutcome::NotPicture:
            SetStatusUtf8("下载失败！下载的内容不是图片。");
            break;
        case FetchOutcome::WriteFailed:
            SetStatusUtf8("下载失败！文件或目录不可读写。");
            break;
        case FetchOutcome::NoAnswer:
        case FetchOutcome::ErrorStatus:
        case FetchOutcome::NotLyrics:
        case FetchOutcome::Replaced:
            SetStatusUtf8("搜索失败！无法连接图片服务器，请稍后再试。");
            break;
    }
}

// Only the download counter gates this, not the search counter, so a download finishing after a
// new search still reports. The row is marked only when search still equals g_search, because
// after a newer search the same row number names another hit.
void OnDownloadDone(std::uint64_t opening, std::uint64_t download, std::uint64_t search, std::int32_t row,
                    const std::string& title, FetchOutcome outcome) {
    // The file is saved (or not) already; only the window's report depends on it being current. A
    // download that a later double click replaced was not saved and changes nothing.
    if (SearchWindow.Hwnd() == nullptr || opening != g_opening || download != g_download) return;
    switch (outcome) {
        case FetchOutcome::Replaced:
            break;
        case FetchOutcome::Saved:
        case FetchOutcome::SavedFromTags:
            if (search == g_search) SearchResults.MarkSaved(row);
            SearchResults.Refresh();
            SetStatus(Utf8ToAnsi("已下载歌词：") + title);
            break;
        default:
            // Every refusal (no answer, an error status, no lyrics, a failed write) shows the one
            // failure text of a download; the log line names the address and the reason.
            SetStatusUtf8("下载失败！文件或目录不可读写。");
            break;
    }
}

// An empty title field does nothing. The mode goes to 0 so that double clicks download. If no
// worker thread can be started, the failure text replaces the waiting text at once.
void StartSearch() {
    const std::string title = SearchEdits[0].GetTextAnsi();
    if (title.empty()) return;
    SearchMode = 0;
    SearchResults.Clear();
    SearchResults.Update();
    SearchTitle = title;
    SearchArtist = SearchEdits[1].GetTextAnsi();
    const std::uint64_t opening = g_opening;
    const std::uint64_t search = ++g_search;
    SetStatusUtf8("正在搜索歌词，请稍候...");
    if (!StartLyricsSearch(CurrentInputs(), [opening, search](LyricsSearchOutcome outcome) {
            OnSearchDone(opening, search, std::move(outcome));
        })) {
        SetStatusUtf8("搜索失败！无法连接歌词服务器，请稍后再试。");
    }
}

// Needs a typed artist. Mode 1 makes later double clicks on the list do nothing but refresh the
// status line. The artist is captured so the outcome text names the artist searched, even if the
// field changed since.
void StartPortraitSearch() {
    const std::string artist = SearchEdits[1].GetTextAnsi();
    if (artist.empty()) return;
    SearchMode = 1;
    SearchResults.Clear();
    SearchResults.Update();
    SearchArtist = artist;
    const std::uint64_t opening = g_opening;
    const std::uint64_t search = ++g_search;
    SetStatusUtf8("正在搜索歌手头像，请稍候...");
    if (!StartArtistPortraitFetch(CurrentInputs(), [opening, search, artist](FetchOutcome outcome) {
            OnPortraitDone(opening, search, artist, outcome);
        })) {
        SetStatusUtf8("搜索失败！无法连接图片服务器，请稍后再试。");
    }
}

// GetCurrent giving 0 is taken as no selection. The still_wanted check runs on the UI thread just
// before the file would be written, so a later double click, which raises g_download, stops this
// download's write.
void StartDownload() {
    if (SearchMode != 0) {
        SearchLabels[2].Refresh();
        return;
    }
    const std::int32_t row = SearchResults.GetCurrent();
    if (row == 0) {
        SetStatusUtf8("没有选中。无法操作");
        return;
    }
    const std::string title = SearchResults.GetTitle(row);
    const std::uint64_t opening = g_opening;
    const std::uint64_t download = ++g_download;
    const std::uint64_t search = g_search;
    SetStatus(Utf8ToAnsi("正在下载歌词：") + title);
    if (!StartLyricsDownload(
            SearchResults.GetUrl(row), CurrentSongName, [download] { return download == g_download; },
            [opening, download, search, row, title](FetchOutcome outcome) {
                OnDownloadDone(opening, download, search, row, title, outcome);
            })) {
        SetStatusUtf8("下载失败！文件或目录不可读写。");
    }
}

TextStyle LabelStyle(std::int32_t flags, std::int32_t size) {
    return MakeTextStyle(flags, std::nullopt, size, MakeArgb(255, 255, 255, 255));
}

// Background, frame and hover frame all use kWhite180, so the frame does not change under the
// mouse.
void CreateEdit(TextEdit& edit, const RectRecord& rect, const std::string& text, ARGB colour) {
    TextEditOptions options;
    options.background_colour = kWhite180;
    options.frame_colour = kWhite180;
    options.hot_frame_colour = kWhite180;
    edit.Create(SearchWindow.Handle(), rect, NewWideText(text), MakeTextStyle(kTextAlignNear, std::nullopt, 15, colour),
                options);
}

void CreateButton(Button& button, const RectRecord& rect, const char* caption, std::optional<ARGB> fill) {
    ButtonOptions options;
    options.caption = NewWideText(Utf8ToAnsi(caption));
    options.style = ButtonStyle::Boxed;
    options.fill_colour = fill;
    button.Create(SearchWindow.Handle(), rect, options);
}

// g_opening is raised before anything is made. Even when the window cannot be created, every
// outcome of the earlier opening is thereby stale.
void BuildWindow() {
    ++g_opening;
    TextStyle title_style = MakeTextStyle();
    SkinWindowOptions options;
    options.title_style = &title_style;
    options.title_text = NewWideText(Utf8ToAnsi("歌词搜索 Orvo player"));
    options.rect = RectRecord{0, 0, 500, 460};
    options.style = kWindowStyle;
    options.background_colour = ArgbColor(0x38322F);  // RGB(47, 50, 56)
    options.veil_off = true;
    options.drag_margin_right = 100;
    // On failure no control is made and no callback is set.
    if (!SearchWindow.Create(options)) {
        OrvoLog("companion", "the lyrics search window could not be made");
        return;
    }
    const ObjectHandle host = SearchWindow.Handle();
    SearchSeparator.Create(host, RectRecord{0, 25, 500, 10}, kWhite180, BarKind::Line, 3.0f);
    SearchLabels[0].Create(host, RectRecord{5, 60, 80, 30}, NewWideText(Utf8ToAnsi("歌名：")), LabelBackground::None,
                           LabelStyle(65, 18), 0);
    // The edits start with the title and artist that LoadCurrentSongInfo parted from the song's
    // name or took from its tags.
    CreateEdit(SearchEdits[0], RectRecord{70, 60, 410, 30}, SearchTitle, MakeArgb(255, 0, 0, 255));
    SearchLabels[1].Create(host, RectRecord{5, 100, 80, 30}, NewWideText(Utf8ToAnsi("歌手：")), LabelBackground::None,
                           LabelStyle(65, 18), 0);
    CreateEdit(SearchEdits[1], RectRecord{70, 100, 200, 30}, SearchArtist, MakeArgb(255, 255, 255, 0));
    CreateButton(SearchButtons[0], RectRecord{390, 100, 90, 30}, "取ID3歌名", std::nullopt);
    CreateButton(SearchButtons[1], RectRecord{290, 100, 90, 30}, "取ID3歌手", std::nullopt);
    CreateButton(SearchButtons[2], RectRecord{70, 160, 90, 30}, "↑调换顺序↓", MakeArgb(100, 255, 128, 0));
    CreateButton(SearchButtons[3], RectRecord{250, 160, 90, 30}, "搜索歌词", MakeArgb(100, 255, 255, 0));
    CreateButton(SearchButtons[4], RectRecord{350, 160, 90, 30}, "搜索头像", MakeArgb(100, 255, 255, 0));
    SearchResults.Create(host, 10, 230, 480, 220, true, false, 30, Utf8ToAnsi("搜索头像必须要输入歌手"));
    SearchSecondBar.Create(host, RectRecord{0, 620, 400, 35}, MakeArgb(80, 255, 255, 255), BarKind::Filled);
    SearchLabels[2].Create(host, RectRecord{5, 200, 480, 18}, NewWideText(Utf8ToAnsi("搜索内容来自互联网！")),
                           LabelBackground::None, LabelStyle(64, 15), 0);
    // All five buttons and the list share one procedure, which tells them apart by their handles.
    for (Button& button : SearchButtons) button.SetEventCallback(OnSearchWindowEvent);
    SearchResults.SetEventCallback(OnSearchWindowEvent);
    SearchResults.Update();
    SearchWindow.Topmost(true);
    SearchWindow.Visible(true);
}

}  // namespace

std::string SearchStatusText() {
    return SearchLabels[2].GetTextAnsi();
}

// The tags are read again when the file has no state, when its path or stamp changed, or when the
// picture is wanted but the last read skipped it. So Skip then Read on one file reads twice, and
// Read then Skip reads once. The tags are cleared first, so a failed read leaves empty tags rather
// than the previous song's.
void LoadCurrentSongInfo(TagPicture picture) {
    const std::string path = ReadSetting(orvo::settings::kPlayer, orvo::settings::kPath);
    std::optional<SongFileState> song = SongFileNow(path);
    const bool want_picture = picture == TagPicture::Read;
    if (!song || song != g_tags_read_from || (want_picture && !g_tags_hold_picture)) {
        CompanionTagInfo = {};
        if (!path.empty() && !ReadTags(path, CompanionTagInfo, want_picture)) {
            OrvoLog("companion", "the tags of the song played last could not be read");
        }
        g_tags_read_from = std::move(song);
        g_tags_hold_picture = want_picture;
    }
    CurrentSongName =
        FileNameWithoutExtension(FileNameOfPath(ReadSetting(orvo::settings::kPlayer, orvo::settings::kPath)));
    // The name is split at " - " first, and at "-" only when that gives one part. "Artist - Song"
    // gives artist "Artist" and title "Song". "Song" alone gives artist "Song" and the title from
    // the tags. An empty name takes both from the tags.
    std::vector<std::string> parts = SplitParts(CurrentSongName, " - ");
    if (parts.size() == 1) parts = SplitParts(CurrentSongName, "-");
    SearchArtist = !parts.empty() ? parts[0] : CompanionTagInfo.artist;
    SearchTitle = parts.size() >= 2 ? parts[1] : CompanionTagInfo.title;
}

// Kind 2 skips the picture, since a lyrics fetch needs none. Kinds 2 and 3 pass no done callback,
// so nothing is posted back to this window. Any other kind reads the song and starts nothing.
void OpenSearchWindow(std::int32_t kind) {
    if (SearchWindow.Hwnd() != nullptr) return;
    LoadCurrentSongInfo(kind == 2 ? TagPicture::Skip : TagPicture::Read);
    switch (kind) {
        case 1:
            BuildWindow();
            break;
        case 2:
            if (!StartSilentLyricsFetch(CurrentInputs())) OrvoLog("companion", "the lyrics fetch did not start");
            break;
        case 3:
            if (!StartArtistPortraitFetch(CurrentInputs())) OrvoLog("companion", "the picture fetch did not start");
            break;
        default:
            break;
    }
}

std::int32_t OnSearchWindowEvent(HWND, ObjectHandle source, std::int32_t event, std::int32_t a, std::int32_t,
                                 std::int32_t, std::int32_t, std::int32_t) {
    if (AsViewEvent(event) == ViewEvent::Click) {
        if (source == SearchButtons[0].GetHandle()) {
            // May read the tags again, picture included, when the file changed or the picture was
            // skipped. The placeholder text put in an empty field becomes the search text if the
            // user searches without editing it.
            LoadCurrentSongInfo();
            const std::string& title = CompanionTagInfo.title;
            SearchEdits[0].SetText(NewWideText(!title.empty() ? title : Utf8ToAnsi("ID3歌名为空..")));
        } else if (source == SearchButtons[1].GetHandle()) {
            LoadCurrentSongInfo();
            const std::string& artist = CompanionTagInfo.artist;
            SearchEdits[1].SetText(NewWideText(!artist.empty() ? artist : Utf8ToAnsi("ID3歌手为空..")));
        } else if (source == SearchButtons[2].GetHandle()) {
            const std::string first = SearchEdits[0].GetTextAnsi();
            const std::string second = SearchEdits[1].GetTextAnsi();
            SearchEdits[0].SetText(NewWideText(second));
            SearchEdits[1].SetText(NewWideText(first));
        } else if (source == SearchButtons[3].GetHandle()) {
            StartSearch();
        } else if (source == SearchButtons[4].GetHandle()) {
            StartPortraitSearch();
        }
    } else if (AsViewEvent(event) == ViewEvent::SearchListDoubleClick && source == SearchResults.GetHandle()) {
        (void)a;
        StartDownload();
    }
    return 0;
}
