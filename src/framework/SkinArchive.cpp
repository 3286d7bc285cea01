/*
 * Reads, writes and edits a skin archive held in memory as a name and a vector of records. Parse
 * walks the header and the records with bounds-checked Readers and stores the name and records
 * only once every record has been read whole; SaveBytes writes the same layout back. Record data
 * stays in its stored, swapped form: AddRecord and SetRecordData swap on the way in. RecordData
 * and FirstDamagedRecord split that form at its marker and hand both halves to UnpackJoined, which
 * checks the packed block's header, inflates into a per-thread buffer capped at twice the declared
 * length, and keeps the bytes after the first delimiter. Every getter and setter finds its record
 * through Find.
 */
#include "framework/SkinArchive.h"

#include <zlib.h>

#include <algorithm>
#include <string.h>  // memmem

#include <cstring>
#include <memory>
#include <utility>

#include "framework/SwapMarker.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"

namespace {

using orvo::Bytes;
using ByteSpan = std::span<const std::uint8_t>;

constexpr std::string_view kTag = "Quaboro_2015";
// The tag is padded with zero bytes to this width, and TagIsValid insists on a zero inside it.
constexpr size_t kTagField = 17;
// The first four bytes of a packed block, read little-endian by ReadU32.
constexpr std::uint32_t kPackMagic = 0x033E0F0D;
// Smallest record: D, an empty name's zero byte, key a, key b, n.
constexpr size_t kMinRecordBytes = 4 + 1 + 12;
// Inflated content is never allowed past this, whatever a block's header claims (bytes).
constexpr size_t kMaxUnpackedBytes = size_t{128} << 20;
// A larger archive file is not read at all (bytes).
constexpr ULONGLONG kMaxArchiveFileBytes = ULONGLONG{1} << 30;

// OpenFile turns INVALID_HANDLE_VALUE into null, so an empty FileHandle means failure and the
// deleter only ever closes a handle that was opened.
struct HandleCloser {
    void operator()(void* handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

FileHandle OpenFile(std::string_view path, DWORD access, DWORD creation) {
    const std::string text(path);
    // FILE_SHARE_READ lets others read the file while it is open here but refuses writers.
    HANDLE file = CreateFileA(text.c_str(), access, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    return FileHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// Little-endian: bytes 0D 0F 3E 03 give 0x033E0F0D. The caller must ensure that at + 4 is no more
// than the span's size, because span indexing is not checked.
std::uint32_t ReadU32(ByteSpan bytes, size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Appends the low byte first, the mirror image of ReadU32.
void PutU32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Reads forward through bytes; every read is checked against what is left and fails from then on.
class Reader {
  public:
    explicit Reader(ByteSpan bytes) : m_bytes(bytes) {}
    size_t Left() const { return m_bytes.size() - m_pos; }
    bool ok() const { return m_ok; }
    // Reads four bytes unsigned and reinterprets them, so a value of 0x80000000 or more comes back
    // negative; callers reject negative lengths.
    std::int32_t I32() {
        if (!Need(4)) return 0;
        const auto value = static_cast<std::int32_t>(ReadU32(m_bytes, m_pos));
        m_pos += 4;
        return value;
    }
    // On failure it returns an empty span and leaves the position where it was.
    ByteSpan Take(size_t n) {
        if (!Need(n)) return {};
        const ByteSpan piece = m_bytes.subspan(m_pos, n);
        m_pos += n;
        return piece;
    }

  private:
    // Failure is sticky: after one short read, every later read fails too, so a chain of reads can
    // be checked once with ok().
    bool Need(size_t n) {
        if (m_ok && n <= Left()) return true;
        m_ok = false;
        return false;
    }
    ByteSpan m_bytes;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Text up to its first zero byte, as a zero-terminated field reads.
std::string TextOf(ByteSpan bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::string(bytes.begin(), end);
}

// The text before the first zero must equal kTag exactly. A field of 17 non-zero bytes fails, and
// so does one holding kTag plus further characters before its zero.
bool TagIsValid(ByteSpan field) {
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    if (end == field.end()) return false;  // no terminator inside the field
    return std::string_view(reinterpret_cast<const char*>(field.data()), static_cast<size_t>(end - field.begin())) ==
           kTag;
}

// Output buffer for inflating, one per thread and kept between calls (most records are small), so
// that decoding the skin does not allocate per record. Not zeroed: inflate writes every byte read.
struct InflateBuffer {
    std::unique_ptr<std::uint8_t[]> data;
    size_t capacity = 0;

    // Only ever grows. The first keep bytes of the old buffer are copied across, so keep must not
    // exceed the old capacity. A request that already fits keeps both the buffer and its contents.
    void Grow(size_t wanted, size_t keep) {
        if (wanted <= capacity) return;
        std::unique_ptr<std::uint8_t[]> bigger(new std::uint8_t[wanted]);
        if (keep > 0) std::memcpy(bigger.get(), data.get(), keep);
        data = std::move(bigger);
        capacity = wanted;
    }
};

// A larger buffer is released after use instead of kept (bytes).
constexpr size_t kKeptInflateBuffer = size_t{1} << 20;

// Inflates a zlib stream given in two pieces (the second may be empty) into the buffer; the number of
// bytes produced, or nullopt on any zlib error
// or when the output would pass `limit` bytes. The buffer is first made as large as the expected
// size, but never larger than deflate's best ratio (about 1032:1) allows for the stream's length, and
// grows only as output arrives.
std::optional<size_t> Inflate(ByteSpan first, ByteSpan second, size_t expected, size_t limit, InflateBuffer& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    const size_t stream_size = first.size() + second.size();
    // For a stream longer than limit / 1032 the product could pass the limit or overflow, so the
    // limit is used directly. Example: a 100-byte stream allows 103264 bytes.
    const size_t ratio_bound = stream_size > limit / 1032 ? limit : stream_size * 1032 + 64;
    const ByteSpan pieces[2] = {first, second};
    size_t piece = 0;
    // At least one byte, so the buffer always exists. Example: expected 1000000 with a 100-byte
    // stream and a larger limit starts at 103264.
    out.Grow(std::max<size_t>(1, std::min({expected, ratio_bound, limit})), 0);
    // The per-thread buffer may be larger from an earlier call; capping it at the limit makes
    // output stop there.
    size_t capacity = std::min(out.capacity, limit);
    size_t produced = 0;
    size_t consumed = 0;
    std::uint8_t probe = 0;  // output room past a full buffer at the limit: any byte here is too many
    int status = Z_OK;
    while (status == Z_OK) {
        // A full buffer below the limit doubles (at least 4096), capped at the limit, keeping what
        // is already produced. Example: capacity 1000 and limit 10000 grows to 4096, then 8192,
        // then 10000.
        if (produced == capacity && capacity < limit) {
            out.Grow(std::min(limit, std::max<size_t>(capacity * 2, 4096)), produced);
            capacity = std::min(out.capacity, limit);
        }
        // At the limit only the one-byte probe is offered. A stream that ends exactly there
        // reports Z_STREAM_END without touching it, while any byte written there means the output
        // is too long.
        const bool at_limit = produced == capacity;
        z.next_out = at_limit ? &probe : out.data.get() + produced;
        // avail_out is a uInt, so each round offers at most 1 GiB; the loop keeps going for the
        // rest.
        z.avail_out = at_limit ? 1u : static_cast<uInt>(std::min<size_t>(capacity - produced, 1u << 30));
        // Skips to the next piece that still has input. Once both are used up, inflate gets no
        // input, and a stream that has not ended then stops with an error.
        while (piece < 2 && consumed == pieces[piece].size()) {
            ++piece;
            consumed = 0;
        }
        z.next_in = piece < 2 ? const_cast<Bytef*>(pieces[piece].data() + consumed) : nullptr;
        z.avail_in = piece < 2 ? static_cast<uInt>(std::min<size_t>(pieces[piece].size() - consumed, 1u << 30)) : 0;
        const uInt out_before = z.avail_out;
        const uInt in_before = z.avail_in;
        status = inflate(&z, Z_NO_FLUSH);
        // Counted within the current piece, and reset to zero by the loop above when it moves on
        // to the next one.
        consumed += in_before - z.avail_in;
        if (at_limit) {
            if (z.avail_out != out_before) status = Z_BUF_ERROR;
        } else {
            produced += out_before - z.avail_out;
        }
    }
    // Called on every path after a successful init, so zlib's state is freed whether or not the
    // stream ended.
    inflateEnd(&z);
    // Any end other than Z_STREAM_END (truncated input, corrupt data, output past the limit) gives
    // nullopt.
    if (status != Z_STREAM_END) return std::nullopt;
    return produced;
}

// Unpack of the block made of `first` followed by `second`, read where they lie; nullopt when the
// block is not valid (see Unpack).
std::optional<Bytes> UnpackJoined(ByteSpan first, ByteSpan second) {
    // The 8-byte header may straddle the two pieces. Example: a 5-byte first piece gives 5 header
    // bytes, the second piece's first 3 give the rest, and the stream starts at second[3].
    if (first.size() + second.size() < 8) return std::nullopt;
    std::uint8_t header[8];
    const size_t from_first = std::min<size_t>(first.size(), 8);
    std::copy_n(first.begin(), from_first, header);
    std::copy_n(second.begin(), 8 - from_first, header + from_first);
    if (ReadU32(header, 0) != kPackMagic) return std::nullopt;
    const std::uint32_t content_length = ReadU32(header, 4);
    if (content_length == 0 || content_length > 0x3FFFFFFFu) return std::nullopt;  // 2C must stay a positive int32
    // Example: C = 1000 allows 2000 bytes of inflated content, and no C allows more than
    // kMaxUnpackedBytes.
    const size_t limit = std::min<size_t>(size_t{2} * content_length, kMaxUnpackedBytes);
    // Reused by every call on this thread.
    thread_local InflateBuffer buffer;
    const std::optional<size_t> size =
        Inflate(first.subspan(from_first), second.subspan(8 - from_first), content_length, limit, buffer);
    std::optional<Bytes> file;
    if (size) {
        const std::uint8_t* content = buffer.data.get();
        // The content before the first delimiter is dropped; content without a delimiter yields
        // nullopt.
        const void* hit = memmem(content, *size, RecordDataDelimiter.data(), RecordDataDelimiter.size());
        // The bytes are copied out of the shared buffer before it can be released below.
        if (hit) file.emplace(static_cast<const std::uint8_t*>(hit) + RecordDataDelimiter.size(), content + *size);
    }
    // A buffer grown past 1 MiB is dropped, so one large record does not keep that memory for the
    // thread's lifetime.
    if (buffer.capacity > kKeptInflateBuffer) buffer = InflateBuffer{};
    return file;
}

}  // namespace

// The whole block is passed as the first piece. Any failure becomes empty Bytes, the same result
// as an empty file.
Bytes SkinArchive::Unpack(std::span<const std::uint8_t> block) const {
    return UnpackJoined(block, {}).value_or(Bytes());
}

bool SkinArchive::LoadBytes(std::span<const std::uint8_t> bytes) {
    const std::optional<std::string> damage = Parse(bytes);
    if (damage) OrvoLog("skin", "archive damaged: %s", damage->c_str());
    return !damage;
}

std::optional<std::string> SkinArchive::Parse(std::span<const std::uint8_t> bytes) {
    // Where the damage lies: the record and the entry before it, whose name was still read.
    std::string previous_entry;
    // Record 0 stands for the header and gets no location. Record 1 has no previous entry.
    // Example: "bad data length (record 3, after the entry X)".
    auto damaged = [&](const char* why, size_t record) -> std::optional<std::string> {
        std::string text = why;
        if (record != 0) text += " (record " + std::to_string(record);
        if (record > 1) text += ", after the entry " + orvo::cp::AnsiToUtf8(previous_entry);
        if (record != 0) text += ")";
        return text;
    };
    // Shorter than the 17-byte tag field, so no tag can be read.
    if (bytes.size() <= 16) return damaged("shorter than its header", 0);
    Reader in(bytes);
    if (!TagIsValid(in.Take(kTagField)) || !in.ok()) return damaged("no archive tag", 0);
    const std::int32_t count = in.I32();
    if (!in.ok() || count < 0) return damaged("bad record count", 0);
    const std::int32_t name_length = in.I32();
    if (!in.ok() || name_length < 0) return damaged("bad name length", 0);
    // L bytes are consumed even when a zero ends the name early.
    const std::string name = TextOf(in.Take(static_cast<size_t>(name_length)));
    // Every record needs at least kMinRecordBytes, so a larger count cannot be real. Example: 170
    // bytes left allow at most 10 records. This keeps a forged count from sizing the vector below.
    if (!in.ok() || static_cast<size_t>(count) > in.Left() / kMinRecordBytes) {
        return damaged("more records than the file can hold", 0);
    }

    std::vector<SkinArchiveRecord> records(static_cast<size_t>(count));
    size_t number = 0;
    for (SkinArchiveRecord& record : records) {
        ++number;
        const std::int32_t block_length = in.I32();
        if (!in.ok() || block_length < 0) return damaged("record longer than the file", number);
        // The next record always starts D bytes on, whatever the fields use; bytes left in the
        // block after the data are ignored.
        Reader block(in.Take(static_cast<size_t>(block_length)));
        if (!in.ok()) return damaged("record longer than the file", number);
        // The name runs to its zero byte inside the block; the fields follow it.
        const ByteSpan rest_of_block = block.Take(block.Left());
        const auto zero = std::find(rest_of_block.begin(), rest_of_block.end(), std::uint8_t{0});
        if (zero == rest_of_block.end()) return damaged("entry name without its end", number);
        const size_t name_bytes = static_cast<size_t>(zero - rest_of_block.begin());
        record.name.assign(rest_of_block.begin(), zero);
        // The fields start right after the name's zero byte. Whatever is missing from the block
        // makes the reads fail rather than run into the next record.
        Reader fields(rest_of_block.subspan(name_bytes + 1));
        record.keyA = fields.I32();
        record.keyB = fields.I32();
        const std::int32_t data_length = fields.I32();
        // The keys may hold any value; only the data length is checked for sign.
        if (!fields.ok() || data_length < 0) return damaged("bad data length", number);
        const ByteSpan data = fields.Take(static_cast<size_t>(data_length));
        if (!fields.ok()) return damaged("data longer than its record", number);
        record.data.assign(data.begin(), data.end());
        // Set only after a record has been read whole, so the message names the last entry that
        // was read in full.
        previous_entry = record.name;
    }
    // Nothing is stored before this point, so any early return leaves the archive as it was.
    m_name = name;
    m_records = std::move(records);
    return std::nullopt;
}

bool SkinArchive::LoadFile(std::string_view path) {
    // Used only in log messages; the file itself is opened with the path as given.
    const std::string native = orvo::path::ToNativePath(path);
    const FileHandle file = OpenFile(path, GENERIC_READ, OPEN_EXISTING);
    if (!file) {
        OrvoLog("skin", "cannot open %s (error %u)", native.c_str(), static_cast<unsigned>(GetLastError()));
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        static_cast<ULONGLONG>(size.QuadPart) > kMaxArchiveFileBytes) {
        OrvoLog("skin", "%s: no size or larger than an archive may be", native.c_str());
        return false;
    }
    // Allocated only after the size has passed the cap above.
    Bytes bytes(static_cast<size_t>(size.QuadPart));
    size_t filled = 0;
    while (filled < bytes.size()) {
        DWORD got = 0;
        // ReadFile takes a DWORD, so reads go in chunks of at most 1 GiB.
        const auto want = static_cast<DWORD>(std::min<size_t>(bytes.size() - filled, 1u << 30));
        if (!ReadFile(file.get(), bytes.data() + filled, want, &got, nullptr)) {
            OrvoLog("skin", "cannot read %s (error %u)", native.c_str(), static_cast<unsigned>(GetLastError()));
            return false;
        }
        if (got == 0) break;  // the file shrank while being read
        filled += got;
    }
    // If the file shrank, only what was read is parsed.
    bytes.resize(filled);
    if (const std::optional<std::string> damage = Parse(bytes)) {
        OrvoLog("skin", "%s is damaged: %s", native.c_str(), damage->c_str());
        return false;
    }
    return true;
}

// Inflates every record in full to find out; the halves are read where they lie, without joining
// them.
int SkinArchive::FirstDamagedRecord() const {
    for (size_t i = 0; i < m_records.size(); ++i) {
        const std::optional<orvo::skin::MarkedHalves> halves = orvo::skin::SplitMarkedBytes(m_records[i].data);
        if (!halves || !UnpackJoined(halves->first, halves->second)) return static_cast<int>(i) + 1;
    }
    return 0;
}

bool SkinArchive::SaveFile(std::string_view path) const {
    // CREATE_ALWAYS truncates the file before any bytes are written, so a false return after this
    // point may leave it shorter than the archive.
    const FileHandle file = OpenFile(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    if (!file) return false;
    const Bytes bytes = SaveBytes();
    size_t written = 0;
    while (written < bytes.size()) {
        DWORD put = 0;
        const auto want = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
        // A write that reports zero bytes counts as failure, so the loop cannot spin without
        // progress.
        if (!WriteFile(file.get(), bytes.data() + written, want, &put, nullptr) || put == 0) return false;
        written += put;
    }
    return true;
}

Bytes SkinArchive::SaveBytes() const {
    // Names are texts: written up to a zero byte they might hold, so the file always reads back.
    const auto text = [](const std::string& name) { return std::string_view(name.c_str()); };
    // The tag is written, then padded with zeros to kTagField bytes, as TagIsValid expects.
    Bytes out(kTag.begin(), kTag.end());
    out.resize(kTagField, 0);
    PutU32(out, static_cast<std::uint32_t>(m_records.size()));
    const std::string_view archive_name = text(m_name);
    // The archive name is written without a terminating zero; L alone bounds it when it is read
    // back.
    PutU32(out, static_cast<std::uint32_t>(archive_name.size()));
    out.insert(out.end(), archive_name.begin(), archive_name.end());
    for (const SkinArchiveRecord& record : m_records) {
        const std::string_view name = text(record.name);
        // D = name + zero byte + three int32 fields + n. Example: a 1-byte name and 10 bytes of
        // data give 24.
        PutU32(out, static_cast<std::uint32_t>(name.size() + record.data.size() + 13));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        PutU32(out, static_cast<std::uint32_t>(record.keyA));
        PutU32(out, static_cast<std::uint32_t>(record.keyB));
        PutU32(out, static_cast<std::uint32_t>(record.data.size()));
        out.insert(out.end(), record.data.begin(), record.data.end());
    }
    return out;
}

// The records are taken in their stored form as given; their data is not swapped again.
void SkinArchive::CopyFrom(std::string_view name, std::span<const SkinArchiveRecord> records) {
    m_name = name;
    m_records.assign(records.begin(), records.end());
}

bool SkinArchive::AddRecord(std::string_view name, std::span<const std::uint8_t> data, std::int32_t key_a,
                            std::int32_t key_b, std::optional<int> position) {
    const int count = Count();
    // Position is 1-based. Example with 3 records: 1 inserts at the front, 4 appends, and 0 or 5
    // adds nothing.
    if (position && (*position < 1 || *position > count + 1)) return false;
    // The data is swapped but not packed: it must already be a packed block for RecordData to read
    // it.
    SkinArchiveRecord record{std::string(name), key_a, key_b, SwapMarkedBytes(data)};
    const size_t at = position ? static_cast<size_t>(*position - 1) : m_records.size();
    m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    return true;
}

Bytes SkinArchive::SwapMarkedBytes(std::span<const std::uint8_t> bytes) const {
    return orvo::skin::SwapMarkedBytes(bytes);
}

Bytes SkinArchive::UnswapMarkedBytes(std::span<const std::uint8_t> stored) const {
    return orvo::skin::UnswapMarkedBytes(stored);
}

std::string SkinArchive::Name() const {
    return m_name;
}

void SkinArchive::SetName(std::string_view name) {
    m_name = name;
}

const SkinArchiveRecord* SkinArchive::Find(const SkinArchiveQuery& query) const {
    // An index outside 1..Count(), including the default 0, falls through to the criteria search.
    // With no criteria given, the first record matches; an empty archive gives nullptr.
    if (query.index >= 1 && query.index <= Count()) return &m_records[static_cast<size_t>(query.index - 1)];
    for (const SkinArchiveRecord& record : m_records) {
        if (query.keyA && record.keyA != *query.keyA) continue;
        if (query.keyB && record.keyB != *query.keyB) continue;
        if (query.name && record.name != *query.name) continue;
        if (query.data && !std::ranges::equal(record.data, *query.data)) continue;
        return &record;
    }
    return nullptr;
}

SkinArchiveRecord* SkinArchive::Find(const SkinArchiveQuery& query) {
    // The const_cast is sound because this overload is only called on a non-const archive.
    return const_cast<SkinArchiveRecord*>(std::as_const(*this).Find(query));
}

std::int32_t SkinArchive::RecordKeyA(const SkinArchiveQuery& query) const {
    const SkinArchiveRecord* record = Find(query);
    // A found record's key is returned as stored, even when it is -1.
    return record ? record->keyA : -1;
}

std::string SkinArchive::RecordName(const SkinArchiveQuery& query) const {
    const SkinArchiveRecord* record = Find(query);
    return record ? record->name : std::string();
}

std::int32_t SkinArchive::RecordKeyB(const SkinArchiveQuery& query) const {
    const SkinArchiveRecord* record = Find(query);
    return record ? record->keyB : -1;
}

Bytes SkinArchive::RecordData(const SkinArchiveQuery& query) const {
    const SkinArchiveRecord* record = Find(query);
    if (!record) return {};
    // Unswap and unpack without joining the halves first: inflate reads them where they lie.
    const std::optional<orvo::skin::MarkedHalves> halves = orvo::skin::SplitMarkedBytes(record->data);
    // Nothing is joined or copied before inflating; a record whose stored form has no marker gives
    // empty bytes.
    return halves ? UnpackJoined(halves->first, halves->second).value_or(Bytes()) : Bytes();
}

bool SkinArchive::SetRecordKeyA(const SkinArchiveQuery& query, std::int32_t key_a) {
    SkinArchiveRecord* record = Find(query);
    if (!record) return false;
    record->keyA = key_a;
    return true;
}

// Names need not be unique; after a rename, lookups by name return the first record that matches.
bool SkinArchive::SetRecordName(const SkinArchiveQuery& query, std::string_view name) {
    SkinArchiveRecord* record = Find(query);
    if (!record) return false;
    record->name = name;
    return true;
}

bool SkinArchive::SetRecordKeyB(const SkinArchiveQuery& query, std::int32_t key_b) {
    SkinArchiveRecord* record = Find(query);
    if (!record) return false;
    record->keyB = key_b;
    return true;
}

bool SkinArchive::SetRecordData(const SkinArchiveQuery& query, std::span<const std::uint8_t> data) {
    SkinArchiveRecord* record = Find(query);
    if (!record) return false;
    record->data = SwapMarkedBytes(data);  // the data argument may view this record: swap before storing
    return true;
}

int SkinArchive::Count() const {
    // The record count is narrowed to int; Parse accepts at most an int32 count.
    return static_cast<int>(m_records.size());
}
