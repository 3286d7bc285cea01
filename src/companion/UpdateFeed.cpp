/*
 * Reads the update page and turns it into an outcome and a message text. ReadUpdateFeedPage
 * converts the page to ANSI and cuts the version, notes, address and a busy text between fixed
 * marks, searching only on character boundaries. DecideUpdate checks the version with
 * VersionReadsAsNumbers and CompareVersions against the installed one, and UpdateOutcomeText words
 * the outcome. UpdateFeedAddress builds the page's address from the [Services] keys, and
 * IsOpenableAddress tells whether an address is http or https with a host.
 */
#include "companion/UpdateFeed.h"

#include <algorithm>

#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "companion/ServiceAddresses.h"
#include "platform/kernel/CodePage.h"

namespace {

// Letters a release may carry after a part's digits ("4.0a").
constexpr size_t kMaxVersionLetters = 2;

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Bytes of the character that starts at `i` (GB18030: 1, 2 or 4).
size_t CharacterLength(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A byte below 0x81, the byte 0xFF, and a lead byte that is the last byte of the text each
    // count as one character.
    if (lead < 0x81 || lead == 0xFF || i + 1 >= text.size()) return 1;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    // A second byte from '0' to '9' marks a four-byte character when all four bytes lie inside the
    // text, otherwise the pair counts as two bytes: "\x81\x30\x81\x30" gives 4.
    if (second >= 0x30 && second <= 0x39 && i + 3 < text.size()) return 4;
    return 2;
}

// The first position at or after `from` (a character boundary) where `part` starts on a character
// boundary; npos when none.
size_t FindOnBoundary(std::string_view text, std::string_view part, size_t from) {
    // An empty part is found at once at from.
    if (part.empty()) return from <= text.size() ? from : std::string_view::npos;
    // Stepping by whole characters keeps a mark from matching inside a character: '@' (0x40) is a
    // valid trailing byte of a two-byte character, so "@v" could otherwise be found starting in
    // the middle of one.
    for (size_t i = from; i + part.size() <= text.size(); i += CharacterLength(text, i)) {
        if (text.compare(i, part.size(), part) == 0) return i;
    }
    return std::string_view::npos;
}

// The version as users type it, in ASCII where it can be: the full-width forms as their ASCII forms
// and the ideographic full stop ("。", A1 A3) as a dot; other characters stay as they are.
std::string VersionAsAscii(std::string_view version) {
    const std::string half = orvo::cp::HalfWidthForms(version);
    std::string out;
    out.reserve(half.size());
    for (size_t i = 0; i < half.size();) {
        const size_t length = orvo::cp::CharLength(half, i);
        if (length == 2 && half[i] == '\xA1' && half[i + 1] == '\xA3') {
            out.push_back('.');
        } else {
            out.append(half, i, length);
        }
        i += length;
    }
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// One dotted part: its leading digits as a number (compared by length after leading zeros, then by
// digits), then the rest as text without letter case.
int CompareParts(std::string_view a, std::string_view b) {
    auto digits = [](std::string_view part) {
        size_t n = 0;
        while (n < part.size() && IsDigit(part[n])) ++n;
        std::string_view number = part.substr(0, n);
        while (!number.empty() && number.front() == '0') number.remove_prefix(1);
        return std::pair<std::string_view, std::string_view>{number, part.substr(n)};
    };
    const auto [number_a, rest_a] = digits(a);
    const auto [number_b, rest_b] = digits(b);
    if (number_a.size() != number_b.size()) return number_a.size() < number_b.size() ? -1 : 1;
    if (const int c = number_a.compare(number_b); c != 0) return c < 0 ? -1 : 1;
    // The rests are compared byte by byte with ASCII letters lowered; when one is a prefix of the
    // other, the longer one is greater, so "0a" comes after "0".
    for (size_t i = 0; i < std::min(rest_a.size(), rest_b.size()); ++i) {
        const auto x = static_cast<unsigned char>(orvo::cp::LowerAscii(rest_a[i]));
        const auto y = static_cast<unsigned char>(orvo::cp::LowerAscii(rest_b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (rest_a.size() != rest_b.size()) return rest_a.size() < rest_b.size() ? -1 : 1;
    return 0;
}

std::string PercentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || IsDigit(c) || c == '-' || c == '.' || c == '_' ||
            c == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
    }
    return out;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

std::string TextBetween(std::string_view text, std::string_view open, std::string_view close) {
    const size_t start = FindOnBoundary(text, open, 0);
    if (start == std::string_view::npos) return {};
    const size_t from = start + open.size();
    const size_t end = FindOnBoundary(text, close, from);
    if (end == std::string_view::npos) return {};
    return std::string(text.substr(from, end - from));
}

int CompareVersions(std::string_view a_text, std::string_view b_text) {
    const std::string a_read = VersionAsAscii(a_text);
    const std::string b_read = VersionAsAscii(b_text);
    std::string_view a = Trim(a_read);
    std::string_view b = Trim(b_read);
    // A version that runs out of parts goes on as empty parts, and an empty part equals "0": "1.0"
    // and "1.0.0" compare equal, while "4.0a" is greater than "4.0".
    while (!a.empty() || !b.empty()) {
        const size_t dot_a = a.find('.');
        const size_t dot_b = b.find('.');
        const std::string_view part_a = a.substr(0, dot_a);
        const std::string_view part_b = b.substr(0, dot_b);
        if (const int c = CompareParts(part_a, part_b); c != 0) return c;
        a = dot_a == std::string_view::npos ? std::string_view{} : a.substr(dot_a + 1);
        b = dot_b == std::string_view::npos ? std::string_view{} : b.substr(dot_b + 1);
    }
    return 0;
}

bool VersionReadsAsNumbers(std::string_view version) {
    const std::string read = VersionAsAscii(version);
    const std::string_view rest = Trim(read);
    if (rest.empty()) return false;
    size_t pos = 0;
    while (true) {
        const size_t digits_start = pos;
        while (pos < rest.size() && IsDigit(rest[pos])) ++pos;
        if (pos == digits_start) return false;
        // A short letter mark after the digits ("4.0a", "4.1rc") still names a release; a longer run
        // is some other text of the page.
        const size_t letters_start = pos;
        while (pos < rest.size() && pos - letters_start <= kMaxVersionLetters && IsAsciiLetter(rest[pos])) ++pos;
        if (pos - letters_start > kMaxVersionLetters) return false;
        if (pos == rest.size()) return true;
        // Anything but a dot after the digits and letters fails, and so does a trailing dot with
        // no digits after it ("4.").
        if (rest[pos] != '.') return false;
        ++pos;
    }
}

bool IsOpenableAddress(std::string_view address) {
    for (char c : address) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return false;
    }
    std::string lower;
    for (char c : address.substr(0, 8)) lower.push_back(orvo::cp::LowerAscii(c));
    size_t host_start = 0;
    if (lower.rfind("http://", 0) == 0) {
        host_start = 7;
    } else if (lower.rfind("https://", 0) == 0) {
        host_start = 8;
    } else {
        return false;
    }
    const std::string_view rest = address.substr(host_start);
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    // A host is more than a port or user part: something before any ':' and after any '@'.
    const std::string_view after_user = host.substr(host.find('@') == std::string_view::npos ? 0 : host.find('@') + 1);
    return !after_user.empty() && after_user.front() != ':';
}

UpdateFeedFields ReadUpdateFeedPage(std::string_view page_bytes) {
    std::string page = orvo::cp::Utf8ToAnsi(page_bytes);
    // The page is cut at its first NUL byte after conversion, so no field is read past it.
    if (const size_t zero = page.find('\0'); zero != std::string::npos) page.resize(zero);
    UpdateFeedFields fields;
    fields.version = TextBetween(page, "#v:", "@v");
    // Each "<br/>" in the notes becomes CR LF.
    fields.notes = ReplaceAll(TextBetween(page, "#s:", "@s"), "<br/>", "\r\n");
    fields.address = TextBetween(page, "#url:", "@url");
    // The marks are converted from UTF-8 to ANSI to match the converted page; DecideUpdate treats
    // any text between them as the server being busy.
    fields.busy = TextBetween(page, orvo::cp::Utf8ToAnsi("您可能"), orvo::cp::Utf8ToAnsi("繁刷新同一页面。"));
    return fields;
}

UpdateOutcome DecideUpdate(const UpdateFeedFields& fields, std::string_view installed_version) {
    // The order decides the outcome: a busy page wins over everything, an unreadable version is a
    // failure before any comparison, and a missing address only matters for a newer version. For
    // example, feed "4.00" against installed "4.0" is UpToDate, since "00" and "0" both read as
    // zero.
    if (!fields.busy.empty()) return UpdateOutcome::Busy;
    if (!VersionReadsAsNumbers(fields.version)) return UpdateOutcome::Failed;
    if (CompareVersions(fields.version, installed_version) <= 0) return UpdateOutcome::UpToDate;
    if (fields.address.empty()) return UpdateOutcome::NoAddress;
    return UpdateOutcome::NewVersion;
}

std::string UpdateOutcomeText(UpdateOutcome outcome, const UpdateFeedFields& fields) {
    using orvo::cp::Utf8ToAnsi;
    switch (outcome) {
        case UpdateOutcome::Busy:
            return Utf8ToAnsi("当前服务器高峰时期，请稍后再试。");
        case UpdateOutcome::Failed:
            return Utf8ToAnsi("检查更新失败！请稍后再试。");
        case UpdateOutcome::UpToDate:
            // The version is appended as the page gave it, not in its ASCII reading.
            return Utf8ToAnsi("当前为最新版本 无需更新！V") + fields.version;
        case UpdateOutcome::NoAddress:
            return Utf8ToAnsi("嗷~坏了，服务器挂了，详情请加QQ群");
        case UpdateOutcome::NewVersion:
            return Utf8ToAnsi("检测到有新版本.....V") + fields.version;
    }
    // A value outside the five outcomes gives "".
    return {};
}

std::string UpdateFeedAddress() {
    namespace keys = orvo::settings;
    const std::string base = CheckedBaseAddress(ReadSetting(keys::kServices, keys::kUpdateFeed));
    // Without a valid base address there is no feed address, and "" is returned.
    if (base.empty()) return {};
    // The three setting values are read afresh on each call and percent-encoded, keeping only
    // letters, digits and "-._~": "a b" becomes "a%20b".
    return base + "/space/detail.php?ac=1&orders=&menuid=1&searchstr=&lpage=&cid=&textid=" +
           PercentEncode(ReadSetting(keys::kServices, keys::kUpdateFeedTextId)) +
           "&cd=0&lxt=0&_r=" + PercentEncode(ReadSetting(keys::kServices, keys::kUpdateFeedR)) +
           "&vs=1&su=" + PercentEncode(ReadSetting(keys::kServices, keys::kUpdateFeedSu));
}
