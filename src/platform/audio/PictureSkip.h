#pragma once
// Keeps the pictures that songs carry away from FFmpeg's container open. The player shows covers from
// its own tag reader and never decodes a picture here, but FFmpeg reads a picture whole when it opens
// the container, before its stream can be set aside: a 42 MB cover in an MP3's ID3v2 tag costs 42 MB and
// a read at every open, one in an Ogg comment (base64) copies and decodes hundreds of megabytes, and
// one in an MP4 file is read whole into a packet.
// The planner below gives the row of pieces the demuxer reads instead of the plain file (DemuxerBytes.h):
//  - ID3v2 tags at the start are left out whole (FFmpeg's reading of them gives the player nothing:
//    the 128-byte ID3v1 block is read by the source itself);
//  - a FLAC picture block, and a FLAC comment block over kLargestHeaderPacket, reads as an empty padding
//    block;
//  - an Ogg comment header packet over kLargestHeaderPacket is replaced by an empty one (OggPictureSkip.h);
//  - an MP4 file's iTunes cover items are renamed to a type the demuxer skips unread (offsets kept);
//  - a Matroska file's attachments read as Void elements, which the demuxer skips unread
//    (MatroskaAttachmentSkip.h).
// Anything else, or a container these cannot follow, is read as it is.
// Threads: the caller's; reads the backing only.

#include <cstdint>
#include <vector>

#include "platform/audio/DemuxerBytes.h"

namespace orvo::audio {

// Header packets and comment blocks up to this many bytes are read as they are (an ordinary comment is
// well under 1 kB; past this they carry a picture).
constexpr int64_t kLargestHeaderPacket = 64 * 1024;

// Where the sound starts in `bytes`' backing: after the ID3v2 tags at the start.
int64_t SoundStart(const DemuxerBytes& bytes);

// The row for `bytes`' backing: its pieces, in order, covering it from the end of any leading ID3v2 tags.
std::vector<BytePiece> PiecesWithoutPictures(const DemuxerBytes& bytes);

}  // namespace orvo::audio
