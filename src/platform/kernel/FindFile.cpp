#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/FileErrors.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Paths.h"

// Folder listing with Windows masks, and one entry's description by name (GetFileAttributesExA). The
// listing is taken whole by FindFirstFileA, so later changes to the folder do not disturb a walk in
// progress.
// Threads: any; a find object's position is guarded by its own mutex.

namespace {

char16_t Fold(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// "*" any run of units, "?" exactly one unit, other units compared without regard to ASCII case.
bool Glob(std::u16string_view mask, std::u16string_view name) {
    size_t m = 0;
    size_t n = 0;
    size_t star = std::u16string_view::npos;
    size_t resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || (mask[m] != u'*' && Fold(mask[m]) == Fold(name[n])))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == u'*') {
            star = m++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

// The DOS rules that Windows keeps on top of the glob: "*.*" is every name, a trailing ".*" may
// also match a name without that extension, and a trailing "." asks for names without a dot.
bool MaskMatches(std::u16string_view mask, std::u16string_view name) {
    if (mask == u"*.*" || mask == u"*") return true;
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == u".*" && Glob(mask.substr(0, mask.size() - 2), name)) {
        return true;
    }
    if (!mask.empty() && mask.back() == u'.') {
        return name.find(u'.') == std::u16string_view::npos && Glob(mask.substr(0, mask.size() - 1), name);
    }
    return Glob(mask, name);
}

FILETIME ToFileTime(const struct timespec& ts) {
    // 100-nanosecond ticks since 1601-01-01.
    constexpr int64_t kEpochDifference = 11644473600LL;
    const uint64_t ticks =
        static_cast<uint64_t>(ts.tv_sec + kEpochDifference) * 10000000ULL + static_cast<uint64_t>(ts.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// The attributes, times and size of a stat, as a listing entry and GetFileAttributesExA give them.
template <typename Data>
void Describe(const std::string& full, std::string_view utf8_name, const struct stat& st, Data& data) {
    data.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (::access(full.c_str(), W_OK) != 0) data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    if (utf8_name.size() > 1 && utf8_name[0] == '.' && utf8_name != "..") {
        data.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    data.ftCreationTime = ToFileTime(st.st_ctim);
    data.ftLastAccessTime = ToFileTime(st.st_atim);
    data.ftLastWriteTime = ToFileTime(st.st_mtim);
    const auto size = S_ISDIR(st.st_mode) ? uint64_t{0} : static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
}

void Fill(const std::string& folder, const std::string& utf8_name, const std::string& ansi_name,
          WIN32_FIND_DATAA& data) {
    std::memset(&data, 0, sizeof data);
    const std::string full = folder == "/" ? "/" + utf8_name : folder + "/" + utf8_name;
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) ::lstat(full.c_str(), &st);
    Describe(full, utf8_name, st, data);
    std::memcpy(data.cFileName, ansi_name.data(), ansi_name.size());
}

class FindObject : public orvo::kernel::KernelObject {
  public:
    explicit FindObject(std::vector<WIN32_FIND_DATAA> entries) : m_entries(std::move(entries)) {}
    // The next entry after the first; false at the end.
    bool Next(WIN32_FIND_DATAA& data) {
        std::lock_guard lock(m_mutex);
        if (m_next >= m_entries.size()) return false;
        data = m_entries[m_next++];
        return true;
    }

  private:
    std::mutex m_mutex;
    std::vector<WIN32_FIND_DATAA> m_entries;
    size_t m_next = 1;
};

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // folder = everything up to the last separator (two-byte characters stepped over), mask = the rest.
    const std::string_view text(pattern);
    size_t split = 0;
    for (size_t i = 0; i < text.size(); i += orvo::cp::CharLength(text, i)) {
        if (text[i] == '\\' || text[i] == '/') split = i + 1;
    }
    const std::string folder_text(text.substr(0, split));
    const std::u16string mask = orvo::cp::AnsiToWide(text.substr(split));
    std::string folder = ".";
    if (!folder_text.empty()) {
        const auto native = orvo::file::NativePath(folder_text.c_str());
        if (!native) return INVALID_HANDLE_VALUE;
        folder = *native;
    }
    if (mask.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // An installation name in the mask ("cod_*.dll") also finds the file it maps to ("cod_midi.so").
    const std::u16string mapped_mask = orvo::cp::Utf8ToWide(orvo::path::MapInstallName(orvo::cp::WideToUtf8(mask)));
    std::vector<WIN32_FIND_DATAA> entries;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string utf8(entry->d_name);
        const std::u16string wide = orvo::cp::Utf8ToWide(utf8);
        if (orvo::cp::WideToUtf8(wide) != utf8) continue;  // not valid UTF-8 on disk
        if (!MaskMatches(mask, wide) && (mapped_mask == mask || !MaskMatches(mapped_mask, wide))) continue;
        const std::string ansi = orvo::cp::WideToAnsi(wide);
        if (ansi.size() >= MAX_PATH) continue;
        entries.emplace_back();
        Fill(folder, utf8, ansi, entries.back());
    }
    if (entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = entries.front();
    HANDLE handle = orvo::kernel::AddHandle(std::make_shared<FindObject>(std::move(entries)));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
    auto object = orvo::kernel::LookupHandleAs<FindObject>(find);
    if (!object) return FALSE;
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!object->Next(*data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    if (!orvo::kernel::LookupHandleAs<FindObject>(find)) return FALSE;
    return CloseHandle(find);
}

BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
    if (level != GetFileExInfoStandard || !information) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto native = orvo::file::NativePath(path);
    if (!native) return FALSE;
    struct stat st {};
    if (::stat(native->c_str(), &st) != 0) {
        orvo::file::SetErrorFromErrno(errno, *native);
        return FALSE;
    }
    const size_t slash = native->rfind('/');
    const std::string_view name =
        slash == std::string::npos ? std::string_view(*native) : std::string_view(*native).substr(slash + 1);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    Describe(*native, name, st, data);
    std::memcpy(information, &data, sizeof data);
    return TRUE;
}

std::optional<orvo::file::FileStamp> orvo::file::StampOfFile(std::string_view ansi_path) {
    const std::string path(ansi_path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    return FileStamp{(std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
                     (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime};
}
