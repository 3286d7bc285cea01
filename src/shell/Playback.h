#pragma once
// The playback controller: turns a chosen row of the song list or of the play queue into a playing
// channel and keeps the main window in step with it (the play, pause and stopped states, the progress
// timer with the end-of-song step, previous and next by play mode with the fade-out before them) and
// starts the audio at program start. ChannelHandle is in engine/AudioEngine.h, the rest of the state
// in engine/PlaybackState.h.
// Threads: the UI thread only (window messages and the two timers of MainWindowHandle).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/PlaybackState.h"
#include "platform/kernel/WinTypes.h"

// Timer ids on MainWindowHandle.
inline constexpr UINT_PTR kProgressTimerId = 1024;  // 200 ms from a play start, 100 ms after the seek bar
inline constexpr UINT kProgressTimerMs = 200;
inline constexpr UINT kProgressTimerAfterSeekBarMs = 100;

// Window states of SetPlayState.
enum class PlayStateCode : std::int32_t { Stopped = 0, Playing = 1, Paused = 3 };

// Opens and plays row `index` (one-based) of the list named by `source`; `path` is its file (ANSI).
// A file that does not open is marked faulty in its list and reported once by a balloon.
void PlayListItem(std::int32_t index, std::string_view path, PlaySource source);
// Play or resume, pause, or the stopped display; other values do nothing. `restart` is used by
// Playing only; the play count shows on the badge strip (absent: that of the song's fresh start).
void SetPlayState(PlayStateCode state, std::optional<bool> restart = std::nullopt,
                  std::optional<std::int32_t> play_count = std::nullopt);
// Resumes a paused song where it stopped; anything else is paused (the play button, the song list's
// play command and the tray menu's play button).
void ToggleResume();
// CurrentVolume := volume (0-100), applied to the playing channel at once (the volume control, its
// mute and the tray menu's slider and mute).
void ApplyVolume(std::int32_t volume);
// Previous and next act only for a song of the play queue, after a first song (the main window's
// buttons and the tray menu's).
bool QueueSongPlays();
// The next or previous row of the play queue by play mode; `fade` fades the song out first.
// While a fade runs, every further song change is ignored.
void PlayNext(bool fade);
void PlayPrevious(bool fade);
// The fade-out before a song change: 20 steps of pumping the thread's messages, waiting 10 ms on the
// kernel clock while still pumping, and setting ChannelHandle's volume to CurrentVolume -
// CurrentVolume / 20 * step (truncated). Nothing is stopped; CurrentVolume is unchanged. A call made
// while a fade runs (from a message it pumps) returns at once, and so does a song change.
void FadeOutSong();
// The procedure of timer 1024: the seek bar, the time label, the taskbar progress and the end of a song.
void OnProgressTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
// The time label shows the channel's position as "mm:ss" (00:00 without a channel); repainted only when
// its text changes.
void ShowPlayedTime();
// "mm:ss" with at least two digits each (3600 gives "60:00", 6000 "100:00").
std::string SecondsToMinSec(double seconds);
// The bit-rate badge: kbit/s rounded to one decimal, without decimals when whole ("255.9", "320").
std::string BitrateCaption(float kbps);
// Starts the audio once after the main window exists: the device of [Setting] "sound", the
// visualisation library, the codec plug-ins and the stored equaliser positions.
void InitAudio();

// True while the window shows the playing state (between Playing and Stopped or Paused).
bool IsPlayingShown();
// Forgets the controller's own state between songs (failed-open count, fade, shown state); tests.
void ResetPlaybackController();
