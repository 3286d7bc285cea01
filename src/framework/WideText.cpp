/*
 * WideText keeps its text as UTF-16 units in m_bytes, low byte first. Positions given as p are
 * 1-based units, while k counts the units to skip before an insert or removal. Counts past the end
 * are clamped by the slicing helpers, and RemoveAt and CharAt ignore such positions instead. Reads
 * that return bytes append a zero word unless no_terminator is set; Wide reads rebuild a WideText
 * from unterminated bytes, and Ansi reads go through Utf16ToAnsi. Byte inputs to Insert, Append
 * and Replace lose one trailing zero word first, so terminated and unterminated buffers behave
 * alike.
 */
#include "framework/WideText.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Memory.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Window.h"

namespace {

using orvo::Bytes;
using ByteSpan = std::span<const std::uint8_t>;

// Units in a buffer; an odd last byte is not a unit.
size_t UnitCount(const Bytes& bytes) {
    return bytes.size() / 2;
}

bool EndsInZeroWord(ByteSpan bytes) {
    return bytes.size() >= 2 && bytes[bytes.size() - 1] == 0 && bytes[bytes.size() - 2] == 0;
}

// The bytes without one trailing zero word.
ByteSpan Stripped(ByteSpan bytes) {
    return EndsInZeroWord(bytes) ? bytes.first(bytes.size() - 2) : bytes;
}

Bytes WithTerminator(Bytes bytes, bool no_terminator) {
    // Two zero bytes make one zero word, the terminator that the system calls expect.
    if (!no_terminator) bytes.insert(bytes.end(), 2, 0);
    return bytes;
}

// Byte offset of "after the first k units", clamped to the buffer.
size_t UnitOffset(const Bytes& bytes, long long k) {
    if (k <= 0) return 0;
    // For example, k = 3 on a 4-byte text gives min(6, 4) = 4, the end of the buffer; a k of 0 or
    // less gives the start.
    return static_cast<size_t>(std::min<long long>(k * 2, static_cast<long long>(bytes.size())));
}

Bytes Slice(const Bytes& bytes, size_t from, size_t length) {
    from = std::min(from, bytes.size());
    // Both ends clamp, so a slice past the end comes back short or empty rather than failing.
    length = std::min(length, bytes.size() - from);
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
}

size_t PieceBytes(int n) {
    // Non-positive counts become 0 bytes, so a negative n never wraps around in the callers'
    // size_t arithmetic.
    return n <= 0 ? 0 : static_cast<size_t>(n) * 2;
}

}  // namespace

Bytes TextToUtf16Bytes(std::string_view text, bool no_terminator) {
    // A text ends at its first zero byte, as lstrlenA sees it.
    const size_t end = std::min(text.find('\0'), text.size());
    Bytes result;
    if (end > 0) {
        const int src_bytes = static_cast<int>(std::min<size_t>(end, 0x7FFFFFFF));
        // Two passes: the first only sizes the result in units, and the second fills it. A
        // conversion that fails or yields nothing leaves result empty.
        const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), src_bytes, nullptr, 0);
        if (units > 0) {
            std::u16string wide(static_cast<size_t>(units), u'\0');
            MultiByteToWideChar(CP_ACP, 0, text.data(), src_bytes, wide.data(), units);
            // Each unit is stored low byte first, the layout every other WideText method reads.
            result.resize(wide.size() * 2);
            for (size_t i = 0; i < wide.size(); ++i) {
                result[2 * i] = static_cast<std::uint8_t>(wide[i] & 0xFF);
                result[2 * i + 1] = static_cast<std::uint8_t>(wide[i] >> 8);
            }
        }
    }
    return WithTerminator(std::move(result), no_terminator);
}

std::string Utf16ToAnsi(std::span<const std::uint8_t> utf16) {
    std::u16string wide;
    for (size_t i = 0; i + 1 < utf16.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(utf16[i] | (utf16[i + 1] << 8));
        if (unit == 0) break;
        wide.push_back(unit);
    }
    if (wide.empty()) return {};
    // The default character is a zero byte: a unit the code page cannot hold ends the text there.
    static const char kZeroDefault[1] = {'\0'};
    const int units = static_cast<int>(std::min<size_t>(wide.size(), 0x7FFFFFFF));
    const int size = WideCharToMultiByte(CP_OEMCP, 0, wide.data(), units, nullptr, 0, kZeroDefault, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_OEMCP, 0, wide.data(), units, out.data(), size, kZeroDefault, nullptr);
    out.resize(std::min(out.find('\0'), out.size()));
    return out;
}

