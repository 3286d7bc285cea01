#pragma once
// A program folder whose library holds one song, "My Music/Band - Song.mp3" (40 s of a tone, an
// ID3v2.3 tag naming artist "Band" and title "Song" and embedding the given cover picture), listed in
// the default group; the settings turn the sound off and name no web service, so the companion
// stores the tag's picture as the artist's picture when the main program asks for one. Shared by the
// end-to-end test of covers and the benchmark of what a cover costs the player; the song database of
// one such song serves the round-trip test as well.

#include <cstdint>
#include <string>
#include <vector>

#include "E2eSupport.h"

namespace orvo::e2e {

// The song's file; false (with the reason) when ffmpeg or the database fails.
bool MakeCoverSongFolder(const ProgramFolder& folder, const std::vector<std::uint8_t>& cover, std::string* error);
// The song database of the folder with the default group holding the song (tagged artist "Band",
// title "Song"), written through the library's own group and import functions, its length measured
// by the audio engine as the import does; false (with the reason) when that fails.
bool MakeOneSongDatabase(const ProgramFolder& folder, const fs::path& song, std::string* error);

// Window points (from the window's top left) of the first song row of "所有歌曲", that list's tab,
// the albums tab and the disc panel.
inline constexpr int kSongRowX = 273, kSongRowY = 236;
inline constexpr int kAllSongsTabX = 87, kAllSongsTabY = 169;
inline constexpr int kAlbumsTabX = 100, kAlbumsTabY = 110;
inline constexpr int kDiscLeft = 760, kDiscTop = 25, kDiscWidth = 240, kDiscHeight = 220;

// Clicks "所有歌曲" of the main window until the start-up load has listed the song (its first row
// drawn in light text); false when that did not happen within `limit`.
bool WaitForSongListed(XScreen& screen, const ScreenWindow& window, Millis limit);

}  // namespace orvo::e2e
