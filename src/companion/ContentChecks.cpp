#include "companion/ContentChecks.h"

#include <cstdint>
#include <span>
#include <string>

#include "common/LyricsTimeTag.h"
#include "framework/CacheFiles.h"
#include "framework/SwapMarker.h"
#include "platform/gdiplus/codec/ImageCodec.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"

namespace {

bool IsUtf16WithMark(std::string_view bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// UTF-16 of the given order (after its mark) as UTF-8; an odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool little_endian) {
    std::u16string wide;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        wide.push_back(static_cast<char16_t>(little_endian ? (a | (b << 8)) : ((a << 8) | b)));
    }
    return orvo::cp::WideToUtf8(wide);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits at `pos`, at most `most` of them; their count.
size_t DigitsAt(std::string_view s, size_t pos, size_t most) {
    size_t n = 0;
    while (pos + n < s.size() && n < most && IsDigit(s[pos + n])) ++n;
    return n;
}

// The time tag rule of IsLyricsText on one line. Every character it looks at is ASCII, and in the
// texts it reads (UTF-8, GB18030) an ASCII byte at a character's start is always that character, so
// the lyrics view finds the same "[", ":" and "]" and reads the time from the same name and value.
bool StartsWithTimeTag(std::string_view line) {
    size_t pos = 0;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '[') return false;
    const size_t open = pos;
    const size_t minutes = DigitsAt(line, ++pos, line.size());
    if (minutes == 0) return false;
    pos += minutes;
    if (pos >= line.size() || line[pos] != ':') return false;
    const size_t colon = pos++;
    if (DigitsAt(line, pos, 3) != 2 || line[pos] > '5') return false;
    pos += 2;
    if (pos < line.size() && (line[pos] == '.' || line[pos] == ':')) {
        const size_t fraction = DigitsAt(line, pos + 1, 4);
        if (fraction == 0 || fraction > 3) return false;
        pos += 1 + fraction;
    }
    if (pos >= line.size() || line[pos] != ']') return false;
    // Many minute digits pass the form but not the view's 32-bit millisecond count.
    return LyricsTagTime(line.substr(open + 1, colon - open - 1), line.substr(colon + 1, pos - colon - 1)).has_value();
}

}  // namespace

bool IsLyricsText(std::string_view answer) {
    return CheckLyricsText(answer) == LyricsCheck::Lyrics;
}

LyricsCheck CheckLyricsText(std::string_view answer) {
    const std::string_view bytes = LyricsFileBytes(answer);
    if (bytes.size() > kMaxLyricsBytes) return LyricsCheck::OverCap;
    std::string text = IsUtf16WithMark(bytes) ? Utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFF') : std::string(bytes);
    if (const size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    std::string_view rest(text);
    // UTF-8's mark, when the view reads the text as UTF-8; in code-page text its last byte would take
    // a "[" after it into one character.
    const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (rest.starts_with("\xEF\xBB\xBF") && LyricsBytesAreUtf8(std::span(raw, bytes.size()))) rest.remove_prefix(3);
    while (true) {
        const size_t end = rest.find('\n');
        std::string line(rest.substr(0, end));
        std::erase(line, '\r');
        if (StartsWithTimeTag(line)) return LyricsCheck::Lyrics;
        if (end == std::string_view::npos) return LyricsCheck::NoTimeTag;
        rest.remove_prefix(end + 1);
    }
}

std::string_view LyricsFileBytes(std::string_view answer) {
    return IsUtf16WithMark(answer) ? answer : answer.substr(0, answer.find('\0'));
}

PictureCheck CheckPictureBytes(std::string_view bytes) {
    // The window decodes what it reads back from the cache file, not the answer: a SwapMarker wholly
    // within one half loses or changes the bytes, one straddling the halves comes back with them. Bytes
    // without the marker (every ordinary picture) come back as they are, and are not copied twice.
    if (bytes.size() + SwapMarker.size() > kMaxCoverFileBytes) {
        OrvoLog("web", "picture of %zu bytes: its cache file would be over the %zu bytes the window reads",
                bytes.size(), kMaxCoverFileBytes);
        return PictureCheck::OverBound;
    }
    const std::span<const std::uint8_t> answer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    orvo::Bytes round_trip;
    if (!orvo::skin::ComesBackFromSwap(answer)) {
        round_trip = orvo::skin::UnswapMarkedBytes(orvo::skin::SwapMarkedBytes(answer));
        if (round_trip.empty()) return PictureCheck::NotPicture;
    }
    const std::span<const std::uint8_t> read_back = round_trip.empty() ? answer : std::span(round_trip);
    orvo::codec::Image image;
    // Decoded as for the smallest drawing (a JPEG at an eighth): the check costs no more than the main
    // window's decode, at whatever size that draws it, and refuses what that refuses.
    const orvo::codec::DecodeResult result =
        orvo::codec::DecodeImage(read_back.data(), read_back.size(), &image, orvo::codec::DrawnSize{1, 1});
    if (result) return PictureCheck::Shown;
    return result.status == orvo::codec::DecodeStatus::OverBound ? PictureCheck::OverBound : PictureCheck::NotPicture;
}
