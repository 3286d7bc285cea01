// The settings file: the defaults as one change, ReadSetting's path and name rules, the integer
// rule, and two processes writing one file.

#include "shell/common/Settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "../platform/kernel/TempFolder.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Ini.h"
#include "platform/kernel/Paths.h"
#include "shell/common/SettingsTable.h"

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
            ASSERT_TRUE(WritePrivateProfileStringA(row.section.c_str(), row.key.c_str(), row.value.c_str(),
                                                   path.c_str()));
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
        {"Player", "Voice", "42"},     {" \t\x01Player", "\x1f Voice", "42"},
        {"PLAYER", "voice", "42"},     {"Player", "Version", ""},
        {"   ", "Voice", ""},          {"Player", " ", ""},
        {"", "Voice", ""},             {"Nope", "Voice", ""},
        {"Player", "Nope", ""},        {"Player", "path", std::string(10239, 'x')},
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

// Runs `body` in a child process; returns its exit status.
template <typename Body>
pid_t InChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    return pid;
}

TEST_F(SettingsTest, TwoProgramsWritingOneFileLoseNoKeys) {
    const std::string path = SettingsFilePath();
    // The other program writes its two keys over and over while this one makes the defaults and
    // the exit's five writes; a reader polls the file and notes a partial set of defaults.
    const pid_t writer = InChild([] {
        for (int i = 0; i < 200; ++i) {
            WriteSetting("Player", "PlayMode", std::to_string(i % 5 + 1));
            WriteSetting("Setting", "speSet", std::to_string(i % 3 + 1));
        }
    });
    const pid_t reader = InChild([path] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            // One read of the file, so both keys come from the same state of it.
            std::ifstream in(orvo::path::ToNativePath(path), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const bool has_first = bytes.find("Voice=") != std::string::npos;
            const bool has_last = bytes.find("EQ15=") != std::string::npos;
            if (has_first != has_last) ::_exit(3);
            if (has_last) return;
        }
    });
    WriteDefaultSettings();
    WriteSetting("Player", "PlayMode", "4");
    WriteSetting("Player", "Voice", "61");
    WriteSetting("Player", "Version", "4.0");
    WriteSetting("Setting", "Mui", "0");
    WriteSetting("Player", "BkgColor", "abc");
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a reader saw some but not all defaults";
    EXPECT_EQ(CountKeyLines(FileBytes()), 40);
    EXPECT_EQ(ReadSetting("Player", "Voice"), "61");
    EXPECT_EQ(ReadSetting("Player", "Version"), "4.0");
    EXPECT_EQ(ReadSetting("Player", "BkgColor"), "abc");
    EXPECT_NE(ReadSetting("Setting", "speSet"), "");
    EXPECT_NE(ReadSetting("Player", "PlayMode"), "");
}

}  // namespace
