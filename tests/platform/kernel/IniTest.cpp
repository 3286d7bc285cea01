#include "platform/kernel/Ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "platform/kernel/IniDocument.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using orvo::testing::TempFolder;

namespace {

std::string Read(const std::string& path, const char* section, const char* key, const char* fallback = "",
                 DWORD size = 10240) {
    std::string buffer(size, '\x7F');
    const DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, path.c_str());
    EXPECT_EQ(buffer[n], '\0');
    return buffer.substr(0, n);
}

bool Write(const std::string& path, const char* section, const char* key, const char* value) {
    return WritePrivateProfileStringA(section, key, value, path.c_str()) != FALSE;
}

TEST(Ini, ReadsAsWindowsDoes) {
    TempFolder dir;
    dir.Write("s.ini",
              "top=ignored\n"
              "[Player]\r\n"
              "  Voice =  50  \r\n"
              "quoted=\"  a b \"\n"
              "single='x'\n"
              "half=\"open\n"
              "empty=\n"
              "voice=second\n"
              "[ Setting ]\n"
              "Mode=1\n"
              "[player]\n"
              "Voice=later\n"
              "Extra=from the second Player\n"
              "[\xB0\x41]\n"  // a two-byte character whose second byte is "A"
              "k=upper\n"
              "[\xD2\xF4]\n"
              "\xC0\xD6=\xD2\xF4\xC0\xD6\n");
    const std::string path = dir / "s.ini";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"Player", "Voice", "50"},       // blanks trimmed, first match wins
        {"PLAYER", "vOICE", "50"},       // ASCII case ignored
        {"Player", "quoted", "  a b "},  // matching quotes removed, inside kept
        {"Player", "single", "x"},
        {"Player", "half", "\"open"},  // unmatched quote kept
        {"Player", "empty", ""},
        {"Setting", "Mode", "1"},
        {"Player", "Extra", "from the second Player"},
        {"\xB0\x41", "k", "upper"},
        {"\xB0\x61", "k", "default"},  // not the same character, though "a" folds to "A"
        {"\xD2\xF4", "\xC0\xD6", "\xD2\xF4\xC0\xD6"},
        {"Player", "top", "default"},
        {"Missing", "Voice", "default"},
        {"Player", "Missing", "default"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(path, c.section, c.key, "default"), c.value) << c.section << "/" << c.key;
    }
    EXPECT_EQ(Read(dir / "none.ini", "Player", "Voice", "dflt  "), "dflt");  // trailing blanks go
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Read(dir / "none.ini", "Player", "Voice", nullptr), "");
    EXPECT_EQ(Read(dir.path(), "Player", "Voice", "d"), "d");  // a folder reads as missing
}

TEST(Ini, ValuesAreCutToTheBuffer) {
    TempFolder dir;
    dir.Write("s.ini", "[a]\nk=123456789\n");
    const std::string path = dir / "s.ini";
    EXPECT_EQ(Read(path, "a", "k", "", 5), "1234");
    EXPECT_EQ(Read(path, "a", "k", "", 10), "123456789");
    EXPECT_EQ(Read(path, "a", "k", "", 1), "");
    EXPECT_EQ(GetPrivateProfileStringA("a", "k", "", nullptr, 10, path.c_str()), 0u);
}

TEST(Ini, NullSectionOrKeyListsNames) {
    TempFolder dir;
    dir.Write("s.ini", "[One]\na=1\nb=2\n[Two]\nc=3\n");
    const std::string path = dir / "s.ini";
    EXPECT_EQ(Read(path, nullptr, nullptr), std::string("One\0Two\0", 8));
    EXPECT_EQ(Read(path, "one", nullptr), std::string("a\0b\0", 4));
    // A list that does not fit is cut and still ends with two zeros.
    char small[7];
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", small, sizeof small, path.c_str()), 5u);
    EXPECT_EQ(std::string(small, 7), "One\0T\0\0"s);
}

