// The about window: its first layout, one window per opening, the buttons, and the update check
// against feeds on the stand-in server (worker thread, outcome handed to the UI thread, stale
// outcomes dropped), with addresses checked before they reach the shell.
#include "companion/AboutWindow.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../OneLineTexts.h"
#include "WebTestEnv.h"
#include "common/Settings.h"
#include "framework/UiTaskQueue.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/ShellHooks.h"
#include "platform/testing/WindowHooks.h"

namespace {

using orvo::cp::Utf8ToAnsi;
using orvo::test::StandinAnswer;

// Each test runs against a local HTTP server, with the shell launches and message boxes recorded
// instead of run.
class AboutWindowTest : public orvo::test::StandinServerTest {
  protected:
    void SetUp() override {
        StandinServerTest::SetUp();
        // Version 4.0 and feed parameters that reach the request encoded: "7 a" is sent as 7%20a
        // and "r&1" as r%261.
        WriteIni("[Player]\r\nVersion=4.0\r\n[Services]\r\nUpdateFeed=" + server_->Base() +
                 "\r\nUpdateFeedTextId=7 "
                 "a\r\nUpdateFeedR=r&1\r\nUpdateFeedSu=u\r\nGroupInvitation=https://group.example/join\r\n");
        // Shell launches are recorded, and each message box is answered OK at once, so no test
        // blocks on a dialog.
        orvo::testing::RecordShellExecute(true);
        orvo::testing::ClearMessageBoxes();
        orvo::testing::AnswerMessageBoxes([](const orvo::win::MessageBoxRecord&) { return IDOK; });
    }
    void TearDown() override {
        // Destroys the window and drains the UI task queue, so an outcome handed over late cannot
        // land in the next test.
        AboutWindow.Destroy();
        orvo::test::PumpUntil([] { return UiTaskQueue::PendingCount() == 0; });
        orvo::testing::RecordShellExecute(false);
    }
    static void WriteIni(const std::string& text) {
        // Truncates the file each time, so no key from an earlier test survives.
        std::ofstream(orvo::test::WebProgramFolder() + "/Bin/config/Setting.ini", std::ios::binary | std::ios::trunc)
            << text;
    }
    static void Click(Button& button) {
        // Sends the click event straight to the window's event handler with the button's handle,
        // as a real click would deliver it.
        OnAboutWindowEvent(AboutWindow.Hwnd(), button.GetHandle(), EventCode(ViewEvent::Click), 0, 0, 0, 0, 0);
    }
    // The second label carries both the installed version and the update check's status.
    static std::string Status() { return AboutLabels[1].GetTextAnsi(); }
    static bool WaitForStatusOtherThan(const std::string& ansi) {
        return orvo::test::PumpUntil([&] { return Status() != ansi; });
    }
    // Routes the feed path to `page` (UTF-8), opens the window and runs a check to its outcome.
    void CheckAgainst(const std::string& page, const std::string& installed) {
        StandinAnswer answer;
        answer.body = page;
        ASSERT_TRUE(server_->Route("/space/detail.php", answer));
        WriteSetting("Player", "Version", installed);
        // Each check starts from a fresh window, so the outcome cannot leak from an earlier case's
        // layout.
        AboutWindow.Destroy();
        OpenAboutWindow();
        Click(AboutButtons[0]);
        // Returns at the first text other than the progress text, so every outcome, failures
        // included, ends the wait.
        ASSERT_TRUE(WaitForStatusOtherThan(Utf8ToAnsi("正在从远程检查更新....")));
    }
};

TEST_F(AboutWindowTest, FirstLayoutAndOneWindowPerOpening) {
    OpenAboutWindow();
    ASSERT_NE(AboutWindow.Hwnd(), nullptr);
    EXPECT_EQ(AboutWindow.Title(), Utf8ToAnsi("关于 player"));
    EXPECT_EQ(AboutWindow.Width(), 500);
    // The status is "Version: V" followed by the Version setting as it stands.
    EXPECT_EQ(Status(), "Version: V4.0");
    // The sixth button only appears once a newer version is announced.
    EXPECT_FALSE(AboutButtons[5].Visible());
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(AboutButtons[k].Visible()) << k;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::string rights = AboutLabels[3].GetTextAnsi();
    // The rights text carries the current local year.
    EXPECT_NE(rights.find(std::to_string(now.wYear)), std::string::npos) << rights;
    const HWND first = AboutWindow.Hwnd();
    OpenAboutWindow();
    // A second opening reuses the open window instead of making another.
    EXPECT_EQ(AboutWindow.Hwnd(), first);

    Click(AboutButtons[2]);
    const auto boxes = orvo::testing::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"提示");
    EXPECT_EQ(boxes[0].text, u"官方网站暂未开放，请加入官方QQ群了解详情。");
    Click(AboutButtons[3]);
    Click(AboutButtons[4]);
    // The count stays at the one box from the third button.
    EXPECT_EQ(orvo::testing::MessageBoxes().size(), 1u) << "buttons 4 and 5 do nothing";
    // The second button opens the GroupInvitation address from the settings.
    Click(AboutButtons[1]);
    const auto opened = orvo::testing::ShellExecuteRecords();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].file, "https://group.example/join");

    AboutWindow.Destroy();
    WriteSetting("Player", "Version", "");
    OpenAboutWindow();
    // With an empty version the label ends at "V", and the title is back to the about title.
    EXPECT_EQ(Status(), "Version: V") << "a reopening shows the first layout again";
    EXPECT_EQ(AboutWindow.Title(), Utf8ToAnsi("关于 player"));
}

