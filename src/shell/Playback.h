#pragma once
// Playback: the audio start-up and the play state (the controller). Threads: the UI thread only.

#include <cstdint>
#include <optional>

// Starts the audio library on the "sound" device and loads the stored equaliser positions.
void InitAudio();

// 1 play or resume, 3 pause, 0 the stopped display; other states do nothing. `restart` is used by
// state 1 only; the play count shows on the badge strip (absent: that of the song's fresh start).
void SetPlayState(std::int32_t state, std::optional<std::int32_t> restart = std::nullopt,
                  std::optional<std::int32_t> play_count = std::nullopt);
// The next or previous row of the play queue by play mode; fade non-zero fades the song out first.
void PlayNext(std::int32_t fade);
void PlayPrevious(std::int32_t fade);
