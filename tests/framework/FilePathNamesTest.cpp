/*
 * Pins the path-splitting helpers to a table of paths, and the lyrics-path helper to pairs of song
 * and lyrics paths. Each table row is checked against every helper it names, and SCOPED_TRACE
 * names the failing path.
 */
#include "framework/FilePathNames.h"

#include <gtest/gtest.h>

namespace {

TEST(FilePathNamesTest, SplitsAtSlashesAndDotsStepsOverTwoByteCharacters) {
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        const char* without;
    };
    // When no dot is found, the extension is the whole path and the name without extension is
    // empty, as with "README", a trailing dot and "/music/". The cut falls at the path's last dot
    // even when a separator follows it, so "/x.y/song" splits into "/x" and "y/song".
    const Case cases[] = {
        {"/music/song.mp3", "song.mp3", "mp3", "/music/song"},
        {"C:\\Music\\a.b.flac", "a.b.flac", "flac", "C:\\Music\\a.b"},
        {"README", "README", "README", ""},
        {"name.", "name.", "name.", ""},
        {"/x.y/song", "song", "y/song", "/x"},
        {"/music/Title: Live.mp3", "Title: Live.mp3", "mp3", "/music/Title: Live"},
        {"", "", "", ""},
        {"/music/", "", "/music/", ""},
        // "\xD5\x5C" is one GBK character whose trail byte is "\": never a separator.
        {"/m/\xD5\x5C.mp3", "\xD5\x5C.mp3", "mp3", "/m/\xD5\x5C"},
        // A trail byte 0x2E cannot occur in GBK, but a four-byte GB18030 character is stepped over whole.
        {"/m/\x81\x30\x81\x30", "\x81\x30\x81\x30", "/m/\x81\x30\x81\x30", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileNameOfPath(c.path), c.name);
        EXPECT_EQ(FileExtension(c.path), c.extension);
        EXPECT_EQ(FileNameWithoutExtension(c.path), c.without);
    }
}

}  // namespace

TEST(FilePathNamesTest, TheLyricsFileBesideASongTakesOnlyTheFileNamesDot) {
    struct Case {
        const char* song;
        const char* lyrics;
    };
    // Only a dot after the last separator is replaced, and a leading dot of the file name is kept,
    // so "/x.y/song" and "/m/.hidden" just gain ".lrc". Relative paths, URLs, empty input and a
    // path ending in a separator all give an empty string.
    for (const auto& [song, lyrics] : {Case{"/m/a.mp3", "/m/a.lrc"},
                                       {"/x.y/song", "/x.y/song.lrc"},
                                       {"/m/song.mp3.flac", "/m/song.mp3.lrc"},
                                       {"/m/.hidden", "/m/.hidden.lrc"},
                                       {"C:\\m\\a.mp3", "C:\\m\\a.lrc"},
                                       {"\\\\server\\a.wma", "\\\\server\\a.lrc"},
                                       {"a.mp3", ""},
                                       {"../a.mp3", ""},
                                       {"", ""},
                                       {"http://host/a.mp3", ""},
                                       {"/m/", ""}}) {
        EXPECT_EQ(LyricsPathBesideSong(song), lyrics) << song;
    }
}
