#include "shell/CoverLookup.h"

#include <cmath>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/CacheFiles.h"
#include "framework/FilePathNames.h"
#include "framework/GdipBitmap.h"
#include "framework/SkinResources.h"
#include "framework/SwapMarker.h"
#include "framework/UiTaskQueue.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "shell/CoverBackgroundCache.h"
#include "shell/MainWindow.h"
#include "shell/ShellGlobals.h"
#include "common/CompanionLink.h"
#include "views/DiscPanel.h"
#include "views/LyricsReading.h"
#include "views/LyricsView.h"
#include "views/MusicListView.h"
#include "views/PlayQueuePanel.h"

namespace {

std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The file's bytes, or nullopt when it cannot be read or is larger than the cap (logged).
std::optional<std::string> ReadBounded(const std::string& path, std::size_t cap, const char* what) {
    auto bytes = orvo::file::ReadWholeFile(path, cap);
    if (!bytes) {
        OrvoLog("cover", "%s %s not read (unreadable, or over %zu bytes)", what, orvo::path::ToNativePath(path).c_str(),
                cap);
    }
    return bytes;
}

// The title split at " - ", an empty last part dropped; no parts for an empty title.
std::vector<std::string> SplitTitle(std::string_view title) {
    std::vector<std::string> parts;
    if (title.empty()) return parts;
    constexpr std::string_view kSeparator = " - ";
    std::size_t start = 0;
    while (true) {
        const std::size_t at = title.find(kSeparator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(title.substr(start));
            break;
        }
        parts.emplace_back(title.substr(start, at - start));
        start = at + kSeparator.size();
    }
    if (!parts.empty() && parts.back().empty()) parts.pop_back();
    return parts;
}

// The "pj" of row CurrentIndex of the play source, 0 when the row or the source is not there.
std::int32_t PlayingRowRating() {
    const std::int32_t row = CurrentIndex;
    if (PlayerState.source == kSourcePlayQueue && row >= 1 && row <= MainPlayQueue.Count()) {
        return MainPlayQueue.GetValue(row, "pj");
    }
    if (PlayerState.source == kSourceSongList && row >= 1 && row <= SongListView.Count()) {
        return SongListView.GetValue(row, "pj");
    }
    return 0;
}

// The bit rate rounded to one decimal, then truncated (kbit/s); 0 for no channel.
std::int32_t PlayingKbps() {
    const double rate = MainAudioEngine.GetBitrate(ChannelHandle);
    if (!std::isfinite(rate)) return 0;
    return static_cast<std::int32_t>(std::trunc(std::round(rate * 10.0) / 10.0));
}

// The picture of a cache file, or empty bytes when it is broken (no marker, not a picture).
orvo::Bytes CachedPicture(const std::string& path) {
    const auto stored = ReadBounded(path, kMaxCoverFileBytes, "cover file");
    if (!stored) return {};
    orvo::Bytes picture = orvo::skin::UnswapMarkedBytes(AsBytes(*stored));
    if (picture.empty()) {
        OrvoLog("cover", "cover file %s does not unswap", orvo::path::ToNativePath(path).c_str());
        return {};
    }
    GdipBitmap probe;
    if (!probe.FromStream(picture) || !probe.Bitmap()) {
        OrvoLog("cover", "cover file %s holds no picture", orvo::path::ToNativePath(path).c_str());
        return {};
    }
    return picture;
}

// What a cover lookup found, made away from the UI thread: the picture and everything decoded from
// it, so that showing it only hands bitmaps over.
struct PreparedCover {
    bool found = false;      // a cache file exists (a broken one included)
    orvo::Bytes picture;     // empty: the file is broken
    orvo::Bytes background;  // the blurred background, when one was asked for and could be made
    OwnedBitmap background_image;
    DiscPictures disc;
};

// The sizes the prepared pictures are drawn at (pixels), taken on the UI thread: decoding them at
// those sizes ahead spares the UI thread scaling a picture of millions of pixels on every paint.
struct CoverDrawSizes {
    std::int32_t window_width = 0;
    std::int32_t window_height = 0;
    std::int32_t panel_width = 0;
    std::int32_t panel_height = 0;
};

CoverDrawSizes CurrentDrawSizes() {
    return {MainWindow.Width(), MainWindow.Height(), MainDiscPanel.GetWidth(), MainDiscPanel.GetHeight()};
}

// The first existing cache file of the candidates, read, checked, blurred (with_background) and
// decoded for the window and the disc.
PreparedCover PrepareCover(const std::vector<std::string>& candidates, bool with_background, CoverDrawSizes sizes) {
    PreparedCover prepared;
    for (const std::string& path : candidates) {
        if (!PathFileExistsA(path.c_str())) continue;
        prepared.found = true;
        prepared.picture = CachedPicture(path);
        if (prepared.picture.empty()) break;
        if (with_background) {
            prepared.background = BlurredBackgroundFor(prepared.picture);
            // The window stretches its background over itself: decoded at the window's size, it is
            // drawn one to one and kept between frames (a window not laid out yet gets its own size).
            if (sizes.window_width > 0 && sizes.window_height > 0) {
                if (!prepared.background.empty()) {
                    prepared.background_image.reset(
                        BytesToBitmap(prepared.background, sizes.window_width, sizes.window_height));
                }
            } else if (!prepared.background.empty()) {
                prepared.background_image.reset(BytesToBitmap(prepared.background));
            }
        }
        prepared.disc = MakeDiscPictures(prepared.picture, sizes.panel_width, sizes.panel_height);
        break;
    }
    return prepared;
}

// The serial number of the latest cover lookup; a prepared cover of an older one is dropped (UI thread).
std::uint64_t s_cover_serial = 0;

void ShowPreparedCover(PreparedCover& prepared, bool ask) {
    if (!prepared.found) {
        ShowCoverBackground({}, true);
        if (ask) SendCompanionCommand(CompanionCommand::FetchArtistPicture);
        return;
    }
    // A broken file shows the default; the companion is not asked, so the exchange cannot loop.
    if (prepared.picture.empty()) {
        ShowCoverBackground({}, true);
        return;
    }
    if (!PlainBackground) {
        // A background left out while the background was plain is made now.
        if (prepared.background.empty()) prepared.background = BlurredBackgroundFor(prepared.picture);
        MainWindow.SetBackgroundImage(prepared.background, prepared.background_image.release());
    }
    MainDiscPanel.SetCoverPictures(std::move(prepared.disc), NowPlayingTexts[2], PlayingRowRating(), PlayingKbps());
}

}  // namespace

