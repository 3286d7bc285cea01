// The settings file: the defaults as one change, ReadSetting's path and name rules, the integer
// rule, and two programs writing one file.

#include "common/Settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "../platform/kernel/TempFolder.h"
#include "ShellTestSupport.h"
#include "StandInWindow.h"
#include "common/SettingsTable.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Ini.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/UniqueFd.h"

namespace {

using orvo::testing::TempFolder;

// A program folder of the test's own with "Bin/config" made, restored afterwards.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(m_folder / "Bin/config");
        orvo::path::SetProgramFolder(m_folder.path());
    }
    void TearDown() override { orvo::path::SetProgramFolder(""); }

    std::string FileBytes() const { return m_folder.Read("Bin/config/Setting.ini"); }

    TempFolder m_folder;
};

int CountKeyLines(const std::string& bytes) {
    int keys = 0;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        const std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line[0] != '[' && line.find('=') != std::string::npos) ++keys;
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return keys;
}

TEST_F(SettingsTest, DefaultsAreFortyKeysInOneChangeEqualToSingleWrites) {
    WriteDefaultSettings();
    const std::string made = FileBytes();
    EXPECT_EQ(CountKeyLines(made), 40);

    TempFolder other;
    std::filesystem::create_directories(other / "Bin/config");
    const std::string path = other / "Bin/config/Setting.ini";
    for (const auto& table : {orvo::settings::MainDefaultSettings(), orvo::settings::EqDefaultSettings()}) {
        for (const auto& row : table) {
            ASSERT_TRUE(
                WritePrivateProfileStringA(row.section.c_str(), row.key.c_str(), row.value.c_str(), path.c_str()));
        }
    }
    EXPECT_EQ(made, other.Read("Bin/config/Setting.ini"));
    EXPECT_EQ(made.substr(0, 18), "[Player]\r\nVoice=50");
    EXPECT_NE(made.find("[EQconfig]\r\nOFF=" + orvo::cp::Utf8ToAnsi("假") + "\r\nRQ1=15\r\n"), std::string::npos);
    EXPECT_NE(made.find("RQ10=15\r\nEQ1=15\r\n"), std::string::npos);
    EXPECT_NE(made.find("EQ15=15\r\n"), std::string::npos);
    EXPECT_EQ(SettingToInt(ReadSetting("Setting", "sound")), -1);
    EXPECT_EQ(SettingToInt(ReadSetting("player", "VOICE")), 50);
}

// A file with any subset of the keys is completed: every default it lacks is added, every key it has
// keeps its value (an empty one, a foreign one and a foreign section too); a whole file is left as is.
TEST_F(SettingsTest, CompletionAddsTheMissingDefaultsAndKeepsEveryPresentValue) {
    struct Case {
        const char* name;
        std::optional<std::string> file;               // before; nullopt: no file
        std::vector<std::array<const char*, 3>> want;  // section, key, value after
    };
    const std::string on = orvo::cp::Utf8ToAnsi("真");
    const Case cases[] = {
        {"only the play mode",
         "[Player]\r\nPlayMode=3\r\n",
         {{"Player", "PlayMode", "3"},
          {"Player", "Voice", "50"},
          {"Setting", "sound", "-1"},
          {"EQconfig", "EQ15", "15"}}},
        {"an empty value and a foreign key",
         "[player]\r\nVoice=\r\nmine=x\r\n[Other]\r\na=b\r\n",
         {{"Player", "Voice", ""}, {"Player", "mine", "x"}, {"Other", "a", "b"}, {"Player", "PlayMode", "3"}}},
        {"the equaliser only",
         "[EQconfig]\r\nOFF=" + on + "\r\nEQ3=7\r\n",
         {{"EQconfig", "OFF", on.c_str()},
          {"EQconfig", "EQ3", "7"},
          {"EQconfig", "EQ4", "15"},
          {"Setting", "speSet", "1"}}},
        {"an empty file", "", {{"Player", "Voice", "50"}, {"LrcWindow", "TextAlpha", "254"}}},
        {"no file", std::nullopt, {{"Player", "Voice", "50"}, {"EQconfig", "RQ10", "15"}}},
    };
    const std::string path = m_folder / "Bin/config/Setting.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        if (c.file) m_folder.Write("Bin/config/Setting.ini", *c.file);
        EXPECT_TRUE(CompleteDefaultSettings());
        for (const auto& [section, key, value] : c.want) EXPECT_EQ(ReadSetting(section, key), value) << key;
        for (const auto& table : {orvo::settings::MainDefaultSettings(), orvo::settings::EqDefaultSettings()}) {
            for (const auto& row : table) {
                char probe[64];
                GetPrivateProfileStringA(row.section.c_str(), row.key.c_str(), "\x01", probe, sizeof probe,
                                         path.c_str());
                EXPECT_STRNE(probe, "\x01") << row.key << " is present";
            }
        }
        // Complete now: a second completion changes no byte.
        const std::string completed = FileBytes();
        EXPECT_TRUE(CompleteDefaultSettings());
        EXPECT_EQ(FileBytes(), completed);
    }
    // With no file the completion writes exactly the defaults.
    std::filesystem::remove(path);
    EXPECT_TRUE(CompleteDefaultSettings());
    const std::string completed = FileBytes();
    std::filesystem::remove(path);
    WriteDefaultSettings();
    EXPECT_EQ(completed, FileBytes());
}

