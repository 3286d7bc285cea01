#pragma once
// The records a group-table row becomes: a SongEntry, which carries a song from the library through
// the album grid (which packs it and gives it back) to the song list and the play queue (whose rows
// hold it), and a GroupSongRef in its group's row of the group list; the lookup of a song's field by
// its item key. Texts are code page 936 bytes, as the database gives them. Plain values: safe to move
// between threads.

#include <cstdint>
#include <string>
#include <string_view>

// One song of a group (a row of the group list holds one per song of its table).
struct GroupSongRef {
    std::int32_t rating = 0;  // column 评级: 5 liked, 0 not
    std::string path;         // column 歌曲路径
    std::int32_t id = 0;      // the song's ID in its table
};

// A song as it goes between the layers: read from a group-table row by column position, kept in an
// album tile, handed to the lists. Every member has its initializer, so a record may name only the
// fields it fills.
struct SongEntry {
    std::int32_t id = 0;      // column 0, ID
    std::string table{};      // the group table the row lives in
    std::int32_t number = 0;  // the first optional number: always 0 from the loader
    std::string title{};      // column 1, 歌曲名称
    std::string gs{};         // column 7, 歌手 (singer)
    std::string time{};       // column 2, 歌曲时间 "mm:ss"
    std::string path{};       // column 3, 歌曲路径
    std::string vid{};        // column 4, ID3V2 (the title from the tags or the file name)
    std::int32_t pj = 0;      // column 5, 评级
    std::int32_t cs = 0;      // column 6, 播放次数
    std::int32_t eq = 0;      // column 9, EQ
    std::string zj{};         // column 10, 专辑
    std::int32_t wz = 0;      // column 8, 是否网址
    std::int32_t cw = 0;      // column 11, 是否错误
    std::string jl{};         // column 12, 播放最后记录
    std::string year{};       // column 13, 年份
    std::string genre{};      // column 14, 流派

    bool operator==(const SongEntry&) const = default;
};

// A song's field by its short item key, ASCII case ignored: the texts "title", "path", "time", "zj",
// "vid", "gs", "jl" and "bm" (the table), the numbers "pj", "cs", "eq", "id", "wz" and "cw". Any other
// key gives "" / 0 ("tx" and "dx" are keys of fields that nothing fills).
std::string SongText(const SongEntry& song, std::string_view key);
std::int32_t SongValue(const SongEntry& song, std::string_view key);
