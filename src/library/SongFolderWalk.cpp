#include "library/SongFolderWalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"

namespace {

// A folder still to walk: its text as the paths show it and its native (UTF-8) path.
struct PendingFolder {
    std::string text;
    std::string native;
};

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += name;
    return path;
}

// The ANSI form of a native name, or false when the name is not valid UTF-8, would not come back
// byte for byte, or holds "\".
bool AnsiName(std::string_view native, std::string& ansi) {
    if (native.find('\\') != std::string_view::npos) return false;
    ansi = orvo::cp::Utf8ToAnsi(native);
    return orvo::cp::AnsiToUtf8(ansi) == native;
}

}  // namespace

int SongMaskIndex(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return -1;
    const std::string_view extension = name.substr(dot + 1);
    for (size_t i = 0; i < kSongFileMasks.size(); ++i) {
        if (orvo::cp::EqualsIgnoringAsciiCase(extension, kSongFileMasks[i])) return static_cast<int>(i);
    }
    return -1;
}

SongFolderWalk WalkSongFolder(std::string_view folder) {
    SongFolderWalk walk;
    std::set<std::pair<dev_t, ino_t>> visited;
    std::vector<PendingFolder> pending{{std::string(folder), orvo::path::ToNativePath(folder)}};
    while (!pending.empty()) {
        PendingFolder current = std::move(pending.back());
        pending.pop_back();
        struct stat folder_stat {};
        if (::stat(current.native.c_str(), &folder_stat) != 0 || !S_ISDIR(folder_stat.st_mode)) {
            OrvoLog("library", "scan: cannot enter %s", current.native.c_str());
            ++walk.skipped;
            continue;
        }
        if (!visited.emplace(folder_stat.st_dev, folder_stat.st_ino).second) continue;  // walked already
        DIR* dir = ::opendir(current.native.c_str());
        if (!dir) {
            OrvoLog("library", "scan: cannot list %s", current.native.c_str());
            ++walk.skipped;
            continue;
        }
        // (mask, name) of the songs, and the sub-folders, each in ANSI and native form.
        std::vector<std::pair<int, std::pair<std::string, std::string>>> songs;
        std::vector<std::pair<std::string, std::string>> folders;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view native_name = entry->d_name;
            if (native_name == "." || native_name == "..") continue;
            const std::string native_path = current.native + "/" + std::string(native_name);
            struct stat entry_stat {};
            const bool exists = ::stat(native_path.c_str(), &entry_stat) == 0;  // follows links
            const bool is_folder = exists && S_ISDIR(entry_stat.st_mode);
            const int mask = SongMaskIndex(native_name);
            if (!is_folder && mask < 0) continue;  // not ours to count
            std::string ansi_name;
            if (!AnsiName(native_name, ansi_name)) {
                OrvoLog("library", "scan: skipping a name our paths cannot carry in %s", current.native.c_str());
                ++walk.skipped;
                continue;
            }
            if (is_folder) {
                folders.emplace_back(std::move(ansi_name), native_path);
            } else if (exists && S_ISREG(entry_stat.st_mode)) {
                songs.emplace_back(mask, std::make_pair(std::move(ansi_name), native_path));
            } else {
                OrvoLog("library", "scan: skipping %s (no regular file)", native_path.c_str());
                ++walk.skipped;
            }
        }
        ::closedir(dir);
        // Mask order, then byte order of the names (Linux lists a folder in no fixed order).
        std::sort(songs.begin(), songs.end());
        for (const auto& song : songs) walk.files.push_back(JoinPath(current.text, song.second.first));
        std::sort(folders.begin(), folders.end());
        // The stack takes the last first: pushed in reverse, the first sub-folder is walked next.
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
            pending.push_back(PendingFolder{JoinPath(current.text, it->first), it->second});
        }
    }
    return walk;
}
