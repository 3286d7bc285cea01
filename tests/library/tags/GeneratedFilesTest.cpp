// Files written by ffmpeg, mutagen and metaflac (make_tag_files.py): the expected values are what
// that script wrote.
#include <gtest/gtest.h>

#include <string>

#include "GeneratedFiles.h"
#include "TagTestUtil.h"
#include "library/tags/ReadTags.h"

namespace orvo::tags {
namespace {

using test::Ansi;
using test::GeneratedFiles;

std::string Lyrics() {
    std::string text;
    for (int i = 1; i <= 12; ++i) {
        if (i > 1) text += "\n";
        text += "第" + std::to_string(i) + "行 仿東乗 line " + std::to_string(i);
    }
    return Ansi(text);
}

std::string LongTitle() {
    std::string text = "仿東乗 廿忿 \U0001F3B5 ";
    for (int i = 0; i < 6; ++i) text += "long title ";
    return Ansi(text);
}

// All eight texts in the order title, artist, album, year, genre, comment, track, lyrics (UTF-8).
TagInfo Expect(const char* title, const char* artist, const char* album, const char* year, const char* genre,
               const char* comment, const char* track, std::string lyrics = "") {
    TagInfo t;
    t.title = Ansi(title);
    t.artist = Ansi(artist);
    t.album = Ansi(album);
    t.year = Ansi(year);
    t.genre = Ansi(genre);
    t.comment = Ansi(comment);
    t.track = Ansi(track);
    t.lyrics = std::move(lyrics);
    return t;
}

void ExpectTags(const TagInfo& got, const TagInfo& want, const std::string& file) {
    EXPECT_EQ(got.title, want.title) << file;
    EXPECT_EQ(got.artist, want.artist) << file;
    EXPECT_EQ(got.album, want.album) << file;
    EXPECT_EQ(got.year, want.year) << file;
    EXPECT_EQ(got.genre, want.genre) << file;
    EXPECT_EQ(got.comment, want.comment) << file;
    EXPECT_EQ(got.track, want.track) << file;
    EXPECT_EQ(got.lyrics, want.lyrics) << file;
}

bool IsPng(const TagBytes& b) {
    const std::string s(b.begin(), b.end());
    return s.size() > 16 && s.compare(0, 4, "\x89PNG") == 0 && s.compare(s.size() - 8, 8, "IEND\xAE\x42\x60\x82") == 0;
}

struct FileCase {
    const char* name;
    TagInfo expected;
};

void CheckFiles(const std::vector<FileCase>& cases) {
    ASSERT_FALSE(GeneratedFiles::Folder().empty()) << "make_tag_files.py failed";
    for (const FileCase& c : cases) {
        TagInfo info;
        EXPECT_TRUE(ReadTags(GeneratedFiles::Path(c.name), info)) << c.name;
        ExpectTags(info, c.expected, c.name);
    }
}

TEST(GeneratedFiles, Mp3) {
    CheckFiles({
        // ffmpeg keeps the comment in a TXXX frame, which is not read.
        {"ffmpeg-v23.mp3", Expect("仿東乗", "歌手 Singer", "专辑", "2020", "Pop", "", "4/10")},
        {"ffmpeg-v24.mp3", Expect("仿東乗", "歌手 Singer", "专辑", "2020", "Pop", "", "4/10")},
        // APEv2 title, then the GBK ID3v2.3 frames, then the ID3v1 trailer.
        {"歌曲-東乗-gbk.mp3", Expect("APE标题", "東乗歌手", "v1 专辑", "1999", "Rock", "好听", "7")},
    });
}

TEST(GeneratedFiles, Mp3Version4WithUtf16AndPicture) {
    ASSERT_FALSE(GeneratedFiles::Folder().empty());
    TagInfo info;
    TagBytes picture;
    ASSERT_TRUE(ReadTags(GeneratedFiles::Path("mutagen-v24.mp3"), info, picture, true));
    TagInfo want = Expect("", "歌手 Singer", "專輯 Album", "2021", "(13)", "评论 comment", "3/12", Lyrics());
    want.title = LongTitle();
    ExpectTags(info, want, "mutagen-v24.mp3");
    EXPECT_TRUE(IsPng(picture));
}

TEST(GeneratedFiles, Ape) {
    CheckFiles({
        {"apev2.wav", Expect("仿東乗", "歌手", "专辑 APE", "2017", "Rock", "评论", "2/9", Lyrics())},
    });
}

TEST(GeneratedFiles, OggAndFlac) {
    // ffmpeg writes the comment as DESCRIPTION, which is not read.
    const TagInfo ffmpeg = Expect("仿東乗", "歌手 Singer", "专辑", "2020", "Pop", "", "4/10");
    CheckFiles({
        {"ffmpeg.ogg", ffmpeg},
        {"ffmpeg.flac", ffmpeg},
        // The fields follow a 120,000-byte description, pages after the header's first page.
        {"multipage.ogg", Expect("仿東乗 after the page", "歌手", "专辑", "2019", "Jazz", "a=b", "9", Lyrics())},
        {"歌曲-仿東乗.flac", Expect("仿東乗", "歌手", "专辑 FLAC", "2016", "Blues", "评论", "5", Lyrics())},
    });
}

TEST(GeneratedFiles, FlacPictures) {
    ASSERT_FALSE(GeneratedFiles::Folder().empty());
    TagInfo info;
    TagBytes picture;
    ASSERT_TRUE(ReadTags(GeneratedFiles::Path("歌曲-仿東乗.flac"), info, picture, true));
    EXPECT_TRUE(IsPng(picture));
    ASSERT_TRUE(ReadTags(GeneratedFiles::Path("mutagen.flac"), info, picture, true));
    EXPECT_EQ(info.title, "Mutagen FLAC");
    ASSERT_EQ(picture.size(), 77u);
    EXPECT_EQ(picture[0], 0xFF);
    EXPECT_EQ(picture[1], 0xD8);
    EXPECT_EQ(picture[76], 0xD9);
}

TEST(GeneratedFiles, WmaAndMp4) {
    CheckFiles({
        // ffmpeg stores the date and the comment as attributes "date" and "Description", not read.
        {"ffmpeg.wma", Expect("仿東乗", "歌手 Singer", "专辑", "", "Pop", "", "4/10")},
        {"mutagen.wma", Expect("仿東乗", "歌手", "专辑 WMA", "2015", "Jazz", "评论", "5", Lyrics())},
        {"ffmpeg.m4a", Expect("仿東乗", "歌手 Singer", "专辑", "2020", "Pop", "评论", "4")},
        {"mutagen.m4a", Expect("仿東乗", "歌手", "专辑 MP4", "2018", "Classical", "评论", "3", Lyrics())},
    });
    for (const char* name : {"mutagen.wma", "mutagen.m4a"}) {
        TagInfo info;
        TagBytes picture;
        ASSERT_TRUE(ReadTags(GeneratedFiles::Path(name), info, picture, true));
        EXPECT_TRUE(IsPng(picture)) << name;
    }
}

}  // namespace
}  // namespace orvo::tags
