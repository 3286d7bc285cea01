#pragma once
// The playing song's picture and lyrics file, looked up at every fresh start and again when the
// companion reports that it has saved one: the picture cache "\Album\", the lyrics beside the song and
// in "\Lrc\" (names through CacheFilePath). What is missing may be asked of the companion once, by
// the start-of-song lookups only. Reads are bounded; a stored picture that gives nothing to show counts
// as missing. Only the lookups that follow the companion's notice (ask false) also read a picture the
// companion still checks (PictureUnderCheckPath), so that its decode runs beside the check; one that a
// companion ended during its save left there is never taken for a stored picture.
// The picture is decoded once, at the size it is drawn at (as many pixels as the window, which the
// blurred background is stretched over, in the picture's own shape), and the background, its blur and
// the disc's pictures are all made from that one decode.
// Threads: called on the UI thread. LoadCover has the cover prepared (read, decoded, blurred) on the
// preparing thread, one preparation at a time: a lookup asked for while one runs waits in a slot of
// one, where a later lookup takes its place, so a lookup no longer wanted is dropped before it
// starts; the result comes back through UiTaskQueue, where a lookup started since drops it. In the
// .cpp, the preparation's mutex guards the slot and the running flag, s_decoder_mutex the test
// decoder; neither is held while the other is taken. Without a task queue on the calling thread
// LoadCover does all in place.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "framework/DrawnPicture.h"

// ask lets the lookup ask the companion for a missing picture.
void LoadCover(bool ask = false);
// The disc and, unless the background is plain, the window's background: the cover (blurred) or,
// with use_default, the bare disc and "\BIN\res\Default.do".
void ShowCoverBackground(std::span<const std::uint8_t> cover, bool use_default = false);
// ask lets the lookup ask the companion for missing lyrics.
void LoadLyricsFile(bool ask = false);

// For tests: the one decode of a cover picture (DecodePictureForSize), called on the preparing thread
// with the picture and the size it is decoded for; an empty function restores it.
using CoverPictureDecoder = std::function<DrawnPicture(std::span<const std::uint8_t>, std::int32_t, std::int32_t)>;
void SetCoverPictureDecoderForTesting(CoverPictureDecoder decoder);
