// Text values longer than the text cap in every tag format, read from files: the long value is
// stepped over without its bytes being read, and the fields around it are read as usual. The cap is
// on the text itself, whatever the format keeps beside it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TagFileBytes.h"
#include "TagTestUtil.h"
#include "library/tags/ApeTag.h"
#include "library/tags/FileSource.h"
#include "library/tags/FlacTags.h"
#include "library/tags/Id3Tags.h"
#include "library/tags/Mp4Tags.h"
#include "library/tags/OggTags.h"

namespace orvo::tags {
namespace {

using namespace test;

// A source that counts the bytes a reader asks for.
class CountingSource final : public ByteSource {
  public:
    explicit CountingSource(ByteSource& inner) : m_inner(inner) {}
    uint64_t Size() const override { return m_inner.Size(); }
    size_t ReadAt(uint64_t offset, void* out, size_t count) override {
        m_asked += count;
        return m_inner.ReadAt(offset, out, count);
    }
    uint64_t Asked() const { return m_asked; }

  private:
    ByteSource& m_inner;
    uint64_t m_asked = 0;
};

using Reader = std::function<void(ByteSource&, TagInfo&, std::vector<TagItem>*)>;

struct Format {
    const char* name;
    std::string (*make)(const std::string& title);
    Reader read;
    bool has_items;  // the reader can hand back every item
};

const Format kFormats[] = {
    {"ID3v2", Id3v2FileWithTitle, [](ByteSource& s, TagInfo& i, std::vector<TagItem>*) { ReadId3v2(s, i, nullptr); },
     false},
    {"APEv2", ApeFileWithTitle,
     [](ByteSource& s, TagInfo& i, std::vector<TagItem>* items) { ReadApeTag(s, &i, items); }, true},
    {"Ogg", OggFileWithTitle, [](ByteSource& s, TagInfo& i, std::vector<TagItem>* items) { ReadOggTags(s, &i, items); },
     true},
    {"FLAC", FlacFileWithTitle,
     [](ByteSource& s, TagInfo& i, std::vector<TagItem>* items) { ReadFlacTags(s, &i, items, nullptr); }, true},
    {"MP4", Mp4FileWithTitle,
     [](ByteSource& s, TagInfo& i, std::vector<TagItem>*) { ReadMp4Tags(s, &i, nullptr, nullptr, nullptr); }, false},
};

TEST(LongValues, SteppedOverInEveryFormatWithTheOtherFieldsRead) {
    const auto& formats = kFormats;
    // 16 MB (as much as a FLAC block holds) is over the cap; 1 MB is within it.
    const std::string over(16'000'000, 't');
    const std::string within(1'000'000, 't');
    ScratchFolder folder;
    for (const Format& format : formats) {
        for (const std::string* title : {&over, &within}) {
            const std::string path = folder.Write(format.name, format.make(*title));
            for (const bool want_items : {false, true}) {
                if (want_items && !format.has_items) continue;
                SCOPED_TRACE(std::string(format.name) + (title == &over ? " over" : " within") +
                             (want_items ? " with items" : ""));
                auto file = FileSource::Open(path);
                ASSERT_TRUE(file);
                CountingSource source(*file);
                TagInfo info;
                std::vector<TagItem> items;
                format.read(source, info, want_items ? &items : nullptr);
                EXPECT_EQ(info.artist, "A");
                EXPECT_EQ(info.album, "B");
                // Sizes, not the texts: a failure should not print megabytes.
                if (title == &over) {
                    EXPECT_EQ(info.title.size(), 0u);
                    EXPECT_LT(source.Asked(), 1u << 20);
                } else {
                    EXPECT_EQ(info.title.size(), within.size());
                    EXPECT_TRUE(info.title == within);
                }
                if (want_items) {
                    EXPECT_EQ(items.size(), title == &over ? 2u : 3u);
                }
            }
        }
    }
}

// A title of exactly the cap is read and one a byte longer is left out, in every format alike: the
// encoding byte, the "TITLE=" key or the data atom's header around it do not count.
TEST(LongValues, TheCapIsOnTheTextTheSameInEveryFormat) {
    const std::string at_cap(kMaxTextBytes, 't');
    const std::string over_cap(kMaxTextBytes + 1, 't');
    for (const Format& format : kFormats) {
        for (const std::string* title : {&at_cap, &over_cap}) {
            SCOPED_TRACE(std::string(format.name) + " title of " + std::to_string(title->size()) + " bytes");
            const std::string bytes = format.make(*title);
            MemorySource source(bytes);
            TagInfo info;
            format.read(source, info, nullptr);
            EXPECT_EQ(info.artist, "A");
            EXPECT_EQ(info.album, "B");
            // Sizes, not the texts: a failure should not print megabytes.
            EXPECT_EQ(info.title.size(), title == &at_cap ? at_cap.size() : 0u);
        }
    }
}

}  // namespace
}  // namespace orvo::tags