TEST_F(SettingsTest, ReadSettingSkipsLowBytesAndReadsNothingForEmptyNames) {
    WriteSetting("Player", "Voice", "42");
    WriteSetting("Player", "Version", "");
    const std::string long_value(12000, 'x');
    WriteSetting("Player", "path", long_value);
    const std::string gb = orvo::cp::Utf8ToAnsi("歌曲𠀀名");  // a four-byte GB18030 character inside
    WriteSetting("Player", "BkgColor", gb);
    struct Case {
        const char* section;
        const char* key;
        std::string want;
    };
    const Case cases[] = {
        {"Player", "Voice", "42"},  {" \t\x01Player", "\x1f Voice", "42"},
        {"PLAYER", "voice", "42"},  {"Player", "Version", ""},
        {"   ", "Voice", ""},       {"Player", " ", ""},
        {"", "Voice", ""},          {"Nope", "Voice", ""},
        {"Player", "Nope", ""},     {"Player", "path", std::string(10239, 'x')},
        {"Player", "BkgColor", gb},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadSetting(c.section, c.key), c.want) << c.section << "/" << c.key;
    EXPECT_NE(FileBytes().find("Version=\r\n"), std::string::npos);
    // The companion spells the path "\BIN\config\Setting.ini": the same file.
    char buffer[16];
    GetPrivateProfileStringA("Player", "Voice", "", buffer, sizeof buffer,
                             (orvo::path::ProgramFolder() + "\\BIN\\config\\Setting.ini").c_str());
    EXPECT_STREQ(buffer, "42");
}

TEST_F(SettingsTest, MissingFileReadsEmptyAndWritesWithoutFolderAreLost) {
    EXPECT_EQ(ReadSetting("Player", "Voice"), "");
    std::filesystem::remove_all(m_folder / "Bin");
    WriteSetting("Player", "Voice", "1");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "Bin"));
    EXPECT_EQ(ReadSetting("Player", "Voice"), "");
}

// Another program holds the settings file's lock (as the other program's write does, only longer):
// each write returns while it is held, reads see the new values, and once it lets go every change
// lands in the order made, beside the key the holder added meanwhile.
TEST_F(SettingsTest, ChangesMadeWhileAnotherProgramHoldsTheFileLandInOrderWhenItFrees) {
    m_folder.Write("Bin/config/Setting.ini", "[Player]\r\nVoice=50\r\n");
    const std::string path = m_folder / "Bin/config/Setting.ini";
    const std::string log = m_folder / "orvo.log";
    orvo::SetLogTarget(log);
    orvo::kernel::UniqueFd held(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);

    // On a thread of its own, so that a write that waited for the lock fails the check instead of
    // hanging the test.
    std::atomic<bool> answered = false;
    std::thread writer([&] {
        WriteSetting("Player", "Voice", "1");
        WriteSetting("Test", "A", "first");
        WriteSetting("Player", "Voice", "2");
        WriteDefaultEqSettings();
        WriteSetting("Test", "B", "second");
        WriteSetting("EQconfig", "EQ3", "7");
        answered = true;
    });
    const bool in_time = orvo::testing::WaitUntil([&] { return answered.load(); }, std::chrono::seconds(20));
    EXPECT_TRUE(in_time) << "a write waited for the held lock";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {{"Player", "Voice", "2"},
                          {"test", "a", "first"},
                          {"Test", "B", "second"},
                          {"EQconfig", "EQ3", "7"},
                          {"EQconfig", "EQ4", "15"}};
    for (const Case& c : cases) EXPECT_EQ(ReadSetting(c.section, c.key), c.value) << c.key << " while held";
    EXPECT_FALSE(WriteKeptSettings(std::chrono::milliseconds(10)));
    EXPECT_EQ(FileBytes(), "[Player]\r\nVoice=50\r\n") << "nothing written while held";

    // The holder adds a key of its own before it lets go.
    const std::string theirs = "[Player]\r\nVoice=50\r\n[Other]\r\nmine=kept\r\n";
    ASSERT_EQ(::pwrite(held.get(), theirs.data(), theirs.size(), 0), static_cast<ssize_t>(theirs.size()));
    held = orvo::kernel::UniqueFd();
    if (!in_time) answered.wait(false);
    writer.join();
    EXPECT_TRUE(WriteKeptSettings(std::chrono::seconds(20)));
    orvo::SetLogTarget("");

    const std::string bytes = FileBytes();
    for (const Case& c : cases) EXPECT_EQ(ReadSetting(c.section, c.key), c.value) << c.key << " on disk";
    EXPECT_EQ(ReadSetting("Other", "mine"), "kept");
    EXPECT_LT(bytes.find("A=first"), bytes.find("B=second")) << bytes;
    EXPECT_EQ(bytes.find("Voice=1"), std::string::npos) << bytes;
    const std::string lines = orvo::test::TestInstallation::ReadNative(log);
    EXPECT_NE(lines.find("is held by another process"), std::string::npos) << lines;
    EXPECT_NE(lines.find("kept changes are lost: Player/Voice Test/A"), std::string::npos) << lines;
}

