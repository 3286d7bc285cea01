#pragma once
// What every writer of a downloaded file checks before it saves anything, so that an error page or
// a text never takes the place of lyrics or a picture (a file that exists is never asked for again).
// Pure functions, any thread.

#include <string_view>

// Lyrics as the lyrics view reads a file: the answer's LyricsFileBytes (what a lyrics file keeps),
// no longer than the view reads (kMaxLyricsBytes); UTF-16 with a byte-order mark decoded, any other
// text taken as it is (UTF-8 with or without its mark, or ANSI); cut at the first 0 byte, CR removed,
// split at LF. True when at least one line starts (after blanks) with a time tag of the lyrics form:
// "[m:ss]", "[mm:ss.xx]" or "[mm:ss:xx]", minutes of one ASCII digit or more, seconds of two digits
// below 60, a fraction of one to three digits, and a time the lyrics view reads (LyricsTagTime: up to
// the 32-bit millisecond count). A bracketed date or clock time ("[2026-12-14 19:00:00]") is none.
bool IsLyricsText(std::string_view answer);
// IsLyricsText with the reason of a refusal: OverCap for an answer whose LyricsFileBytes are longer
// than kMaxLyricsBytes (whatever its lines hold), NoTimeTag for one without a line of the form.
enum class LyricsCheck { Lyrics, OverCap, NoTimeTag };
[[nodiscard]] LyricsCheck CheckLyricsText(std::string_view answer);

// What a lyrics file keeps of an answer: UTF-16 with a byte-order mark whole, as received (its zero
// bytes belong to its characters); any other text up to its first 0 byte.
std::string_view LyricsFileBytes(std::string_view answer);

// Whether the main window will show the bytes as a picture once they are stored in a cache file:
// Shown when what the window reads back from that file (UnswapMarkedBytes of SwapMarkedBytes: the bytes
// themselves unless there are fewer than 2 or a SwapMarker lies wholly within one half, which loses or
// changes them; a marker straddling the halves is kept) is something the picture decoder turns into a
// picture (a JPEG over the picture bound counts, being shown scaled down); OverBound for bytes whose
// cache file would be larger than the window reads (kMaxCoverFileBytes) and for a picture the decoder
// refuses for its size or for what its decode would cost (each logged why); NotPicture for anything else.
enum class PictureCheck { Shown, NotPicture, OverBound };
[[nodiscard]] PictureCheck CheckPictureBytes(std::string_view bytes);