TEST_F(AboutWindowTest, EveryTextFitsItsLabel) {
    WriteSetting("Player", "Version", "4.10");
    OpenAboutWindow();
    // The text laid out in the label's width takes no more than the label's height.
    const auto check = [](TextLabel& label, const std::string& ansi) {
        // A zero height lets the measured box grow with wrapping, so a text that wraps shows up as
        // too tall.
        const RectF box =
            MeasureTextBox(NewWideText(ansi), label.Fonts().font, RectF{0, 0, static_cast<float>(label.GetWidth()), 0});
        EXPECT_LE(box.width, static_cast<float>(label.GetWidth())) << orvo::cp::AnsiToUtf8(ansi);
        EXPECT_LE(box.height, static_cast<float>(label.GetHeight())) << orvo::cp::AnsiToUtf8(ansi) << " " << box.height;
    };
    for (TextLabel& label : AboutLabels) check(label, label.GetTextAnsi());
    // Label 2 shows the check's progress and each of its outcomes (with a version as long as "4.10").
    check(AboutLabels[1], Utf8ToAnsi("正在从远程检查更新...."));
    UpdateFeedFields fields;
    fields.version = "4.10";
    // "4.10" is as wide as the versions these outcomes are tried with.
    for (UpdateOutcome outcome : {UpdateOutcome::Busy, UpdateOutcome::Failed, UpdateOutcome::UpToDate,
                                  UpdateOutcome::NoAddress, UpdateOutcome::NewVersion}) {
        check(AboutLabels[1], UpdateOutcomeText(outcome, fields));
    }
}

