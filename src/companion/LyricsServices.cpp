#include "companion/LyricsServices.h"

#include <array>
#include <future>
#include <optional>
#include <memory>
#include <mutex>
#include <span>

#include "common/CompanionLink.h"
#include "common/LyricsTimeTag.h"
#include "common/SettingsTable.h"
#include "companion/ContentChecks.h"
#include "companion/HttpClients.h"
#include "companion/HttpText.h"
#include "companion/SearchText.h"
#include "companion/ServiceAddresses.h"
#include "companion/ServiceAnswers.h"
#include "framework/CacheFiles.h"
#include "framework/SwapMarker.h"
#include "framework/UiTaskQueue.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/FolderLock.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/Threads.h"

namespace {

std::mutex g_results_mutex;
std::vector<LyricsSearchResult> g_results;  // guarded by g_results_mutex

std::string UpToZero(std::string text) {
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

bool IsSuccessStatus(int status) {
    return status >= 200 && status <= 299;
}

// One page of the lyrics site: the body of a 2xx answer read as text up to its first 0 byte (whole,
// for UTF-16 lyrics with their mark). Anything else gives an empty page, with a log line naming the
// address and the reason, and `error_status` set when the site answered with another status.
std::string AskLyricsSite(const std::string& url, std::string_view method = {}, std::string_view body = {},
                          bool* error_status = nullptr) {
    int status = 0;
    const std::string answer = HttpRequestPacked(url, method, {}, {}, {}, {}, body, nullptr, &status);
    if (status == 0) {
        OrvoLog("web", "lyrics site %s: no answer", url.c_str());
        return {};
    }
    if (!IsSuccessStatus(status)) {
        OrvoLog("web", "lyrics site %s: status %d; the answer is not read", url.c_str(), status);
        if (error_status != nullptr) *error_status = true;
        return {};
    }
    return std::string(LyricsFileBytes(answer));
}

// The log line of a lyrics answer that is not saved: the service and address, and why.
void LogLyricsRefusal(const char* service, const std::string& address, std::string_view answer, LyricsCheck check) {
    if (check == LyricsCheck::OverCap) {
        OrvoLog(
            "web",
            "%s %s: the answer's %zu bytes of lyrics are over the %zu-byte cap the lyrics view reads; nothing saved",
            service, address.c_str(), LyricsFileBytes(answer).size(), kMaxLyricsBytes);
    } else {
        OrvoLog("web", "%s %s: the answer holds no line with a time tag; nothing saved", service, address.c_str());
    }
}

// Runs body on a thread of its own; the thread owns the task.
bool StartFlowThread(std::function<void()> body) {
    auto* task = new std::function<void()>(std::move(body));
    HANDLE thread = StartThread(
        [](LPVOID param) -> DWORD {
            std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(param));
            (*owned)();
            return 0;
        },
        task);
    if (thread == nullptr) {
        delete task;
        OrvoLog("web", "no thread for a web fetch");
        return false;
    }
    (void)CloseHandle(thread);
    return true;
}

}  // namespace

int QueryLyricsIndex(FlowInputs& inputs, LyricsSearchOutcome* outcome) {
    std::vector<LyricsSearchResult> hits;
    bool answered = false;
    const std::string base = ServiceBaseAddress(orvo::settings::kLyricsIndex);
    const std::string artist = BytesToHex(ToUtf16Bytes(NormaliseSearchText(inputs.search_artist)));
    const std::string title = BytesToHex(ToUtf16Bytes(NormaliseSearchText(inputs.search_title)));
    if (base.empty()) {
        OrvoLog("web", "lyrics index: no address configured; nothing requested");
    } else {
        std::string query = "/dll/lyricsvr.dll?sh?Artist={0}&Title={1}&Flags=2";
        query.replace(query.find("{0}"), 3, artist);
        query.replace(query.find("{1}"), 3, title);
        const std::string bytes = ComHttpGet(base + query);
        answered = !bytes.empty();
        if (!answered) OrvoLog("web", "lyrics index %s: no answer", base.c_str());
        hits = ParseLyricsIndexAnswer(bytes, base);
    }
    const int count = static_cast<int>(hits.size());
    if (outcome != nullptr) {
        outcome->answered = answered;
        outcome->hits = hits;
    }
    std::lock_guard lock(g_results_mutex);
    g_results = std::move(hits);
    return count;
}

