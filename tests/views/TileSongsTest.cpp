// TileSongs: what goes in comes out field for field, in order, after erases and copies.

#include "views/TileSongs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every field is derived from id, so no two songs are equal. Odd and even ids also vary which
// fields are empty: odd ids have an empty genre, even ids an empty jl.
SongEntry Song(std::int32_t id, std::string title, std::string vid, std::string table) {
    SongEntry song;
    song.id = id;
    song.table = std::move(table);
    song.number = id * 7;
    song.title = std::move(title);
    song.gs = "singer " + std::to_string(id);
    song.time = "03:" + std::to_string(10 + id);
    song.path = "/music/" + std::to_string(id) + ".mp3";
    song.vid = std::move(vid);
    song.pj = id % 2 ? 5 : 0;
    song.cs = id * 3;
    song.eq = id + 1;
    song.zj = "album " + std::to_string(id % 3);
    song.wz = id % 2;
    song.cw = id % 3 == 0;
    song.jl = id % 2 ? "2024\xC4\xEA" : "";
    song.year = "2024";
    song.genre = id % 2 ? "" : "pop";
    return song;
}

TEST(TileSongs, GiveBackEverySongFieldForFieldInOrderAfterErasesAndCopies) {
    const std::string long_title(70000, 'x');  // past any 16-bit length
    // The cases cover title equal to vid, title differing from vid, both empty, only vid set, both
    // very long, and a title with an empty vid.
    const std::vector<SongEntry> added = {
        Song(1, "same as vid", "same as vid", "table a"),
        Song(2, "title", "another id3v2 title", "table b"),
        Song(3, "", "", "table a"),  // empty texts
        Song(4, "", "id3v2 only", "table a"),
        Song(5, long_title, long_title, "table b"),
        Song(6, "\xB8\xE8\xC7\xFA", "", "table c"),  // an ID3v2 title left empty
    };
    TileSongs songs;
    EXPECT_TRUE(songs.empty());
    for (const SongEntry& song : added) songs.push_back(song);
    ASSERT_EQ(songs.size(), added.size());
    for (std::size_t i = 0; i < added.size(); ++i) EXPECT_EQ(songs[i], added[i]) << i;

    // The copy is taken before the erases and checked unchanged at the end, so it must not share
    // storage that erase changes.
    const TileSongs copy = songs;
    songs.erase(1);
    // After erase(1) the songs are added[0], added[2], added[3], added[4] and added[5]. Index 3 is
    // therefore added[4].
    songs.erase(3);  // the fifth as added
    const std::vector<SongEntry> left = {added[0], added[2], added[3], added[5]};
    ASSERT_EQ(songs.size(), left.size());
    for (std::size_t i = 0; i < left.size(); ++i) EXPECT_EQ(songs[i], left[i]) << i;
    // Appended after two erases, the song lands at index 4.
    songs.push_back(added[1]);
    EXPECT_EQ(songs[4], added[1]);
    ASSERT_EQ(copy.size(), added.size());
    for (std::size_t i = 0; i < added.size(); ++i) EXPECT_EQ(copy[i], added[i]) << i;
}

}  // namespace
