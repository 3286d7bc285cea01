#pragma once
// The playback state that the shell writes and the views read: the now-playing song, the play mode
// and source, the volume and the stored equaliser positions. ChannelHandle and MainAudioEngine live
// in engine/AudioEngine.h.
// Threads: the UI thread only (start-up, playback, the views' painting and the companion's notices
// all run there).
//
// The system's arrays are one-based: element 0 of each std::array is unused, so NowPlayingTexts[2]
// is "element 2" as the program reads it.

#include <array>
#include <cstdint>
#include <string>

// [1] " - Orvo player" (appended to a song's title), [2] "Orvo player", [3] "4.0" (the version saved
// at exit). ANSI code page.
extern std::array<std::string, 4> TitleTexts;
// Volume 0-100, read from "Player"/"Voice" at start-up, applied at every play start, saved at exit.
extern int32_t CurrentVolume;
// The list the playing song came from.
enum class PlaySource : int32_t { None = 0, SongList = 1, PlayQueue = 4 };
// What the end of a song from the play queue (or Next) does; "Player"/"PlayMode" holds the number.
// Any other value (0 when the key is missing) does nothing.
enum class PlayMode : int32_t {
    Stop = 1,       // the stopped display
    RepeatOne = 2,  // the same song again
    InOrder = 3,    // the next row; past the last, stop
    Shuffle = 4,    // a random row
    Loop = 5,       // the next row; past the last, row 1
};
struct PlayerStateRecord {
    PlaySource source = PlaySource::None;
    PlayMode mode{};  // read at start-up and on the companion's notice, saved at exit
    int32_t mui = 0;  // "Setting"/"Mui", carried from start-up to exit
};
extern PlayerStateRecord PlayerState;
// The playing row (one-based) in the list named by PlayerState.source; 0 before any.
extern int32_t CurrentIndex;
// The rows last chosen by PlayPrevious and by PlayNext.
extern int32_t PreviousIndex;
extern int32_t NextIndex;
// Byte length of the playing channel, taken when the song is opened.
extern uint64_t SongLength;
// [1] the playing song's title, [2] its artist (ANSI code page).
extern std::array<std::string, 3> NowPlayingTexts;
// The path of the song playback opened last (the path PlayListItem was given; ANSI), "" before any.
// The lyrics lookup reads it instead of a list row that may have been refilled since.
extern std::string PlayingSongPath;
// The visualisation plug-in last created (0 before the first).
extern uint32_t VisualPlugin;
// Slider positions of the ten effect sliders ([EQconfig] "RQ1".."RQ10") and the fifteen equaliser
// bands ("EQ1".."EQ15"), loaded at the audio start-up.
extern std::array<int32_t, 11> StoredEffectValues;
extern std::array<int32_t, 16> StoredBandValues;
