/*
 * Serves FFmpeg's reads and seeks from a row of pieces laid over a backing, which is either a file
 * descriptor read with pread from a base offset or a shared memory block. SetPieces lays out the
 * row and records where each piece starts in it. Read and BackingPosition find the piece under the
 * read position by a binary search over those starts, then copy from the piece's own bytes or from
 * the backing. Read, Seek and Rewind all move the one shared read position. Both constructors
 * start with a single piece that covers the whole backing.
 */
#include "platform/audio/DemuxerBytes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/audio/FfmpegLibrary.h"

namespace orvo::audio {

DemuxerBytes::DemuxerBytes(int fd, int64_t base, int64_t size) : m_fd(fd), m_base(base), m_size(size) {
    SetPieces({BytePiece{0, m_size, {}}});
}

DemuxerBytes::DemuxerBytes(std::shared_ptr<const std::vector<uint8_t>> memory)
    : m_memory(std::move(memory)), m_size(m_memory ? static_cast<int64_t>(m_memory->size()) : 0) {
    SetPieces({BytePiece{0, m_size, {}}});
}

// Only the file form owns a descriptor; the memory form leaves m_fd at -1.
DemuxerBytes::~DemuxerBytes() {
    if (m_fd >= 0) ::close(m_fd);
}

bool DemuxerBytes::ReadBacking(int64_t offset, void* out, size_t count) const {
    // Comparing count with m_size - offset avoids adding offset and count; a count of 0 at offset
    // m_size passes.
    if (offset < 0 || offset > m_size || static_cast<int64_t>(count) > m_size - offset) return false;
    if (m_memory) {
        std::memcpy(out, m_memory->data() + offset, count);
        return true;
    }
    auto* at = static_cast<uint8_t*>(out);
    // pread may return fewer bytes than asked, so it is repeated from where it stopped; a return
    // of 0 (the file ended early) or an error fails the whole read.
    while (count > 0) {
        const ssize_t got = ::pread(m_fd, at, count, m_base + offset);
        if (got <= 0) return false;
        at += got;
        offset += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

void DemuxerBytes::SetPieces(std::vector<BytePiece> pieces) {
    m_pieces.clear();
    m_starts.clear();
    m_row_size = 0;
    for (BytePiece& piece : pieces) {
        const int64_t length = piece.own.empty() ? piece.size : static_cast<int64_t>(piece.own.size());
        // Empty pieces are dropped, which keeps m_starts strictly increasing so PieceAt maps each
        // position to exactly one piece.
        if (length <= 0) continue;
        m_starts.push_back(m_row_size);
        m_row_size += length;
        m_pieces.push_back(std::move(piece));
    }
    m_pos = 0;
}

size_t DemuxerBytes::PieceAt(int64_t pos) const {
    if (pos >= m_row_size) return m_pieces.size();
    // upper_bound finds the first piece starting after pos, and the one before it holds pos: with
    // starts 0, 100, 108, position 104 gives 2, so piece 1.
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), pos);
    return static_cast<size_t>(after - m_starts.begin()) - 1;
}

int DemuxerBytes::Read(uint8_t* out, int want) {
    int done = 0;
    while (done < want) {
        const size_t i = PieceAt(m_pos);
        if (i >= m_pieces.size()) break;
        const BytePiece& piece = m_pieces[i];
        const int64_t within = m_pos - m_starts[i];
        const int64_t length = piece.own.empty() ? piece.size : static_cast<int64_t>(piece.own.size());
        // Each pass copies at most to the end of the current piece, so a read that spans pieces
        // takes several passes.
        const auto n = static_cast<size_t>(std::min<int64_t>(want - done, length - within));
        if (!piece.own.empty()) {
            std::memcpy(out + done, piece.own.data() + within, n);
        } else if (!ReadBacking(piece.offset + within, out + done, n)) {
            // A backing failure after some bytes were copied returns those bytes; only a failure
            // before any byte reports EIO.
            if (done > 0) break;
            return AVERROR(EIO);
        }
        done += static_cast<int>(n);
        m_pos += static_cast<int64_t>(n);
    }
    // Reading nothing, at or past the row's end, is reported as AVERROR_EOF rather than 0.
    return done > 0 ? done : AVERROR_EOF;
}

int64_t DemuxerBytes::Seek(int64_t offset, int whence) {
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return m_row_size;
    int64_t target;
    switch (whence) {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = m_pos + offset;
            break;
        case SEEK_END:
            target = m_row_size + offset;
            break;
        default:
            return AVERROR(EINVAL);
    }
    // A target past the row's end is accepted; the next Read then returns AVERROR_EOF.
    if (target < 0) return AVERROR(EINVAL);
    m_pos = target;
    return m_pos;
}

int64_t DemuxerBytes::BackingPosition() const {
    const size_t i = PieceAt(m_pos);
    if (i >= m_pieces.size()) return m_size;
    const BytePiece& piece = m_pieces[i];
    // An own piece has no backing bytes, so every position inside it reports the offset of the run
    // it replaces.
    return piece.own.empty() ? piece.offset + (m_pos - m_starts[i]) : piece.offset;
}

}  // namespace orvo::audio