// Settings files as an editor or a locked-down installation leaves them: a byte-order mark hides no
// section, and a file that cannot be written still reads its defaults for the keys it lacks.
TEST_F(SettingsTest, MarkedAndUnwritableFilesReadTheirValuesAndTheDefaults) {
    const std::string path = m_folder / "Bin/config/Setting.ini";
    enum class Setup { kMarked, kReadOnly, kNoFolder };
    struct Case {
        const char* name;
        Setup setup;
        std::string voice;  // Player/Voice after the start's completion
    };
    const Case cases[] = {{"UTF-8 with a mark", Setup::kMarked, "30"},
                          {"read-only", Setup::kReadOnly, "30"},
                          {"no folder", Setup::kNoFolder, "50"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(m_folder / "Bin/config");
        std::filesystem::remove(path);
        const std::string before =
            (c.setup == Setup::kMarked ? "\xEF\xBB\xBF" : "") + std::string("[Player]\r\nVoice=30\r\n");
        if (c.setup == Setup::kNoFolder) {
            std::filesystem::remove_all(m_folder / "Bin");
        } else {
            m_folder.Write("Bin/config/Setting.ini", before);
        }
        if (c.setup == Setup::kReadOnly) ::chmod(path.c_str(), 0444);
        // Root writes a read-only file anyway: the case runs as another user then.
        const bool as_nobody = c.setup == Setup::kReadOnly && ::geteuid() == 0;
        if (as_nobody) {
            ::chmod(m_folder.path().c_str(), 0755);
            ::chmod((m_folder / "Bin").c_str(), 0755);
            ::chmod((m_folder / "Bin/config").c_str(), 0555);
        }
        const int code = orvo::test::RunInChild([&] {
            if (as_nobody && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
            if (!CompleteDefaultSettings()) ::_exit(11);
            if (ReadSetting("Player", "Voice") != c.voice) ::_exit(12);
            if (ReadSetting("Setting", "sound") != "-1") ::_exit(13);
            if (ReadSetting("Player", "PlayMode") != "3") ::_exit(14);
            if (ReadSetting("EQconfig", "EQ15") != "15") ::_exit(15);
            if (ReadSetting("Player", "Nope") != "") ::_exit(16);
            ::_exit(0);
        });
        EXPECT_EQ(code, 0);
        ::chmod((m_folder / "Bin/config").c_str(), 0755);
        if (c.setup == Setup::kMarked) {
            const std::string bytes = FileBytes();
            EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF[Player]\r\nVoice=30\r\nPlayMode=3\r\n", 0), 0u) << bytes;
            EXPECT_EQ(bytes.find("[Player]", 4), std::string::npos) << "one Player section: " << bytes;
            EXPECT_NE(bytes.find("OFF=\xE5\x81\x87"), std::string::npos) << "\"假\" in UTF-8: " << bytes;
        } else if (c.setup == Setup::kReadOnly) {
            EXPECT_EQ(FileBytes(), before) << "left as it was";
        }
    }
}

TEST(SettingToInt, FollowsTheIntegerRule) {
    struct Case {
        std::string text;
        int32_t want;
    };
    const Case cases[] = {
        {"07", 7},
        {"12abc", 12},
        {"-1", -1},
        {orvo::cp::Utf8ToAnsi("１２"), 12},
        {orvo::cp::Utf8ToAnsi("－１"), -1},
        {orvo::cp::Utf8ToAnsi("3４5"), 345},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"0x10", 0},
        {"", 0},
        {"abc", 0},
        {" 5", 0},
        {"+5", 0},
        {"-", 0},
        {"--1", 0},
        {orvo::cp::Utf8ToAnsi("真"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingToInt(c.text), c.want) << c.text;
}

// Parses a file's bytes into its "Writer"/"Test" keys W<i>/T<i>; false when some line is not a whole
// "[section]" or "key=value" line ending in CRLF (a cut or mixed-up file).
struct FileState {
    bool whole = false;
    int writer_keys = 0;
    int test_keys = 0;
    bool has_first_default = false;
    bool has_last_default = false;
};

FileState ParseFile(const std::string& bytes) {
    FileState state;
    state.whole = bytes.empty() || (bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0);
    std::string section;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) break;
        const std::string line = bytes.substr(start, end - start);
        start = end + 2;
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) {
            state.whole = false;
            continue;
        }
        const std::string key = line.substr(0, equals);
        if (section == "Writer" && key[0] == 'W') ++state.writer_keys;
        if (section == "Test" && key[0] == 'T') ++state.test_keys;
        if (key == "Voice") state.has_first_default = true;
        if (key == "EQ15") state.has_last_default = true;
    }
    return state;
}

