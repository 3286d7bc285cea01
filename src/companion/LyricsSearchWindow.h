#pragma once
// The lyrics search window of the companion program and the entry of the two background fetches
// the main program asks for. OpenSearchWindow(1) builds and shows the window and returns to the
// companion's one message loop; kinds 2 and 3 start the silent lyrics fetch and the artist-picture
// fetch. Searches, the portrait search and downloads run on worker threads with copies of their
// inputs; their outcomes come back through UiTaskQueue and are shown only when they are still the
// latest of their kind in the same opening of the window (a stale one is dropped untouched).
// Threads: the UI thread only.

#include <cstdint>
#include <string>

#include "companion/SearchResultList.h"
#include "controls/BarShape.h"
#include "controls/Button.h"
#include "controls/TextEdit.h"
#include "controls/TextLabel.h"
#include "framework/SkinWindow.h"
#include "library/tags/TagInfo.h"

// The window and its controls (built empty; created by OpenSearchWindow(1), destroyed with the window).
extern SkinWindow SearchWindow;
extern BarShape SearchSeparator;
extern BarShape SearchSecondBar;
extern TextLabel SearchLabels[3];  // "歌名：", "歌手：", the status line
extern TextEdit SearchEdits[2];    // title, artist
extern Button SearchButtons[5];  // "取ID3歌名", "取ID3歌手", "↑调换顺序↓", "搜索歌词", "搜索头像"
extern SearchResultList SearchResults;

// The song played last and the texts the searches use (ANSI); written on the UI thread only.
extern std::string SearchTitle;
extern std::string SearchArtist;
extern std::string CurrentSongName;
// 0: the list holds lyrics hits (initial); 1: a portrait search was started last.
extern std::int32_t SearchMode;
extern orvo::tags::CompanionTagInfo CompanionTagInfo;

// kind 1: the window (nothing while it is open); 2: the silent lyrics fetch; 3: the picture fetch.
// While the window is open every kind returns at once, without reading the song.
void OpenSearchWindow(std::int32_t kind);
// Reads [Player] "path", that file's tags, the song's name and the artist and title parted from it.
// The tags are read again only when the file changed since, or when the picture is wanted now and the
// last read left it out (Skip: for the lyrics alone, which need no picture of tens of megabytes).
enum class TagPicture { Skip, Read };
void LoadCurrentSongInfo(TagPicture picture = TagPicture::Read);
// The event procedure of the five buttons and the result list; 0 in every case.
std::int32_t OnSearchWindowEvent(HWND host, ObjectHandle source, std::int32_t event, std::int32_t a, std::int32_t b,
                                 std::int32_t c, std::int32_t d, std::int32_t e);

// The status line's text (ANSI).
std::string SearchStatusText();
