#pragma once
// The tag reader's entry: picks the format reader by the file name's extension and returns the
// tags as one TagInfo record. Called from the folder-scan thread and the user-interface thread at
// once; every call opens its own file and the readers share only constant tables, so no lock.

#include <string>
#include <string_view>
#include <vector>

#include "library/tags/ByteSource.h"
#include "library/tags/TagInfo.h"

namespace orvo::tags {

// Reads the tags of the file at `path` (code-page text) into a new record that replaces `info`.
// True when the extension is one the reader knows (mp3, wma, ape, aac, wav, ofr, ofs, mpc, wv, tta,
// ogg, oga, mp4, m4a, flac, fla; any case), whether or not a tag was found or the file exists;
// false with an empty record otherwise. `picture` is written only when `want_picture` is true and
// a picture was found.
bool ReadTags(std::string_view path, TagInfo& info, TagBytes& picture, bool want_picture);
bool ReadTags(std::string_view path, TagInfo& info);

// The companion form: title, artist, lyrics and (with want_picture) picture of the file, replacing
// `out`; every field empty when the file cannot be read or its extension has no reader. Returns what
// ReadTags returns.
bool ReadTags(std::string_view path, CompanionTagInfo& out, bool want_picture);

// ReadTags over bytes already at hand, with the upper-cased extension that chose the reader
// (fuzzing and tests). `picture` may be null.
bool ReadTagsFromSource(ByteSource& source, std::string_view extension, TagInfo& info, TagBytes* picture);

// One part of a path, stepping over two-byte characters ("\" and "/" both separate folders):
// 1 the file name without its extension, 2 the file name, 3 the extension of the whole path (without
// the dot), 4 the folder, 5 the folder's name, 6 the extension before a "?" query; otherwise empty.
std::string PathPart(std::string_view path, int part);

constexpr std::string_view kDefaultMp3Order = "APE->ID3V2->ID3V1";

// The merged APEv2, ID3v2 and ID3v1 tags of an MP3 file; `order` names the tag kinds, first wins.
// With `picture` given, the ID3v2 reader may replace it with the APIC image.
TagInfo ReadMp3Tags(std::string_view path, std::string_view order = kDefaultMp3Order, TagBytes* picture = nullptr);
TagInfo ReadMp3Tags(ByteSource& source, std::string_view order = kDefaultMp3Order, TagBytes* picture = nullptr);

// Each of the eight texts from the first record along the list where it is not empty.
TagInfo MergeTagInfo(const std::vector<TagInfo>& list);

}  // namespace orvo::tags