WideText NewWideText(std::string_view text) {
    WideText result;
    result.SetAnsi(text);
    return result;
}

WideText NewWideTextFromBytes(std::span<const std::uint8_t> bytes) {
    WideText result;
    result.SetBytes(bytes);
    return result;
}

WideText ShownText(const WideText& text) {
    if (text.Length() <= kShownTextLimit) return text;
    const int high = text.CharAt(kShownTextLimit);
    // When the last kept unit is the high half of a surrogate pair, one unit fewer is kept so the
    // pair is not split.
    return text.LeftWide(high >= 0xD800 && high <= 0xDBFF ? kShownTextLimit - 1 : kShownTextLimit);
}

WideText NewShownText(std::string_view text) {
    // A character of code page 936 (GB18030) takes at most 4 bytes.
    constexpr size_t kMaxBytes = 4 * static_cast<size_t>(kShownTextLimit);
    return ShownText(NewWideText(text.substr(0, std::min(text.size(), kMaxBytes))));
}

void WideText::SetAnsi(std::string_view text) {
    m_bytes = TextToUtf16Bytes(text, true);
}

void WideText::SetBytes(std::span<const std::uint8_t> bytes) {
    m_bytes.assign(bytes.begin(), bytes.end());
}

void WideText::Reserve(int n) {
    // Makes n + 1 zero units: room for n units plus a terminator, and Length() reads 0 until they
    // are written. A negative n leaves the buffer empty.
    m_bytes.assign(n < 0 ? 0 : (static_cast<size_t>(n) + 1) * 2, 0);
}

