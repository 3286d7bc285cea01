#pragma once
// The skin archive: named records of packed, swapped data in one file ("\Bin\res\index.skn").
//
// File (little-endian): tag "Quaboro_2015" in 17 bytes, int32 count, int32 L, L name bytes; then per
// record int32 D (= name length + n + 13), the name and a zero byte, int32 key a, int32 key b, int32 n,
// n bytes of stored data. Stored data is a packed block swapped around SwapMarker; a packed block is
// uint32 0x033E0F0D, uint32 content length C, a zlib stream of: any prefix, RecordDataDelimiter, the
// file's bytes.
//
// Damaged or hostile files are expected: every length is checked against what is left, the record
// count is capped by the bytes left, and a failed load leaves the archive as it was.
// Threads: a plain value; after the start-up load it is only read, from the user-interface thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Bytes.h"

struct SkinArchiveRecord {
    std::string name;  // entry name in code page 936, such as "\icons\icon_32.ico"; compared byte for byte
    std::int32_t keyA = 0;
    std::int32_t keyB = 0;
    orvo::Bytes data;  // the stored (swapped) form

    bool operator==(const SkinArchiveRecord&) const = default;
};

// Which record a getter or setter works on. An index in 1..Count() wins whatever else is given;
// otherwise the first record that meets every given criterion, the first record when none is given.
struct SkinArchiveQuery {
    int index = 0;
    std::optional<std::int32_t> keyA = std::nullopt;
    std::optional<std::string_view> name = std::nullopt;
    std::optional<std::int32_t> keyB = std::nullopt;
    std::optional<std::span<const std::uint8_t>> data = std::nullopt;  // compared with the stored (swapped) form
};

class SkinArchive {
  public:
    SkinArchive() = default;
    SkinArchive(const SkinArchive&) = default;
    SkinArchive(SkinArchive&&) = default;
    SkinArchive& operator=(const SkinArchive&) = default;
    SkinArchive& operator=(SkinArchive&&) = default;
    virtual ~SkinArchive() = default;

    // The file's bytes inside a packed block: those after the first RecordDataDelimiter. Empty when the
    // block is not valid (short, wrong magic, C of 0 or 2C beyond int32, any zlib error, more than 2C
    // bytes of content, no delimiter).
    virtual orvo::Bytes Unpack(std::span<const std::uint8_t> block) const;
    // Path in the ANSI code page. The file is opened for reading only, so a read-only installation keeps
    // its skin. False for a missing, unreadable, foreign, damaged or larger than 1 GiB file, with one
    // log line saying what failed; the archive is then unchanged.
    virtual bool LoadFile(std::string_view path);
    // False when the bytes are damaged (see above); the archive is then unchanged.
    virtual bool LoadBytes(std::span<const std::uint8_t> bytes);
    // Creates or truncates the file; false when it cannot be created or written.
    virtual bool SaveFile(std::string_view path) const;
    virtual orvo::Bytes SaveBytes() const;
    virtual void CopyFrom(std::string_view name, std::span<const SkinArchiveRecord> records = {});
    // Data is taken as a packed block: it is swapped, never packed. Without a position the record is
    // appended; with one it becomes record p when 1 <= p <= Count() + 1, else nothing is added (false).
    virtual bool AddRecord(std::string_view name, std::span<const std::uint8_t> data = {}, std::int32_t key_a = 0,
                           std::int32_t key_b = 0, std::optional<int> position = std::nullopt);
    virtual orvo::Bytes SwapMarkedBytes(std::span<const std::uint8_t> bytes) const;
    virtual orvo::Bytes UnswapMarkedBytes(std::span<const std::uint8_t> stored) const;
    virtual std::string Name() const;
    virtual void SetName(std::string_view name);

    // Getters give -1, empty text or empty bytes when no record is found.
    virtual std::int32_t RecordKeyA(const SkinArchiveQuery& query) const;
    virtual std::string RecordName(const SkinArchiveQuery& query) const;
    virtual std::int32_t RecordKeyB(const SkinArchiveQuery& query) const;
    // The record's data unswapped and unpacked: the file's bytes.
    virtual orvo::Bytes RecordData(const SkinArchiveQuery& query) const;
    // Setters give false and change nothing when no record is found.
    virtual bool SetRecordKeyA(const SkinArchiveQuery& query, std::int32_t key_a);
    virtual bool SetRecordName(const SkinArchiveQuery& query, std::string_view name);
    virtual bool SetRecordKeyB(const SkinArchiveQuery& query, std::int32_t key_b);
    // Stores the swapped form of the data (a packed block, as for AddRecord).
    virtual bool SetRecordData(const SkinArchiveQuery& query, std::span<const std::uint8_t> data);
    virtual int Count() const;
    // The first record (1-based) whose data is no valid packed block, so that its file cannot be
    // had; 0 when every record's can.
    virtual int FirstDamagedRecord() const;

  private:
    // Reads the archive's bytes into this one; nullopt, or what is damaged and where (UTF-8) with
    // the archive unchanged.
    std::optional<std::string> Parse(std::span<const std::uint8_t> bytes);
    const SkinArchiveRecord* Find(const SkinArchiveQuery& query) const;
    SkinArchiveRecord* Find(const SkinArchiveQuery& query);

    std::string m_name;
    std::vector<SkinArchiveRecord> m_records;
};
