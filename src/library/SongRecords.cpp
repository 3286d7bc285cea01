/*
 * Looks up a SongEntry field by its short item key. The key is lowercased (ASCII letters only),
 * then compared in turn with each text key or each number key. A key matching none gives an empty
 * text or 0, so "TITLE" and "title" read the same field.
 */
#include "library/SongRecords.h"

#include "platform/kernel/CodePage.h"

std::string SongText(const SongEntry& song, std::string_view key) {
    const std::string k = orvo::cp::LowerAscii(key);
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
    const std::string k = orvo::cp::LowerAscii(key);
    if (k == "pj") return song.pj;
    if (k == "cs") return song.cs;
    if (k == "eq") return song.eq;
    if (k == "id") return song.id;
    if (k == "wz") return song.wz;
    if (k == "cw") return song.cw;
    return 0;
}
