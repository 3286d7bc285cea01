/*
 * Packs each added song's nine texts end to end into the newest of a growing list of string
 * blocks. For each song it keeps the block, the start offset and the cumulative end of each text,
 * and it numbers group tables by their first appearance. operator[] rebuilds a SongEntry by
 * cutting the texts back out with TextOf.
 */
#include "views/TileSongs.h"

#include <algorithm>

namespace {

// The capacity of a tile's first block of texts, and of the largest (a block doubles the one before).
constexpr std::size_t kFirstBlockBytes = 512;
constexpr std::size_t kLargestBlockBytes = 16 * 1024;

}  // namespace

void TileSongs::push_back(const SongEntry& song) {
    Song kept;
    kept.id = song.id;
    kept.number = song.number;
    kept.pj = song.pj;
    kept.cs = song.cs;
    kept.eq = song.eq;
    kept.wz = song.wz;
    kept.cw = song.cw;
    kept.id3v2_is_title = song.vid == song.title;
    // A linear search: the index is the table's position, or the current size when the table is
    // new and is appended next.
    const auto table = std::find(m_tables.begin(), m_tables.end(), song.table);
    kept.table = static_cast<std::uint32_t>(table - m_tables.begin());
    if (table == m_tables.end()) m_tables.push_back(song.table);
    const std::string_view texts[kTextCount] = {
        song.title, song.gs, song.time, song.path, kept.id3v2_is_title ? std::string_view() : song.vid,
        song.zj,    song.jl, song.year, song.genre};
    std::size_t total = 0;
    for (const std::string_view text : texts) total += text.size();
    // A song's texts stay in one block; a full block is left as it is and a larger one begun.
    if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < total) {
        const std::size_t doubled =
            m_blocks.empty() ? kFirstBlockBytes : std::min(2 * m_blocks.back().capacity(), kLargestBlockBytes);
        m_blocks.emplace_back().reserve(std::max(doubled, total));
    }
    std::string& block = m_blocks.back();
    kept.block = static_cast<std::uint32_t>(m_blocks.size() - 1);
    kept.texts = static_cast<std::uint32_t>(block.size());
    std::size_t end = 0;
    for (int text = 0; text < kTextCount; ++text) {
        block.append(texts[text]);
        end += texts[text].size();
        // Ends are cumulative from the song's start: title "Ab" and singer "C" give ends 2 and 3.
        kept.ends[text] = static_cast<std::uint32_t>(end);
    }
    m_songs.push_back(kept);
}

std::string_view TileSongs::TextOf(const Song& song, Text text) const {
    // The title starts at offset 0; each other text starts where the one before it ended.
    const std::size_t begin = text == 0 ? 0 : song.ends[text - 1];
    return std::string_view(m_blocks[song.block]).substr(song.texts + begin, song.ends[text] - begin);
}

SongEntry TileSongs::operator[](std::size_t index) const {
    const Song& kept = m_songs[index];
    SongEntry song;
    song.id = kept.id;
    song.table = m_tables[kept.table];
    song.number = kept.number;
    song.title = TextOf(kept, kTitle);
    song.gs = TextOf(kept, kSinger);
    song.time = TextOf(kept, kTime);
    song.path = TextOf(kept, kPath);
    // An ID3v2 title equal to the title was stored empty, so the title is copied back.
    song.vid = kept.id3v2_is_title ? song.title : std::string(TextOf(kept, kId3v2));
    song.pj = kept.pj;
    song.cs = kept.cs;
    song.eq = kept.eq;
    song.zj = TextOf(kept, kAlbum);
    song.wz = kept.wz;
    song.cw = kept.cw;
    song.jl = TextOf(kept, kLastPlayed);
    song.year = TextOf(kept, kYear);
    song.genre = TextOf(kept, kGenre);
    return song;
}

void TileSongs::erase(std::size_t index) {
    m_songs.erase(m_songs.begin() + static_cast<std::ptrdiff_t>(index));
}

bool TileSongs::SetRating(std::string_view table, std::int32_t id, std::int32_t pj) {
    bool found = false;
    for (Song& song : m_songs) {
        // Every song matching both table and ID is updated, not only the first.
        if (song.id != id || m_tables[song.table] != table) continue;
        song.pj = pj;
        found = true;
    }
    return found;
}
