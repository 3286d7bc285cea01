#pragma once
// The songs of one album tile as the grid keeps them. A library is loaded into the grid whole at
// start, so a song costs what it costs here times the library's size: the texts of the tile's songs
// share a few blocks (each filled before the next, at most 16 KB of a tile's memory left unused), a
// song whose ID3v2 title is its title keeps that text once, and the tile keeps each group table's
// name once. A SongEntry goes in and a copy of it comes out, field
// for field. Plain values; the grid's thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/SongRecords.h"

class TileSongs {
  public:
    void push_back(const SongEntry& song);
    // The song at `index` (from 0, below size()) as it was added.
    SongEntry operator[](std::size_t index) const;
    // Removes the song at `index` (below size()); the others keep their order.
    void erase(std::size_t index);
    // The rating (SongEntry::pj) of the song of that group table and ID; false when the tile has none.
    bool SetRating(std::string_view table, std::int32_t id, std::int32_t pj);
    std::size_t size() const { return m_songs.size(); }
    bool empty() const { return m_songs.empty(); }

  private:
    // The texts of a song, in the order of their spans in the buffer.
    enum Text { kTitle, kSinger, kTime, kPath, kId3v2, kAlbum, kLastPlayed, kYear, kGenre, kTextCount };

    struct Song {
        std::uint32_t block = 0;              // the block of m_blocks holding the song's texts
        std::uint32_t texts = 0;              // where the song's first text begins in that block
        std::uint32_t ends[kTextCount] = {};  // each text's end, counted from `texts`
        std::int32_t id = 0;
        std::int32_t number = 0;
        std::int32_t pj = 0;
        std::int32_t cs = 0;
        std::int32_t eq = 0;
        std::int32_t wz = 0;
        std::int32_t cw = 0;
        std::uint32_t table = 0;  // index into m_tables
        bool id3v2_is_title = false;
    };

    std::string_view TextOf(const Song& song, Text text) const;

    std::vector<std::string> m_blocks;  // an erased song's texts stay until the tile goes
    std::vector<Song> m_songs;
    std::vector<std::string> m_tables;
};
