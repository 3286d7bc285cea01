/*
 * Tests the Windows-style file layer over POSIX files: CreateFileA creation modes and last-error
 * values, reading, writing and 64-bit seeking, and handle checks. It also covers the ANSI path
 * rules the layer applies: names are GB18030 bytes kept as UTF-8 on disk, both slash kinds
 * separate parts, and existing entries are found regardless of case. Further tests cover
 * delete-on-close, MoveFileExA and DeleteFileA, attribute and existence queries,
 * MakeSureDirectoryPathExists and PathFindFileNameA. Each test works in its own TempFolder, set up
 * and read back through its Write and Read helpers.
 */
#include "platform/kernel/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "TempFolder.h"

namespace fs = std::filesystem;
using orvo::testing::TempFolder;

namespace {

const std::string kGbkMusic = "\xD2\xF4\xC0\xD6";           // 音乐 in GB18030
const std::string kUtf8Music = "\xE9\x9F\xB3\xE4\xB9\x90";  // 音乐 in UTF-8

// Opens with read sharing, no security attributes and normal attributes, so each test varies only
// the access and the creation mode.
HANDLE Open(const std::string& path, DWORD access, DWORD creation) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(Files, CreationModesFollowWindows) {
    TempFolder dir;
    dir.Write("old.bin", "12345");
    struct Case {
        const char* name;
        DWORD creation;
        bool opens;
        DWORD error;
        const char* content_after;  // nullptr: the file must not exist afterwards
    };
    // Opening or recreating an existing file succeeds yet reports ERROR_ALREADY_EXISTS, and
    // CREATE_ALWAYS empties it. The unknown creation value 77 fails and leaves new3.bin, made
    // empty by the row before, in place.
    const Case cases[] = {
        {"old.bin", CREATE_NEW, false, ERROR_FILE_EXISTS, "12345"},
        {"new1.bin", CREATE_NEW, true, ERROR_SUCCESS, ""},
        {"old.bin", OPEN_EXISTING, true, ERROR_SUCCESS, "12345"},
        {"none.bin", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"no-folder/x.bin", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, nullptr},
        {"no-folder/x.bin", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, nullptr},
        {"old.bin", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "12345"},
        {"new2.bin", OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        {"none.bin", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"old.bin", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {"new3.bin", CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
        {"new3.bin", 77, false, ERROR_INVALID_PARAMETER, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " creation " + std::to_string(c.creation));
        // No call reports this value, so a success that left the last error untouched would fail
        // the check against ERROR_SUCCESS.
        SetLastError(12345);
        HANDLE h = Open(dir / c.name, GENERIC_READ | GENERIC_WRITE, c.creation);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        EXPECT_EQ(fs::exists(dir / c.name), c.content_after != nullptr);
        if (c.content_after) {
            EXPECT_EQ(dir.Read(c.name), c.content_after);
        }
    }
}

TEST(Files, ReadWriteSeekAndSize) {
    TempFolder dir;
    HANDLE h = Open(dir / "data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 11);
    LARGE_INTEGER distance{};
    LARGE_INTEGER pos{};
    // Five back from the end of the 11-byte file lands at 6, just before "world".
    distance.QuadPart = -5;
    EXPECT_TRUE(SetFilePointerEx(h, distance, &pos, FILE_END));
    EXPECT_EQ(pos.QuadPart, 6);
    // Zero-filled so that the five bytes read form a terminated string.
    char buffer[32] = {};
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, 5u);
    EXPECT_STREQ(buffer, "world");
    // At the end a read succeeds with nothing.
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, 0u);
    distance.QuadPart = 5;
    EXPECT_TRUE(SetFilePointerEx(h, distance, &pos, FILE_BEGIN));
    EXPECT_EQ(pos.QuadPart, 5);
    // Before the start: the position stays and the error is Windows'.
    distance.QuadPart = -10;
    // 5 - 10 would be -5, which is before the start of the file.
    EXPECT_FALSE(SetFilePointerEx(h, distance, &pos, FILE_CURRENT));
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    distance.QuadPart = 0;
    // A zero move from the current position reads back the position the failed seek left.
    EXPECT_TRUE(SetFilePointerEx(h, distance, &pos, FILE_CURRENT));
    EXPECT_EQ(pos.QuadPart, 5);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(dir.Read("data.bin"), "hello world");
}

TEST(Files, PositionsAndSizesPast4GiB) {
    TempFolder dir;
    dir.Write("sparse.bin", "");
    fs::resize_file(dir / "sparse.bin", (std::uintmax_t{1} << 32) + 16);  // sparse, no disk used
    HANDLE h = Open(dir / "sparse.bin", GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, (LONGLONG{1} << 32) + 16);
    LARGE_INTEGER back{};
    // From the end at 2^32 + 16, going back 2^32 gives 16; cutting either number to 32 bits would
    // lose its high part.
    back.QuadPart = -(LONGLONG{1} << 32);
    LARGE_INTEGER pos{};
    EXPECT_TRUE(SetFilePointerEx(h, back, &pos, FILE_END));
    EXPECT_EQ(pos.QuadPart, 16);
    CloseHandle(h);
}

TEST(Files, HandlesCheckAccessAndValidity) {
    TempFolder dir;
    dir.Write("a.txt", "abc");
    HANDLE h = Open(dir / "a.txt", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The count starts non-zero to show that a failed write still sets it to 0.
    DWORD n = 7;
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(CloseHandle(h));
    // A closed handle, a bogus one and INVALID_HANDLE_VALUE all fail the same way.
    for (HANDLE bad : {h, reinterpret_cast<HANDLE>(0x7777), INVALID_HANDLE_VALUE, HANDLE{}}) {
        char c;
        EXPECT_FALSE(ReadFile(bad, &c, 1, &n, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_EQ(dir.Read("a.txt"), "abc");
}

TEST(Files, OnlyRegularFilesOpen) {
    TempFolder dir;
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const char* name : {"folder", "fifo"}) {
        SCOPED_TRACE(name);
        // A FIFO without a writer would block an ordinary open for ever.
        EXPECT_EQ(Open(dir / name, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
}

TEST(Files, AnsiNamesAreGb18030AndResolveWithoutCase) {
    TempFolder dir;
    // The name uses backslashes and an upper-case extension; it is created on disk under its UTF-8
    // bytes, as the next check shows.
    HANDLE h = Open(dir.path() + "\\" + kGbkMusic + ".TXT", GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(fs::exists(dir / (kUtf8Music + ".TXT")));
    // A forward slash and a lower-case extension still reach the file created as ".TXT".
    h = Open(dir.path() + "/" + kGbkMusic + ".txt", GENERIC_READ, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // Bytes that are not GB18030 name no file, as on Windows.
    for (const std::string bad : {"\xFF.txt", "a\x81"}) {
        EXPECT_EQ(Open(dir / bad, GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    }
    EXPECT_EQ(Open("", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // The failed opens created nothing, so only the one GBK-named file is in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Files, DeleteOnCloseRemovesTheFile) {
    TempFolder dir;
    // No sharing, and the flag ties the file's life to this handle.
    HANDLE h = CreateFileA((dir / "t.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs::exists(dir / "t.tmp"));
    CloseHandle(h);
    EXPECT_FALSE(fs::exists(dir / "t.tmp"));
}

TEST(FileOperations, DeleteAndMove) {
    TempFolder dir;
    dir.Write("a.txt", "A");
    dir.Write("b.txt", "B");
    fs::create_directory(dir / "sub");
    ::chmod((dir / "a.txt").c_str(), 0640);

    dir.Write("c.txt", "C");

    // Without MOVEFILE_REPLACE_EXISTING, an existing destination stops the move even when copying
    // is allowed.
    EXPECT_FALSE(MoveFileExA((dir / "a.txt").c_str(), (dir / "b.txt").c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileExA((dir / "a.txt").c_str(), (dir / "b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    // b.txt now has the 0640 mode given to a.txt, so the move keeps the source's permissions.
    EXPECT_EQ(fs::status(dir / "b.txt").permissions(), fs::perms(0640));
    // The backslash in the destination separates the folder from the name.
    EXPECT_TRUE(MoveFileExA((dir / "b.txt").c_str(), (dir / "sub\\moved.txt").c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(dir.Read("sub/moved.txt"), "A");
    // A change of case only renames.
    EXPECT_TRUE(MoveFileExA((dir / "sub/moved.txt").c_str(), (dir / "SUB/Moved.TXT").c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_TRUE(fs::exists(dir / "sub/Moved.TXT"));
    EXPECT_FALSE(fs::exists(dir / "sub/moved.txt"));

    // A folder cannot be removed with DeleteFileA.
    EXPECT_FALSE(DeleteFileA((dir / "sub").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // "C.TXT" resolves to c.txt, which the next call then no longer finds.
    EXPECT_TRUE(DeleteFileA((dir / "C.TXT").c_str()));
    EXPECT_FALSE(DeleteFileA((dir / "c.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Folders, PathTestsAndAttributes) {
    TempFolder dir;
    const std::string sub = dir / "Sub";
    fs::create_directory(sub);
    dir.Write("Sub/f.txt", "f");
    dir.Write(".hidden", "h");

    // Expects 16, the value of FILE_ATTRIBUTE_DIRECTORY, rather than TRUE; "SUB" finds "Sub".
    EXPECT_EQ(PathIsDirectoryA((dir / "SUB").c_str()), 16);
    EXPECT_EQ(PathIsDirectoryA((dir / "sub/F.txt").c_str()), FALSE);
    EXPECT_TRUE(PathFileExistsA((dir / "sub\\F.txt").c_str()));
    EXPECT_FALSE(PathFileExistsA((dir / "sub\\G.txt").c_str()));
    EXPECT_FALSE(PathFileExistsA(nullptr));
    // Returns the attribute bits, or INVALID_FILE_ATTRIBUTES when the query fails, leaving the
    // last error for the caller to read.
    const auto attributes = [&](const std::string& path) -> DWORD {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? data.dwFileAttributes
                                                                                : INVALID_FILE_ATTRIBUTES;
    };
    EXPECT_EQ(attributes(sub), FILE_ATTRIBUTE_DIRECTORY);
    // A plain file reports exactly the archive bit.
    EXPECT_EQ(attributes(dir / "sub/f.txt"), FILE_ATTRIBUTE_ARCHIVE);
    // A name starting with a dot carries the hidden bit.
    EXPECT_EQ(attributes(dir / ".hidden") & FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(attributes(dir / "nothing"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Folders, MakeSureDirectoryPathExistsMakesTheFolderPart) {
    TempFolder dir;
    fs::create_directory(dir / "Bin");
    // With a trailing separator the whole path is folders; "BIN" resolves to the existing "Bin",
    // so only "config" is made.
    EXPECT_TRUE(MakeSureDirectoryPathExists((dir.path() + "\\BIN\\config\\").c_str()));
    EXPECT_TRUE(fs::is_directory(dir / "Bin/config"));
    EXPECT_FALSE(fs::exists(dir / "BIN"));  // the existing folder was reused
    // The last part has no trailing separator, so it is taken as a file name and only the folders
    // above it are made.
    EXPECT_TRUE(MakeSureDirectoryPathExists((dir.path() + "\\Lrc\\My Music\\song.lrc").c_str()));
    EXPECT_TRUE(fs::is_directory(dir / "Lrc/My Music"));
    EXPECT_FALSE(fs::exists(dir / "Lrc/My Music/song.lrc"));
    EXPECT_TRUE(MakeSureDirectoryPathExists((dir.path() + "\\" + kGbkMusic + "\\").c_str()));
    EXPECT_TRUE(fs::is_directory(dir / kUtf8Music));
    dir.Write("file", "x");
    // A path that passes through an existing file cannot be made.
    EXPECT_FALSE(MakeSureDirectoryPathExists((dir.path() + "\\file\\sub\\").c_str()));
}

TEST(Folders, PathFindFileNameStepsOverTwoByteCharacters) {
    struct Case {
        std::string in;
        std::string name;
    };
    // "C:song" is drive-relative, a trailing separator yields the last folder together with its
    // separator, and a lone separator yields itself.
    const Case cases[] = {
        {"C:\\music\\song.mp3", "song.mp3"},
        {"/home/a/song.mp3", "song.mp3"},
        {"a\\b/c", "c"},
        {"C:song", "song"},
        {"song.mp3", "song.mp3"},
        {"", ""},
        {"C:\\dir\\", "dir\\"},
        {"\\", "\\"},
        // 0x95 0x5C is one character whose second byte is "\".
        {"dir\\\x95\x5C.mp3", "\x95\x5C.mp3"},
        {"dir\\a\x95\x5C", "a\x95\x5C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(PathFindFileNameA(c.in.c_str())), c.name) << c.in;
    }
    const char* text = "x\\y";
    EXPECT_EQ(PathFindFileNameA(text), text + 2);  // a pointer into the caller's text
    EXPECT_EQ(PathFindFileNameA(nullptr), nullptr);
}

}  // namespace
