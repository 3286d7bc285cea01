// The folder scan driven through its window by injected input, with the folder browser answered by
// the recording services and the UI thread pumping throughout.
#include "library/ScanDialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ImportTestSupport.h"
#include "library/GroupSongTable.h"
#include "library/LibraryJob.h"
#include "library/SongDialogs.h"
#include "library/SongFolderWalk.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/ShellHooks.h"
#include "platform/testing/WindowHooks.h"

namespace {

using orvo::test::Gbk;
using orvo::test::PumpUntil;

class ScanDialogTest : public orvo::test::SongDatabaseFixture {
  protected:
    void SetUp() override {
        SongDatabaseFixture::SetUp();
        m_music = m_folder + "/music";
        std::filesystem::create_directories(m_music);
        m_views.folder_answer = Gbk(m_music.c_str());
    }
    void TearDown() override {
        m_views.hold = false;
        PumpUntil([] { return !TheScanDialog().scanning; });
        TheScanDialog().window.Destroy();
        orvo::testing::PumpMessages();
        SongDatabaseFixture::TearDown();
    }
    std::string Song(const std::string& utf8_name) {
        const std::string path = m_music + "/" + utf8_name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        orvo::test::WriteFile(path, "not really a song");
        return Gbk(path.c_str());
    }
    static void ClickScanButton() {
        orvo::testing::AdvanceAndPump(1000);  // apart from any earlier click: no double click
        orvo::testing::Click(TheScanDialog().window.Hwnd(), 200, 125);
        orvo::testing::PumpMessages();
    }
    static std::string Status() { return TheScanDialog().labels[0].GetTextAnsi(); }
    static bool ScanDone() { return !TheScanDialog().scanning; }
    void Look(const std::string& name) {
        orvo::testing::SaveForLooking(orvo::testing::PresentedPixels(TheScanDialog().window.Hwnd()), "scan-" + name);
    }

