// APEv2 tags, Ogg Vorbis comments and FLAC blocks built from bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TagFileBytes.h"
#include "TagTestUtil.h"
#include "library/tags/ApeTag.h"
#include "library/tags/FlacTags.h"
#include "library/tags/OggTags.h"
#include "library/tags/ReadTags.h"

namespace orvo::tags {
namespace {

using test::Ansi;
using test::ApeFooter;
using test::ApeItem;
using test::ApeTag;
using test::FlacBlock;
using test::FlacComments;
using test::kIdentification;
using test::Le32;
using test::OggPage;
using test::OggStream;
using test::VorbisComments;
using namespace std::string_literals;

// A bare trailer of 3 + 124 + 1 = 128 bytes: "TAG", 124 zero bytes and a final 0xFF byte. It is
// placed after an APE tag to show that the APE footer is looked for just before such a trailer as
// well as at the very end.
const std::string kId3v1 = "TAG" + std::string(124, '\0') + "\xFF";

// Two items, "TITLE" and "Title", name the same field. The later "later" wins, so key matching
// ignores case and later items overwrite earlier ones, while the item list keeps all six in file
// order with their keys as written, binary cover value included.
TEST(ApeTag, ItemsByKeyInAnyCase) {
    const std::string items = ApeItem("TITLE", "仿東乗") + ApeItem("artist", "A") + ApeItem("Album", "B") +
                              ApeItem("Title", "later") + ApeItem("Cover Art (Front)", "x\0\xFF\xD8"s) +
                              ApeItem("Year", "2001");
    // The tag follows some leading bytes, so the reader has to find it from the footer at the end
    // of the file and not from the start.
    const std::string file = "audio" + ApeTag(items, 6);
    MemorySource source(file);
    TagInfo info;
    // Seeded so that the check below can tell a record that is reset from one that is only written
    // into. The FLAC test further down expects the opposite behaviour.
    info.genre = "stale";
    std::vector<TagItem> list;
    ASSERT_TRUE(ReadApeTag(source, &info, &list));
    EXPECT_EQ(info.title, "later");
    EXPECT_EQ(info.artist, "A");
    EXPECT_EQ(info.album, "B");
    EXPECT_EQ(info.year, "2001");
    EXPECT_EQ(info.genre, "");  // the record is replaced
    ASSERT_EQ(list.size(), 6u);
    // List values go through Ansi like the record fields, so item text is converted to the code
    // page too.
    EXPECT_EQ(list[0], (TagItem{"TITLE", Ansi("仿東乗")}));
    EXPECT_EQ(list[4].key, "Cover Art (Front)");
}

TEST(ApeTag, FooterAtTheEndOrBeforeAnId3v1Trailer) {
    const std::string tag = ApeTag(ApeItem("Title", "t"));
    struct Case {
        const char* what;
        std::string file;
        bool found;
    };
    // Any bytes between the tag and the end, other than an ID3v1 trailer, hide the footer, as
    // "LYRICS200" shows. The eight bytes "APETAGEX" alone are shorter than a footer and are not
    // taken for one.
    const Case cases[] = {
        {"at the end", "audio" + tag, true},
        {"before ID3v1", "audio" + tag + kId3v1, true},
        {"version 1000", "audio" + ApeTag(ApeItem("Title", "t"), 1, 1000), true},
        {"followed by other data", "audio" + tag + "LYRICS200", false},
        {"shorter than a footer", "APETAGEX", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        MemorySource source(c.file);
        TagInfo info;
        EXPECT_EQ(ReadApeTag(source, &info), c.found) << c.what;
        // A tag that is not found leaves the title empty, so no partial read is seen.
        EXPECT_EQ(info.title, c.found ? "t" : "") << c.what;
    }
}

TEST(ApeTag, DamagedItemsKeepWhatCameBefore) {
    const std::string good = ApeItem("Title", "t");
    struct Case {
        const char* what;
        std::string file;
    };
    // Each case has a good Title item first and damage after it. The cases are a value size of
    // 0xFFFFFFF0 and a 300-byte key with no terminator, then a hand-built 32-byte footer (version
    // 2000, size 0x7FFFFFFF, one item, 12 zero bytes). The last overwrites bytes 12 to 15 of a
    // footer, the tag size, with 3, below the footer's own length.
    const Case cases[] = {
        {"value size beyond the tag", ApeTag(good + Le32(0xFFFFFFF0) + Le32(0) + "Artist\0xx"s, 2)},
        {"key without an end", ApeTag(good + Le32(1) + Le32(0) + std::string(300, 'k'), 2)},
        {"tag size beyond the file",
         good + "APETAGEX" + Le32(2000) + Le32(0x7FFFFFFF) + Le32(1) + std::string(12, '\0')},
        {"tag size below a footer", good + ApeFooter(0, 1).replace(12, 4, Le32(3))},
    };
    for (const Case& c : cases) {
        MemorySource source(c.file);
        TagInfo info;
        // Damage still counts as a found tag, and nothing past the damaged point reaches the
        // artist.
        EXPECT_TRUE(ReadApeTag(source, &info)) << c.what;
        EXPECT_EQ(info.artist, "") << c.what;
    }
    // The first case is read again to confirm that the item before the damage was kept.
    MemorySource source(cases[0].file);
    TagInfo info;
    ReadApeTag(source, &info);
    EXPECT_EQ(info.title, "t");
}

// ---- Ogg --------------------------------------------------------------------------------------

TagInfo ReadOgg(const std::string& file, bool* ok = nullptr, std::vector<TagItem>* items = nullptr) {
    MemorySource source(file);
    TagInfo info;
    // The optional out-pointer lets each caller check the found flag or skip it.
    const bool found = ReadOggTags(source, &info, items);
    if (ok) *ok = found;
    return info;
}

TEST(OggTags, CommentsByKeyWithDateAndTrackNumber) {
    // "TITLE=a=b" splits at the first '=' only, keys match in any case, DATE fills the year and
    // "Lyrics" the lyrics. A comment with no '=' is still listed as an item with an empty key,
    // giving eight items for eight comments.
    const std::vector<std::string> comments = {"TITLE=a=b", "artist=仿東乗", "ALBUM=Al",       "GENRE=Jazz",
                                               "DATE=2019", "TRACKNUMBER=9", "no equals sign", "Lyrics=la"};
    std::vector<TagItem> items;
    // The third packet, "setup", completes the three-packet Vorbis header sequence after the
    // identification and comment packets.
    const TagInfo info = ReadOgg(OggStream({kIdentification, VorbisComments(comments), "setup"}), nullptr, &items);
    EXPECT_EQ(info.title, "a=b");
    EXPECT_EQ(info.artist, Ansi("仿東乗"));
    EXPECT_EQ(info.album, "Al");
    EXPECT_EQ(info.genre, "Jazz");
    EXPECT_EQ(info.year, "2019");
    EXPECT_EQ(info.track, "9");
    EXPECT_EQ(info.lyrics, "la");
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[6], (TagItem{"", "no equals sign"}));
}

TEST(OggTags, CommentHeaderOverSeveralPages) {
    // A 1000-byte description first: with 2 segments a page, the title lies three pages on.
    const std::string packet = VorbisComments({"DESCRIPTION=" + std::string(1000, 'd'), "TITLE=after"});
    // The comment packet has to be joined across page boundaries before its second comment can be
    // parsed.
    const TagInfo info = ReadOgg(OggStream({kIdentification, packet}, 2));
    EXPECT_EQ(info.title, "after");

    // Pages of another stream between them are stepped over.
    const std::string first = OggStream({kIdentification}, 255, 7);
    const std::string other = OggPage(8, 0, {5}, "other");
    const std::string rest = OggStream({VorbisComments({"TITLE=t"})}, 255, 7);
    EXPECT_EQ(ReadOgg(first + other + rest).title, "t");
}

TEST(OggTags, OtherCodecsAndDamage) {
    struct Case {
        const char* what;
        std::string file;
        bool found;
        const char* title;
    };
    const std::string comments = VorbisComments({"TITLE=t", "ARTIST=a"});
    const std::string cut = OggStream({kIdentification, comments});
    // Only Vorbis comments count: an Opus stream, non-Ogg bytes and an empty file all report not
    // found. Cutting 4 bytes from the end lands inside "ARTIST=a" and keeps the title. A comment
    // length of 0xFFFFFF00 stops the walk after TITLE. A vendor length of 0xFFFFFFFF stops it
    // before any comment, so the header is found but the title stays empty.
    const Case cases[] = {
        {"Opus", OggStream({"OpusHead" + std::string(11, '\0'), "OpusTags" + Le32(0) + Le32(0)}), false, ""},
        {"not Ogg", "RIFF" + std::string(100, '\0'), false, ""},
        {"empty", "", false, ""},
        {"cut inside the second comment", cut.substr(0, cut.size() - 4), true, "t"},
        {"comment length beyond the packet",
         OggStream({kIdentification, VorbisComments({"TITLE=t"}) + Le32(0xFFFFFF00) + "x"}), true, "t"},
        {"vendor length beyond the packet", OggStream({kIdentification, "\x03vorbis" + Le32(0xFFFFFFFF) + "TITLE=t"}),
         true, ""},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const TagInfo info = ReadOgg(c.file, &ok);
        EXPECT_EQ(ok, c.found) << c.what;
        EXPECT_EQ(info.title, c.title) << c.what;
    }
}

// ---- FLAC -------------------------------------------------------------------------------------

std::string FlacPicture(std::string_view mime, std::string_view data) {
    // Lays out a FLAC PICTURE body, big-endian: picture type 3, then the MIME length and MIME
    // text, an empty description, 16 zero bytes for width, height, depth and colour count, and
    // finally the data length and data.
    return test::Be32(3) + test::Be32(static_cast<uint32_t>(mime.size())) + std::string(mime) + test::Be32(0) +
           std::string(16, '\0') + test::Be32(static_cast<uint32_t>(data.size())) + std::string(data);
}

// STREAMINFO is block type 0 with a 34-byte body, here all zero because only the tags are read.
const std::string kStreamInfo = FlacBlock(0, std::string(34, '\0'));
const std::string kPng = "\x89PNG\r\n\x1A\n-png-";

TEST(FlacTags, CommentsAndPicture) {
    // "Tracknumber" matches TRACKNUMBER in any case. "Year=x" comes after DATE yet the year stays
    // "2016", so YEAR is not a year key here. The block built with true is the last one before the
    // frame bytes, which the reader must not walk into.
    const std::string file = "fLaC" + kStreamInfo + FlacBlock(1, "") +  // an empty padding block
                             FlacBlock(4, FlacComments({"TITLE=t", "DATE=2016", "Tracknumber=5", "Year=x"}, 4)) +
                             FlacBlock(6, FlacPicture("image/png", kPng), true) + "\xFF\xF8 audio frames";
    MemorySource source(file);
    TagInfo info;
    // Unlike the APE reader, this reader writes into the record, so a field it has no value for
    // keeps its old value.
    info.genre = "kept";
    TagBytes picture;
    std::vector<TagItem> items;
    ASSERT_TRUE(ReadFlacTags(source, &info, &items, &picture));
    EXPECT_EQ(info.title, "t");
    EXPECT_EQ(info.year, "2016");
    EXPECT_EQ(info.track, "5");
    EXPECT_EQ(info.genre, "kept");  // written into the record, not replacing it
    EXPECT_EQ(items.size(), 4u);
    EXPECT_EQ(std::string(picture.begin(), picture.end()), kPng);

    // A picture block without a MIME type leaves the picture alone.
    const std::string no_mime = "fLaC" + FlacBlock(6, "\0\0\0\x03no mime"s + kPng, true);
    MemorySource other(no_mime);
    EXPECT_TRUE(ReadFlacTags(other, &info, nullptr, &picture));
    EXPECT_EQ(std::string(picture.begin(), picture.end()), kPng);
}

TEST(FlacTags, EveryBlockIsLeftAtItsEnd) {
    // The comment block claims more comments than it holds and its last length runs past it;
    // the next block must still be found at the block's end.
    const std::string comments = FlacComments({"TITLE=t"}, 9) + Le32(50) + "ARTIST=";
    const std::string file =
        "fLaC" + FlacBlock(4, comments) + FlacBlock(4, FlacComments({"ALBUM=al"}, 1), true) + std::string(60, 'z');
    MemorySource source(file);
    TagInfo info;
    ASSERT_TRUE(ReadFlacTags(source, &info));
    EXPECT_EQ(info.title, "t");
    EXPECT_EQ(info.artist, "");
    EXPECT_EQ(info.album, "al");

    // Damage: an ID3v2 tag before the marker, a block length past the end, a cut header.
    struct Case {
        const char* what;
        std::string file;
        bool found;
    };
    // The marker has to come first, so a leading ID3v2 tag means not found. Setting header bytes 1
    // to 3 to FF FF FF gives the block the largest 24-bit length. Once the marker is seen, both
    // damaged layouts still count as found.
    const Case cases[] = {
        {"ID3v2 first", "ID3\x03\0\0\0\0\0\0fLaC"s + kStreamInfo, false},
        {"length past the end", "fLaC" + FlacBlock(4, FlacComments({"TITLE=t"}, 1)).replace(1, 3, "\xFF\xFF\xFF"),
         true},
        {"cut header", "fLaC\x04\x00"s, true},
    };
    for (const Case& c : cases) {
        MemorySource s(c.file);
        TagInfo i;
        EXPECT_EQ(ReadFlacTags(s, &i), c.found) << c.what;
    }
}

// Dispatch goes by extension, in any case, with .oga and .fla accepted beside .ogg and .flac. One
// record is reused across calls, so each call must overwrite the title. The final check, against a
// default TagInfo, shows that a mismatched file clears the record while ReadTags still returns
// true.
TEST(FreeFormTags, ReadTagsDispatch) {
    test::ScratchFolder folder;
    const std::string ogg = OggStream({kIdentification, VorbisComments({"TITLE=ogg"})});
    const std::string flac = "fLaC" + FlacBlock(4, FlacComments({"TITLE=flac"}, 1), true);
    TagInfo info;
    for (const char* name : {"a.ogg", "a.OGA"}) {
        EXPECT_TRUE(ReadTags(folder.Write(name, ogg), info));
        EXPECT_EQ(info.title, "ogg") << name;
    }
    for (const char* name : {"a.flac", "a.fla"}) {
        EXPECT_TRUE(ReadTags(folder.Write(name, flac), info));
        EXPECT_EQ(info.title, "flac") << name;
    }
    // An extension that lies about the content gives an empty record.
    EXPECT_TRUE(ReadTags(folder.Write("lies.flac", ogg), info));
    EXPECT_EQ(info, TagInfo());
}

}  // namespace
}  // namespace orvo::tags
