#pragma once
// Shared set-up of the main window's tests: a program folder of the test's own laid out like the
// installed one (the built skin archive, libraries and plug-ins), the headless display and the manual
// clock, the main window built once per process with the audio on the silent device, and helpers to
// make songs and drive the window.

#include <cstdint>
#include <string>

#include "platform/kernel/WinTypes.h"

namespace orvo::test {

// Builds the main window and starts the audio, once per process.
void StartPlayerForTests();
const std::string& PlayerFolder();
// Whether the badge strip was visible right after the window was built.
bool BadgesShownAtStart();
// Stops the channel, empties the song list, the group list and the queue and resets the playback
// state between tests; the window stays.
void ResetPlayer();
// Advances the manual clock in steps of 10 ms, handling the window messages after each.
void AdvanceMs(std::uint64_t ms);
// A group table with the given songs, each (title, path, rating); returns the table's name.
struct SongRow {
    std::string title;  // UTF-8
    std::string path;   // ANSI
    std::int32_t rating = 0;
    std::int32_t play_count = 0;
    std::string album = "专辑";  // UTF-8
    std::string time = "00:01";  // 歌曲时间
};
std::string AddGroupTable(const std::string& name, std::initializer_list<SongRow> songs);
// Runs the start-up load (LoadGroupsThread) to its end within a bounded wait, handling the messages.
void RunStartupLoad();
// The text of a column (ANSI name) of the table's first row; "" when there is none.
std::string ColumnOfFirstRow(const std::string& table, const std::string& column);
// Drops every table of the song database.
void DropAllTables();
// The balloons of the tray icon since the last call, each as UTF-8 "title text".
std::string NewBalloons();
// Texts between UTF-8 and the ANSI code page.
std::string A(const std::string& utf8);
std::string U(const std::string& ansi);

}  // namespace orvo::test
