#pragma once
// Helpers for the tag reader tests: byte strings, code-page texts and scratch files.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/kernel/CodePage.h"

namespace orvo::tags::test {

// Code-page (GB18030) text of a UTF-8 literal.
inline std::string Ansi(std::string_view utf8) {
    return cp::Utf8ToAnsi(utf8);
}

inline std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string Le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
inline std::string Le16(uint16_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
inline std::string Synchsafe(uint32_t v) {
    return {static_cast<char>((v >> 21) & 0x7F), static_cast<char>((v >> 14) & 0x7F),
            static_cast<char>((v >> 7) & 0x7F), static_cast<char>(v & 0x7F)};
}
// UTF-16LE bytes of a UTF-8 literal.
inline std::string Utf16Le(std::string_view utf8) {
    std::string out;
    for (char16_t u : cp::Utf8ToWide(utf8)) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

// A folder of its own under the system's temporary folder, removed with the object.
class ScratchFolder {
  public:
    ScratchFolder() {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("orvo-tags-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes `bytes` to the file `name` (UTF-8) and returns its path as code-page text.
    std::string Write(std::string_view name, std::string_view bytes) const {
        const std::filesystem::path file = m_path / std::string(name);
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return cp::Utf8ToAnsi(file.string());
    }
    std::string PathOf(std::string_view name) const { return cp::Utf8ToAnsi((m_path / std::string(name)).string()); }

  private:
    std::filesystem::path m_path;
};

}  // namespace orvo::tags::test