void WideText::FromWindowText(HWND hwnd) {
    const int units = std::max(0, GetWindowTextLengthW(hwnd));
    Reserve(units);
    std::u16string text(static_cast<size_t>(units) + 1, u'\0');
    // got is clamped to 0..units below, so a failed call (0) or an unexpected count never writes
    // past the reserved units.
    const int got = GetWindowTextW(hwnd, text.data(), units + 1);
    // A text that shrank in between leaves zero units after it, as the reserved buffer had them.
    for (size_t i = 0; i < static_cast<size_t>(std::clamp(got, 0, units)); ++i) {
        m_bytes[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        m_bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
}

void WideText::Clear() {
    m_bytes.clear();
}

void WideText::InsertAnsi(int k, std::string_view text) {
    InsertBytes(k, TextToUtf16Bytes(text, true));
}

void WideText::InsertBytes(int k, std::span<const std::uint8_t> bytes) {
    const ByteSpan piece = Stripped(bytes);
    // Copy first: the piece may be a view of this very buffer.
    const Bytes copy(piece.begin(), piece.end());
    const size_t at = UnitOffset(m_bytes, k);
    m_bytes.insert(m_bytes.begin() + static_cast<std::ptrdiff_t>(at), copy.begin(), copy.end());
}

bool WideText::InsertChar(int k, int character) {
    const auto unit = static_cast<std::uint8_t>(character);
    // A character whose low byte is zero is refused, since a zero unit would end the text as
    // Length() and WideChars see it. Only that low byte is inserted, with a zero high byte.
    if (unit == 0) return false;
    const std::uint8_t bytes[2] = {unit, 0};
    InsertBytes(static_cast<std::uint8_t>(k), bytes);
    return true;
}

void WideText::InsertWide(int k, const WideText& other) {
    InsertBytes(k, other.GetBytes());
}

void WideText::AppendAnsi(std::string_view text) {
    const Bytes piece = TextToUtf16Bytes(text, true);
    m_bytes.insert(m_bytes.end(), piece.begin(), piece.end());
}

void WideText::AppendBytes(std::span<const std::uint8_t> bytes) {
    const ByteSpan piece = Stripped(bytes);
    const Bytes copy(piece.begin(), piece.end());
    m_bytes.insert(m_bytes.end(), copy.begin(), copy.end());
}

void WideText::AppendChar(int character) {
    // Only the low 8 bits are kept, so this appends a unit from 0 to 255.
    m_bytes.push_back(static_cast<std::uint8_t>(character));
    m_bytes.push_back(0);
}

void WideText::AppendWide(const WideText& other) {
    // Copied first because other may be this very text, and inserting a vector's own range into
    // itself is not allowed.
    const Bytes copy = other.m_bytes;
    m_bytes.insert(m_bytes.end(), copy.begin(), copy.end());
}

void WideText::RemoveFirst(int n) {
    // n counts units; for example, RemoveFirst(3) on a 4-byte text removes min(6, 4) = 4 bytes and
    // leaves it empty.
    const size_t cut = std::min(PieceBytes(n), m_bytes.size());
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(cut));
}

void WideText::RemoveLast(int n) {
    m_bytes.resize(m_bytes.size() - std::min(PieceBytes(n), m_bytes.size()));
}

void WideText::RemoveAt(int p) {
    // p is 1-based; 0, negative or past-the-end positions leave the text unchanged.
    if (p < 1 || static_cast<size_t>(p) > UnitCount(m_bytes)) return;
    const auto at = m_bytes.begin() + static_cast<std::ptrdiff_t>(p - 1) * 2;
    m_bytes.erase(at, at + 2);
}

void WideText::RemoveRange(int k, int n) {
    const size_t from = UnitOffset(m_bytes, k);
    // from is already clamped by UnitOffset and the length is clamped here, so RemoveRange(1, 5)
    // on the units abc removes only bc.
    const size_t length = std::min(PieceBytes(n), m_bytes.size() - from);
    const auto at = m_bytes.begin() + static_cast<std::ptrdiff_t>(from);
    m_bytes.erase(at, at + static_cast<std::ptrdiff_t>(length));
}

std::string WideText::ToAnsi() const {
    return Utf16ToAnsi(GetBytes());
}

Bytes WideText::GetBytes(bool no_terminator) const {
    return WithTerminator(m_bytes, no_terminator);
}

Bytes WideText::LeftBytes(int n, bool no_terminator) const {
    return WithTerminator(Slice(m_bytes, 0, PieceBytes(n)), no_terminator);
}

std::string WideText::LeftAnsi(int n) const {
    return Utf16ToAnsi(LeftBytes(n));
}

WideText WideText::LeftWide(int n) const {
    return NewWideTextFromBytes(LeftBytes(n, true));
}

Bytes WideText::RightBytes(int n, bool no_terminator) const {
    const size_t length = std::min(PieceBytes(n), m_bytes.size());
    return WithTerminator(Slice(m_bytes, m_bytes.size() - length, length), no_terminator);
}

std::string WideText::RightAnsi(int n) const {
    return Utf16ToAnsi(RightBytes(n));
}

WideText WideText::RightWide(int n) const {
    return NewWideTextFromBytes(RightBytes(n, true));
}

Bytes WideText::MidBytes(int p, int n, bool no_terminator) const {
    // p is 1-based: MidBytes(3, 2) on the units abcde starts at byte 4 and returns cd, while a p
    // of 1 or less starts at the beginning.
    const size_t from = p <= 1 ? 0 : (static_cast<size_t>(p) - 1) * 2;
    return WithTerminator(Slice(m_bytes, from, PieceBytes(n)), no_terminator);
}

std::string WideText::MidAnsi(int p, int n) const {
    return Utf16ToAnsi(MidBytes(p, n));
}

WideText WideText::MidWide(int p, int n) const {
    return NewWideTextFromBytes(MidBytes(p, n, true));
}

int WideText::CharAt(int p) const {
    // A p of 0 reads the first unit; any other position outside 1..units gives 0, the same value
    // as a zero unit.
    if (p == 0) p = 1;
    if (p < 1 || static_cast<size_t>(p) > UnitCount(m_bytes)) return 0;
    const size_t at = (static_cast<size_t>(p) - 1) * 2;
    return m_bytes[at] | (m_bytes[at + 1] << 8);
}

void WideText::ReplaceBytes(std::span<const std::uint8_t> sought, std::span<const std::uint8_t> replacement, int start,
                            int count) {
    const ByteSpan find_span = Stripped(sought);
    const ByteSpan put_span = Stripped(replacement);
    // An empty search would match everywhere, so nothing is replaced.
    if (find_span.empty()) return;
    const Bytes find(find_span.begin(), find_span.end());
    const Bytes put(put_span.begin(), put_span.end());

    // start counts bytes from 1 and is rounded up to an even offset, so start 2 and start 3 both
    // begin at byte 2, the second unit. A count of 0 or less means no limit.
    size_t from = start <= 1 ? 0 : static_cast<size_t>(start) - 1;
    from += from % 2;  // matches begin on unit boundaries only
    Bytes out(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(std::min(from, m_bytes.size())));
    int replaced = 0;
    size_t pos = from;
    // For example, replacing a with c in aba from start 1 matches at byte 0, copies b at byte 2
    // and matches again at byte 4, giving cbc.
    while (pos < m_bytes.size()) {
        const bool limit_reached = count > 0 && replaced >= count;
        if (!limit_reached && m_bytes.size() - pos >= find.size() &&
            std::equal(find.begin(), find.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(pos))) {
            out.insert(out.end(), put.begin(), put.end());
            pos += find.size();
            ++replaced;
            // After an odd-length match the next unit boundary is one byte further on.
            if (pos % 2 != 0 && pos < m_bytes.size()) out.push_back(m_bytes[pos++]);
            continue;
        }
        // Without a match, one unit is copied through, or the single odd last byte when only one
        // byte is left.
        const size_t step = std::min<size_t>(2, m_bytes.size() - pos);
        out.insert(out.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                   m_bytes.begin() + static_cast<std::ptrdiff_t>(pos + step));
        pos += step;
    }
    m_bytes = std::move(out);
}

void WideText::ReplaceAnsi(std::string_view sought, std::string_view replacement, int start, int count) {
    ReplaceBytes(TextToUtf16Bytes(sought), TextToUtf16Bytes(replacement), start, count);
}

void WideText::ReplaceWide(const WideText& sought, const WideText& replacement, int start, int count) {
    ReplaceBytes(sought.GetBytes(), replacement.GetBytes(), start, count);
}

void WideText::Assign(const WideText& other) {
    m_bytes = other.GetBytes();
}

void WideText::CopyTo(WideText& other) const {
    other.SetBytes(Bytes(m_bytes));
}

bool WideText::IsEmpty() const {
    return m_bytes.empty();
}

bool WideText::Equals(const WideText& other) const {
    return m_bytes.size() == other.m_bytes.size() + 2 && EndsInZeroWord(m_bytes) &&
           std::equal(other.m_bytes.begin(), other.m_bytes.end(), m_bytes.begin());
}

int WideText::Length() const {
    size_t units = 0;
    while (units < UnitCount(m_bytes) && (m_bytes[2 * units] | m_bytes[2 * units + 1]) != 0) ++units;
    // Counts units up to the first zero unit, so a buffer holding a terminator or reserved zeros
    // reports only the text before it.
    return static_cast<int>(std::min<size_t>(units, 0x7FFFFFFF));
}

void WideText::CopyToClipboard() const {
    // GMEM_ZEROINIT and the two extra bytes leave a zero word after the text, so the clipboard
    // always gets terminated CF_UNICODETEXT.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, m_bytes.size() + 2);
    if (!block) return;
    if (!OpenClipboard(nullptr)) {
        // The block was never handed over, so it is freed here.
        GlobalFree(block);
        return;
    }
    if (void* data = GlobalLock(block)) {
        if (!m_bytes.empty()) std::memcpy(data, m_bytes.data(), m_bytes.size());
        GlobalUnlock(block);
    }
    // The clipboard owns the block once it took it; a refused block stays ours.
    if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
    CloseClipboard();
}

void WideText::PasteFromClipboard() {
    // Cleared first, so the result is the empty text when the clipboard cannot be opened or holds
    // no Unicode text.
    m_bytes.clear();
    if (!OpenClipboard(nullptr)) return;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        const SIZE_T size = GlobalSize(block);
        if (const auto* data = static_cast<const std::uint8_t*>(GlobalLock(block))) {
            // The whole block is taken at the size GlobalSize reports, so its terminator and any
            // trailing bytes come along; Length() stops at the first zero unit.
            m_bytes.assign(data, data + size);
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
}
