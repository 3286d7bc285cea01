#include "library/SongRecords.h"

namespace {

std::string Lowered(std::string_view key) {
    std::string lower(key);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

std::string SongText(const SongEntry& song, std::string_view key) {
    const std::string k = Lowered(key);
    if (k == "title") return song.title;
    if (k == "path") return song.path;
    if (k == "time") return song.time;
    if (k == "zj") return song.zj;
    if (k == "vid") return song.vid;
    if (k == "gs") return song.gs;
    if (k == "jl") return song.jl;
    if (k == "bm") return song.table;
    return {};
}

std::int32_t SongValue(const SongEntry& song, std::string_view key) {
    const std::string k = Lowered(key);
    if (k == "pj") return song.pj;
    if (k == "cs") return song.cs;
    if (k == "eq") return song.eq;
    if (k == "id") return song.id;
    if (k == "wz") return song.wz;
    if (k == "cw") return song.cw;
    return 0;
}
