#include "library/SongFileSet.h"

#include <sys/stat.h>

#include <functional>

#include "platform/kernel/Files.h"

SongFileSet::SongFileSet(std::span<const std::string> known_paths) {
    for (const std::string& path : known_paths) {
        if (m_paths.insert(path).second) m_unresolved.push_back(path);
    }
}

std::size_t SongFileSet::FileIdHash::operator()(const FileId& id) const {
    return std::hash<std::uint64_t>{}(id.first * 0x9E3779B97F4A7C15ull ^ id.second);
}

std::optional<SongFileSet::FileId> SongFileSet::IdOf(const std::string& path) {
    const std::optional<std::string> native = orvo::file::NativePath(path.c_str());
    struct stat file {};
    // stat follows links: a link to a song names that song's file.
    if (!native || ::stat(native->c_str(), &file) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(file.st_dev), static_cast<std::uint64_t>(file.st_ino)};
}

bool SongFileSet::Insert(const std::string& path) {
    if (m_paths.contains(path)) return false;
    const std::optional<FileId> id = IdOf(path);
    if (id) {
        // Any known path may name this file: a hard link or a link need not share its file name.
        for (const std::string& known : m_unresolved) {
            if (const std::optional<FileId> known_id = IdOf(known)) m_files.insert(*known_id);
        }
        m_unresolved = {};
        if (!m_files.insert(*id).second) return false;
    }
    m_paths.insert(path);
    return true;
}
