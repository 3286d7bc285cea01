// The picture planner on arbitrary bytes: its pieces follow on through the backing without gaps or
// overlaps and stay inside it, and the demuxer reads the whole row back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/audio/DemuxerBytes.h"
#include "platform/audio/PictureSkip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using orvo::audio::BytePiece;
    orvo::audio::DemuxerBytes bytes(std::make_shared<const std::vector<uint8_t>>(data, data + size));
    std::vector<BytePiece> pieces = orvo::audio::PiecesWithoutPictures(bytes);
    if (pieces.empty()) std::abort();
    int64_t at = pieces.front().offset;
    for (const BytePiece& piece : pieces) {
        if (piece.offset != at || piece.size < 0 || piece.size > bytes.BackingSize() - piece.offset) std::abort();
        at += piece.size;
    }
    if (at != bytes.BackingSize()) std::abort();
    bytes.SetPieces(std::move(pieces));
    int64_t read = 0;
    uint8_t chunk[4096];
    for (int n; (n = bytes.Read(chunk, sizeof chunk)) > 0;) read += n;
    if (read != bytes.RowSize() || bytes.BackingPosition() != bytes.BackingSize()) std::abort();
    return 0;
}