bool GetLyricsResult(int index, std::string* artist, std::string* title, std::string* url) {
    std::lock_guard lock(g_results_mutex);
    if (index < 1 || static_cast<size_t>(index) > g_results.size()) return false;
    const LyricsSearchResult& hit = g_results[static_cast<size_t>(index - 1)];
    if (artist != nullptr) *artist = hit.artist;
    if (title != nullptr) *title = hit.title;
    if (url != nullptr) *url = hit.url;
    return true;
}

std::vector<LyricsSearchResult> LyricsSearchResults() {
    std::lock_guard lock(g_results_mutex);
    return g_results;
}

LyricsSearchOutcome RunLyricsSearch(FlowInputs inputs) {
    LyricsSearchOutcome outcome;
    (void)QueryLyricsIndex(inputs, &outcome);
    return outcome;
}

FetchOutcome SaveLyricsAndNotify(std::string_view song_name, std::string_view bytes) {
    if (bytes.empty()) return FetchOutcome::NoAnswer;
    const std::string path = CacheFilePath(orvo::path::ProgramFolder(), CacheKind::Lyrics, song_name);
    const std::array<std::string_view, 1> pieces = {bytes};
    if (!orvo::file::WriteWholeFile(path, pieces, {}, orvo::file::LinkAtPath::Replaced)) {
        OrvoLog("web", "lyrics file not written (error %u)", static_cast<unsigned>(GetLastError()));
        return FetchOutcome::WriteFailed;
    }
    PostMainNotification(MainNotification::LyricsSaved);
    return FetchOutcome::Saved;
}

namespace {

// Picture saves run one at a time: in this process (the mutex) and across the companions of every login
// that shares the program folder (a lock on the picture folder, taken under the mutex). So no other save
// takes an artist's one under-check name in the middle of this one's, and what lies under check while a
// save holds both was left by a save that never ended. A refused picture removes only its own files.
std::mutex g_portrait_save_mutex;

// How long a save waits for another companion's save in the picture folder (ms). One holds it for its
// write and check, seconds at most; past this the other is stuck (stopped), and the save goes on
// beside it, leaving every picture under check alone.
constexpr DWORD kPictureFolderWaitMs = 30000;

// Removes what saves that ended before their end (a companion killed, or ended at the main program's
// exit) left in the picture folder: the temporary files of their writes, whose process no longer runs,
// and, when no other save can be under way (no_other_save: this one holds the folder), the pictures
// under check. Only those names, and only regular files: a user's own file of another name, a folder or
// a link stays. No lookup at a song's start reads them; this keeps them from piling up.
void RemoveUnfinishedSaves(const std::string& album_folder, bool no_other_save) {
    size_t removed = orvo::file::RemoveUnfinishedWrites(album_folder);
    WIN32_FIND_DATAA found{};
    const std::string mask = album_folder + "\\.*.orvo" + std::string(kPictureUnderCheckSuffix);
    const HANDLE find = no_other_save ? FindFirstFileA(mask.c_str(), &found) : INVALID_HANDLE_VALUE;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string path = album_folder + "\\" + found.cFileName;
            if (!orvo::file::IsPlainFileOrMissing(path)) continue;
            if (DeleteFileA(path.c_str())) ++removed;
        } while (FindNextFileA(find, &found));
        (void)FindClose(find);
    }
    if (removed > 0) OrvoLog("web", "%zu files of artist pictures whose saving never ended removed", removed);
}