TEST(Ini, WritesCreateReplaceAppendAndDelete) {
    TempFolder dir;
    const std::string path = dir / "s.ini";
    EXPECT_TRUE(Write(path, "Player", "Voice", "50"));
    EXPECT_EQ(dir.Read("s.ini"), "[Player]\r\nVoice=50\r\n");

    dir.Write("s.ini",
              "; settings\n"
              "[Player]\n"
              "voice = 10\n"
              "PlayMode=3\n"
              "\n"
              "[EQconfig]\n"
              "OFF=\xBC\xD9\n");
    EXPECT_TRUE(Write(path, "player", "Voice", "80"));       // replaced in place
    EXPECT_TRUE(Write(path, "Player", "Version", ""));       // appended to its section, empty value
    EXPECT_TRUE(Write(path, "Setting", "Mui", "\xD5\xE6"));  // new section at the end, bytes as given
    EXPECT_EQ(dir.Read("s.ini"),
              "; settings\r\n"
              "[Player]\r\n"
              "Voice=80\r\n"
              "PlayMode=3\r\n"
              "Version=\r\n"
              "\r\n"
              "[EQconfig]\r\n"
              "OFF=\xBC\xD9\r\n"
              "[Setting]\r\n"
              "Mui=\xD5\xE6\r\n");

    EXPECT_TRUE(Write(path, "Player", "PlayMode", nullptr));  // a null value deletes the key
    EXPECT_TRUE(Write(path, "EQconfig", nullptr, nullptr));   // a null key deletes the section
    EXPECT_TRUE(Write(path, "Player", "NotThere", nullptr));
    EXPECT_EQ(dir.Read("s.ini"),
              "; settings\r\n"
              "[Player]\r\n"
              "Voice=80\r\n"
              "Version=\r\n"
              "\r\n"
              "[Setting]\r\n"
              "Mui=\xD5\xE6\r\n");
    // Deleting from a missing file creates nothing.
    EXPECT_TRUE(Write(dir / "none.ini", "Player", nullptr, nullptr));
    EXPECT_FALSE(fs::exists(dir / "none.ini"));
}

