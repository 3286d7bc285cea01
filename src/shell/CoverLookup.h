#pragma once
// The playing song's picture and lyrics file, looked up at every fresh start and again when the
// companion reports that it has saved one: the picture cache "\Album\", the lyrics beside the song and
// in "\Lrc\" (names through CacheFilePath). What is missing may be asked of the companion once, by
// the start-of-song lookups only. Reads are bounded; a broken picture shows the default.
// Threads: called on the UI thread. LoadCover reads, checks and blurs the picture on a thread of its
// own and hands the result back through UiTaskQueue, where a lookup started since drops it; without a
// task queue on the calling thread it does all in place.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Largest picture-cache file read (bytes); larger ones count as broken.
inline constexpr std::size_t kMaxCoverFileBytes = std::size_t{64} << 20;

// ask lets the lookup ask the companion for a missing picture.
void LoadCover(bool ask = false);
// The disc and, unless the background is plain, the window's background: the cover (blurred) or,
// with use_default, the bare disc and "\BIN\res\Default.do".
void ShowCoverBackground(std::span<const std::uint8_t> cover, bool use_default = false);
// ask lets the lookup ask the companion for missing lyrics.
void LoadLyricsFile(bool ask = false);
