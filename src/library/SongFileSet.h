#pragma once
// SongFileSet: the songs an import may not add again, known by their paths and by the files those
// paths name. One file chosen under two spellings ("sub/../a.mp3" and "a.mp3": ".." is kept in the
// paths, since a link may stand before it), through a linked folder, a link or a hard link of another
// name is one song: two paths that name the same device and inode are the same song, whichever import
// met the first. Paths are code page 936 texts, compared byte for byte. The file system is asked about
// the known paths once, when the first path that is not one of them comes, so an import whose every
// path is known (a second scan of a folder) asks nothing of it.
// Threads: one owner on one thread (the folder-scan thread or the UI thread, each with a set of its
// own); the set only reads the file system.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class SongFileSet {
  public:
    SongFileSet() = default;
    // The songs the library already holds (the paths of every group).
    explicit SongFileSet(std::span<const std::string> known_paths);

    // True when neither the path nor the file it names is in the set yet; the path is then added.
    // A path that names no file (gone since, unreadable) is compared by its text alone.
    [[nodiscard]] bool Insert(const std::string& path);

  private:
    // A file as the file system knows it: device and inode.
    using FileId = std::pair<std::uint64_t, std::uint64_t>;
    struct FileIdHash {
        std::size_t operator()(const FileId& id) const;
    };
    static std::optional<FileId> IdOf(const std::string& path);

    std::unordered_set<std::string> m_paths;
    std::unordered_set<FileId, FileIdHash> m_files;
    // Known paths not looked up yet; all are looked up (and dropped here) when the first new path comes.
    std::vector<std::string> m_unresolved;
};
