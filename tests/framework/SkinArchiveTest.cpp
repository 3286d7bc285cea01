/*
 * Tests SkinArchive from three sides: the marker swap that stored record data goes through, the
 * unpacking of packed record blocks, and the archive's saved bytes, files, lookups and edits.
 * Small helpers build every input in memory. B and Cat make byte strings, Packed and RawBlock make
 * record blocks, and ThreeRecords makes a reference archive. Stored data is the packed block with
 * its halves swapped around SwapMarker. RecordData unswaps it, then unpacks it to the file bytes.
 * Each test that feeds bad input also checks that the archive or string it acted on is left as it
 * was.
 */
#include "framework/SkinArchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/SkinPacking.h"
#include "framework/SwapMarker.h"

using orvo::Bytes;
using orvo::skin::PackRecordData;

namespace {

// Copies the characters as they are, with no terminating zero, so embedded zero bytes in a
// string_view are kept.
Bytes B(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Joins the pieces in order with nothing between them; Cat({"B", SwapMarker, "A"}) is a stored
// form whose unswap gives "AB".
Bytes Cat(std::initializer_list<std::string_view> pieces) {
    Bytes out;
    for (std::string_view piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

// Packs the file bytes behind the prefix and the delimiter, taking the value straight from
// PackRecordData's result.
Bytes Packed(std::string_view file, std::string_view prefix = {}) {
    return *PackRecordData(B(file), prefix);
}

// A packed block with a chosen header over a zlib stream of the given content.
Bytes RawBlock(std::uint32_t magic, std::uint32_t content_length, const Bytes& content) {
    // compressBound gives the largest stream compress can write; compress lowers size to the real
    // length, and the resize trims the rest.
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    Bytes stream(size);
    compress(stream.data(), &size, content.data(), static_cast<uLong>(content.size()));
    stream.resize(size);
    Bytes out;
    // Each header word goes out lowest byte first, so magic 0x033E0F0D is written as 0D 0F 3E 03
    // and is followed by the content length.
    for (std::uint32_t word : {magic, content_length}) {
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
    }
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// Two records share the name "\\a\\two.png" and keyB 200 and differ only in keyA (20 and 30). A
// lookup by name or keyB alone finds the earlier one, and keyA picks between them.
SkinArchive ThreeRecords() {
    SkinArchive archive;
    archive.SetName("default");
    archive.AddRecord("\\a\\one.png", Packed("first"), 10, 100);
    archive.AddRecord("\\a\\two.png", Packed("second"), 20, 200);
    archive.AddRecord("\\a\\two.png", Packed("third"), 30, 200);
    return archive;
}

// A marker with no proper prefix equal to its suffix of the same length cannot start again inside
// itself. Finding one occurrence can then never overlap another.
TEST(SwapMarker, IsAsciiAndCannotOverlapItself) {
    for (char c : SwapMarker) EXPECT_TRUE(c > 0x20 && c < 0x7F);
    for (size_t k = 1; k < SwapMarker.size(); ++k) {
        EXPECT_NE(SwapMarker.substr(0, k), SwapMarker.substr(SwapMarker.size() - k)) << k;
    }
}

// "ABCDE" is cut after its first 2 bytes, size/2 rounded down. The last 3 bytes go first, then the
// marker, then the first 2. The loop round-trips every length from 2 to 63.
TEST(SwapMarker, SwapsHalvesAroundTheMarker) {
    SkinArchive archive;
    EXPECT_EQ(archive.SwapMarkedBytes(B("ABCDE")), Cat({"CDE", SwapMarker, "AB"}));
    std::string text = "a";
    for (int n = 2; n < 64; ++n) {
        text.push_back(static_cast<char>('a' + n % 26));
        EXPECT_EQ(archive.UnswapMarkedBytes(archive.SwapMarkedBytes(B(text))), B(text)) << n;
    }
}

TEST(SwapMarker, UnswapNeedsExactlyTwoPieces) {
    struct Case {
        const char* what;
        Bytes stored;
        Bytes result;
    };
    // An empty result stands for failure. Only two pieces round the marker unswap, and a single
    // empty piece after a second marker is dropped before counting.
    const Case cases[] = {
        {"empty", {}, {}},
        {"no marker", B("abc"), {}},
        {"marker only", B(SwapMarker), {}},
        {"swapped 1 byte", Cat({"x", SwapMarker}), {}},
        {"two pieces", Cat({"B", SwapMarker, "A"}), B("AB")},
        {"empty first piece", Cat({SwapMarker, "A"}), B("A")},
        {"one empty last piece dropped", Cat({"B", SwapMarker, "A", SwapMarker}), B("AB")},
        {"two empty last pieces", Cat({"B", SwapMarker, "A", SwapMarker, SwapMarker}), {}},
        {"three pieces", Cat({"C", SwapMarker, "B", SwapMarker, "A"}), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orvo::skin::UnswapMarkedBytes(c.stored), c.result) << c.what;
        // In place: the same bytes, or the stored form left as it was.
        std::string in_place(c.stored.begin(), c.stored.end());
        // The in-place form reports success as a bool. On failure it must leave the string holding
        // the stored bytes, which the next check compares.
        EXPECT_EQ(orvo::skin::UnswapInPlace(in_place), !c.result.empty()) << c.what;
        EXPECT_EQ(B(in_place), c.result.empty() ? c.stored : c.result) << c.what;
    }
    // Bytes that hold the marker within one half do not come back.
    const Bytes holds_marker = Cat({SwapMarker, "0123456789abcdefghijklmnopq"});
    // After the swap, the marker inside the front half makes a third piece, so unswapping refuses
    // the bytes.
    EXPECT_TRUE(orvo::skin::UnswapMarkedBytes(orvo::skin::SwapMarkedBytes(holds_marker)).empty());
}

TEST(SwapMarker, ComesBackFromSwapOnlyWhereTheRoundTripGivesTheBytes) {
    const std::string marker(SwapMarker);
    struct Case {
        std::string text;
        bool comes_back;
    };
    // ComesBackFromSwap only predicts the round trip; the round trip itself is run only for cases
    // marked true. Strings under 2 bytes or holding a whole marker away from the middle are
    // refused.
    const Case cases[] = {
        {"", false},
        {"x", false},
        {"xy", true},
        {"0123456789abcdefghijklmnopq", true},
        {marker, false},
        {marker + "0123456789abcdefghijklmnopq", false},
        // the marker across the middle, where the swap cuts it: it comes back, but is not told so
        {std::string(12, 'a') + marker + std::string(12, 'b'), false},
        // parts of the marker on either side of the middle, or at the end
        {marker.substr(0, 12) + std::string(30, 'c') + marker.substr(12), true},
        {std::string(40, 'd') + marker.substr(0, 23), true},
    };
    for (const Case& c : cases) {
        const Bytes bytes = B(c.text);
        EXPECT_EQ(orvo::skin::ComesBackFromSwap(bytes), c.comes_back) << c.text;
        if (c.comes_back) {
            EXPECT_EQ(orvo::skin::UnswapMarkedBytes(orvo::skin::SwapMarkedBytes(bytes)), bytes) << c.text;
        }
    }
}

// The first delimiter ends the prefix, so a delimiter later in the file bytes stays in the result.
TEST(SkinArchiveUnpack, GivesTheBytesAfterTheFirstDelimiter) {
    SkinArchive archive;
    EXPECT_EQ(archive.Unpack(Packed("file bytes")), B("file bytes"));
    EXPECT_EQ(archive.Unpack(Packed("file bytes", "any prefix")), B("file bytes"));
    const Bytes with_delimiter = Cat({"x", RecordDataDelimiter, "y"});
    EXPECT_EQ(archive.Unpack(*PackRecordData(with_delimiter)), with_delimiter);
    EXPECT_TRUE(archive.Unpack(Packed("")).empty());  // content is exactly the delimiter
}

TEST(SkinArchiveUnpack, RejectsInvalidBlocks) {
    SkinArchive archive;
    // The delimiter takes 33 of the 43 bytes. The second header word C bounds the unpacked content
    // at 2C bytes, so 22 allows 44 bytes and 21 refuses 43.
    const Bytes content = Cat({RecordDataDelimiter, "0123456789"});  // 43 bytes
    Bytes truncated = RawBlock(0x033E0F0D, 43, content);
    truncated.resize(truncated.size() - 5);
    Bytes corrupt = RawBlock(0x033E0F0D, 43, content);
    const Bytes seven = Packed("abc");
    // Byte 10 lies inside the zlib stream, two bytes past the 8-byte header.
    corrupt[10] ^= 0x55;
    struct Case {
        const char* what;
        Bytes block;
        bool valid;
    };
    // Unpack returns empty both on failure and for an empty file, so every case here has file
    // bytes to find. The 0x40000000 case fails because twice it is past the int32 range, while
    // 0x3FFFFFFF still passes.
    const Case cases[] = {
        {"7 bytes", Bytes(seven.begin(), seven.begin() + 7), false},
        {"wrong magic", RawBlock(0x033E0F0E, 43, content), false},
        {"content length 0", RawBlock(0x033E0F0D, 0, content), false},
        {"2C beyond int32", RawBlock(0x033E0F0D, 0x40000000, content), false},
        {"largest C", RawBlock(0x033E0F0D, 0x3FFFFFFF, content), true},
        {"content of exactly 2C", RawBlock(0x033E0F0D, 22, Cat({RecordDataDelimiter, "0123456789", "x"})), true},
        {"content past 2C", RawBlock(0x033E0F0D, 21, content), false},
        {"truncated stream", truncated, false},
        {"corrupt stream", corrupt, false},
        {"no delimiter", RawBlock(0x033E0F0D, 10, B("0123456789")), false},
    };
    for (const Case& c : cases) EXPECT_EQ(!archive.Unpack(c.block).empty(), c.valid) << c.what;
}

TEST(SkinArchiveFile, SavesTheDocumentedLayout) {
    SkinArchive archive;
    archive.SetName("nm");
    archive.AddRecord("\\x", B("ABCD"), 7, -1);
    // The layout runs as follows. There is the 17-byte tag padded with zeros, a record count, the
    // archive name's length and its bytes without a zero. Each record then has its block length,
    // its name ended by a zero, keyA, keyB, the data length and the stored data. Every integer
    // takes 4 bytes, lowest first. "ABCD" is stored swapped, which makes 28 bytes.
    const Bytes expected = Cat({std::string_view("Quaboro_2015\0\0\0\0\0", 17), std::string_view("\x01\0\0\0", 4),
                                std::string_view("\x02\0\0\0", 4), "nm",
                                // D = 2 + (4 + 24) + 13
                                std::string_view("\x2B\0\0\0", 4), std::string_view("\\x\0", 3),
                                std::string_view("\x07\0\0\0\xFF\xFF\xFF\xFF\x1C\0\0\0", 12), "CD", SwapMarker, "AB"});
    EXPECT_EQ(archive.SaveBytes(), expected);
}

TEST(SkinArchiveFile, RoundTripsThroughBytes) {
    const SkinArchive original = ThreeRecords();
    SkinArchive loaded;
    ASSERT_TRUE(loaded.LoadBytes(original.SaveBytes()));
    EXPECT_EQ(loaded.SaveBytes(), original.SaveBytes());
    EXPECT_EQ(loaded.Name(), "default");
    // Record indexes count from 1, so index 3 is the third record added.
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.RecordData({.index = 3}), B("third"));
    EXPECT_EQ(loaded.RecordKeyB({.index = 2}), 200);

    SkinArchive empty;
    // Loading replaces everything the archive held, including its name, rather than merging
    // records.
    ASSERT_TRUE(loaded.LoadBytes(empty.SaveBytes()));
    EXPECT_EQ(loaded.Count(), 0);
    EXPECT_EQ(loaded.Name(), "");
}

TEST(SkinArchiveFile, NamesAreSavedAsTextsUpToAZeroByte) {
    SkinArchive archive;
    archive.SetName(std::string_view("ab\0cd", 5));
    // Name, keys and data read back correctly after the cut name, so the saved block stays
    // consistent with its length fields.
    archive.AddRecord(std::string_view("\\x\0y", 4), Packed("data"), 1, 2);
    SkinArchive loaded;
    ASSERT_TRUE(loaded.LoadBytes(archive.SaveBytes()));
    EXPECT_EQ(loaded.Name(), "ab");
    EXPECT_EQ(loaded.RecordName({.index = 1}), "\\x");
    EXPECT_EQ(loaded.RecordKeyB({.index = 1}), 2);
    EXPECT_EQ(loaded.RecordData({.index = 1}), B("data"));
}

TEST(SkinArchiveFile, TagIsComparedUpToItsFirstZeroByte) {
    Bytes bytes = ThreeRecords().SaveBytes();
    // The saved tag has its first zero at byte 12, so bytes 13 to 16 are never compared.
    for (int i = 13; i < 17; ++i) bytes[static_cast<size_t>(i)] = 'z';
    SkinArchive archive;
    EXPECT_TRUE(archive.LoadBytes(bytes));
    bytes[12] = 'z';  // no zero byte left in the 17-byte field
    EXPECT_FALSE(archive.LoadBytes(bytes));
}

TEST(SkinArchiveFile, DamagedBytesLeaveTheArchiveAsItWas) {
    const Bytes good = ThreeRecords().SaveBytes();
    auto with = [&](size_t at, std::string_view patch) {
        Bytes bytes = good;
        std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    // The first record's block length follows the 17-byte tag, the count, the name length and the
    // 7 bytes of "default". Its data length sits after that field, 11 bytes of name with its zero,
    // and the two keys.
    const size_t first_record = 17 + 4 + 4 + 7;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"16 bytes", Bytes(good.begin(), good.begin() + 16)},
        {"wrong tag", with(0, "quaboro")},
        {"negative count", with(17, "\xFF\xFF\xFF\xFF")},
        {"count beyond the bytes", with(17, std::string_view("\xFF\xFF\xFF\x0F", 4))},
        {"negative name length", with(21, "\xFE\xFF\xFF\xFF")},
        {"name past the end", with(21, std::string_view("\x00\x00\x01\x00", 4))},
        {"negative block length", with(first_record, "\xF0\xFF\xFF\xFF")},
        {"block past the end", with(first_record, std::string_view("\x00\x00\x01\x00", 4))},
        {"block without the name's zero", with(first_record, std::string_view("\x05\x00\x00\x00", 4))},
        {"block shorter than its fields", with(first_record, std::string_view("\x1A\x00\x00\x00", 4))},
        {"data past its block", with(first_record + 4 + 11 + 8, std::string_view("\xFF\x00\x00\x00", 4))},
        {"negative data length", with(first_record + 4 + 11 + 8, "\xFF\xFF\xFF\xFF")},
    };
    // Every prefix from 17 bytes up to one short of the full file must fail. The 16-byte case
    // above is too short even for the tag.
    for (size_t size = 17; size < good.size(); ++size) {
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size))});
    }
    // Each case starts from a one-record archive named "before" so that a partial load would show
    // as a changed name or count.
    for (const Case& c : cases) {
        SkinArchive archive;
        archive.SetName("before");
        archive.AddRecord("\\kept", Packed("kept"));
        EXPECT_FALSE(archive.LoadBytes(c.bytes)) << c.what << " " << c.bytes.size();
        EXPECT_EQ(archive.Name(), "before") << c.what;
        ASSERT_EQ(archive.Count(), 1) << c.what;
        EXPECT_EQ(archive.RecordData({.name = "\\kept"}), B("kept")) << c.what;
    }
}