TEST_F(AboutWindowTest, UpdateOutcomesFromTheFeed) {
    struct Case {
        const char* what;
        std::string page;
        const char* installed;
        const char* status;  // UTF-8
        bool newer;
    };
    // The feed marks fields as #v:...@v, #url:...@url and #s:...@s. The expectations show that the
    // busy text wins over a version, and that versions compare by number (4.10 over 4.9). Case is
    // ignored (4.0a equals 4.0A), and full-width digits are read. A newer version without an
    // address gives the no-address text, and a version that cannot be read counts as a failure.
    const Case cases[] = {
        {"busy", "您可能刷新过于频繁刷新同一页面。#v:9@v", "4.0", "当前服务器高峰时期，请稍后再试。", false},
        {"equal", "#v:4.0@v", "4.0", "当前为最新版本 无需更新！V4.0", false},
        {"4.10 over 4.9", "#v:4.10@v#url:http://dl.example/x@url#s:n@s", "4.9", "检测到有新版本.....V4.10", true},
        {"4.0a = 4.0A", "#v:4.0a@v", "4.0A", "当前为最新版本 无需更新！V4.0a", false},
        {"no address", "#v:4.1@v#s:a<br/>b@s", "4.0", "嗷~坏了，服务器挂了，详情请加QQ群", false},
        {"no markers", "<html></html>", "4.0", "检查更新失败！请稍后再试。", false},
        {"stray @v", "x9@v", "4.0", "检查更新失败！请稍后再试。", false},
        {"full-width 4.1 over 4.0", "#v:４．１@v#url:http://dl.example/x@url", "4.0", "检测到有新版本.....V４．１",
         true},
        {"unreadable", "#v:latest@v#url:http://dl.example/x@url", "4.0", "检查更新失败！请稍后再试。", false},
    };
    for (const Case& c : cases) {
        CheckAgainst(c.page, c.installed);
        orvo::testing::Pixels pixels;
        orvo::testing::ReadDcPixels(AboutWindow.ComposeBuffer().dc, &pixels);
        // Saved for a person to look at; nothing checks the picture.
        orvo::testing::SaveForLooking(pixels, std::string("about-outcome-") + c.what);
        EXPECT_EQ(Status(), Utf8ToAnsi(c.status)) << c.what;
        EXPECT_EQ(AboutButtons[5].Visible(), c.newer) << c.what;
        EXPECT_EQ(AboutNotesBox.Visible(), c.newer) << c.what;
    }
}

TEST_F(AboutWindowTest, NewVersionShowsItsNotesAndOpensOnlyValidAddresses) {
    // Only the lowercase <br/> becomes a line break; the uppercase one stays, which leaves two
    // lines.
    CheckAgainst("#v:4.1@v#s:first<br/>second<BR/>x@s#url:https://dl.example/new@url", "4.0");
    EXPECT_EQ(AboutWindow.Title(), Utf8ToAnsi("升级 player"));
    // A new version hides the five ordinary buttons and the third label, and shows the download
    // button in their place.
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(AboutButtons[k].Visible()) << k;
    EXPECT_FALSE(AboutLabels[2].Visible());
    EXPECT_TRUE(AboutButtons[5].Visible());
    EXPECT_EQ(AboutNotesBox.GetTextAnsi(), "first\r\nsecond<BR/>x");
    EXPECT_EQ(AboutNotesBox.LineCount(), 2);
    orvo::testing::Pixels pixels;
    orvo::testing::ReadDcPixels(AboutWindow.ComposeBuffer().dc, &pixels);
    orvo::testing::SaveForLooking(pixels, "about-new-version");
    const std::vector<std::string> requests = server_->Requests();
    ASSERT_FALSE(requests.empty());
    // Fixed parameter order, with the settings' values percent-encoded, over HTTP/1.0.
    EXPECT_EQ(
        orvo::test::RequestLine(requests.back()),
        "GET /space/detail.php?ac=1&orders=&menuid=1&searchstr=&lpage=&cid=&textid=7%20a&cd=0&lxt=0&_r=r%261&vs=1&su=u "
        "HTTP/1.0");
    EXPECT_EQ(orvo::test::HeaderValue(requests.back(), "Accept"), "*/*");
    EXPECT_EQ(orvo::test::HeaderValue(requests.back(), "User-Agent"),
              "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    Click(AboutButtons[5]);
    ASSERT_EQ(orvo::testing::ShellExecuteRecords().size(), 1u);
    EXPECT_EQ(orvo::testing::ShellExecuteRecords()[0].file, "https://dl.example/new");

    // Each rejected address shows one message box and never reaches the shell, so five boxes are
    // left and only one launch is recorded.
    for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "http://h/a b", "ftp://h", ""}) {
        UpdateDownloadAddress = bad;
        Click(AboutButtons[5]);
    }
    EXPECT_EQ(orvo::testing::ShellExecuteRecords().size(), 1u) << "nothing else reached the shell";
    const auto boxes = orvo::testing::MessageBoxes();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].text, u"地址无效，无法打开。");
}

