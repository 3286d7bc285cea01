#pragma once
// LibraryServices: the calls the music library makes into the views and the shell (the group list,
// the album grid, the header texts, balloons, song lengths, the system's file and folder dialogs), as
// one table of functions that the shell fills at start-up and tests fill with recorders. The library
// includes no header of src/views/, src/engine/ or src/shell/.
// Threads: filled on the UI thread before any worker starts. Every member that touches a view, a
// label, a balloon or a dialog is called on the UI thread only (workers hand such calls over through
// UiTaskQueue); the song-length members are called on the import's threads as well. An unbound
// member is not called: the library then behaves as if the view were empty (0, "", false) and the
// length probe failed.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/BalloonKind.h"
#include "framework/StoredPicture.h"
#include "library/SongRecords.h"
#include "platform/kernel/WinTypes.h"

// The group list (GroupListView, a MusicListView in group-list mode, one row per group). Rows are
// one-based; 0 names no row.
struct GroupListServices {
    // True when some row's title equals the text byte for byte.
    std::function<bool(const std::string& title)> HasTitle;
    // Appends a row for a table name; the view derives the title with GroupNameFromTable.
    std::function<void(const std::string& table)> AddItem;
    // Lays the rows out again and repaints.
    std::function<void()> Update;
    // Renames the group's table after the new display name; the view reports in its own balloon.
    std::function<void(std::int32_t row, const std::string& name)> RenameGroup;
    // The current row, 0 when none.
    std::function<std::int32_t()> GetCurrent;
    // The row's title and table name; empty for row 0.
    std::function<std::string(std::int32_t row)> GetTitle;
    std::function<std::string(std::int32_t row)> GetTable;
    // The number of rows.
    std::function<std::int32_t()> Count;
    // The row's GroupSongRef count (0 for row 0); over all rows; over all rows with rating 5.
    std::function<std::int32_t(std::int32_t row)> SongRefCount;
    std::function<std::int32_t()> TotalSongRefs;
    std::function<std::int32_t()> LikedSongRefs;
    // Appends a GroupSongRef to the row (1 .. Count).
    std::function<void(std::int32_t row, const GroupSongRef& ref)> AddSongRef;
    // True when any row holds a GroupSongRef with exactly this path (byte comparison). Handles no
    // window messages.
    std::function<bool(const std::string& path)> HasSongPath;
    // Every path the rows' GroupSongRefs hold, once each, in no particular order.
    std::function<std::vector<std::string>()> SongPaths;
};

// The album grid of the main window (MainAlbumGrid). Tiles are one-based; 0 names no tile.
struct AlbumGridServices {
    // The first tile, over all groups, whose album name equals the name exactly; 0 when none.
    std::function<std::int32_t(const std::string& album)> FindAlbum;
    // Appends a tile (cover: where its picture is stored, none for none; number: the ID of its first
    // song) and returns its index.
    std::function<std::int32_t(const std::string& table, const std::string& album, const std::string& singer,
                               const std::optional<StoredPicture>& cover, std::int32_t number)>
        AddAlbum;
    // Appends the song to the tile; false for a tile outside the grid.
    std::function<bool(std::int32_t tile, const SongEntry& song)> AddSong;
    // Recomputes the scroll range and repaints.
    std::function<void()> Update;
    // Removes every tile with its songs.
    std::function<void()> Clear;
    std::function<std::int32_t()> AlbumCount;
    // SongEntry records over all tiles.
    std::function<std::int32_t()> SongCount;
};

// The main window's header texts and the tray balloon. The library gives the counts and names; the
// shell composes the texts.
struct HeaderServices {
    // The album header line above the grid: one group's albums and songs with its title (ANSI), or
    // every group's albums.
    std::function<void(std::int32_t albums, std::int32_t songs, const std::string& group_title)> ShowGroupAlbumsHeader;
    std::function<void(std::int32_t albums)> ShowAllAlbumsHeader;
    // The song counts of the "喜欢的" and "所有歌曲" tabs.
    std::function<void(std::int32_t songs)> SetLikedTabCount;
    std::function<void(std::int32_t songs)> SetAllSongsTabCount;
    // TrayIcon::ShowBalloon of MainTrayIcon. Until the shell binds it,
    // the title and text go to the diagnostics log as one line.
    std::function<void(const std::string& title, const std::string& text, BalloonKind kind)> ShowBalloon;
    // After songs were added: the main window reads the library again into every count, header, tab,
    // list page and tile it shows. Unbound, the library updates the group list, the grid and the
    // header texts through the members above itself.
    std::function<void()> RefreshLibraryViews;
};

// The song length, through AudioEngine on MainAudioEngine (a channel of the caller's own: measuring
// never touches the playing channel). Called on the folder-scan thread, the file-dialog import's
// measuring thread and the UI thread.
struct AudioLengthServices {
    // A channel on the file, 0 when it is missing or cannot be decoded. Its length is exact wherever the
    // file gives one: the open waits until it is measured (seconds for a long MP3 without a length
    // header on a slow disk; the engine bounds the wait by the file's size) unless StopMeasuring holds.
    std::function<DWORD(const std::string& path)> Open;
    // While stop holds, an Open waiting for its length returns at once with the estimate, and later
    // ones do not wait. Any thread.
    std::function<void(bool stop)> StopMeasuring;
    // Bytes; (QWORD)-1 for channel 0 or an error.
    std::function<QWORD(DWORD channel)> GetLength;
    // Seconds; negative on an error.
    std::function<double(DWORD channel, QWORD bytes)> BytesToSeconds;
    std::function<void(DWORD channel)> FreeChannel;
};

// What GetOpenFileNameA gave: its result, CommDlgExtendedError when it failed (0 for a cancel) and
// the file buffer as the dialog wrote it (one full path, or the folder, a zero, each name and a zero,
// and one more zero).
struct OpenDialogAnswer {
    bool chosen = false;
    DWORD error = 0;
    std::string file_buffer;
};

// The system's dialogs of the platform's shell services (bound from the start, see SongDialogs.h);
// both modal, on the UI thread.
struct DialogServices {
    // GetOpenFileNameA (owner, title, the filter bytes with their zero separators and final double
    // zero, the initial folder, the file buffer size, several files at once).
    std::function<OpenDialogAnswer(HWND owner, const std::string& title, const std::string& filter,
                                   const std::string& initial_folder, std::size_t buffer_size)>
        OpenFiles;
    // SHBrowseForFolderA with an edit box, owned by the active window, and SHGetPathFromIDListA: the
    // chosen folder's path, "" on cancel.
    std::function<std::string(const std::string& title)> BrowseForFolder;
    // The main window (the open dialog's owner); 0 while it does not exist.
    std::function<HWND()> MainWindow;
};

struct LibraryServices {
    GroupListServices group_list;
    AlbumGridServices album_grid;
    HeaderServices headers;
    AudioLengthServices audio;
    DialogServices dialogs;
};

// The one table of the process.
LibraryServices& GetLibraryServices();
// headers.ShowBalloon of that table, when bound.
void ShowBalloon(const std::string& title, const std::string& text, BalloonKind kind);
