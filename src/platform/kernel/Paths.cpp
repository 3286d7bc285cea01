/*
 * Turns Windows-style ANSI paths into native UTF-8 ones. Backslashes become "/", and Resolve then
 * walks the path one component at a time: it keeps a component that exists as written, otherwise
 * it scans the parent directory for a name that differs only in ASCII case. Once a component
 * exists in no form, all later components are appended unchanged. ToNativePath retries with the
 * install-name mapping only when the plainly resolved path does not exist. The program folder is
 * read from /proc/self/exe once and cached, unless an override set under s_folder_mutex takes its
 * place.
 */
#include "platform/kernel/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/CodePage.h"

namespace {

std::mutex s_folder_mutex;
std::string s_folder_override;

bool Exists(const std::string& native) {
    struct stat st {};
    // lstat, so a dangling symbolic link counts as existing and is kept as written rather than
    // swapped for a case variant.
    return ::lstat(native.c_str(), &st) == 0;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        // Only ASCII letters are folded; the bytes of multibyte UTF-8 characters must match
        // exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The entry of dir whose name matches component without regard to ASCII case; empty when none.
std::string FindNoCase(const std::string& dir, std::string_view component) {
    struct DirCloser {
        void operator()(DIR* d) const { closedir(d); }
    };
    // An empty dir is the start of a relative path, so it is looked up in the working directory.
    std::unique_ptr<DIR, DirCloser> d(opendir(dir.empty() ? "." : dir.c_str()));
    if (!d) return {};
    while (const dirent* e = readdir(d.get())) {
        // When several entries differ only in case, the first one readdir returns wins.
        if (EqualNoCase(e->d_name, component)) return e->d_name;
    }
    return {};
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
    // The text must be strictly longer than the suffix, so a bare ".dll" is left unmapped.
    return s.size() > suffix.size() && EqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

std::string JoinPath(const std::string& base, std::string_view name) {
    if (base.empty()) return std::string(name);
    if (base == "/") return "/" + std::string(name);
    return base + "/" + std::string(name);
}

std::string Resolve(const std::string& utf8) {
    std::vector<std::string_view> parts;
    std::string_view rest(utf8);
    const bool absolute = !rest.empty() && rest.front() == '/';
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        // Empty components, from "//" or a trailing "/", and "." are dropped: "a//./b/" gives "a"
        // and "b". ".." is kept and is never looked up.
        if (!part.empty() && part != ".") parts.push_back(part);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    std::string current = absolute ? "/" : "";
    bool missing = false;
    for (std::string_view part : parts) {
        std::string candidate = JoinPath(current, part);
        // Once a component is missing, no directory below it can be listed, so the rest is joined
        // as written.
        if (!missing && part != ".." && !Exists(candidate)) {
            const std::string found = FindNoCase(current, part);
            if (!found.empty()) {
                candidate = JoinPath(current, found);
            } else {
                missing = true;
            }
        }
        current = std::move(candidate);
    }
    // "/" stays "/", and an empty or "."-only relative path becomes ".".
    if (current.empty()) current = absolute ? "/" : ".";
    return current;
}

}  // namespace

namespace orvo::path {

std::string ProgramFolder() {
    {
        std::lock_guard lock(s_folder_mutex);
        if (!s_folder_override.empty()) return s_folder_override;
    }
    static const std::string folder = [] {
        std::string exe(4096, '\0');
        // readlink does not add a terminating zero, so n is used as the length.
        const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
        if (n <= 0) return std::string(".");
        exe.resize(static_cast<size_t>(n));
        const size_t slash = exe.rfind('/');
        // "/usr/bin/orvo" gives "/usr/bin", while "/orvo" has its slash at 0 and gives "/".
        exe.resize(slash == 0 ? 1 : slash);
        return FromNativePath(exe);
    }();
    return folder;
}

void SetProgramFolder(std::string_view ansi_folder) {
    std::lock_guard lock(s_folder_mutex);
    s_folder_override = std::string(ansi_folder);
    // Trailing separators are stripped but a lone "/" is kept, so "/tmp/" becomes "/tmp".
    while (s_folder_override.size() > 1 && (s_folder_override.back() == '/' || s_folder_override.back() == '\\')) {
        s_folder_override.pop_back();
    }
}

std::string MapInstallName(std::string_view name) {
    // "Player.DLL" becomes "Player.so"; the case of the rest of the name is kept.
    if (EndsWithNoCase(name, ".dll")) return std::string(name.substr(0, name.size() - 4)) + ".so";
    if (EndsWithNoCase(name, ".exe")) return std::string(name.substr(0, name.size() - 4));
    return std::string(name);
}

std::string ToNativePath(std::string_view ansi_path) {
    std::string utf8 = cp::AnsiToUtf8(ansi_path);
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    std::string resolved = Resolve(utf8);
    if (!Exists(resolved)) {
        const std::string mapped = MapInstallName(utf8);
        // A mapping that changes nothing would resolve to the same missing path, so it is not
        // tried again.
        if (mapped != utf8) {
            std::string resolved_mapped = Resolve(mapped);
            if (Exists(resolved_mapped)) return resolved_mapped;
        }
    }
    return resolved;
}

std::string FromNativePath(std::string_view native_path) {
    return cp::Utf8ToAnsi(native_path);
}

}  // namespace orvo::path
