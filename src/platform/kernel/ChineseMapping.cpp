/*
 * Implements LCMapStringA's two Chinese mappings: it turns ANSI text into UTF-8, runs it through a
 * lazily opened OpenCC converter for the chosen direction, and turns the result back. MapText
 * splits the input so that zero bytes and bytes that are not valid ANSI pass through untouched,
 * while the valid runs between them are converted. LCMapStringA checks its arguments, holds
 * s_mutex around the whole mapping, then applies the Windows buffer rules.
 */
#include "platform/kernel/ChineseMapping.h"

#include <opencc.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/kernel/CodePage.h"

// Threads: any. s_mutex guards opening the two converters and every conversion (OpenCC does not
// promise that one converter may be used by two threads at once).

namespace {

std::mutex s_mutex;

class Converter {
  public:
    explicit Converter(const char* config) : m_config(config) {}
    ~Converter() {
        if (m_handle != kFailed && m_handle) opencc_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // UTF-8 in and out; false when OpenCC or its tables are missing (caller holds s_mutex).
    bool Convert(std::string_view utf8, std::string& out) {
        // The converter is opened on first use. When opening fails the handle stays kFailed, so
        // later calls fail at once without trying again.
        if (!m_handle) m_handle = opencc_open(m_config);
        if (m_handle == kFailed) return false;
        // An empty input appends nothing and counts as success, without calling OpenCC.
        if (utf8.empty()) return true;
        std::unique_ptr<char, decltype(&opencc_convert_utf8_free)> converted(
            opencc_convert_utf8(m_handle, utf8.data(), utf8.size()), &opencc_convert_utf8_free);
        if (!converted) return false;
        out += converted.get();
        return true;
    }

  private:
    static inline const opencc_t kFailed = reinterpret_cast<opencc_t>(static_cast<intptr_t>(-1));
    const char* m_config;
    opencc_t m_handle = nullptr;
};

Converter& ToSimplified() {
    static auto* converter = new Converter("t2s.json");  // never closed: used until the process ends
    return *converter;
}
Converter& ToTraditional() {
    static auto* converter = new Converter("s2t.json");
    return *converter;
}

bool IsValidAnsi(std::string_view bytes) {
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) >
           0;
}

// Maps the runs of valid GB18030 text between zero bytes and invalid bytes; those stay as they are.
bool MapText(Converter& converter, std::string_view text, std::string& out) {
    // Fast path: text with no zero byte that is valid as a whole is converted in one call and
    // replaces out.
    if (text.find('\0') == std::string_view::npos && IsValidAnsi(text)) {
        std::string utf8_out;
        if (!converter.Convert(orvo::cp::AnsiToUtf8(text), utf8_out)) return false;
        out = orvo::cp::Utf8ToAnsi(utf8_out);
        return true;
    }
    size_t run_start = 0;
    auto flush = [&](size_t end) {
        if (end == run_start) return true;
        std::string utf8_out;
        if (!converter.Convert(orvo::cp::AnsiToUtf8(text.substr(run_start, end - run_start)), utf8_out)) return false;
        out += orvo::cp::Utf8ToAnsi(utf8_out);
        return true;
    };
    // Goes character by character. A zero byte or an invalid character first flushes the valid run
    // before it, is then copied as it is, and the next run starts after it; for "AB\0" the run
    // "AB" is converted and the 0 byte appended.
    for (size_t i = 0; i < text.size();) {
        const size_t length = orvo::cp::CharLength(text, i);
        const std::string_view character = text.substr(i, length);
        if (character[0] == '\0' || !IsValidAnsi(character)) {
            if (!flush(i)) return false;
            out += character;
            run_start = i + length;
        }
        i += length;
    }
    return flush(text.size());
}

}  // namespace

int LCMapStringA(LCID /*locale*/, DWORD flags, LPCSTR source, int source_chars, LPSTR dest, int dest_chars) {
    if (!source || source_chars == 0 || source_chars < -1 || dest_chars < 0 || (dest_chars > 0 && !dest)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool simplified = flags == LCMAP_SIMPLIFIED_CHINESE;
    if (!simplified && flags != LCMAP_TRADITIONAL_CHINESE) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // With -1 the terminator is part of the length, so its zero byte sends MapText down the slower
    // path and comes back at the end of the result.
    const size_t length = source_chars == -1 ? std::strlen(source) + 1 : static_cast<size_t>(source_chars);
    std::string mapped;
    {
        std::lock_guard lock(s_mutex);
        if (!MapText(simplified ? ToSimplified() : ToTraditional(), std::string_view(source, length), mapped)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
    }
    // Sizes are bytes of the mapped result, which need not equal the source's length.
    if (dest_chars == 0) return static_cast<int>(mapped.size());
    if (mapped.size() > static_cast<size_t>(dest_chars)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dest, mapped.data(), mapped.size());
    return static_cast<int>(mapped.size());
}