TEST(Ini, BadWritesFailWithoutHarm) {
    TempFolder dir;
    const std::string path = dir / "s.ini";
    // A missing folder is not made; the write is lost, as on Windows.
    EXPECT_FALSE(Write(dir / "Bin/config/Setting.ini", "Player", "Voice", "50"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(fs::exists(dir / "Bin"));
    EXPECT_EQ(Read(dir / "Bin/config/Setting.ini", "Player", "Voice", "d"), "d");

    // A value with a line break cannot smuggle in a section or key of its own.
    EXPECT_TRUE(Write(path, "Player", "path", "/music/a.mp3\r\n[Setting]\r\nsound=3"));
    EXPECT_EQ(Read(path, "Player", "path"), "/music/a.mp3");
    EXPECT_EQ(Read(path, "Setting", "sound", "none"), "none");
    EXPECT_FALSE(Write(path, "Player\n[x]", "k", "v"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(Write(path, "Player", "k\nj", "v"));
    EXPECT_FALSE(Write(path, nullptr, "k", "v"));
    EXPECT_FALSE(Write(std::string("\xFF.ini"), "a", "b", "c"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_EQ(dir.Read("s.ini"), "[Player]\r\npath=/music/a.mp3\r\n");

    if (::geteuid() != 0) {  // root writes read-only files anyway
        ::chmod(path.c_str(), 0444);
        EXPECT_FALSE(Write(path, "Player", "path", "x"));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(Read(path, "Player", "path"), "/music/a.mp3");
    }
}

TEST(Ini, GarbageAndHugeLinesKeepEveryOtherKey) {
    TempFolder dir;
    std::string garbage = "[Player]\nVoice=50\n\0\xFF\xFE[\x01=\x80\r\r\n"s;
    garbage += std::string(1 << 20, 'x') + "=long\n";  // a 1 MiB line
    garbage += "big=" + std::string(1 << 20, 'y') + "\n";
    garbage += "[Setting]\nMui=7";  // no final line break
    dir.Write("s.ini", garbage);
    const std::string path = dir / "s.ini";
    EXPECT_EQ(Read(path, "Player", "Voice"), "50");
    EXPECT_EQ(Read(path, "Setting", "Mui"), "7");
    EXPECT_EQ(Read(path, "Player", "big", "", 10240).size(), 10239u);
    EXPECT_EQ(Read(path, "Player", "big", "", 1 << 21).size(), size_t{1} << 20);

    EXPECT_TRUE(Write(path, "Player", "Voice", "60"));
    EXPECT_TRUE(Write(path, "Setting", "sound", "-1"));
    const std::string after = dir.Read("s.ini");
    EXPECT_NE(after.find("\0\xFF\xFE[\x01=\x80\r\r\n"s), std::string::npos);  // kept byte for byte
    EXPECT_NE(after.find(std::string(1 << 20, 'x') + "=long\r\n"), std::string::npos);
    EXPECT_EQ(Read(path, "Player", "Voice"), "60");
    EXPECT_EQ(Read(path, "Setting", "Mui"), "7");
    EXPECT_EQ(Read(path, "Setting", "sound"), "-1");
    EXPECT_EQ(Read(path, "Player", "big", "", 1 << 21).size(), size_t{1} << 20);
}

// Writers in two processes, two threads each, every one on keys of its own: none may be lost.
TEST(Ini, ConcurrentWritersLoseNothing) {
    TempFolder dir;
    const std::string path = dir / "Setting.ini";
    constexpr int kKeys = 25;
    auto hammer = [&](const std::string& who) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kKeys; ++i) {
                    const std::string key = who + "-" + std::to_string(t) + "-" + std::to_string(i);
                    WritePrivateProfileStringA(i % 2 ? "Player" : "Setting", key.c_str(), key.c_str(), path.c_str());
                }
            });
        }
        for (auto& thread : threads) thread.join();
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        hammer("child");
        ::_exit(0);
    }
    hammer("parent");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    for (const std::string who : {"child", "parent"}) {
        for (int t = 0; t < 2; ++t) {
            for (int i = 0; i < kKeys; ++i) {
                const std::string key = who + "-" + std::to_string(t) + "-" + std::to_string(i);
                EXPECT_EQ(Read(path, i % 2 ? "Player" : "Setting", key.c_str()), key);
            }
        }
    }
    // Only the settings file is left: no temporary files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A file an editor saved as UTF-8 with a byte-order mark: the mark hides no section, values read in
// the ANSI code page, and a write keeps the mark and the UTF-8 (a line that is not UTF-8 keeps its
// bytes). Without a mark nothing is converted.
TEST(Ini, AByteOrderMarkIsSkippedAndKeptWithTheFileInUtf8) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string utf8_on = "\xE7\x9C\x9F";  // "真" in UTF-8
    const std::string ansi_on = "\xD5\xE6";      // "真" in GB18030
    struct Case {
        const char* name;
        std::string before;
        std::string voice;  // Player/Voice as read
        std::string off;    // EQconfig/OFF as read
        std::string after;  // the file after Player/Voice = 7 and EQconfig/OFF = "真" (ANSI)
    };
    const Case cases[] = {
        {"marked UTF-8", mark + "[Player]\r\nVoice=42\r\n[EQconfig]\r\nOFF=" + utf8_on + "\r\n", "42", ansi_on,
         mark + "[Player]\r\nVoice=7\r\n[EQconfig]\r\nOFF=" + utf8_on + "\r\n"},
        {"marked, one line not UTF-8", mark + "[Player]\nVoice=42\n;\xFF\xFE\n", "42", "",
         mark + "[Player]\r\nVoice=7\r\n;\xFF\xFE\r\n[EQconfig]\r\nOFF=" + utf8_on + "\r\n"},
        {"no mark", "[Player]\r\nVoice=42\r\n", "42", "",
         "[Player]\r\nVoice=7\r\n[EQconfig]\r\nOFF=" + ansi_on + "\r\n"},
        {"only the mark", mark, "", "", mark + "[Player]\r\nVoice=7\r\n[EQconfig]\r\nOFF=" + utf8_on + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        dir.Write("s.ini", c.before);
        const std::string path = dir / "s.ini";
        EXPECT_EQ(Read(path, "Player", "Voice"), c.voice);
        EXPECT_EQ(Read(path, "EQconfig", "OFF"), c.off);
        ASSERT_TRUE(Write(path, "Player", "Voice", "7"));
        ASSERT_TRUE(Write(path, "EQconfig", "OFF", ansi_on.c_str()));
        EXPECT_EQ(dir.Read("s.ini"), c.after);
        EXPECT_EQ(Read(path, "EQconfig", "OFF"), ansi_on);
    }
}

TEST(IniDocument, ParsesAnyBytesAndRoundTrips) {
    const std::string text = "[A]\r\nk=v\r\n;c\r\n\r\n[B]\r\n";
    const auto document = orvo::ini::ParseIni(text);
    EXPECT_EQ(orvo::ini::SerializeIni(document), text);
    EXPECT_EQ(orvo::ini::ParseIni("").lines().size(), 0u);
    EXPECT_EQ(orvo::ini::ParseIni("[unclosed\nk=v").lines()[0].name, "unclosed");
    EXPECT_EQ(*orvo::ini::ParseIni("[unclosed\nk=v").Find("UNCLOSED", "K"), "v");
}

}  // namespace
