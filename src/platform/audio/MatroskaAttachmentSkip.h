#pragma once
// A Matroska file (.mka, .mkv) read without its attachments (a cover picture, fonts): the demuxer reads
// every attached file whole at the open, tens of megabytes for a large picture. Each Attachments element
// is read as a Void element of the same size, which the demuxer skips unread; every byte keeps its
// offset, so the seek head and the cues stay right.
// Followed: the Attachments elements among the segment's top-level elements before its first cluster,
// and those the seek head points to (muxers that write them at the end).
// Threads: the caller's; reads the backing only.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/audio/DemuxerBytes.h"

namespace orvo::audio {

// The row for the Matroska file at backing offset `start`, or nothing when it has no attachments that
// this finds.
std::optional<std::vector<BytePiece>> MatroskaWithoutAttachments(const DemuxerBytes& bytes, int64_t start);

}  // namespace orvo::audio