// Removes the stored picture when it holds exactly the stored form `pieces`: bytes the check has just
// refused, which a save that ended during its check left in place, and which the main window would
// refuse at every play.
void RemoveIfHolding(const std::string& path, std::span<const std::string_view> pieces) {
    size_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    const std::optional<std::string> bytes = orvo::file::ReadWholeFile(path, size);
    if (!bytes || bytes->size() != size) return;
    std::string_view rest(*bytes);
    for (const std::string_view piece : pieces) {
        if (!rest.starts_with(piece)) return;
        rest.remove_prefix(piece.size());
    }
    if (DeleteFileA(path.c_str())) {
        OrvoLog("web", "the stored artist picture was the refused one; removed");
    } else {
        OrvoLog("web", "refused artist picture not removed (error %u)", static_cast<unsigned>(GetLastError()));
    }
}

}  // namespace

FetchOutcome SaveArtistPortrait(std::string_view artist, std::string_view picture) {
    // The check decodes the picture, which takes a good part of a second for a photo of tens of
    // megabytes, so it runs beside the writing of the stored form.
    std::future<PictureCheck> check =
        std::async(std::launch::async | std::launch::deferred, [picture] { return CheckPictureBytes(picture); });
    std::optional<PictureCheck> checked;
    const auto passed = [&] {
        if (!checked) checked = check.get();
        return *checked == PictureCheck::Shown;
    };
    const auto refused = [&] {
        // An OverBound picture has the decoder's line saying why.
        if (*checked == PictureCheck::NotPicture) {
            OrvoLog("web", "artist picture: %zu bytes that are no image; nothing saved", picture.size());
        }
        return FetchOutcome::NotPicture;
    };
    // Written from the picture's own bytes: a picture of tens of MB is not copied into its stored form.
    const std::array<std::string_view, 3> stored = orvo::skin::SwapMarkedPieces(picture);
    const std::string folder = orvo::path::ProgramFolder();
    const std::string path = CacheFilePath(folder, CacheKind::Picture, artist);
    const std::string under_check = PictureUnderCheckPath(folder, artist);
    std::lock_guard lock(g_portrait_save_mutex);
    const orvo::file::FolderLock folder_lock(folder + "\\Album", kPictureFolderWaitMs);
    if (!folder_lock.Held()) {
        OrvoLog("web", "the picture folder is not locked (error %u); saving beside any other save",
                static_cast<unsigned>(GetLastError()));
    }
    RemoveUnfinishedSaves(folder + "\\Album", folder_lock.Held());
    // Both names are written without following a link: a link there is replaced, never written through.
    // With something other than a file at the under-check name (a folder, a link), that step is passed
    // over: the picture is checked before it is put in place, as when one is stored.
    if (PathFileExistsA(path.c_str()) || !orvo::file::IsPlainFileOrMissing(under_check)) {
        // A stored picture is replaced only by one that passed; the window goes on showing it meanwhile.
        const bool written = orvo::file::WriteWholeFile(path, stored, passed, orvo::file::LinkAtPath::Replaced);
        const DWORD write_error = GetLastError();
        if (!passed()) {
            RemoveIfHolding(path, stored);
            return refused();
        }
        if (!written) {
            OrvoLog("web", "artist picture not written (error %u)", static_cast<unsigned>(write_error));
            return FetchOutcome::WriteFailed;
        }
        PostMainNotification(MainNotification::PictureSaved);
        return FetchOutcome::Saved;
    }
    // With nothing stored, the picture is written under check and the main window told at once, so that
    // its decode (which refuses what the check refuses) runs beside the check; it takes its place only
    // once it passed. A companion that ends before leaves it under check, where no lookup at the start of
    // a song reads it, and the window asks for the picture again.
    if (!orvo::file::WriteWholeFile(under_check, stored, {}, orvo::file::LinkAtPath::Replaced)) {
        OrvoLog("web", "artist picture not written (error %u)", static_cast<unsigned>(GetLastError()));
        return FetchOutcome::WriteFailed;
    }
    PostMainNotification(MainNotification::PictureSaved);
    if (!passed()) {
        if (!DeleteFileA(under_check.c_str())) {
            OrvoLog("web", "refused artist picture not removed (error %u)", static_cast<unsigned>(GetLastError()));
        }
        return refused();
    }
    if (!MoveFileExA(under_check.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        OrvoLog("web", "checked artist picture not put in place (error %u)", static_cast<unsigned>(GetLastError()));
        (void)DeleteFileA(under_check.c_str());
        return FetchOutcome::WriteFailed;
    }
    return FetchOutcome::Saved;
}

FetchOutcome FetchArtistPortrait(FlowInputs inputs) {
    std::string& artist = inputs.search_artist;
    if (artist.empty()) artist = inputs.tag_info.artist;
    const std::string base = ServiceBaseAddress(orvo::settings::kArtistPicture);
    std::string answer;
    if (base.empty()) {
        OrvoLog("web", "artist picture: no address configured; nothing requested");
    } else {
        answer = HttpGetText(base + "/new/app/i/yueku.php?singer=" + UrlEncodeUtf8(artist) +
                             "&cmd=104&type=softhead&size=120");
        if (answer.empty()) OrvoLog("web", "artist picture %s: no answer", base.c_str());
    }
    const std::string address = PortraitAddress(answer);
    if (!address.empty()) {
        const std::string picture = PlainHttpGet(address);
        if (picture.empty()) {
            OrvoLog("web", "artist picture: the download gave nothing");
            return FetchOutcome::NoAnswer;
        }
        return SaveArtistPortrait(artist, picture);
    }
    if (const auto& tag_picture = inputs.tag_info.picture; tag_picture && !tag_picture->empty()) {
        const FetchOutcome saved = SaveArtistPortrait(
            artist, std::string_view(reinterpret_cast<const char*>(tag_picture->data()), tag_picture->size()));
        return saved == FetchOutcome::Saved ? FetchOutcome::SavedFromTags : saved;
    }
    return answer.empty() ? FetchOutcome::NoAnswer : FetchOutcome::NothingFound;
}

FetchOutcome FetchLyricsSilently(FlowInputs inputs) {
    const std::string base = ServiceBaseAddress(orvo::settings::kLyricsSite);
    std::string page;
    if (base.empty()) {
        OrvoLog("web", "lyrics site: no address configured; nothing requested");
    } else {
        std::string body = "gm=" + PercentEncodeBytes(inputs.search_title);
        if (!inputs.search_artist.empty()) body += "&gs=" + PercentEncodeBytes(inputs.search_artist);
        page = UpToZero(AskLyricsSite(base + "/souge1.asp", "POST", body));
    }
    const SiteSearchPage search = ReadSiteSearchPage(page);
    if (!search.has_row) {
        if (!inputs.tag_info.lyrics.empty()) {
            const FetchOutcome saved = SaveLyricsAndNotify(inputs.current_song_name, inputs.tag_info.lyrics);
            return saved == FetchOutcome::Saved ? FetchOutcome::SavedFromTags : saved;
        }
        return page.empty() ? FetchOutcome::NoAnswer : FetchOutcome::NothingFound;
    }
    if (search.link.empty()) return FetchOutcome::NothingFound;
    bool error_status = false;
    const std::string page2 = UpToZero(AskLyricsSite(base + search.link, {}, {}, &error_status));
    if (page2.empty()) return error_status ? FetchOutcome::ErrorStatus : FetchOutcome::NoAnswer;
    const std::optional<std::string> value = ReadIdGcValue(page2);
    if (!value) return FetchOutcome::NothingFound;
    const std::string download = base + "/downlrc.asp";
    const std::string lyrics = AskLyricsSite(download, "POST", "id_gc=" + PercentEncodeBytes(*value), &error_status);
    if (lyrics.empty()) return error_status ? FetchOutcome::ErrorStatus : FetchOutcome::NoAnswer;
    if (const LyricsCheck check = CheckLyricsText(lyrics); check != LyricsCheck::Lyrics) {
        LogLyricsRefusal("lyrics site", download, lyrics, check);
        return FetchOutcome::NotLyrics;
    }
    return SaveLyricsAndNotify(inputs.current_song_name, lyrics);
}

DownloadedLyrics DownloadLyricsAnswer(std::string_view url) {
    DownloadedLyrics result;
    const std::string address(url);
    int status = 0;
    const std::string answer = HttpRequest(url, 0, {}, nullptr, nullptr, nullptr, nullptr, false, nullptr, {}, &status);
    if (status == 0) {
        OrvoLog("web", "lyrics download %s: no answer", address.c_str());
        result.outcome = FetchOutcome::NoAnswer;
    } else if (!IsSuccessStatus(status)) {
        OrvoLog("web", "lyrics download %s: status %d; nothing saved", address.c_str(), status);
        result.outcome = FetchOutcome::ErrorStatus;
    } else if (answer.empty()) {
        OrvoLog("web", "lyrics download %s: an empty answer", address.c_str());
        result.outcome = FetchOutcome::NoAnswer;
    } else if (const LyricsCheck check = CheckLyricsText(answer); check != LyricsCheck::Lyrics) {
        LogLyricsRefusal("lyrics download", address, answer, check);
        result.outcome = FetchOutcome::NotLyrics;
    } else {
        // The same bytes as the silent fetch keeps: what follows a zero byte is no part of the lyrics.
        result.outcome = FetchOutcome::Saved;
        result.lyrics = std::string(LyricsFileBytes(answer));
    }
    return result;
}

namespace {

template <typename Outcome, typename Flow>
bool StartFlow(FlowInputs inputs, Flow flow, std::function<void(Outcome)> on_done) {
    return StartFlowThread([inputs = std::move(inputs), flow, on_done = std::move(on_done)]() mutable {
        Outcome outcome = flow(std::move(inputs));
        if (on_done) {
            UiTaskQueue::Post([on_done = std::move(on_done), outcome = std::move(outcome)]() mutable {
                on_done(std::move(outcome));
            });
        }
    });
}

}  // namespace

bool StartLyricsSearch(FlowInputs inputs, std::function<void(LyricsSearchOutcome)> on_done) {
    return StartFlow<LyricsSearchOutcome>(std::move(inputs), RunLyricsSearch, std::move(on_done));
}

bool StartArtistPortraitFetch(FlowInputs inputs, std::function<void(FetchOutcome)> on_done) {
    return StartFlow<FetchOutcome>(std::move(inputs), FetchArtistPortrait, std::move(on_done));
}

bool StartSilentLyricsFetch(FlowInputs inputs, std::function<void(FetchOutcome)> on_done) {
    return StartFlow<FetchOutcome>(std::move(inputs), FetchLyricsSilently, std::move(on_done));
}

bool StartLyricsDownload(std::string url, std::string song_name, std::function<bool()> still_wanted,
                         std::function<void(FetchOutcome)> on_done) {
    return StartFlowThread([url = std::move(url), song_name = std::move(song_name),
                            still_wanted = std::move(still_wanted), on_done = std::move(on_done)]() mutable {
        DownloadedLyrics downloaded = DownloadLyricsAnswer(url);
        // The file is written here, on the UI thread, where the double clicks are counted: once the
        // download is known to be the latest, no later click can come between the check and the write.
        UiTaskQueue::Post([url = std::move(url), song_name = std::move(song_name),
                           still_wanted = std::move(still_wanted), on_done = std::move(on_done),
                           downloaded = std::move(downloaded)] {
            FetchOutcome outcome = downloaded.outcome;
            if (outcome == FetchOutcome::Saved) {
                if (still_wanted && !still_wanted()) {
                    OrvoLog("web", "lyrics download %s: a later download took its place; nothing saved", url.c_str());
                    outcome = FetchOutcome::Replaced;
                } else {
                    outcome = SaveLyricsAndNotify(song_name, downloaded.lyrics);
                }
            }
            if (on_done) on_done(outcome);
        });
    });
}