    std::string m_music;
};

TEST_F(ScanDialogTest, AScanAddsTheTreeTopFirstAndReports) {
    const std::int32_t row = MakeGroup("目标");
    const std::int32_t other = MakeGroup("别的");
    const std::string table = m_views.groups[row - 1].table;
    const std::string known = Song("a-known.mp3");
    InsertSong(m_views.groups[other - 1].table, 1, known);  // in another group: filtered
    const std::string upper = Gbk((m_music + "/A-KNOWN.mp3").c_str());
    m_views.current = row;

    ASSERT_TRUE(ShowScanDialog(ScanDialogMode::Open, Gbk("目标"), row));
    ScanDialog& dialog = TheScanDialog();
    ASSERT_NE(dialog.window.Hwnd(), nullptr);
    EXPECT_EQ(dialog.window.Title(), Gbk("扫描歌曲：到目标"));
    EXPECT_EQ(Status(), Gbk("准备就绪..."));
    EXPECT_EQ(dialog.button.GetTextAnsi(), Gbk("选择目录"));
    orvo::testing::PumpMessages();
    Look("ready");

    Song("A-KNOWN.mp3");  // the same path in other letter case is another file
    Song("b.MP3");
    Song("sub/c.mp3");
    Song("sub/Don't Stop.flac");
    m_views.hold = true;
    ClickScanButton();
    EXPECT_EQ(m_views.dialog_titles, std::vector<std::string>{Gbk("选择歌曲文件夹...")});
    ASSERT_TRUE(dialog.scanning);
    EXPECT_EQ(dialog.button.GetTextAnsi(), Gbk("请稍后.."));
    EXPECT_TRUE(dialog.button.Disabled());
    EXPECT_EQ(RunningLibraryJob(), LibraryJob::kFolderScan);
    ASSERT_TRUE(PumpUntil([&] { return m_views.probes > 0; }));
    orvo::testing::PumpMessages();
    Look("scanning");

    m_views.hold = false;
    ASSERT_TRUE(PumpUntil(ScanDone));
    EXPECT_EQ(Status(), Gbk("扫描完成，共添加4首，过滤1首重复。"));
    EXPECT_EQ(dialog.button.GetTextAnsi(), Gbk("选择目录"));
    EXPECT_FALSE(dialog.button.Disabled());
    EXPECT_EQ(RunningLibraryJob(), LibraryJob::kNone);
    orvo::testing::PumpMessages();
    Look("summary");

    const auto rows = Rows(table);
    ASSERT_EQ(rows.size(), 4u);
    const std::string top = Gbk(m_music.c_str());
    EXPECT_EQ(rows[0][kGroupSongPath], upper);
    EXPECT_EQ(rows[1][kGroupSongPath], top + "/b.MP3");
    EXPECT_EQ(rows[2][kGroupSongPath], top + "/sub/c.mp3");
    EXPECT_EQ(rows[3][kGroupSongPath], top + "/sub/Don't Stop.flac");
    EXPECT_EQ(rows[3][kGroupSongTitle], "Don't Stop");
    // A top-level duplicate before a sub-folder no longer costs the sub-folder's first file its row.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rows[i][kGroupSongId], std::to_string(i + 1));
    // The views follow: references, the reloaded grid, the tab counts and the header.
    ASSERT_EQ(m_views.groups[row - 1].refs.size(), 4u);
    EXPECT_EQ(m_views.groups[row - 1].refs[2].id, 3);
    EXPECT_EQ(m_views.groups[row - 1].refs[2].path, top + "/sub/c.mp3");
    EXPECT_EQ(m_views.tiles.size(), 1u);
    EXPECT_EQ(m_views.tabs[3], Gbk("所有歌曲(4)"));
    EXPECT_EQ(m_views.album_header, Gbk("专辑(1张\\4首) 目标"));

    // A second scan of the same folder finds only duplicates.
    ClickScanButton();
    ASSERT_TRUE(PumpUntil(ScanDone));
    EXPECT_EQ(Status(), Gbk("扫描完成，共添加0首，过滤5首重复。"));
    EXPECT_EQ(Rows(table).size(), 4u);
}

TEST_F(ScanDialogTest, WhileAScanRunsOtherImportsAreRefusedAndTheWindowMayClose) {
    const std::int32_t row = MakeGroup("一");
    const std::int32_t second = MakeGroup("二");
    const std::string table = m_views.groups[row - 1].table;
    Song("x.mp3");
    const std::vector<std::string> paths = {Song("y.mp3")};
    ASSERT_TRUE(ShowScanDialog(ScanDialogMode::Open, Gbk("一"), row));
    // Asked for again while open: the next scan's row changes, the title does not.
    ASSERT_TRUE(ShowScanDialog(ScanDialogMode::Open, Gbk("二"), second));
    EXPECT_EQ(TheScanDialog().window.Title(), Gbk("扫描歌曲：到一"));
    EXPECT_EQ(TheScanDialog().group_row, second);
    ShowScanDialog(ScanDialogMode::Open, Gbk("二"), row);

    m_views.hold = true;
    ClickScanButton();
    ASSERT_TRUE(TheScanDialog().scanning);
    // A file-dialog import is refused meanwhile.
    AddSongFiles(paths, true, "", row);
    EXPECT_EQ(m_views.balloons.back().text, Gbk("正在导入或加载歌曲，请稍后再试。"));

    // The user closes the window mid-scan; the scan still finishes and writes.
    SendMessageW(TheScanDialog().window.Hwnd(), WM_CLOSE, 0, 0);
    orvo::testing::PumpMessages();
    EXPECT_EQ(TheScanDialog().window.Hwnd(), nullptr);
    // Asked for again: built anew, its button still waiting for the scan.
    ASSERT_TRUE(ShowScanDialog(ScanDialogMode::Open, Gbk("一"), row));
    EXPECT_TRUE(TheScanDialog().button.Disabled());
    SendMessageW(TheScanDialog().window.Hwnd(), WM_CLOSE, 0, 0);
    orvo::testing::PumpMessages();

    m_views.hold = false;
    ASSERT_TRUE(PumpUntil(ScanDone));
    EXPECT_EQ(Rows(table).size(), 2u);  // x.mp3 and y.mp3, found by the walk

    // With another job running, the button only says so.
    ASSERT_TRUE(ShowScanDialog(ScanDialogMode::Open, Gbk("一"), row));
    ASSERT_TRUE(TryBeginLibraryJob(LibraryJob::kGroupLoading));
    ClickScanButton();
    EndLibraryJob(LibraryJob::kGroupLoading);
    EXPECT_FALSE(TheScanDialog().scanning);
    EXPECT_EQ(Status(), Gbk("正在导入或加载歌曲，请稍后再试。"));
    EXPECT_EQ(TheScanDialog().button.GetTextAnsi(), Gbk("选择目录"));

    // A cancelled folder browser starts nothing; no current group fails with its message.
    m_views.folder_answer.clear();
    ClickScanButton();
    EXPECT_FALSE(TheScanDialog().scanning);
    m_views.folder_answer = Gbk(m_music.c_str());
    ShowScanDialog(ScanDialogMode::Open, "", 0);
    ClickScanButton();
    EXPECT_EQ(Status(), Gbk("扫描失败，没有添加歌曲。错误信息：没有选择分组"));
}

TEST_F(ScanDialogTest, AFailedWriteChangesNothingAndSaysWhy) {
    const std::int32_t row = MakeGroup("只读");
    const std::string table = m_views.groups[row - 1].table;
    Song("x.mp3");
    ASSERT_TRUE(ShowScanDialog(ScanDialogMode::Open, Gbk("只读"), row));
    m_views.hold = true;
    ClickScanButton();
    // Dropped while the scan runs, once it has read the paths it knows (a table cannot be dropped
    // while a statement still reads it) and is held at its first file.
    ASSERT_TRUE(PumpUntil([&] { return m_views.probes > 0; }));
    ASSERT_TRUE(SongDatabase.DropTable(table));
    m_views.hold = false;
    ASSERT_TRUE(PumpUntil(ScanDone));
    EXPECT_EQ(Status().rfind(Gbk("扫描失败，没有添加歌曲。错误信息："), 0), 0u) << Status();
    EXPECT_TRUE(m_views.groups[row - 1].refs.empty());
    EXPECT_TRUE(m_views.changes.empty());
}

TEST_F(ScanDialogTest, TheSystemDialogsAnswerThroughThePlatform) {
    const std::int32_t row = MakeGroup("系统");
    const std::string table = m_views.groups[row - 1].table;
    Song("one.mp3");
    Song("歌;二.mp3");
    GetLibraryServices().dialogs.BrowseForFolder = ShowFolderBrowser;
    GetLibraryServices().dialogs.OpenFiles = ShowOpenFilesDialog;
    orvo::testing::SetDialogAnswerer([this](const orvo::testing::DialogRequest& request) {
        orvo::testing::DialogAnswer answer;
        answer.cancelled = false;
        if (request.kind == orvo::testing::DialogRequest::Kind::Folder) {
            answer.paths = {m_music};
        } else {
            answer.paths = {m_music + "/one.mp3", m_music + "/歌;二.mp3"};
        }
        return answer;
    });

    // Several files chosen at once get the paths the folder scan gives them.
    const ChosenSongFiles chosen = ChooseSongFiles(nullptr, SongFilesDialogTitle(), SongFilesDialogFilter(), "");
    EXPECT_EQ(chosen.paths, WalkSongFolder(m_music).files);
    AddSongFiles(chosen.paths, true, "", row);
    EXPECT_EQ(Rows(table).size(), 2u);

    ASSERT_TRUE(ShowScanDialog(ScanDialogMode::Open, Gbk("系统"), row));
    ClickScanButton();
    ASSERT_TRUE(PumpUntil(ScanDone));
    // What the dialog import added is filtered by the scan.
    EXPECT_EQ(Status(), Gbk("扫描完成，共添加0首，过滤2首重复。"));
    const auto requests = orvo::testing::DialogRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].multiple);
    EXPECT_EQ(requests[0].title, "添加歌曲");
    ASSERT_FALSE(requests[0].filters.empty());
    EXPECT_EQ(requests[0].filters[0].first, "所有音频文件");
    EXPECT_EQ(requests[1].kind, orvo::testing::DialogRequest::Kind::Folder);
    EXPECT_EQ(requests[1].title, "选择歌曲文件夹...");
    orvo::testing::ResetShellServices();
}

}  // namespace
