// Failures that the user would see only as "nothing happened" leave a line in the log: a damaged
// skin archive and a song database opened with the wrong key (the key itself never appears).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "ShellTestSupport.h"
#include "framework/SkinArchive.h"
#include "library/SongDatabase.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"

namespace {

using orvo::test::TestInstallation;

class DiagnosticsLogTest : public ::testing::Test {
protected:
    void SetUp() override { orvo::SetLogTarget(m_installation.temp() / "orvo.log"); }
    void TearDown() override {
        orvo::SetLogTarget("");
        ::unsetenv("ORVO_DB_KEY");
        orvo::path::SetProgramFolder("");
    }
    std::string LogText() const { return TestInstallation::ReadNative(m_installation.temp() / "orvo.log"); }
    TestInstallation m_installation;
};

TEST_F(DiagnosticsLogTest, DamagedSkinArchiveLeavesItsLine) {
    // The real archive cut in the middle of its records.
    std::string bytes = m_installation.Read("Bin/res/index.skn");
    ASSERT_GT(bytes.size(), 1000u);
    bytes.resize(bytes.size() / 2);
    m_installation.temp().Write("cut.skn", bytes);
    SkinArchive archive;
    EXPECT_FALSE(archive.LoadFile(m_installation.temp() / "cut.skn"));
    const std::string log = LogText();
    EXPECT_NE(log.find("skin: archive damaged"), std::string::npos) << log;
    EXPECT_NE(log.find("cut.skn is not a skin archive"), std::string::npos) << log;
}

TEST_F(DiagnosticsLogTest, WrongDatabaseKeyLeavesItsLineWithoutTheKey) {
    orvo::path::SetProgramFolder(m_installation.folder());
    std::filesystem::create_directories(m_installation.Path("Bin/List"));
    ::setenv("ORVO_DB_KEY", "first-secret", 1);
    ASSERT_TRUE(orvo::library::OpenSongDatabase());
    ASSERT_TRUE(SongDatabase.Exec("create table t(a)"));
    (void)SongDatabase.Close();
    EXPECT_EQ(LogText(), "") << "a good key leaves no line";
    ::setenv("ORVO_DB_KEY", "second-secret", 1);
    EXPECT_TRUE(orvo::library::OpenSongDatabase()) << "a wrong key does not fail the open";
    (void)SongDatabase.Close();
    const std::string log = LogText();
    EXPECT_NE(log.find("db: "), std::string::npos);
    EXPECT_NE(log.find("wrong key"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << "the key never appears";
}

}  // namespace
