#pragma once
// An Ogg stream whose comment header carries a picture (METADATA_BLOCK_PICTURE, base64), read without
// it. The comment packet is one packet of the stream's first pages, tens of megabytes long, that the
// demuxer would gather, copy and decode whole. The pages that hold it are written anew with an empty
// comment of the same codec in its place (the packets around it, lacing, continuation flags and
// checksums kept right); the page numbers after them skip, which the demuxer accepts.
// Followed: one logical stream of Vorbis, Opus, Speex or FLAC whose header pages are what those codecs
// write; anything else (several streams, chained streams, odd pages) gives no plan.
// Threads: the caller's; reads the backing only.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/audio/DemuxerBytes.h"

namespace orvo::audio {

// The row for the Ogg stream at backing offset `start`, or nothing when no comment packet is over
// kLargestHeaderPacket (PictureSkip.h) or the stream is not one this follows.
std::optional<std::vector<BytePiece>> OggWithoutLargeComments(const DemuxerBytes& bytes, int64_t start);

}  // namespace orvo::audio
