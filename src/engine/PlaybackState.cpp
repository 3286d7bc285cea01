/*
 * Storage for the playback globals declared in the header; each starts zeroed or empty until
 * start-up and playback fill it.
 */
#include "engine/PlaybackState.h"

std::array<std::string, 4> TitleTexts;
int32_t CurrentVolume = 0;
PlayerStateRecord PlayerState;
int32_t CurrentIndex = 0;
int32_t PreviousIndex = 0;
int32_t NextIndex = 0;
uint64_t SongLength = 0;
std::array<std::string, 3> NowPlayingTexts;
std::string PlayingSongPath;
uint32_t VisualPlugin = 0;
std::array<int32_t, 11> StoredEffectValues{};
std::array<int32_t, 16> StoredBandValues{};
