#pragma once
// The folder scan's walk: the song files of a folder and of all its sub-folders, as the scan adds
// them. One listing per folder; its files by the 16 masks in order (the extension compared without
// regard to ASCII case, as Windows wildcards match), within a mask in byte order of the names; then
// its sub-folders in byte order, depth first. Each folder is entered once (by device and inode, so a
// symbolic-link loop ends), and the walk keeps its own list of folders, so a deep tree cannot
// overflow the thread's stack.
// Threads: any; it reads the file system only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The extensions of the scan's masks "*.mp3" ... "*.au", in their order.
inline constexpr std::array<std::string_view, 16> kSongFileMasks = {
    "mp3", "wma", "ape", "ogg", "flac", "wav", "mp4", "m4a", "mid", "mpc", "wave", "cd", "rm", "tta", "aiff", "au"};

struct SongFolderWalk {
    // Full paths in the ANSI code page: folder + "/" + name (no "/" added after a folder that ends
    // with "/" or "\"), in the order the scan adds them.
    std::vector<std::string> files;
    // What was skipped: folders that cannot be listed, entries that vanish, names that are not valid
    // UTF-8 or that hold "\" (our paths read it as a separator), and entries named like songs that are
    // no regular file (a FIFO, a socket, a device, a dangling link).
    std::int32_t skipped = 0;
};

// folder is ANSI text as the folder browser gave it.
SongFolderWalk WalkSongFolder(std::string_view folder);

// The mask index (0-15) of a file name's extension, -1 when no mask takes it.
int SongMaskIndex(std::string_view name);
