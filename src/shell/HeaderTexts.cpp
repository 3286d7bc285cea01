/*
 * Joins UTF-8 text pieces, each turned into ANSI by Utf8ToAnsi, with the decimal counts;
 * group_title is appended as given, so it must already be ANSI.
 */
#include "shell/HeaderTexts.h"

#include "platform/kernel/CodePage.h"

using orvo::cp::Utf8ToAnsi;

std::string GroupAlbumsHeaderText(std::int32_t albums, std::int32_t songs, std::string_view group_title) {
    return Utf8ToAnsi("专辑(") + std::to_string(albums) + Utf8ToAnsi("张\\") + std::to_string(songs) +
           Utf8ToAnsi("首) ") + std::string(group_title);
}

std::string AllAlbumsHeaderText(std::int32_t albums) {
    return Utf8ToAnsi("全部专辑(") + std::to_string(albums) + Utf8ToAnsi("张)");
}

std::string LikedTabText(std::int32_t songs) {
    // A plain ASCII parenthesis needs no conversion.
    return Utf8ToAnsi("喜欢的(") + std::to_string(songs) + ")";
}

std::string AllSongsTabText(std::int32_t songs) {
    return Utf8ToAnsi("所有歌曲(") + std::to_string(songs) + ")";
}