class SkinArchiveOnDisk : public ::testing::Test {
  protected:
    // The folder name joins the run's random seed and the test name, so tests and runs do not
    // share files; TearDown removes it with everything in it.
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("skin-archive-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string PathOf(const char* name) const { return (m_folder / name).string(); }

    std::filesystem::path m_folder;
};

TEST_F(SkinArchiveOnDisk, SavesAndLoadsAFile) {
    const std::string path = PathOf("index.skn");
    ASSERT_TRUE(ThreeRecords().SaveFile(path));
    SkinArchive loaded;
    ASSERT_TRUE(loaded.LoadFile(path));
    EXPECT_EQ(loaded.SaveBytes(), ThreeRecords().SaveBytes());
    // Saving again truncates the longer old file.
    SkinArchive small;
    // An empty archive's file is shorter than the three-record file it overwrites; reading back
    // zero records shows no old bytes are left.
    ASSERT_TRUE(small.SaveFile(path));
    ASSERT_TRUE(loaded.LoadFile(path));
    EXPECT_EQ(loaded.Count(), 0);
}

TEST_F(SkinArchiveOnDisk, AReadOnlyFileStillLoads) {
    const std::string path = PathOf("index.skn");
    ASSERT_TRUE(ThreeRecords().SaveFile(path));
    // With only the owner's read permission set, the load must succeed by reading alone.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    SkinArchive loaded;
    EXPECT_TRUE(loaded.LoadFile(path));
    EXPECT_EQ(loaded.RecordData({.name = "\\a\\one.png"}), B("first"));
}

TEST_F(SkinArchiveOnDisk, FailuresLeaveTheArchiveAsItWas) {
    const std::string foreign = PathOf("foreign.skn");
    std::ofstream(foreign, std::ios::binary) << "not an archive at all, but long enough";
    SkinArchive archive = ThreeRecords();
    EXPECT_FALSE(archive.LoadFile(PathOf("missing.skn")));
    EXPECT_FALSE(archive.LoadFile(foreign));
    // A missing file, bytes with no valid tag and a directory all fail, and the check after them
    // finds the archive's bytes unchanged.
    EXPECT_FALSE(archive.LoadFile(m_folder.string()));  // a folder
    EXPECT_EQ(archive.SaveBytes(), ThreeRecords().SaveBytes());
    // Saving does not create the missing folder, so the save fails.
    EXPECT_FALSE(archive.SaveFile(PathOf("no-such-folder/index.skn")));
}

TEST(SkinArchiveLookup, IndexWinsThenEveryGivenCriterion) {
    const SkinArchive archive = ThreeRecords();
    // An index within 1 to Count wins over every other criterion, even a name it does not match.
    EXPECT_EQ(archive.RecordData({.index = 1, .name = "\\a\\two.png"}), B("first"));
    // Index 4 is one past the three records, so it is dropped and the name picks the first match,
    // record 2.
    EXPECT_EQ(archive.RecordData({.index = 4, .name = "\\a\\two.png"}), B("second"));  // count + 1 falls back
    EXPECT_EQ(archive.RecordData({.name = "\\a\\two.png", .keyB = 200}), B("second"));
    EXPECT_EQ(archive.RecordData({.keyA = 30, .name = "\\a\\two.png"}), B("third"));
    EXPECT_EQ(archive.RecordData({}), B("first"));
    EXPECT_EQ(archive.RecordName({.keyA = 20}), "\\a\\two.png");
    EXPECT_EQ(archive.RecordKeyA({.keyB = 200}), 20);
    EXPECT_EQ(archive.RecordKeyB({.name = "\\a\\one.png"}), 100);
    // Names compare byte for byte, case included.
    EXPECT_TRUE(archive.RecordData({.name = "\\A\\one.png"}).empty());
    // All given criteria must match one record. keyA 10 and keyB 200 belong to different records,
    // so nothing is found. A failed lookup gives -1, an empty name or empty data.
    EXPECT_EQ(archive.RecordKeyA({.keyA = 10, .keyB = 200}), -1);
    EXPECT_EQ(archive.RecordName({.keyB = 5}), "");

    // A data criterion compares with the stored (swapped) form.
    const Bytes stored = archive.SwapMarkedBytes(Packed("second"));
    EXPECT_EQ(archive.RecordKeyA({.data = stored}), 20);
    const Bytes packed = Packed("second");
    EXPECT_EQ(archive.RecordKeyA({.data = packed}), -1);

    const SkinArchive empty;
    EXPECT_EQ(empty.RecordKeyA({}), -1);
    EXPECT_EQ(empty.RecordName({}), "");
    EXPECT_TRUE(empty.RecordData({}).empty());
}

TEST(SkinArchiveLookup, RecordDataJoinsHalvesSplitAnywhere) {
    // Stored forms cut at other places than the middle still unswap, also with the 8-byte block header
    // split between the halves.
    const Bytes packed = Packed("split anywhere");
    // Cuts of 1, 3 and 8 put the marker inside or right after the 8-byte block header. The others
    // cut at the middle and one byte before the end.
    for (size_t cut : {size_t{1}, size_t{3}, size_t{8}, packed.size() / 2, packed.size() - 1}) {
        Bytes stored(packed.begin() + static_cast<std::ptrdiff_t>(cut), packed.end());
        stored.insert(stored.end(), SwapMarker.begin(), SwapMarker.end());
        stored.insert(stored.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
        SkinArchive archive;
        // CopyFrom takes the bytes as already stored, so the hand-built swapped form goes in
        // without another swap.
        archive.CopyFrom("", std::vector<SkinArchiveRecord>{{"\\r", 0, 0, stored}});
        EXPECT_EQ(archive.RecordData({.index = 1}), B("split anywhere")) << cut;
        EXPECT_EQ(archive.Unpack(archive.UnswapMarkedBytes(stored)), B("split anywhere")) << cut;
    }
}

TEST(SkinArchiveEdit, AddRecordPositions) {
    struct Case {
        int position;
        bool added;
        int index_of_new;
    };
    // Positions run from 1 to Count + 1, and the new record takes that index. 0, negative values
    // and 5 (two past the end) are refused and add nothing.
    for (auto [position, added, index_of_new] :
         {Case{0, false, 0}, {5, false, 0}, {1, true, 1}, {2, true, 2}, {4, true, 4}, {-1, false, 0}}) {
        SkinArchive archive = ThreeRecords();
        EXPECT_EQ(archive.AddRecord("\\new", Packed("new"), 0, 0, position), added) << position;
        EXPECT_EQ(archive.Count(), added ? 4 : 3) << position;
        if (added) {
            EXPECT_EQ(archive.RecordName({.index = index_of_new}), "\\new") << position;
        }
    }
    SkinArchive archive;
    archive.AddRecord("\\end");
    EXPECT_EQ(archive.Count(), 1);
    // A record added with only a name has no data, so unpacking finds nothing and RecordData
    // returns empty.
    EXPECT_TRUE(archive.RecordData({.name = "\\end"}).empty());  // no data: nothing to unpack
}

TEST(SkinArchiveEdit, SettersChangeTheRecordFound) {
    SkinArchive archive = ThreeRecords();
    EXPECT_TRUE(archive.SetRecordKeyA({.name = "\\a\\two.png"}, 21));
    EXPECT_TRUE(archive.SetRecordKeyB({.index = 1}, 101));
    // Setters find their record with the same criteria as the getters. keyA 30 picks the third
    // record even though it shares a name with the second.
    EXPECT_TRUE(archive.SetRecordName({.keyA = 30}, "\\a\\three.png"));
    EXPECT_TRUE(archive.SetRecordData({.name = "\\a\\one.png"}, Packed("replaced")));
    EXPECT_EQ(archive.RecordKeyA({.index = 2}), 21);
    EXPECT_EQ(archive.RecordKeyB({.index = 1}), 101);
    EXPECT_EQ(archive.RecordName({.index = 3}), "\\a\\three.png");
    EXPECT_EQ(archive.RecordData({.index = 1}), B("replaced"));

    // A setter whose lookup finds nothing returns false, and the saved bytes show no record
    // changed. An empty archive refuses any setter.
    const Bytes before = archive.SaveBytes();
    EXPECT_FALSE(archive.SetRecordKeyA({.name = "\\none"}, 1));
    EXPECT_FALSE(archive.SetRecordName({.keyB = 9}, "x"));
    EXPECT_FALSE(archive.SetRecordKeyB({.keyA = 9}, 1));
    EXPECT_FALSE(archive.SetRecordData({.name = "\\none"}, Packed("x")));
    EXPECT_FALSE(SkinArchive().SetRecordKeyA({}, 1));
    EXPECT_EQ(archive.SaveBytes(), before);
}

TEST(SkinArchiveEdit, CopyFromTakesDeepCopiesAsStored) {
    const SkinArchive source = ThreeRecords();
    std::vector<SkinArchiveRecord> records = {{"\\r", 1, 2, source.SwapMarkedBytes(Packed("data"))}};
    SkinArchive copy = ThreeRecords();
    copy.CopyFrom("copied", records);
    // The archive kept its own copy of the data, so clearing the caller's vector afterwards
    // changes nothing it reads.
    records[0].data.clear();
    EXPECT_EQ(copy.Name(), "copied");
    EXPECT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.RecordData({.keyA = 1}), B("data"));
    // CopyFrom with a name alone replaces the records with none.
    copy.CopyFrom("none");
    EXPECT_EQ(copy.Count(), 0);
}

}  // namespace
