#include "shell/CoverLookup.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "common/CompanionLink.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/CacheFiles.h"
#include "framework/FilePathNames.h"
#include "framework/PictureHeader.h"
#include "framework/SkinResources.h"
#include "framework/SwapMarker.h"
#include "framework/UiTaskQueue.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "shell/CoverImages.h"
#include "shell/MainWindow.h"
#include "shell/ShellGlobals.h"
#include "views/DiscPanel.h"
#include "views/LyricsReading.h"
#include "views/LyricsView.h"
#include "views/MusicListView.h"
#include "views/PlayQueuePanel.h"
#include "views/SpinningDisc.h"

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
    if (PlayerState.source == PlaySource::PlayQueue && row >= 1 && row <= MainPlayQueue.Count()) {
        return MainPlayQueue.GetValue(row, "pj");
    }
    if (PlayerState.source == PlaySource::SongList && row >= 1 && row <= SongListView.Count()) {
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

// The picture bytes of a cache file, or empty bytes when it is broken (unreadable, no marker). Read
// into one buffer and unswapped there: a picture of tens of MB costs one fresh buffer, not three.
std::string CachedPictureBytes(const std::string& path) {
    std::optional<std::string> picture = ReadBounded(path, kMaxCoverFileBytes, "cover file");
    if (!picture) return {};
    if (!orvo::skin::UnswapInPlace(*picture)) {
        OrvoLog("cover", "cover file %s does not unswap", orvo::path::ToNativePath(path).c_str());
        return {};
    }
    return std::move(*picture);
}

// The sizes the prepared pictures are drawn at (pixels), taken on the UI thread: making them at
// those sizes ahead spares the UI thread scaling a picture of millions of pixels on every paint.
struct CoverDrawSizes {
    std::int32_t window_width = 0;
    std::int32_t window_height = 0;
    std::int32_t panel_width = 0;
    std::int32_t panel_height = 0;

    // The size to decode a picture of that stored size at (pixels; 0 x 0: its own). Each drawing
    // stretches the whole picture over its rectangle, and the decoder reduces a picture by the same
    // factor on both sides, to no less than the size asked for on either: a picture of a drawing's
    // shape needs that drawing's size, but one far taller or wider than the drawing would need its
    // stored size on one side (a 1000 x 8000 cover in a 1000-pixel window, whole). So the size asked
    // for has the picture's shape and the pixel count of the largest drawing (the window's background):
    // what a decode holds follows what is drawn, whatever the shape. A picture of unknown size gets
    // the largest drawing's size on either side; a window not laid out yet, the picture's own.
    PictureDimensions DecodeSize(std::optional<PictureDimensions> stored) const {
        if (window_width <= 0 || window_height <= 0) return {};
        const std::int32_t disc = SpinningDisc::kPictureSize;
        if (!stored) {
            return {std::max({window_width, panel_width, disc}), std::max({window_height, panel_height, disc})};
        }
        const auto area = [](std::int32_t width, std::int32_t height) {
            return static_cast<double>(std::max(0, width)) * static_cast<double>(std::max(0, height));
        };
        const double drawn =
            std::max({area(window_width, window_height), area(panel_width, panel_height), area(disc, disc)});
        const auto width = static_cast<double>(stored->width);
        const auto height = static_cast<double>(stored->height);
        if (width * height <= drawn) return *stored;
        // Rounded up, less a hair, so a quotient that should be whole does not ask for one pixel more.
        const auto side = [](double exact) {
            return std::max(std::int32_t{1}, static_cast<std::int32_t>(std::ceil(exact - 1e-6)));
        };
        return {side(std::sqrt(drawn * width / height)), side(std::sqrt(drawn * height / width))};
    }
};

CoverDrawSizes CurrentDrawSizes() {
    return {MainWindow.Width(), MainWindow.Height(), MainDiscPanel.GetWidth(), MainDiscPanel.GetHeight()};
}

// What a cover lookup found, made away from the UI thread from one decode of the picture, so that
// showing it only hands bitmaps over.
struct PreparedCover {
    bool decoded = false;          // a picture decoded, and the pictures below were made from it
    orvo::Bytes background;        // the blurred background, JPEG bytes at the decoded size
    OwnedBitmap background_image;  // the same at the window's size, drawn one to one
    DiscPictures disc;
};

std::mutex s_decoder_mutex;
CoverPictureDecoder s_test_decoder;  // empty: DecodePictureForSize

DrawnPicture DecodeCover(std::span<const std::uint8_t> picture, std::int32_t width, std::int32_t height) {
    CoverPictureDecoder decoder;
    {
        std::lock_guard lock(s_decoder_mutex);
        decoder = s_test_decoder;
    }
    return decoder ? decoder(picture, width, height) : DecodePictureForSize(picture, width, height);
}

// The disc's pictures, the blurred background as bytes and at the window's size, all from one
// decode of the picture; false when it does not decode.
bool PreparePictures(std::span<const std::uint8_t> picture, CoverDrawSizes sizes, PreparedCover* prepared) {
    const PictureDimensions decode_size = sizes.DecodeSize(PictureHeaderSize(picture));
    DrawnPicture decoded = DecodeCover(picture, decode_size.width, decode_size.height);
    if (!decoded.bitmap) return false;
    prepared->disc = MakeDiscPictures(decoded.bitmap.get(), sizes.panel_width, sizes.panel_height);
    // The blur draws over the decoded picture itself: the disc's are made first.
    BlurCoverPicture(decoded.bitmap.get(), decoded.natural_width, decoded.natural_height);
    prepared->background = ImageToBytes(decoded.bitmap.get(), kJpegFormatText);
    // The window stretches its background over itself: at the window's size it is drawn one to one
    // and kept between frames (a window not laid out yet gets the picture's size).
    std::int32_t width = sizes.window_width;
    std::int32_t height = sizes.window_height;
    if (width <= 0 || height <= 0) {
        UINT decoded_width = 0, decoded_height = 0;
        GdipGetImageWidth(decoded.bitmap.get(), &decoded_width);
        GdipGetImageHeight(decoded.bitmap.get(), &decoded_height);
        width = static_cast<std::int32_t>(decoded_width);
        height = static_cast<std::int32_t>(decoded_height);
    }
    prepared->background_image.reset(RedrawnBitmap(decoded.bitmap.get(), width, height));
    prepared->decoded = true;
    return true;
}

// A picture the lookup may show: where the companion stores it, and where it lies while the companion
// checks it, before it is moved to the first.
struct CoverCandidate {
    std::string stored;
    std::string under_check;
};

// What a candidate gave: the file read and its picture bytes (empty for a file that cannot be read or
// does not unswap).
struct CandidateRead {
    std::string path;
    std::string picture;
};

// The candidate's file, or nullopt when it has none: the stored one, else, with reads_under_check, the
// one under check, else the stored one again, where the check may have moved it meanwhile.
std::optional<CandidateRead> CandidatePicture(const CoverCandidate& candidate, bool reads_under_check) {
    const auto read = [](const std::string& path) { return CandidateRead{path, CachedPictureBytes(path)}; };
    if (PathFileExistsA(candidate.stored.c_str())) return read(candidate.stored);
    if (!reads_under_check) return std::nullopt;
    if (PathFileExistsA(candidate.under_check.c_str())) {
        CandidateRead under_check = read(candidate.under_check);
        if (!under_check.picture.empty() || PathFileExistsA(candidate.under_check.c_str())) return under_check;
    }
    if (PathFileExistsA(candidate.stored.c_str())) return read(candidate.stored);
    return std::nullopt;
}

// The first candidate's picture that decodes, prepared. A file that gives no picture (unreadable, over
// the cap, not unswapping, not decoding) is passed over as a missing one is, with a line naming the file
// read: the next candidate is tried, and with none left the companion may be asked for the picture again.
PreparedCover PrepareCover(const std::vector<CoverCandidate>& candidates, CoverDrawSizes sizes,
                           bool reads_under_check) {
    PreparedCover prepared;
    for (const CoverCandidate& candidate : candidates) {
        const std::optional<CandidateRead> read = CandidatePicture(candidate, reads_under_check);
        if (!read) continue;
        if (!read->picture.empty() && PreparePictures(AsBytes(read->picture), sizes, &prepared)) break;
        OrvoLog("cover", "cover file %s holds no picture; passed over", orvo::path::ToNativePath(read->path).c_str());
    }
    return prepared;
}

// The serial number of the latest cover lookup; a prepared cover of an older one is dropped (UI thread).
std::uint64_t s_cover_serial = 0;

// A decoded cover's pictures handed to the window's background (unless it is plain) and to the disc;
// UI thread.
void ShowPreparedPictures(PreparedCover& prepared) {
    if (!PlainBackground) MainWindow.SetBackgroundImage(prepared.background, prepared.background_image.release());
    MainDiscPanel.SetCoverPictures(std::move(prepared.disc), NowPlayingTexts[2], PlayingRowRating(), PlayingKbps());
}

void ShowPreparedCover(PreparedCover& prepared, bool ask) {
    // Nothing to show: the default, and a song's start asks the companion. The lookups that follow the
    // companion's notice never ask, so a picture the window refuses cannot keep the two programs asking
    // each other in turn.
    if (!prepared.decoded) {
        ShowCoverBackground({}, true);
        if (ask) SendCompanionCommand(CompanionCommand::FetchArtistPicture);
        return;
    }
    ShowPreparedPictures(prepared);
}

// One lookup to prepare on the preparing thread.
struct CoverRequest {
    std::uint64_t serial = 0;
    std::vector<CoverCandidate> candidates;
    CoverDrawSizes sizes;
    bool ask = false;
};

// The lookup waiting for the preparing thread, and whether that thread runs.
struct CoverPreparation {
    std::mutex mutex;
    std::optional<CoverRequest> waiting;
    bool running = false;
};

// Shared with the preparing thread, which may outlive the statics at exit.
const std::shared_ptr<CoverPreparation> s_preparation = std::make_shared<CoverPreparation>();

// The preparing thread: the waiting lookups one after the other, until none waits. A result that a
// later lookup has made useless while it was prepared is not handed over.
void PrepareInTurn(std::shared_ptr<CoverPreparation> preparation) {
    for (;;) {
        CoverRequest request;
        {
            std::lock_guard lock(preparation->mutex);
            if (!preparation->waiting) {
                preparation->running = false;
                return;
            }
            request = std::move(*preparation->waiting);
            preparation->waiting.reset();
        }
        auto prepared = std::make_shared<PreparedCover>(PrepareCover(request.candidates, request.sizes, !request.ask));
        {
            std::lock_guard lock(preparation->mutex);
            if (preparation->waiting) continue;
        }
        UiTaskQueue::Post([prepared, serial = request.serial, ask = request.ask] {
            if (serial == s_cover_serial) ShowPreparedCover(*prepared, ask);
        });
    }
}

}  // namespace

