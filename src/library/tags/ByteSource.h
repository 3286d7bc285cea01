#pragma once
// Bounded random-access reading of outside bytes for the tag parsers. A ByteSource is a file or a
// memory buffer; a SourceCursor walks a window of it and never reads past that window or the end.
// Threads: a source and its cursors belong to one call on one thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::tags {

// Limits for lengths read from the data (bytes or counts); larger values are treated as damage.
constexpr uint64_t kMaxTextBytes = 4u << 20;      // one text value (title, comment, lyrics...)
constexpr uint64_t kMaxPictureBytes = 64u << 20;  // one embedded picture, or a region holding one
constexpr size_t kMaxItems = 4096;                // items, comments, frames or blocks in one tag

// What a format keeps beside a text in the value that stores it (bytes): an ID3v2 frame's encoding
// byte, flag data and a comment's language and description, a Vorbis comment's key and "=", an MP4
// item's data header (and a free-form item's mean and name).
constexpr uint64_t kMaxTextFramingBytes = 64u << 10;

// Whether a text of `bytes` bytes, as stored without what its format keeps beside it, is read: the
// cap is the same in every format. A reader leaves a longer text's slot or item out and reads on; the
// refusal leaves one line in the diagnostics log naming `reader`.
[[nodiscard]] bool TextWithinCap(const char* reader, uint64_t bytes);
// Whether a value stored in `bytes` bytes (a frame, comment or atom that holds a text beside its
// framing) may hold a text within the cap, and so is worth reading. A larger one is stepped over
// without its bytes being read, with TextWithinCap's log line.
[[nodiscard]] bool StoredTextWithinReach(const char* reader, uint64_t bytes);

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Copies up to `count` bytes at `offset` to `out`; returns the number copied (fewer at the end
    // of the data or after a read error, 0 past the end). A count of 0 copies nothing and leaves
    // `out` untouched, so `out` may then be null.
    virtual size_t ReadAt(uint64_t offset, void* out, size_t count) = 0;
};

// A source over bytes the caller keeps alive (tests and fuzzing).
class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    uint64_t Size() const override { return m_bytes.size(); }
    size_t ReadAt(uint64_t offset, void* out, size_t count) override;

  private:
    std::string_view m_bytes;
};

// A forward cursor over [begin, end) of a source; end is clamped to the source's size. Every read
// that cannot be satisfied in full leaves the cursor at the end and reports false.
class SourceCursor {
  public:
    SourceCursor(ByteSource& source, uint64_t begin, uint64_t end);
    explicit SourceCursor(ByteSource& source) : SourceCursor(source, 0, source.Size()) {}

    uint64_t Pos() const { return m_pos; }
    uint64_t End() const { return m_end; }
    uint64_t Remaining() const { return m_end - m_pos; }
    bool AtEnd() const { return m_pos >= m_end; }

    // Moves to `pos`, or to the end when `pos` lies beyond it.
    void Seek(uint64_t pos) { m_pos = pos < m_end ? pos : m_end; }
    // False (and at the end) when fewer than n bytes remain.
    bool Skip(uint64_t n);

    // Exactly n bytes into out; false (cursor at the end) when fewer remain. Reading 0 bytes touches
    // nothing (out may be null) and succeeds.
    bool Read(void* out, size_t n);
    bool U8(uint8_t& v) { return Read(&v, 1); }
    bool U16LE(uint16_t& v);
    bool U24BE(uint32_t& v);
    bool U32LE(uint32_t& v);
    bool U32BE(uint32_t& v);
    bool U64LE(uint64_t& v);

    // Exactly n bytes into out; false (out empty, cursor at the end) when fewer remain.
    bool Bytes(uint64_t n, std::string& out);
    bool Bytes(uint64_t n, std::vector<uint8_t>& out);
    // Up to n bytes: what remains when fewer do.
    std::string TakeUpTo(uint64_t n);
    // The bytes before the next zero byte, looking at most `max` bytes ahead; the cursor moves past
    // the zero byte. False (cursor unmoved) when no zero byte comes within reach.
    bool UpToZero(size_t max, std::string& out);

  private:
    ByteSource& m_source;
    uint64_t m_pos;
    uint64_t m_end;
};

}  // namespace orvo::tags
