#pragma once
// The texts that show the library's counts in the main window: the album header line above the grid
// and the captions of the "喜欢的" and "所有歌曲" tabs. The library and the shell give the numbers; the
// texts are composed here only. All texts are ANSI (code page 936).
// Threads: any.

#include <cstdint>
#include <string>
#include <string_view>

// "专辑(" albums "张\" songs "首) " + the group's title: the header line for one group.
std::string GroupAlbumsHeaderText(std::int32_t albums, std::int32_t songs, std::string_view group_title);
// "全部专辑(" albums "张)": the header line for every group.
std::string AllAlbumsHeaderText(std::int32_t albums);
// "喜欢的(" songs ")" and "所有歌曲(" songs ")": the captions of the two tabs.
std::string LikedTabText(std::int32_t songs);
std::string AllSongsTabText(std::int32_t songs);