void LoadCover(bool ask) {
    const std::string folder = orvo::path::ProgramFolder();
    std::vector<CoverCandidate> candidates;
    const auto add_candidate = [&](const std::string& name) {
        candidates.push_back({CacheFilePath(folder, CacheKind::Picture, name), PictureUnderCheckPath(folder, name)});
    };
    const std::vector<std::string> parts = SplitTitle(NowPlayingTexts[1]);
    if (!parts.empty()) add_candidate(parts.front());
    add_candidate(NowPlayingTexts[2]);
    const std::uint64_t serial = ++s_cover_serial;
    const CoverDrawSizes sizes = CurrentDrawSizes();
    // Without a UI task queue on this thread (tests of the lookup alone) the cover is prepared in place.
    if (!UiTaskQueue::IsUiThread()) {
        PreparedCover prepared = PrepareCover(candidates, sizes, !ask);
        ShowPreparedCover(prepared, ask);
        return;
    }
    // Reading and decoding a photo takes from tens of milliseconds to a second: it is done on the
    // preparing thread, and what it made is shown unless a later lookup has started since.
    bool start = false;
    {
        std::lock_guard lock(s_preparation->mutex);
        s_preparation->waiting = CoverRequest{serial, std::move(candidates), sizes, ask};
        start = !s_preparation->running;
        s_preparation->running = true;
    }
    if (start) std::thread(PrepareInTurn, s_preparation).detach();
}