// The other program (the settings_writer executable) writes its own keys and "PlayMode"/"speSet"
// round after round while this one writes its own keys, the defaults and the exit's five keys, each
// a single locked change; a reader polls the file all the while. No key of either program is lost,
// no poll sees a cut file, fewer keys than an earlier poll, or some but not all of the defaults.
TEST_F(SettingsTest, TwoProgramsWritingOneFileLoseNoKeys) {
    constexpr int kRounds = 150;
    const std::string path = orvo::path::ToNativePath(SettingsFilePath());
    std::atomic<bool> writing = true;
    std::string reader_fault;
    int polls = 0;
    std::thread reader([&] {
        FileState last;
        while (writing && reader_fault.empty()) {
            std::ifstream in(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const FileState now = ParseFile(bytes);
            ++polls;
            if (!now.whole) reader_fault = "a cut or damaged file:\n" + bytes;
            if (now.writer_keys < last.writer_keys || now.test_keys < last.test_keys) reader_fault = "keys went away";
            if (now.has_first_default != now.has_last_default) reader_fault = "some but not all defaults";
            last = now;
        }
    });

    const std::string rounds = std::to_string(kRounds);
    const std::string folder = m_folder.path();
    char* argv[] = {const_cast<char*>(SETTINGS_WRITER_PATH), const_cast<char*>(folder.c_str()),
                    const_cast<char*>(rounds.c_str()), nullptr};
    pid_t writer = 0;
    ASSERT_EQ(::posix_spawn(&writer, SETTINGS_WRITER_PATH, nullptr, nullptr, argv, environ), 0);
    for (int i = 0; i < kRounds; ++i) {
        WriteSetting("Test", "T" + std::to_string(i), std::to_string(i));
        if (i == kRounds / 2) WriteDefaultSettings();
    }
    WriteSetting("Player", "PlayMode", "4");
    WriteSetting("Player", "Voice", "61");
    WriteSetting("Player", "Version", "4.0");
    WriteSetting("Setting", "Mui", "0");
    WriteSetting("Player", "BkgColor", "abc");

    int status = -1;
    const bool ended = orvo::testing::WaitUntil([&] { return ::waitpid(writer, &status, WNOHANG) == writer; },
                                                std::chrono::seconds(30));
    if (!ended) {
        ::kill(writer, SIGKILL);
        ::waitpid(writer, &status, 0);
    }
    writing = false;
    reader.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // A write that found the other program's lock held past the short wait lands now.
    EXPECT_TRUE(WriteKeptSettings(std::chrono::seconds(20)));
    EXPECT_EQ(reader_fault, "");
    EXPECT_GT(polls, 0);

    const FileState final_state = ParseFile(FileBytes());
    EXPECT_TRUE(final_state.whole);
    EXPECT_EQ(final_state.writer_keys, kRounds);
    EXPECT_EQ(final_state.test_keys, kRounds);
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(ReadSetting("Writer", "W" + std::to_string(i)), std::to_string(i)) << i;
        EXPECT_EQ(ReadSetting("Test", "T" + std::to_string(i)), std::to_string(i)) << i;
    }
    EXPECT_EQ(ReadSetting("Player", "Voice"), "61");
    EXPECT_EQ(ReadSetting("Player", "Version"), "4.0");
    EXPECT_EQ(ReadSetting("Player", "BkgColor"), "abc");
    EXPECT_EQ(ReadSetting("Setting", "Mui"), "0");
    EXPECT_NE(ReadSetting("Setting", "speSet"), "");
    EXPECT_NE(ReadSetting("Player", "PlayMode"), "");
    EXPECT_EQ(ReadSetting("EQconfig", "EQ15"), "15");
}

}  // namespace
