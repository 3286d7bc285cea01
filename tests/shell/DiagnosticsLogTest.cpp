// Failures that the user would see only as "nothing happened" leave a line in the log: a damaged
// skin archive, a song database opened with the wrong key (the key itself never appears) and a
// balloon asked for before the tray icon is bound.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <span>
#include <utility>

#include "ShellTestSupport.h"
#include "framework/SkinArchive.h"
#include "framework/SkinResources.h"
#include "library/LibraryServices.h"
#include "library/SongDatabase.h"
#include "library/SongImport.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "views/ViewServices.h"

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

// One line, naming the file and where it is damaged: the record where a cut archive ends, or the
// entry whose data does not unpack; no line for each picture that could not be had from it.
TEST_F(DiagnosticsLogTest, ADamagedSkinArchiveLeavesOneLineSayingWhere) {
    const std::string real = m_installation.Read("Bin/res/index.skn");
    ASSERT_GT(real.size(), 1000u);
    SkinArchive whole;
    ASSERT_TRUE(whole.LoadBytes(std::span(reinterpret_cast<const std::uint8_t*>(real.data()), real.size())));
    constexpr int kBadRecord = 3;
    const std::string bad_entry = orvo::cp::AnsiToUtf8(whole.RecordName({.index = kBadRecord}));
    const std::uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(whole.SetRecordData({.index = kBadRecord}, garbage));
    const std::string one_bad_entry = m_installation.temp() / "bad entry.skn";
    ASSERT_TRUE(whole.SaveFile(one_bad_entry));
    const std::string cut = m_installation.temp() / "cut.skn";
    m_installation.temp().Write("cut.skn", real.substr(0, real.size() / 2));
    m_installation.temp().Write("orvo.log", "");

    LoadBuiltinSkinImages(cut);
    EXPECT_EQ(SkinResources.archiveState, SkinArchiveState::kDamaged);
    std::string log = LogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("skin: " + cut + " is damaged: record longer than the file (record "), std::string::npos) << log;
    EXPECT_NE(log.find(", after the entry \\"), std::string::npos) << log;

    m_installation.temp().Write("orvo.log", "");
    LoadBuiltinSkinImages(one_bad_entry);
    EXPECT_EQ(SkinResources.archiveState, SkinArchiveState::kDamaged);
    log = LogText();
    EXPECT_NE(
        log.find("skin: " + one_bad_entry + " is damaged: the entry " + bad_entry + " (record 3) does not unpack"),
        std::string::npos)
        << log;
    EXPECT_EQ(log.find("skin:"), log.rfind("skin:")) << log;

    m_installation.temp().Write("orvo.log", "");
    LoadBuiltinSkinImages(m_installation.Path("Bin/res/index.skn"));
    EXPECT_EQ(SkinResources.archiveState, SkinArchiveState::kIntact);
    EXPECT_EQ(LogText(), "");
    DisposeBuiltinSkinImages();
}

// Lines about files name them as the system does: UTF-8 with "/", whatever the installation's
// folder is called, so that a terminal shows them and grep reads the log as text.
TEST_F(DiagnosticsLogTest, PathsAreWrittenInTheirNativeFormInUtf8) {
    TestInstallation installation("音乐 播放器");
    const std::string folder = orvo::cp::Utf8ToAnsi(installation.folder());
    orvo::path::SetProgramFolder(folder);
    std::filesystem::create_directories(installation.Path("Bin/List/data_music.db"));  // no database can be made
    installation.temp().Write("歌曲.mp3", "not a song");
    struct Case {
        const char* area;
        std::function<void()> fail;
        std::string named;  // native
    };
    const Case cases[] = {
        {"skin", [&] { (void)SkinArchive().LoadFile(folder + orvo::cp::Utf8ToAnsi("\\Bin\\res\\皮肤.skn")); },
         installation.Path("Bin/res/皮肤.skn")},
        {"db", [] { (void)orvo::library::OpenSongDatabase(); }, installation.Path("Bin/List/data_music.db")},
        {"library", [&] { (void)MeasureSongDuration(orvo::cp::Utf8ToAnsi(installation.temp() / "歌曲.mp3")); },
         installation.temp() / "歌曲.mp3"},
    };
    for (const Case& c : cases) {
        m_installation.temp().Write("orvo.log", "");
        c.fail();
        (void)SongDatabase.Close();
        const std::string log = LogText();
        EXPECT_EQ(orvo::cp::WideToUtf8(orvo::cp::Utf8ToWide(log)), log) << c.area << ": valid UTF-8";
        EXPECT_NE(log.find(std::string(c.area) + ": "), std::string::npos) << log;
        EXPECT_NE(log.find(c.named), std::string::npos) << c.area << ": " << log;
        EXPECT_EQ(log.find('\\'), std::string::npos) << c.area << ": " << log;
    }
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

// A balloon asked for before the shell binds the tray icon (by a view or by the library) leaves its
// texts in the log instead of vanishing.
TEST_F(DiagnosticsLogTest, ABalloonBeforeTheTrayIsBoundLeavesItsTextsInTheLog) {
    const std::string title = orvo::cp::Utf8ToAnsi("删除歌曲！");
    const std::string text = orvo::cp::Utf8ToAnsi("删除歌曲失败");
    auto bound = std::exchange(GetViewServices().ShowBalloon, nullptr);
    ShowViewBalloon(title, text, BalloonKind::kError);
    GetViewServices().ShowBalloon = std::move(bound);
    ASSERT_TRUE(GetLibraryServices().headers.ShowBalloon) << "the library's fallback is there from the start";
    GetLibraryServices().headers.ShowBalloon(title, text, BalloonKind::kInformation);
    const std::string log = LogText();
    EXPECT_NE(log.find("views: balloon 3 not shown, no tray bound: 删除歌曲！: 删除歌曲失败\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("library: balloon 1 not shown, no tray bound: 删除歌曲！: 删除歌曲失败\n"), std::string::npos)
        << log;
}

}  // namespace
