#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "TempFolder.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/FolderLock.h"

namespace fs = std::filesystem;
using orvo::testing::TempFolder;

namespace {

// Every name FindFirstFileA/FindNextFileA give for the pattern, sorted; empty when the first fails.
std::set<std::string> Find(const std::string& pattern, DWORD* first_error = nullptr) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data{};
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (first_error) *first_error = GetLastError();
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        names.insert(data.cFileName);
    } while (FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
}

class FindFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"a.mp3", "B.MP3", "c.mp3.txt", "readme", "x.wave", "x.wav", "ab.flac", "cod_midi.so",
                                 "cod_x.dll", "Player"}) {
            m_dir.Write(name, "data");
        }
        m_dir.Write("\xE9\x9F\xB3.mp3", "12345");  // 音.mp3 on disk
        fs::create_directory(m_dir / "Sub");
    }
    TempFolder m_dir;
};

TEST_F(FindFileTest, MasksMatchWithoutRegardToCase) {
    using Names = std::set<std::string>;
    struct Case {
        const char* mask;
        Names names;
    };
    const Case cases[] = {
        {"*.mp3", {"a.mp3", "B.MP3", "\xD2\xF4.mp3"}},
        {"*.MP3", {"a.mp3", "B.MP3", "\xD2\xF4.mp3"}},
        {"*.wav", {"x.wav"}},
        {"*.wave", {"x.wave"}},
        {"?.mp3", {"a.mp3", "B.MP3", "\xD2\xF4.mp3"}},  // one character, however many bytes
        {"a?.*", {"ab.flac"}},
        {"readme.*", {"readme"}},
        {"*.", {"readme", "Sub", "Player"}},
        {"A.MP3", {"a.mp3"}},
        // Installation names find the files they map to, and still themselves.
        {"cod_*.dll", {"cod_midi.so", "cod_x.dll"}},
        {"COD_MIDI.DLL", {"cod_midi.so"}},
        {"Player.exe", {"Player"}},
        {"*.so", {"cod_midi.so"}},
        {"*.*",
         {".", "..", "a.mp3", "B.MP3", "c.mp3.txt", "readme", "x.wave", "x.wav", "ab.flac", "\xD2\xF4.mp3", "Sub",
          "cod_midi.so", "cod_x.dll", "Player"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find(m_dir.path() + "\\" + c.mask), c.names) << c.mask;
    }
}

TEST_F(FindFileTest, EntriesCarryAttributesSizesAndAnsiNames) {
    WIN32_FIND_DATAA data{};
    HANDLE h = FindFirstFileA((m_dir.path() + "\\\xD2\xF4.MP3").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "\xD2\xF4.mp3");
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_FALSE(FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(h);

    h = FindFirstFileA((m_dir.path() + "/sub").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "Sub");
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
}

// One entry by name describes it as the listing does, with the name resolved as every A function does.
TEST_F(FindFileTest, AnEntryByNameCarriesWhatItsListingEntryCarries) {
    WIN32_FIND_DATAA listed{};
    HANDLE h = FindFirstFileA((m_dir.path() + "\\\xD2\xF4.mp3").c_str(), &listed);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA((m_dir.path() + "\\\xD2\xF4.MP3").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwFileAttributes, listed.dwFileAttributes);
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, listed.ftLastWriteTime.dwLowDateTime);
    EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, listed.ftLastWriteTime.dwHighDateTime);

    ASSERT_TRUE(GetFileAttributesExA((m_dir.path() + "/sub").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(data.nFileSizeLow, 0u);

    EXPECT_FALSE(GetFileAttributesExA((m_dir.path() + "/missing.mp3").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(GetFileAttributesExA((m_dir.path() + "/a.mp3").c_str(), GetFileExInfoStandard, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FindFileTest, FailuresAreWindowsValues) {
    DWORD error = 0;
    EXPECT_TRUE(Find(m_dir.path() + "\\*.ogg", &error).empty());
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(Find(m_dir.path() + "\\missing\\*.*", &error).empty());
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(Find(m_dir.path() + "\\", &error).empty());
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    WIN32_FIND_DATAA data{};
    EXPECT_FALSE(FindNextFileA(reinterpret_cast<HANDLE>(0x1234), &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST(FindFile, NamesNoAnsiFunctionCouldOpenAreSkipped) {
    TempFolder dir;
    dir.Write("ok.mp3", "");
    dir.Write("bad\xFF.mp3", "");  // not UTF-8
    // 100 x U+00C0: 200 bytes in UTF-8 but 400 in GB18030, more than cFileName holds.
    std::string wide_name;
    for (int i = 0; i < 100; ++i) wide_name += "\xC3\x80";
    ASSERT_GE(orvo::cp::Utf8ToAnsi(wide_name).size(), size_t{MAX_PATH});
    dir.Write(wide_name + ".mp3", "");
    dir.Write(std::string(200, 'x') + ".mp3", "");
    EXPECT_EQ(Find(dir.path() + "/*.mp3"), (std::set<std::string>{"ok.mp3", std::string(200, 'x') + ".mp3"}));
}

TEST_F(FindFileTest, ListingIsASnapshot) {
    WIN32_FIND_DATAA data{};
    HANDLE h = FindFirstFileA((m_dir.path() + "\\*.mp3").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Deleting entries while walking (as a scan that moves files might) neither crashes nor skips.
    fs::remove(m_dir / "a.mp3");
    fs::remove(m_dir / "B.MP3");
    int count = 1;
    while (FindNextFileA(h, &data)) ++count;
    EXPECT_EQ(count, 3);
    FindClose(h);
}

TEST(WholeFile, WritesReplaceAtomicallyAndKeepPermissions) {
    TempFolder dir;
    const std::string path = dir.path() + "\\Lyrics.lrc";
    EXPECT_TRUE(orvo::file::WriteWholeFile(path, std::string("one\0two", 7)));
    EXPECT_EQ(orvo::file::ReadWholeFile(path), std::string("one\0two", 7));
    ::chmod((dir / "Lyrics.lrc").c_str(), 0604);
    EXPECT_TRUE(orvo::file::WriteWholeFile(dir.path() + "/LYRICS.LRC", "three"));
    EXPECT_EQ(dir.Read("Lyrics.lrc"), "three");
    EXPECT_EQ(fs::status(dir / "Lyrics.lrc").permissions(), fs::perms(0604));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    EXPECT_FALSE(orvo::file::WriteWholeFile(dir.path() + "/missing/x.lrc", "x"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(orvo::file::ReadWholeFile(dir.path() + "/missing.lrc"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(orvo::file::ReadWholeFile(path, 4));  // larger than the limit
    EXPECT_FALSE(orvo::file::ReadWholeFile(dir.path()));
}

TEST(WholeFile, AWriteNotKeptLeavesTheFileAsItWas) {
    TempFolder dir;
    const std::string path = dir.path() + "/picture.jpg";
    ASSERT_TRUE(orvo::file::WriteWholeFile(path, "old"));
    bool asked_with_the_old_file = false;
    EXPECT_FALSE(orvo::file::WriteWholeFile(path, "new", [&] {
        asked_with_the_old_file = dir.Read("picture.jpg") == "old";
        return false;
    }));
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
    EXPECT_TRUE(asked_with_the_old_file);
    EXPECT_EQ(dir.Read("picture.jpg"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(orvo::file::WriteWholeFile(path, "new", [] { return true; }));
    EXPECT_EQ(dir.Read("picture.jpg"), "new");
}

// A process id that no longer runs: a child that has ended and been waited for.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    if (child > 0) (void)::waitpid(child, nullptr, 0);
    return child;
}

// Only files under the names writes give their temporaries, whose writing process no longer runs, are
// removed: a write under way (in this process here; in another one its id runs as well) keeps its file,
// and a user's files of look-alike names stay.
TEST(WholeFile, OnlyTheTemporariesOfEndedWritersAreRemoved) {
    TempFolder dir;
    // The name a write gives its temporary file: still being written while it is asked to keep it.
    std::string live;
    size_t removed_while_live = 99;
    bool survived = false;
    EXPECT_FALSE(orvo::file::WriteWholeFile(dir.path() + "/Band.orvo", "new", [&] {
        for (const auto& entry : fs::directory_iterator(dir.path())) live = entry.path().filename().string();
        removed_while_live = orvo::file::RemoveUnfinishedWrites(dir.path());
        survived = fs::exists(dir / live);
        return false;
    }));
    EXPECT_EQ(removed_while_live, 0u);
    EXPECT_TRUE(survived);
    const std::string own = "." + std::to_string(::getpid()) + "-";
    ASSERT_NE(live.find(own), std::string::npos) << live;
    // The same name as a writer that ended leaves it.
    const pid_t ended = EndedProcess();
    ASSERT_GT(ended, 0);
    std::string left = live;
    left.replace(left.find(own), own.size(), "." + std::to_string(ended) + "-");
    dir.Write(left, "partial");
    dir.Write(live, "being written");
    const std::string dead = std::to_string(ended);
    const std::string kept[] = {"Band.orvo",
                                ".directory",
                                ".x.0123456789abcdef.tmp",
                                "x." + dead + "-0123456789abcdef.tmp",
                                ".x." + dead + "-0123.tmp",
                                ".x." + dead + "-0123456789ABCDEF.tmp",
                                ".x.0" + dead + "-0123456789abcdef.tmp",
                                "." + dead + "-0123456789abcdef.tmp",
                                ".x." + dead + "-0123456789abcdef.tmp.orvo"};
    for (const std::string& name : kept) dir.Write(name, "kept");
    fs::create_directory(dir / (".y." + dead + "-0123456789abcdef.tmp"));
    fs::create_symlink(dir / "Band.orvo", dir / (".l." + dead + "-0123456789abcdef.tmp"));
    dir.Write(".z." + dead + "-fedcba9876543210.tmp", "partial");

    EXPECT_EQ(orvo::file::RemoveUnfinishedWrites(dir.path()), 2u);
    EXPECT_FALSE(fs::exists(dir / left));
    EXPECT_FALSE(fs::exists(dir / (".z." + dead + "-fedcba9876543210.tmp")));
    EXPECT_TRUE(fs::exists(dir / live));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir / (".y." + dead + "-0123456789abcdef.tmp")));
    EXPECT_TRUE(fs::is_symlink(dir / (".l." + dead + "-0123456789abcdef.tmp")));
    EXPECT_EQ(orvo::file::RemoveUnfinishedWrites(dir.path() + "/missing"), 0u);
}

// A link at the path: the settings' writes replace the file it names and keep the link; the caches'
// writes put the file in the link's place and leave what it names as it was.
TEST(WholeFile, ALinkIsWrittenThroughOrReplacedAsAsked) {
    using orvo::file::LinkAtPath;
    struct Case {
        LinkAtPath link;
        bool link_stays;
        const char* real_after;
    };
    for (const Case c : {Case{LinkAtPath::WrittenThrough, true, "new"}, Case{LinkAtPath::Replaced, false, "old"}}) {
        TempFolder dir;
        dir.Write("real.ini", "old");
        fs::create_symlink(dir / "real.ini", dir / "link.ini");
        const std::string_view bytes = "new";
        EXPECT_TRUE(orvo::file::WriteWholeFile(dir / "link.ini", std::span(&bytes, 1), {}, c.link));
        EXPECT_EQ(fs::is_symlink(dir / "link.ini"), c.link_stays);
        EXPECT_EQ(dir.Read("real.ini"), c.real_after);
        EXPECT_EQ(dir.Read("link.ini"), "new");
        EXPECT_TRUE(orvo::file::IsPlainFileOrMissing(dir / "missing"));
        EXPECT_TRUE(orvo::file::IsPlainFileOrMissing(dir / "real.ini"));
        EXPECT_EQ(orvo::file::IsPlainFileOrMissing(dir / "link.ini"), !c.link_stays);
        EXPECT_FALSE(orvo::file::IsPlainFileOrMissing(dir.path()));
    }
}

// Two owners exclude each other, in one process as in two; the second waits for the first, bounded.
TEST(FolderLock, OneOwnerAtATime) {
    TempFolder dir;
    {
        const orvo::file::FolderLock first(dir.path(), 0);
        ASSERT_TRUE(first.Held());
        const orvo::file::FolderLock second(dir.path(), 20);
        EXPECT_FALSE(second.Held());
        EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    }
    const orvo::file::FolderLock again(dir.path(), 0);
    EXPECT_TRUE(again.Held());
    const orvo::file::FolderLock missing(dir / "missing", 0);
    EXPECT_FALSE(missing.Held());
}

}  // namespace
