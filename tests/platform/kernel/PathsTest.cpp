/*
 * Tests the translation of Windows-style paths to paths on disk: each component is matched to an
 * existing entry without regard to case, installation names such as .dll and .exe map to the files
 * the fixture creates, ANSI names are found under their UTF-8 spelling, and the program folder can
 * be overridden and reset.
 */
#include "platform/kernel/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class PathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process number keeps concurrent test runs apart; anything an earlier run left is
        // removed first.
        m_root = fs::temp_directory_path() / ("orvo-paths-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "Bin" / "config");
        fs::create_directories(m_root / "lib");
        std::ofstream(m_root / "Bin" / "config" / "Setting.ini") << "x";
        std::ofstream(m_root / "lib" / "bass.so") << "x";
        std::ofstream(m_root / "Player") << "x";
        std::ofstream(m_root / "\xE9\x9F\xB3.txt") << "x";  // 音.txt in UTF-8
    }
    void TearDown() override { fs::remove_all(m_root); }
    fs::path m_root;
};

TEST_F(PathsTest, ComponentsResolveWithoutRegardToCase) {
    const std::string root = m_root.string();
    EXPECT_EQ(orvo::path::ToNativePath(root + "\\BIN\\Config\\setting.INI"), root + "/Bin/config/Setting.ini");
    EXPECT_EQ(orvo::path::ToNativePath(root + "/Bin/config/Setting.ini"), root + "/Bin/config/Setting.ini");
    // A missing tail is kept as written, so files can be created.
    EXPECT_EQ(orvo::path::ToNativePath(root + "\\bin\\List\\data_music.db"), root + "/Bin/List/data_music.db");
}

TEST_F(PathsTest, InstallationNamesMapToOurs) {
    const std::string root = m_root.string();
    EXPECT_EQ(orvo::path::ToNativePath(root + "\\lib\\bass.dll"), root + "/lib/bass.so");
    // The .exe suffix goes because only a file named Player exists.
    EXPECT_EQ(orvo::path::ToNativePath(root + "\\Player.exe"), root + "/Player");
    EXPECT_EQ(orvo::path::MapInstallName("x.DLL"), "x.so");
    EXPECT_EQ(orvo::path::MapInstallName("a.mp3"), "a.mp3");
}

TEST_F(PathsTest, AnsiNamesBecomeUtf8OnDisk) {
    const std::string root = m_root.string();
    // The ANSI bytes resolve to the UTF-8 file made in SetUp.
    EXPECT_EQ(orvo::path::ToNativePath(root + "\\\xD2\xF4.txt"), root + "/\xE9\x9F\xB3.txt");
}

TEST_F(PathsTest, ProgramFolderCanBeOverridden) {
    const std::string own = orvo::path::ProgramFolder();
    EXPECT_FALSE(own.empty());
    EXPECT_NE(own.back(), '/');
    orvo::path::SetProgramFolder("/tmp/x/");
    EXPECT_EQ(orvo::path::ProgramFolder(), "/tmp/x");
    // An empty override brings back the program's own folder.
    orvo::path::SetProgramFolder("");
    EXPECT_EQ(orvo::path::ProgramFolder(), own);
}

}  // namespace