void LoadCover(bool ask) {
    const std::string folder = orvo::path::ProgramFolder();
    std::vector<std::string> candidates;
    const std::vector<std::string> parts = SplitTitle(NowPlayingTexts[1]);
    if (!parts.empty()) candidates.push_back(CacheFilePath(folder, CacheKind::Picture, parts.front()));
    candidates.push_back(CacheFilePath(folder, CacheKind::Picture, NowPlayingTexts[2]));
    const std::uint64_t serial = ++s_cover_serial;
    const bool with_background = !PlainBackground;
    const CoverDrawSizes sizes = CurrentDrawSizes();
    // Without a UI task queue on this thread (tests of the lookup alone) the cover is prepared in place.
    if (!UiTaskQueue::IsUiThread()) {
        PreparedCover prepared = PrepareCover(candidates, with_background, sizes);
        ShowPreparedCover(prepared, ask);
        return;
    }
    // Reading, checking, blurring and decoding a picture of up to 16 M pixels takes seconds: it is done
    // on a thread of its own, and what it made is shown unless a later lookup has started since.
    std::thread([candidates = std::move(candidates), with_background, sizes, serial, ask] {
        auto prepared = std::make_shared<PreparedCover>(PrepareCover(candidates, with_background, sizes));
        UiTaskQueue::Post([prepared, serial, ask] {
            if (serial == s_cover_serial) ShowPreparedCover(*prepared, ask);
        });
    }).detach();
}

void ShowCoverBackground(std::span<const std::uint8_t> cover, bool use_default) {
    if (!use_default) {
        if (!PlainBackground) MainWindow.SetBackgroundImage(BlurredBackgroundFor(cover));
        MainDiscPanel.SetCover(cover, NowPlayingTexts[2], PlayingRowRating(), PlayingKbps());
        return;
    }
    const std::string& artist = NowPlayingTexts[2];
    if (PlayerState.source == kSourceSongList || PlayerState.source == kSourcePlayQueue) {
        MainDiscPanel.SetCover(GetSkinFile("\\a\\vinyl.png"), artist, PlayingRowRating(), PlayingKbps());
    }
    if (!PlainBackground) {
        const std::string path = MainBackgroundPath();
        const auto bytes = ReadBounded(path, kMaxCoverFileBytes, "background");
        if (bytes) MainWindow.SetBackgroundImage(AsBytes(*bytes));
    }
}

void LoadLyricsFile(bool ask) {
    MainLyricsView.ClearLyrics();
    std::string lrc;
    if (PlayerState.source == kSourceSongList || PlayerState.source == kSourcePlayQueue) {
        const std::string beside = LyricsPathBesideSong(PlayingSongPath);
        if (!beside.empty() && PathFileExistsA(beside.c_str())) {
            lrc = beside;
        } else {
            lrc = CacheFilePath(orvo::path::ProgramFolder(), CacheKind::Lyrics, NowPlayingTexts[1]);
        }
    }
    if (!lrc.empty() && PathFileExistsA(lrc.c_str())) {
        const auto bytes = ReadBounded(lrc, kMaxLyricsBytes, "lyrics file");
        // Over the cap: the view keeps its no-lyrics screen, and the companion is not asked.
        if (bytes) MainLyricsView.LoadLyrics(AsBytes(*bytes), NowPlayingTexts[1], ChannelHandle);
        return;
    }
    if (ask) SendCompanionCommand(CompanionCommand::FetchLyrics);
}