void ShowCoverBackground(std::span<const std::uint8_t> cover, bool use_default) {
    if (!use_default) {
        PreparedCover prepared;
        if (PreparePictures(cover, CurrentDrawSizes(), &prepared)) {
            ShowPreparedPictures(prepared);
            return;
        }
        // Bytes that are no picture: no background, and the disc's own fallback.
        if (!PlainBackground) MainWindow.SetBackgroundImage({});
        MainDiscPanel.SetCover(cover, NowPlayingTexts[2], PlayingRowRating(), PlayingKbps());
        return;
    }
    const std::string& artist = NowPlayingTexts[2];
    if (PlayerState.source == PlaySource::SongList || PlayerState.source == PlaySource::PlayQueue) {
        MainDiscPanel.SetCover(GetSkinFile("\\a\\vinyl.png"), artist, PlayingRowRating(), PlayingKbps());
    }
    if (!PlainBackground) {
        const std::string path = MainBackgroundPath();
        const auto bytes = ReadBounded(path, kMaxCoverFileBytes, "background");
        if (bytes) MainWindow.SetBackgroundImage(AsBytes(*bytes));
    }
}

void SetCoverPictureDecoderForTesting(CoverPictureDecoder decoder) {
    std::lock_guard lock(s_decoder_mutex);
    s_test_decoder = std::move(decoder);
}

void LoadLyricsFile(bool ask) {
    MainLyricsView.ClearLyrics();
    std::string lrc;
    if (PlayerState.source == PlaySource::SongList || PlayerState.source == PlaySource::PlayQueue) {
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
