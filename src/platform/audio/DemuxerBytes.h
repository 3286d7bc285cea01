#pragma once
// The bytes under a demuxer: a stretch of a file (or of a memory block), the "backing", seen through a
// row of pieces. A piece is a run of the backing or a few bytes of our own that stand in for a run of
// it (a header that carried a large picture, PictureSkip.h). FFmpeg reads and seeks in the row; the
// size and the read position that the library reports are the backing's.
// Threads: the thread that opens the source, then whoever holds the library lock.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvo::audio {

// `size` bytes of the backing from `offset`, or, when `own` is not empty, its bytes in place of them.
struct BytePiece {
    int64_t offset = 0;
    int64_t size = 0;
    std::string own;
};

class DemuxerBytes {
  public:
    // The file open on `fd` (owned from here on) from byte `base` to its end, `size` bytes.
    DemuxerBytes(int fd, int64_t base, int64_t size);
    explicit DemuxerBytes(std::shared_ptr<const std::vector<uint8_t>> memory);
    ~DemuxerBytes();
    DemuxerBytes(const DemuxerBytes&) = delete;
    DemuxerBytes& operator=(const DemuxerBytes&) = delete;

    // Exactly `count` bytes of the backing at `offset` (from the stream's start); false when they are not
    // all there or the file cannot be read.
    [[nodiscard]] bool ReadBacking(int64_t offset, void* out, size_t count) const;
    int64_t BackingSize() const { return m_size; }

    // The row the demuxer reads from now on (the whole backing until this is called); the pieces follow on
    // in the backing, each run within it. Rewinds.
    void SetPieces(std::vector<BytePiece> pieces);
    int64_t RowSize() const { return m_row_size; }

    // FFmpeg's I/O callbacks: up to `want` bytes at the read position (AVERROR_EOF at the end), and a seek
    // (AVSEEK_SIZE gives the row's size).
    int Read(uint8_t* out, int want);
    int64_t Seek(int64_t offset, int whence);
    void Rewind() { m_pos = 0; }
    int64_t RowPosition() const { return m_pos; }
    // The read position as a backing offset (a stand-in's bytes count as the start of what they replace).
    int64_t BackingPosition() const;

  private:
    // The piece holding row offset `pos`, or m_pieces.size() at or past the end.
    size_t PieceAt(int64_t pos) const;

    int m_fd = -1;
    std::shared_ptr<const std::vector<uint8_t>> m_memory;
    int64_t m_base = 0;  // file offset where the stream begins
    int64_t m_size = 0;  // backing bytes from m_base to the end

    std::vector<BytePiece> m_pieces;
    std::vector<int64_t> m_starts;  // row offset of each piece
    int64_t m_row_size = 0;
    int64_t m_pos = 0;  // row read position
};

}  // namespace orvo::audio
