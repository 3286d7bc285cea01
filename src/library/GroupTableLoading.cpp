// LoadGroupTable: a group table's rows into the album grid and the group list.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "framework/CacheFiles.h"
#include "framework/StoredPicture.h"
#include "library/GroupSongRows.h"
#include "library/GroupTableName.h"
#include "library/LibraryJob.h"
#include "library/LibraryServices.h"
#include "platform/kernel/Paths.h"

namespace {

// What the rows of one table become, read off the UI thread and applied on it.
struct LoadedTable {
    std::vector<SongEntry> songs;
    // Where the cached picture of the artist of each album's first row in this table is, by album name
    // (used only when no tile of any group has that album yet). The grid reads the picture when it
    // shows it: a group of large pictures loads as fast as one without.
    std::map<std::string, std::optional<StoredPicture>> covers;
};

std::optional<StoredPicture> FindArtistCover(const std::string& artist) {
    return FindStoredPicture(CacheFilePath(orvo::path::ProgramFolder(), CacheKind::Picture, artist));
}

LoadedTable ReadGroupTable(std::string_view table) {
    LoadedTable loaded;
    ForEachGroupSong(table, [&loaded](SongEntry song) {
        if (!loaded.covers.contains(song.zj)) loaded.covers.emplace(song.zj, FindArtistCover(song.gs));
        loaded.songs.push_back(std::move(song));
    });
    return loaded;
}

// On the UI thread: the tiles, songs and references of the rows, in row order.
void ApplyLoadedTable(std::int32_t group_row, bool no_song_refs, LoadedTable& loaded) {
    const LibraryServices& services = GetLibraryServices();
    const AlbumGridServices& grid = services.album_grid;
    for (const SongEntry& song : loaded.songs) {
        std::int32_t tile = grid.FindAlbum ? grid.FindAlbum(song.zj) : 0;
        if (tile == 0 && grid.AddAlbum)
            tile = grid.AddAlbum(song.table, song.zj, song.gs, loaded.covers[song.zj], song.id);
        if (grid.AddSong) grid.AddSong(tile, song);
        if (!no_song_refs && services.group_list.AddSongRef) {
            services.group_list.AddSongRef(group_row, GroupSongRef{song.pj, song.path, song.id});
        }
    }
}

}  // namespace

void LoadGroupTable(std::int32_t group_row, std::string_view table, bool no_song_refs) {
    auto loaded = std::make_shared<LoadedTable>(ReadGroupTable(table));
    if (loaded->songs.empty()) return;
    RunOnUiThread([group_row, no_song_refs, loaded] { ApplyLoadedTable(group_row, no_song_refs, *loaded); });
}