// The version label shows every installed version of the shared table, and a feed's version of 10 kB
// announced as newer, on one line cut with an ellipsis: nothing runs on over the download button
// below it.
TEST_F(AboutWindowTest, TheVersionLabelShowsEveryVersionOnOneLine) {
    using orvo::test::Box;
    const auto shot = [](const std::string& name) {
        orvo::testing::Pixels pixels;
        orvo::testing::ReadDcPixels(AboutWindow.ComposeBuffer().dc, &pixels);
        orvo::testing::SaveForLooking(pixels, "one-line-about-" + name);
        return pixels;
    };
    // The sample version sets the rows that one line of text takes in this label.
    WriteSetting("Player", "Version", Utf8ToAnsi(orvo::test::kOneLineSample));
    OpenAboutWindow();
    const RectRecord r = AboutLabels[1].GetRect();
    const Box box{r.left, r.top, r.width, r.height};
    const orvo::test::Band band = orvo::test::BandIn(shot("sample"), box);
    for (const orvo::test::OneLineCase& c : orvo::test::OneLineCases()) {
        SCOPED_TRACE(c.what);
        AboutWindow.Destroy();
        WriteSetting("Player", "Version", Utf8ToAnsi(c.utf8));
        OpenAboutWindow();
        // The 2 MB case is saved under a short name.
        EXPECT_TRUE(orvo::test::OnOneLine(shot(c.utf8.size() < 1000 ? c.what : "huge"), box, band));
    }
    // A 10 kB version announced as newer must also stay on one line above the download button.
    CheckAgainst("#v:4." + std::string(10 * 1024, '1') + "@v#s:n@s#url:https://dl.example/new@url", "4.0");
    // rfind at position 0 is a starts-with check on the status.
    ASSERT_EQ(Status().rfind(Utf8ToAnsi("检测到有新版本.....V4.111"), 0), 0u);
    EXPECT_TRUE(AboutButtons[5].Visible());
    EXPECT_TRUE(orvo::test::OnOneLine(shot("10-kB-version"), box, band));
}

TEST_F(AboutWindowTest, AHeldAnswerLeavesTheWindowLiveAndALateOneChangesNothing) {
    StandinAnswer answer;
    answer.body = "#v:9.9@v#url:http://dl.example/@url";
    // The server keeps this answer back until Release is called with the same tag.
    answer.hold = "feed";
    ASSERT_TRUE(server_->Route("/space/detail.php", answer));
    OpenAboutWindow();
    // Counts outcomes handed to the UI thread, so the wait below knows when the old check has
    // finished.
    const std::uint64_t arrived = UpdateOutcomesArrived();
    Click(AboutButtons[0]);
    ASSERT_TRUE(server_->WaitForRequests(1));
    orvo::test::PumpMessagesOnce();
    // The window must keep painting while the request is still open.
    AboutWindow.Refresh();  // repaints while the request waits
    EXPECT_EQ(Status(), Utf8ToAnsi("正在从远程检查更新...."));
    AboutWindow.Destroy();
    OpenAboutWindow();  // a new opening: the old check's outcome is stale
    ASSERT_TRUE(server_->Release("feed"));
    // The stale outcome arrives and is counted, but leaves the new window's first layout
    // unchanged.
    ASSERT_TRUE(orvo::test::PumpUntil([&] { return UpdateOutcomesArrived() > arrived; }));
    EXPECT_EQ(Status(), "Version: V4.0");
    EXPECT_FALSE(AboutButtons[5].Visible());
}

}  // namespace
