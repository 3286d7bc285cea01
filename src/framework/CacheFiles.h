#pragma once
// The names of the picture and lyrics cache files under the program folder, for every reader and
// writer in both programs: folder + "\Album\" + name + ".orvo" and folder + "\Lrc\" + name + ".lrc".
// The names come from tag texts, file names and the user's edits, so they pass SafeCacheName first:
// no name can leave its folder, hide itself or exceed a Linux file name. Pure functions, any thread.
// Texts are in the ANSI code page.

#include <cstddef>
#include <string>
#include <string_view>

enum class CacheKind {
    Picture,  // "\Album\<name>.orvo": artist and album pictures (swapped bytes, see SwapMarker.h)
    Lyrics,   // "\Lrc\<name>.lrc"
};

// Largest picture-cache file either program reads (bytes); a larger one counts as broken, so the
// companion stores none.
inline constexpr std::size_t kMaxCoverFileBytes = std::size_t{64} << 20;

// Longest UTF-8 form of a cached name, in bytes: a Linux name holds 255 and the rest leaves room for
// the extension and a temporary name of an atomic write.
inline constexpr std::size_t kMaxCacheNameUtf8Bytes = 200;

// "\", "/", ":", the control characters 0x00-0x1F and 0x7F, and every byte that is not part of a valid
// GB18030 character become "_"; so do leading "."s. The result is cut on a character boundary to
// kMaxCacheNameUtf8Bytes of UTF-8. Other characters (a trail byte 0x5C inside a two-byte character
// included) are kept. "" becomes "_", so that an empty artist or song name gives a visible "_.orvo" or
// "_.lrc", not a hidden ".orvo".
std::string SafeCacheName(std::string_view name);

// program_folder (no trailing separator) + the kind's folder + SafeCacheName(name) + the extension.
std::string CacheFilePath(std::string_view program_folder, CacheKind kind, std::string_view name);

// Where a downloaded picture lies while the companion checks it, before it takes the place of
// CacheFilePath(program_folder, CacheKind::Picture, name): program_folder + "\Album\." + the safe
// name + ".orvo" + kPictureUnderCheckSuffix. Its name is hidden (no safe name starts with "."), so
// no reader of stored pictures ever takes it for one.
inline constexpr std::string_view kPictureUnderCheckSuffix = ".checking";
std::string PictureUnderCheckPath(std::string_view program_folder, std::string_view name);
