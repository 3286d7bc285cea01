// Zero-length reads through the byte sources and cursors, and the empty blocks, atoms and frames of
// each format that lead the readers to them: nothing is copied, no source is handed a null buffer, and
// the walk goes on. (The empty buffer a zero-length read fills has a null data(); a copy to it is
// undefined even for no bytes, which the sanitizer build of these tests reports.)
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TagFileBytes.h"
#include "TagTestUtil.h"
#include "library/tags/FileSource.h"
#include "library/tags/FlacTags.h"
#include "library/tags/Id3Tags.h"
#include "library/tags/Mp4Tags.h"
#include "library/tags/TagText.h"

namespace orvo::tags {
namespace {

using namespace test;

// A source that passes reads on and counts those handed a null buffer or no bytes to copy.
class WatchingSource final : public ByteSource {
  public:
    explicit WatchingSource(ByteSource& inner) : m_inner(inner) {}
    uint64_t Size() const override { return m_inner.Size(); }
    size_t ReadAt(uint64_t offset, void* out, size_t count) override {
        if (out == nullptr) ++m_null_buffers;
        if (count == 0) ++m_empty_reads;
        return m_inner.ReadAt(offset, out, count);
    }
    int NullBuffers() const { return m_null_buffers; }
    int EmptyReads() const { return m_empty_reads; }

  private:
    ByteSource& m_inner;
    int m_null_buffers = 0;
    int m_empty_reads = 0;
};

TEST(ByteSource, ZeroLengthReadsCopyNothing) {
    const std::string bytes = "0123456789";
    ScratchFolder folder;
    const std::string path = folder.Write("ten.bin", bytes);
    for (const uint64_t at : {uint64_t{0}, uint64_t{4}, uint64_t{10}}) {
        SCOPED_TRACE(at);
        MemorySource memory(bytes);
        auto file = FileSource::Open(path);
        ASSERT_NE(file, nullptr);
        for (ByteSource* inner : {static_cast<ByteSource*>(&memory), static_cast<ByteSource*>(file.get())}) {
            WatchingSource source(*inner);
            EXPECT_EQ(source.ReadAt(at, nullptr, 0), 0u);
            SourceCursor cursor(source);
            cursor.Seek(at);
            std::vector<uint8_t> block;  // never allocated: data() is null
            std::string text = "old";
            EXPECT_TRUE(cursor.Read(nullptr, 0));
            EXPECT_TRUE(cursor.Bytes(0, block));
            EXPECT_TRUE(cursor.Bytes(0, text));
            EXPECT_TRUE(block.empty());
            EXPECT_TRUE(text.empty());
            EXPECT_EQ(cursor.Pos(), at);
            EXPECT_EQ(cursor.TakeUpTo(0), "");
            // The one direct read above is the only one a source saw with nothing to copy.
            EXPECT_EQ(source.NullBuffers(), 1);
            EXPECT_EQ(source.EmptyReads(), 1);
            // A read after them still gives the bytes where the cursor is.
            EXPECT_EQ(cursor.TakeUpTo(3), bytes.substr(at, 3));
        }
    }
    // A source over no bytes at all.
    MemorySource empty{std::string_view()};
    SourceCursor cursor(empty);
    std::vector<uint8_t> block;
    EXPECT_TRUE(cursor.Bytes(0, block));
    EXPECT_FALSE(cursor.Bytes(1, block));
    EXPECT_TRUE(cursor.AtEnd());
}

const std::string kPng = "\x89PNG\r\n\x1a\nrest of the picture";

std::string FlacPicture(std::string_view image) {
    return Be32(3) + Be32(9) + "image/png" + Be32(0) + Be32(1) + Be32(1) + Be32(24) + Be32(0) +
           Be32(static_cast<uint32_t>(image.size())) + std::string(image);
}

std::string Id3v4Frame(std::string_view id, std::string_view body, uint32_t size) {
    return std::string(id) + Synchsafe(size) + std::string("\0\0", 2) + std::string(body);
}

using Read = std::function<void(ByteSource&, TagInfo&, TagBytes&)>;

struct EmptyHolder {
    const char* name;
    std::string file;
    Read read;
    const char* title;
    bool picture;  // a picture after the empty holder is still found
};

TEST(ByteSource, EmptyPictureHoldersAreSteppedOver) {
    const Read flac = [](ByteSource& s, TagInfo& i, TagBytes& p) { ReadFlacTags(s, &i, nullptr, &p); };
    const Read mp4 = [](ByteSource& s, TagInfo& i, TagBytes& p) { ReadMp4Tags(s, &i, nullptr, nullptr, &p); };
    const Read id3 = [](ByteSource& s, TagInfo& i, TagBytes& p) { ReadId3v2(s, i, &p); };
    const std::string comments = FlacBlock(4, FlacComments({"TITLE=T"}, 1));
    const std::string title_frame = Id3v4Frame("TIT2", std::string("\0T", 2), 2);
    const EmptyHolder cases[] = {
        {"FLAC picture block of no bytes",
         "fLaC" + FlacBlock(0, std::string(34, '\0')) + FlacBlock(6, "") + comments +
             FlacBlock(6, FlacPicture(kPng), true),
         flac, "T", true},
        // A picture block that says it holds nothing, before the picture it stands for: the walk reads
        // the picture's bytes as blocks.
        {"FLAC picture block shorter than its picture",
         "fLaC" + FlacBlock(0, std::string(34, '\0')) + comments + FlacBlock(6, "") + FlacPicture(kPng), flac, "T",
         false},
        {"MP4 cover item of no bytes",
         Mp4File(Atom("covr", "") + Atom("\xA9nam", Data(1, "T")) + Atom("covr", Data(14, kPng))), mp4, "T", true},
        {"ID3v2 picture frame header ending the file",
         "ID3\x04\0\0"s + Synchsafe(4096) + title_frame + Id3v4Frame("APIC", "", 100), id3, "T", false},
    };
    for (const EmptyHolder& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource memory(c.file);
        WatchingSource source(memory);
        TagInfo info;
        TagBytes picture;
        c.read(source, info, picture);
        EXPECT_EQ(source.NullBuffers(), 0);
        EXPECT_EQ(source.EmptyReads(), 0);
        EXPECT_EQ(info.title, c.title);
        if (c.picture) {
            EXPECT_EQ(std::string(BytesAsText(picture)), kPng);
        } else {
            EXPECT_TRUE(picture.empty());
        }
    }
}

}  // namespace
}  // namespace orvo::tags
