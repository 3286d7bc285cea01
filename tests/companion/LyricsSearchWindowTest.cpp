#include "companion/LyricsSearchWindow.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../OneLineTexts.h"
#include "WebTestEnv.h"
#include "common/Settings.h"
#include "companion/LyricsServices.h"
#include "framework/CacheFiles.h"
#include "framework/UiTaskQueue.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/testing/InetHooks.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/Message.h"

namespace {

using orvo::test::FileBytes;
using orvo::test::StandinAnswer;

std::string Ansi(const char* utf8) {
    return orvo::cp::Utf8ToAnsi(utf8);
}

class LyricsSearchWindowTest : public orvo::test::StandinServerTest {
  protected:
    void SetUp() override {
        StandinServerTest::SetUp();
        orvo::testing::SetInetTimeoutsForTesting(0, 0);
        orvo::test::EmptyCacheFolders();
        // All three services get the server's base address. Tests later point the first or the
        // second at a closed port to make one service fail.
        orvo::test::WriteServiceSettings(server_->Base(), server_->Base(), server_->Base());
        main_ = std::make_unique<orvo::test::MainWindowRecorder>();
        // SearchMode is global, so a test that sets it to 1 would otherwise leak into the next
        // one.
        SearchMode = 0;
    }
    void TearDown() override {
        SearchWindow.Destroy();
        // The queue is pumped empty so no task from this test runs in the next. The recorder is
        // dropped only after that, since queued tasks may still send it codes.
        orvo::test::PumpUntil([] { return UiTaskQueue::PendingCount() == 0; });
        main_.reset();
    }

    // The song path is read from the Player section's path setting, stored as code-page text.
    static void SetSongPath(const char* utf8_path) { WriteSetting("Player", "path", Ansi(utf8_path)); }
    static void Click(Button& button) {
        // Delivers a click straight to the window's event handler, naming the button by its
        // handle.
        OnSearchWindowEvent(SearchWindow.Hwnd(), button.GetHandle(), EventCode(ViewEvent::Click), 0, 0, 0, 0, 0);
    }
    static bool StatusIs(const char* utf8) { return SearchStatusText() == Ansi(utf8); }
    // PumpUntil keeps handling messages until the label matches, so completions posted to the
    // window get their turn to run.
    static bool WaitForStatus(const char* utf8) {
        return orvo::test::PumpUntil([&] { return StatusIs(utf8); });
    }
    static std::string LrcPath(const std::string& name) {
        return CacheFilePath(orvo::test::WebProgramFolder(), CacheKind::Lyrics, name);
    }
    // A search for the title in edit 1, waited for until its rows are shown.
    static void SearchFor(const char* title, const char* done_status) {
        // SearchButtons[3] starts the lyrics search. The expected status is passed in because it
        // counts the rows found.
        SearchEdits[0].SetText(NewWideText(Ansi(title)));
        Click(SearchButtons[3]);
        ASSERT_TRUE(WaitForStatus(done_status)) << SearchStatusText();
    }

    std::unique_ptr<orvo::test::MainWindowRecorder> main_;
};

TEST_F(LyricsSearchWindowTest, SongInfoIsPartedFromTheFileName) {
    struct Case {
        const char* path;
        const char* song;
        const char* artist;
        const char* title;
    };
    // The file name without its extension is split at dashes and trimmed: the first part is the
    // artist, the second the title, and later parts are dropped. A name with no dash is its own
    // artist with no title, and an empty first part leaves the artist empty.
    const Case cases[] = {
        {"D:\\Music\\Band - Song - Live.mp3", "Band - Song - Live", "Band", "Song"},
        {"D:\\Music\\Band-Song.flac", "Band-Song", "Band", "Song"},
        {"/music/Song.mp3", "Song", "Song", ""},
        {"", "", "", ""},
        {"D:\\Music\\周杰伦 - 晴天.mp3", "周杰伦 - 晴天", "周杰伦", "晴天"},
        {"D:\\x\\ - Song.mp3", " - Song", "", "Song"},
    };
    for (const Case& c : cases) {
        SetSongPath(c.path);
        LoadCurrentSongInfo();
        EXPECT_EQ(CurrentSongName, Ansi(c.song)) << c.path;
        EXPECT_EQ(SearchArtist, Ansi(c.artist)) << c.path;
        EXPECT_EQ(SearchTitle, Ansi(c.title)) << c.path;
    }
}

TEST_F(LyricsSearchWindowTest, TheSongsTagsAreReadAgainOnlyWhenItsFileChanged) {
    // A song of an ID3v1 tag alone: "TAG", title, artist, album (30 bytes each), year, comment, genre.
    const auto song_with_title = [](const std::string& title) {
        std::string tag = "TAG" + title;
        tag.resize(3 + 30, '\0');
        tag += "Band";
        tag.resize(128, '\0');
        // The 128-byte tag ends the file after 4000 filler bytes, where an ID3v1 reader looks for
        // it.
        return std::string(4000, '\xFF') + tag;
    };
    const std::string path = orvo::test::WebProgramFolder() + "/Band - Song.mp3";
    ASSERT_TRUE(orvo::file::WriteWholeNativeFile(path, song_with_title("First")));
    SetSongPath(path.c_str());
    LoadCurrentSongInfo();
    EXPECT_EQ(CompanionTagInfo.title, "First");

    // The same file again (the lyrics and the picture fetch of one play): not read again, as the
    // bytes changed behind an unchanged length and write time show.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_TRUE(orvo::file::WriteWholeNativeFile(path, song_with_title("Hidden")));
    // The old access and write times are restored. Both titles pad to 30 bytes, so the length is
    // unchanged as well and only the bytes differ.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    LoadCurrentSongInfo();
    EXPECT_EQ(CompanionTagInfo.title, "First");

    // A file rewritten since is read again, as is another song.
    ASSERT_TRUE(orvo::file::WriteWholeNativeFile(path, "x" + song_with_title("Second")));
    LoadCurrentSongInfo();
    EXPECT_EQ(CompanionTagInfo.title, "Second");
    // A path that does not exist gives empty tags rather than the previous song's.
    SetSongPath("/nowhere/Other - Tune.mp3");
    LoadCurrentSongInfo();
    EXPECT_EQ(CompanionTagInfo.title, "");
}

TEST_F(LyricsSearchWindowTest, TheLyricsAloneLeaveTheTagPictureUnread) {
    using namespace std::string_literals;
    // An ID3v2.3 tag of a title frame and a picture frame.
    const auto frame = [](const std::string& id, const std::string& body) {
        const auto n = static_cast<std::uint32_t>(body.size());
        return id + std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + "\0\0"s + body;
    };
    const std::string png = "\x89PNG\r\n\x1A\ncover"s;
    // The TIT2 body starts with encoding byte 0. APIC holds an encoding byte, the MIME type,
    // picture type 3 and an empty description before the image bytes.
    const std::string frames = frame("TIT2", "\0Tagged"s) + frame("APIC", "\0image/png\0\x03\0"s + png);
    // Tag header: "ID3", version 3.0, no flags, then a size whose last byte alone holds the
    // frames' length. The frames total 53 bytes, which fits because they stay under 128.
    const std::string song = "ID3\x03\0\0\0\0\0"s + char(frames.size()) + frames + std::string(4000, '\xFF');
    const std::string path = orvo::test::WebProgramFolder() + "/Band - Song.mp3";
    ASSERT_TRUE(orvo::file::WriteWholeNativeFile(path, song));
    SetSongPath(path.c_str());

    // Skip reads the text frames but leaves the picture null.
    LoadCurrentSongInfo(TagPicture::Skip);
    EXPECT_EQ(CompanionTagInfo.title, "Tagged");
    EXPECT_EQ(CompanionTagInfo.picture, nullptr);
    // The picture fetch of the same play reads it; a later lyrics fetch keeps it.
    for (const TagPicture picture : {TagPicture::Read, TagPicture::Skip}) {
        // The file is unchanged, so a later Skip load keeps the picture read earlier instead of
        // dropping it.
        LoadCurrentSongInfo(picture);
        EXPECT_EQ(CompanionTagInfo.title, "Tagged");
        ASSERT_NE(CompanionTagInfo.picture, nullptr);
        EXPECT_EQ(std::string(CompanionTagInfo.picture->begin(), CompanionTagInfo.picture->end()), png);
    }
}

TEST_F(LyricsSearchWindowTest, OpeningShowsTheSongAndDropsFetchesWhileOpen) {
    SetSongPath("D:\\Music\\Band - Song.mp3");
    // Opening fills the title and artist edits from the path and sizes the window 500 by 460.
    OpenSearchWindow(1);
    ASSERT_NE(SearchWindow.Hwnd(), nullptr);
    EXPECT_EQ(SearchEdits[0].GetTextAnsi(), "Song");
    EXPECT_EQ(SearchEdits[1].GetTextAnsi(), "Band");
    EXPECT_TRUE(StatusIs("搜索内容来自互联网！"));
    EXPECT_EQ(SearchWindow.Width(), 500);
    EXPECT_EQ(SearchWindow.Height(), 460);
    const HWND first = SearchWindow.Hwnd();
    // Further opens with arguments 1, 2 or 3 while the window exists keep the same window and
    // start no request.
    OpenSearchWindow(1);
    OpenSearchWindow(2);
    OpenSearchWindow(3);
    EXPECT_EQ(SearchWindow.Hwnd(), first);
    orvo::test::PumpMessagesOnce();
    EXPECT_TRUE(server_->Requests().empty());

    SendMessageW(SearchWindow.Hwnd(), WM_CLOSE, 0, 0);  // what the caption's close button does
    EXPECT_EQ(SearchWindow.Hwnd(), nullptr);
    // A reopen after closing reads the new song and starts with an empty list.
    SetSongPath("D:\\Music\\Other - Tune.mp3");
    OpenSearchWindow(1);
    EXPECT_EQ(SearchEdits[0].GetTextAnsi(), "Tune");
    EXPECT_EQ(SearchResults.Count(), 0);
}

TEST_F(LyricsSearchWindowTest, ButtonsSwapTheEditsAndFillThemFromTheTags) {
    SetSongPath("/nowhere/Song.mp3");
    OpenSearchWindow(1);
    SearchEdits[0].SetText(NewWideText("A"));
    SearchEdits[1].SetText(NewWideText(""));
    // SearchButtons[2] swaps the two edits' texts.
    Click(SearchButtons[2]);
    EXPECT_EQ(SearchEdits[0].GetTextAnsi(), "");
    EXPECT_EQ(SearchEdits[1].GetTextAnsi(), "A");
    // Buttons 0 and 1 fill the title and artist from the tags. The song at a missing path has no
    // tags, so placeholder texts appear instead.
    Click(SearchButtons[0]);
    EXPECT_EQ(SearchEdits[0].GetTextAnsi(), Ansi("ID3歌名为空.."));
    Click(SearchButtons[1]);
    EXPECT_EQ(SearchEdits[1].GetTextAnsi(), Ansi("ID3歌手为空.."));
    // Empty edits make their search buttons do nothing.
    SearchEdits[0].SetText(NewWideText(""));
    SearchEdits[1].SetText(NewWideText(""));
    Click(SearchButtons[3]);
    Click(SearchButtons[4]);
    EXPECT_TRUE(StatusIs("搜索内容来自互联网！"));
    // SearchMode stays 0 because the portrait button started no search.
    EXPECT_EQ(SearchMode, 0);
}

TEST_F(LyricsSearchWindowTest, ASearchFillsTheListAndADoubleClickSavesTheLyrics) {
    ASSERT_TRUE(server_->AddIndexEntry("1", "Band", "Song", "[00:01.00]one"));
    ASSERT_TRUE(server_->AddIndexEntry("2", "Band", "Song (Live)", "[00:02.00]two"));
    SetSongPath("D:\\Music\\Band - Song.mp3");
    OpenSearchWindow(1);
    // An older cache file is written first, so the check below shows the download replaced it.
    ASSERT_TRUE(orvo::file::WriteWholeFile(LrcPath("Band - Song"), "[00:00]old"));
    SearchFor("Song", "搜索完成！共搜到（2）条结果。");
    ASSERT_EQ(SearchResults.Count(), 2);
    EXPECT_EQ(SearchResults.GetTitle(2), "Song (Live)");

    // Rows are 30 px high from y 0 and numbered from 1, so y 45 falls in row 2.
    SearchResults.OnDoubleClick(PointRecord{100, 45});  // the second row
    EXPECT_EQ(SearchResults.GetCurrent(), 2);
    // The downloading status shows at once; the saved status appears only after the answer is
    // pumped in.
    EXPECT_TRUE(StatusIs("正在下载歌词：Song (Live)"));
    ASSERT_TRUE(WaitForStatus("已下载歌词：Song (Live)"));
    // The file is named after the playing song, not after the downloaded row's title.
    EXPECT_EQ(FileBytes(LrcPath("Band - Song")), "[00:02.00]two");
    EXPECT_EQ(SearchResults.SavedRow(), 2);
    ASSERT_TRUE(orvo::test::PumpUntil([&] { return main_->Codes().size() == 1; }));
    // The main window receives the single code 200200 after the save.
    EXPECT_EQ(main_->Codes(), (std::vector<WPARAM>{200200}));
}

TEST_F(LyricsSearchWindowTest, DownloadFailuresAreReportedAndSaveNothing) {
    // The four entries fail in different ways: an HTML page, an empty body, a 500 status, and a
    // date-time that only looks like a time tag.
    ASSERT_TRUE(server_->AddIndexEntry("1", "A", "Page", "<html><body>Error</body></html>"));
    ASSERT_TRUE(server_->AddIndexEntry("2", "A", "Empty", ""));
    ASSERT_TRUE(server_->AddIndexEntry("3", "A", "Status", "[00:01]never asked"));
    ASSERT_TRUE(server_->AddIndexEntry("4", "A", "Clock", "[2026-12-14 19:00:00] Internal Server Error"));
    StandinAnswer error;
    error.status = 500;
    error.body = "[2026-12-14 19:00:00] Internal Server Error\n[00:01.00]lyrics-looking";
    // Entry 3's download address gets a 500 answer whose body still holds a real tag line, so the
    // refusal has to come from the status.
    ASSERT_TRUE(server_->Route("/dll/lyricsvr.dll?dl?Id=3&", error));
    SetSongPath("D:\\Music\\A - Page.mp3");
    OpenSearchWindow(1);
    ASSERT_TRUE(orvo::file::WriteWholeFile(LrcPath("A - Page"), "[00:00]old"));
    // A double-click event with no row picked reports that nothing is selected and starts nothing.
    OnSearchWindowEvent(SearchWindow.Hwnd(), SearchResults.GetHandle(), EventCode(ViewEvent::SearchListDoubleClick), 0,
                        0, 0, 0, 0);
    EXPECT_TRUE(StatusIs("没有选中。无法操作"));
    SearchFor("Page", "搜索完成！共搜到（4）条结果。");
    // Each row's refusal: the status line's failure text, one log line naming the address and why.
    struct Case {
        int row;
        const char* status;
        const char* reason;
    };
    // The rows are visited out of order. Each case waits for its own status because the label is
    // blanked first.
    const Case cases[] = {
        {1, "下载失败！文件或目录不可读写。", "no line with a time tag"},
        {3, "下载失败！文件或目录不可读写。", "status 500"},
        {4, "下载失败！文件或目录不可读写。", "no line with a time tag"},
        {2, "下载失败！文件或目录不可读写。", "an empty answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        orvo::test::LogCapture log;
        SearchLabels[2].SetTextAnsi("");  // each case waits for its own text
        // Row r's vertical middle is at y (r-1)*30+15.
        SearchResults.OnDoubleClick(PointRecord{100, (c.row - 1) * 30 + 15});
        ASSERT_TRUE(WaitForStatus(c.status)) << SearchStatusText();
        // Exactly one log line names the row's address together with the reason.
        EXPECT_EQ(log.LinesWith({SearchResults.GetUrl(c.row), c.reason}).size(), 1u);
    }
    // After all four failures, the old cache file, the saved row and the main window's codes are
    // untouched.
    EXPECT_EQ(FileBytes(LrcPath("A - Page")), "[00:00]old");
    EXPECT_EQ(SearchResults.SavedRow(), 0);
    EXPECT_TRUE(main_->Codes().empty());

    // After a portrait search a double click only marks the row.
    server_->ClearLog();
    // This row points at an address nothing serves, so any request it caused would show in the
    // log.
    SearchResults.AddItem("x", "y", server_->Base() + "/never-asked");
    SearchResults.Update();
    SearchMode = 1;
    SearchResults.OnDoubleClick(PointRecord{100, 15});
    EXPECT_EQ(SearchResults.GetCurrent(), 1);
    orvo::test::PumpMessagesOnce();
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(LyricsSearchWindowTest, TheLastDoubleClickWinsWhicheverDownloadEndsLast) {
    ASSERT_TRUE(server_->AddIndexEntry("1", "Band", "Song", "[00:01]first"));
    ASSERT_TRUE(server_->AddIndexEntry("2", "Band", "Song (Live)", "[00:02]second"));
    SetSongPath("D:\\Music\\Band - Song.mp3");
    OpenSearchWindow(1);
    SearchFor("Song", "搜索完成！共搜到（2）条结果。");
    StandinAnswer held;
    held.hold = "first";
    held.body = "[00:01]first";
    // Entry 1's download is held so that it ends after the second click's download.
    ASSERT_TRUE(server_->Route("/dll/lyricsvr.dll?dl?Id=1&", held));
    orvo::test::LogCapture log;
    SearchResults.OnDoubleClick(PointRecord{100, 15});
    // The two requests are the search and the first download. Waiting for both puts the first
    // download in flight before the second click.
    ASSERT_TRUE(server_->WaitForRequests(2));
    SearchResults.OnDoubleClick(PointRecord{100, 45});
    ASSERT_TRUE(WaitForStatus("已下载歌词：Song (Live)"));
    EXPECT_EQ(FileBytes(LrcPath("Band - Song")), "[00:02]second");

    // The first click's download ends last: not written, nothing sent, the window unchanged.
    ASSERT_TRUE(server_->Release("first"));
    const std::string first_url = SearchResults.GetUrl(1);
    // The late download leaves a log line naming its address and "later download".
    ASSERT_TRUE(orvo::test::PumpUntil([&] { return !log.LinesWith({first_url, "later download"}).empty(); }));
    // The queue is pumped empty so any task the late download posted has run before the checks.
    ASSERT_TRUE(orvo::test::PumpUntil([] { return UiTaskQueue::PendingCount() == 0; }));
    EXPECT_EQ(FileBytes(LrcPath("Band - Song")), "[00:02]second");
    EXPECT_EQ(main_->Codes(), (std::vector<WPARAM>{200200}));
    EXPECT_TRUE(StatusIs("已下载歌词：Song (Live)"));
    EXPECT_EQ(SearchResults.GetCurrent(), 2);
    EXPECT_EQ(SearchResults.SavedRow(), 2);
}

TEST_F(LyricsSearchWindowTest, Utf16LyricsAreSavedAsReceived) {
    // Big-endian UTF-16 with its mark: each ASCII byte is preceded by a zero byte.
    std::string utf16 = "\xFE\xFF";
    for (char c : std::string("[00:03]wide\n")) utf16 += std::string{'\0', c};
    ASSERT_TRUE(server_->AddIndexEntry("1", "Band", "Wide", utf16));
    SetSongPath("D:\\Music\\Band - Wide.mp3");
    OpenSearchWindow(1);
    SearchFor("Wide", "搜索完成！共搜到（1）条结果。");
    SearchResults.OnDoubleClick(PointRecord{100, 15});
    ASSERT_TRUE(WaitForStatus("已下载歌词：Wide"));
    // The file keeps the received bytes, mark included, with no conversion.
    EXPECT_EQ(FileBytes(LrcPath("Band - Wide")), utf16);
    ASSERT_TRUE(orvo::test::PumpUntil([&] { return main_->Codes().size() == 1; }));
}

// The window's download and the silent fetch keep the same bytes of an answer, and neither keeps
// one whose time tags the lyrics view cannot read.
TEST_F(LyricsSearchWindowTest, BothDownloadsSaveTheSameBytesAndOnlyWhatTheViewReads) {
    using namespace std::string_literals;
    std::string binary(1024, '\0');
    // 1024 bytes stepping by 7, many of them not valid text, placed after a zero byte.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
    struct Case {
        const char* title;
        std::string answer;
        const char* saved;  // nullptr: refused, the old file kept
    };
    // Zero saves only the text before its zero byte. Minutes is refused because its minute count
    // lies past the view's limit. Late is saved whole, unreadable line included, because a later
    // line has a readable tag.
    const Case cases[] = {
        {"Zero", "[00:01]before\r\n\0"s + binary, "[00:01]before\r\n"},
        {"Minutes", "[40000:00.00]past the view's times", nullptr},
        {"Late", "[40000:00.00]dropped\n[35791:00]shown", "[40000:00.00]dropped\n[35791:00]shown"},
    };
    int id = 0;
    for (const Case& c : cases) {
        const std::string entry = std::to_string(++id);
        ASSERT_TRUE(server_->AddIndexEntry(entry, "Band", c.title, c.answer));
        // Each answer goes both into the index the window downloads from and into the site the
        // silent fetch reads.
        ASSERT_TRUE(server_->AddSiteEntry(entry, "Band", c.title, c.answer));
    }
    SetSongPath("D:\\Music\\Band - Song.mp3");
    OpenSearchWindow(1);
    SearchFor("Zero", "搜索完成！共搜到（3）条结果。");  // the index answers every entry
    const std::string old_file = "[00:00]old";
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string kept = c.saved ? std::string(c.saved) : old_file;

        ASSERT_TRUE(orvo::file::WriteWholeFile(LrcPath("Band - Song"), old_file));
        SearchLabels[2].SetTextAnsi("");  // each case waits for its own text
        // Rows follow the cases' order, one per entry.
        SearchResults.OnDoubleClick(PointRecord{100, row++ * 30 + 15});
        const std::string done = c.saved ? std::string("已下载歌词：") + c.title : "下载失败！文件或目录不可读写。";
        ASSERT_TRUE(WaitForStatus(done.c_str())) << orvo::cp::AnsiToUtf8(SearchStatusText());
        EXPECT_EQ(FileBytes(LrcPath("Band - Song")), kept);

        // The old file is restored so the silent fetch's result is judged on its own.
        ASSERT_TRUE(orvo::file::WriteWholeFile(LrcPath("Band - Song"), old_file));
        FlowInputs inputs;
        inputs.search_title = c.title;
        inputs.current_song_name = "Band - Song";
        // NotLyrics is the refusal outcome, and in each case the saved bytes match the window's.
        EXPECT_EQ(FetchLyricsSilently(inputs), c.saved ? FetchOutcome::Saved : FetchOutcome::NotLyrics);
        EXPECT_EQ(FileBytes(LrcPath("Band - Song")), kept);
    }
}

TEST_F(LyricsSearchWindowTest, AnOlderSearchsAnswerIsDroppedAndNoAnswerIsReported) {
    ASSERT_TRUE(server_->AddIndexEntry("1", "New", "Fresh", "[00:01]x"));
    StandinAnswer held;
    held.hold = "first";
    held.body = "<lrc id=\"9\" artist=\"Old\" title=\"Stale\"></lrc>";
    // This route catches the first search, whose answer is held until released below.
    ASSERT_TRUE(server_->Route("/dll/lyricsvr.dll?sh?Artist=&Title=4100", held));
    OpenSearchWindow(1);
    // Empty artist and title "A" for the search that will be held.
    SearchEdits[1].SetText(NewWideText(""));
    SearchEdits[0].SetText(NewWideText("A"));
    Click(SearchButtons[3]);
    EXPECT_TRUE(StatusIs("正在搜索歌词，请稍候..."));
    ASSERT_TRUE(server_->WaitForRequests(1));
    // A second search, for B, completes while the first is still held.
    SearchFor("B", "搜索完成！共搜到（1）条结果。");
    ASSERT_TRUE(server_->Release("first"));
    // LyricsSearchResults shows the late answer did arrive, so what follows checks a real answer
    // being dropped.
    ASSERT_TRUE(orvo::test::PumpUntil([] {
        const auto results = LyricsSearchResults();
        return !results.empty() && results[0].title == "Stale";
    }));
    ASSERT_TRUE(orvo::test::PumpUntil([] { return UiTaskQueue::PendingCount() == 0; }));
    // One more pump lets any list or status change from the stale answer land before the checks.
    orvo::test::PumpMessagesOnce();
    ASSERT_EQ(SearchResults.Count(), 1);
    EXPECT_EQ(SearchResults.GetTitle(1), "Fresh");
    EXPECT_TRUE(StatusIs("搜索完成！共搜到（1）条结果。"));

    // With the lyrics service on a port with nothing listening, the next search reports the
    // connect failure and leaves the list empty.
    orvo::test::WriteServiceSettings("http://127.0.0.1:1", "", "");
    SearchEdits[0].SetText(NewWideText("C"));
    Click(SearchButtons[3]);
    ASSERT_TRUE(WaitForStatus("搜索失败！无法连接歌词服务器，请稍后再试。"));
    EXPECT_EQ(SearchResults.Count(), 0);
}

TEST_F(LyricsSearchWindowTest, ThePortraitButtonReportsEachOutcome) {
    OpenSearchWindow(1);
    SearchEdits[1].SetText(NewWideText("Nobody"));
    // The portrait button needs only the artist edit; an unknown artist gives the not-found
    // status.
    Click(SearchButtons[4]);
    EXPECT_EQ(SearchMode, 1);
    EXPECT_TRUE(StatusIs("正在搜索歌手头像，请稍候..."));
    ASSERT_TRUE(WaitForStatus("没有找到该歌手的头像。"));
    // A picture entry whose bytes are text gives the not-a-picture status.
    ASSERT_TRUE(server_->AddPicture("Text", "t.png", "not an image"));
    SearchEdits[1].SetText(NewWideText("Text"));
    Click(SearchButtons[4]);
    ASSERT_TRUE(WaitForStatus("下载失败！下载的内容不是图片。"));
    // Only the second service, the picture server, is pointed at the closed port.
    orvo::test::WriteServiceSettings("", "http://127.0.0.1:1", "");
    Click(SearchButtons[4]);
    ASSERT_TRUE(WaitForStatus("搜索失败！无法连接图片服务器，请稍后再试。"));
}

TEST_F(LyricsSearchWindowTest, ClosingDuringADownloadStillSavesAndNotifies) {
    ASSERT_TRUE(server_->AddIndexEntry("1", "Band", "Song", "[00:01]kept"));
    SetSongPath("D:\\Music\\Band - Song.mp3");
    OpenSearchWindow(1);
    SearchFor("Song", "搜索完成！共搜到（1）条结果。");
    StandinAnswer held;
    held.hold = "download";
    held.body = "[00:01]kept";
    // Holds the download answer until it is released after the window is gone.
    ASSERT_TRUE(server_->Route("/dll/lyricsvr.dll?dl?", held));
    SearchResults.OnDoubleClick(PointRecord{100, 15});
    ASSERT_TRUE(server_->WaitForRequests(2));
    // The window is destroyed before the answer arrives, yet the save and the main window's code
    // still have to happen.
    SearchWindow.Destroy();
    ASSERT_TRUE(server_->Release("download"));
    ASSERT_TRUE(orvo::test::PumpUntil([&] { return main_->Codes().size() == 1; }));
    EXPECT_EQ(FileBytes(LrcPath("Band - Song")), "[00:01]kept");
    ASSERT_TRUE(orvo::test::PumpUntil([] { return UiTaskQueue::PendingCount() == 0; }));
    // The late completion does not open the window again.
    EXPECT_EQ(SearchWindow.Hwnd(), nullptr);
}

TEST_F(LyricsSearchWindowTest, ASearchOfAnEarlierOpeningNeverReachesALaterOne) {
    StandinAnswer held;
    held.hold = "search";
    held.body = "<lrc id=\"1\" artist=\"A\" title=\"Late\"></lrc>";
    ASSERT_TRUE(server_->Route("/dll/lyricsvr.dll?sh?", held));
    OpenSearchWindow(1);
    SearchEdits[0].SetText(NewWideText("Late"));
    Click(SearchButtons[3]);
    ASSERT_TRUE(server_->WaitForRequests(1));
    // The window keeps answering while the search waits: typing goes into the edit and shows.
    SearchEdits[0].SetText(NewWideText("typed"));
    EXPECT_EQ(SearchEdits[0].GetTextAnsi(), "typed");
    // Destroying and reopening while the search waits makes its answer belong to an earlier
    // opening.
    SearchWindow.Destroy();
    OpenSearchWindow(1);
    ASSERT_TRUE(server_->Release("search"));
    ASSERT_TRUE(orvo::test::PumpUntil([] {
        const auto results = LyricsSearchResults();
        return !results.empty() && results[0].title == "Late";
    }));
    ASSERT_TRUE(orvo::test::PumpUntil([] { return UiTaskQueue::PendingCount() == 0; }));
    orvo::test::PumpMessagesOnce();
    // The late answer arrived, yet the new opening's list and status stay as a fresh window shows
    // them.
    EXPECT_EQ(SearchResults.Count(), 0);
    EXPECT_TRUE(StatusIs("搜索内容来自互联网！"));
}

TEST_F(LyricsSearchWindowTest, TheListScrollsHoversAndPicksRowsAsItsRulesSay) {
    OpenSearchWindow(1);
    struct Case {
        int rows;
        int maximum;
        bool bar;
    };
    // The maximum is rows*30 minus 220, floored at 0, and the bar shows only when it is above 0.
    // So 7 rows give 0, 8 give 240-220 = 20, and 10 give 80.
    for (const Case c : {Case{0, 0, false}, Case{7, 0, false}, Case{8, 20, true}, Case{10, 80, true}}) {
        SearchResults.Clear();
        for (int i = 0; i < c.rows; ++i) SearchResults.AddItem("t" + std::to_string(i), "a");
        SearchResults.Update();
        EXPECT_EQ(SearchResults.GetScrollBar().SetMax(), c.maximum) << c.rows;
        EXPECT_EQ(SearchResults.GetScrollBar().Visible(), c.bar) << c.rows;
    }
    // The bar's value moves the rows.
    SearchResults.GetScrollBar().SetValue(40);
    SearchResults.OnChildEvent(SearchResults.GetScrollBar().GetHandle(),
                               ControlEventRecord{EventCode(ViewEvent::ValueChanged), 40});
    EXPECT_EQ(SearchResults.ScrollOffset(), -40);
    EXPECT_FLOAT_EQ(SearchResults.Rows()[0].rect.y, -40.0f);
    // A wheel turn of -10 moves the offset from -40 to -80, the bar's maximum for 10 rows.
    SearchResults.OnWheel(-10);
    EXPECT_EQ(SearchResults.ScrollOffset(), -80);
    SearchResults.GetScrollBar().SetValue(0);
    SearchResults.OnChildEvent(SearchResults.GetScrollBar().GetHandle(),
                               ControlEventRecord{EventCode(ViewEvent::ValueChanged), 0});
    EXPECT_FLOAT_EQ(SearchResults.Rows()[0].rect.y, 0.0f);

    struct Move {
        PointRecord point;
        int hover;
    };
    // Rows are 30 px high from y 0, so y 75 falls in row 3 and y 219 in row 8. A point outside
    // every row's interior keeps the previous hover.
    const Move moves[] = {
        {{100, 15}, 1}, {{100, 45}, 2},  {{445, 15}, 2},  // the right-hand 40 px keep the old hover
        {{0, 15}, 2},                                     // the left edge is not strictly inside
        {{100, 30}, 2},                                   // nor the line between two rows
        {{439, 75}, 3}, {{100, 219}, 8},
    };
    for (const Move& m : moves) {
        SearchResults.OnMouseMove(m.point);
        EXPECT_EQ(SearchResults.GetHoverRow(), m.hover) << m.point.x << "," << m.point.y;
    }
    SearchResults.OnMouseLeave();
    EXPECT_EQ(SearchResults.GetHoverRow(), 0);

    SearchResults.OnDoubleClick(PointRecord{440, 15});  // inside the right-hand 45 px
    EXPECT_EQ(SearchResults.GetCurrent(), 0);
    // A single click picks no row.
    SearchResults.OnClick(PointRecord{100, 15});
    EXPECT_EQ(SearchResults.GetCurrent(), 0);
    SearchMode = 1;  // no download for the picks below
    // x 434 lies left of the 45 px strip, so this double-click picks row 3.
    SearchResults.OnDoubleClick(PointRecord{434, 75});
    EXPECT_EQ(SearchResults.GetCurrent(), 3);
    // Clear resets both the current row and the hover row.
    SearchResults.Clear();
    EXPECT_EQ(SearchResults.GetCurrent(), 0);
    EXPECT_EQ(SearchResults.GetHoverRow(), 0);
}

}  // namespace

#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

namespace {

// Drops the top byte so colors compare whatever that byte holds.
uint32_t Rgb(uint32_t pixel) {
    return pixel & 0xFFFFFF;
}

TEST_F(LyricsSearchWindowTest, TheWindowPresentsItsRowsStripeAndStatus) {
    SetSongPath("D:\\Music\\Band - Song.mp3");
    OpenSearchWindow(1);
    SearchResults.AddItem(Ansi("晴天"), Ansi("周杰伦"), "u1");
    SearchResults.AddItem("Song (Live)", "Band", "u2");
    SearchResults.AddItem("Other", "Someone", "u3");
    SearchResults.Update();
    SearchMode = 1;  // pick a row without a download
    // Row 1 becomes current and row 2 hovered before the repaint.
    SearchResults.OnDoubleClick(PointRecord{100, 15});
    SearchResults.OnMouseMove(PointRecord{100, 45});
    SearchWindow.RepaintAll();
    orvo::test::PumpMessagesOnce();
    const orvo::testing::Pixels shot = orvo::testing::PresentedPixels(SearchWindow.Hwnd());
    // The shot is saved for people to look at; no assertion reads the saved file.
    orvo::testing::SaveForLooking(shot, "lyrics-search-window");
    ASSERT_EQ(shot.width, 500);
    ASSERT_EQ(shot.height, 460);
    // The current row's stripe at the list's left (list at 10, 230), the window's own background
    // below the buttons, and the hovered row lighter than a plain one.
    EXPECT_EQ(Rgb(shot.At(12, 245)), 0x19B5F0u);
    // In window coordinates rows begin at y 230 and are 30 high, so y 305 is inside row 3 and y
    // 275 inside row 2.
    const uint32_t plain = shot.At(300, 305);
    const uint32_t hovered = shot.At(300, 275);
    // Only the lowest color byte is compared to judge which row is lighter.
    EXPECT_GT(hovered & 0xFF, plain & 0xFF);
    // A point below the buttons must not share the stripe's color.
    EXPECT_NE(shot.At(250, 195), shot.At(12, 245));
    // The status line holds drawn text.
    int drawn = 0;
    for (int x = 150; x < 350; ++x) {
        for (int y = 202; y < 216; ++y) drawn += Rgb(shot.At(x, y)) != Rgb(shot.At(2, 210)) ? 1 : 0;
    }
    EXPECT_GT(drawn, 50);
}

}  // namespace

namespace {

TEST_F(LyricsSearchWindowTest, AHitWithLineBreaksIsDrawnOnOneLine) {
    OpenSearchWindow(1);
    SearchMode = 1;  // no downloads here
    // Each shot clears the list and puts the hit above a plain row, so both shots lay out the same
    // way.
    const auto shoot = [](const std::string& title, const std::string& artist) {
        SearchResults.Clear();
        SearchResults.AddItem(title, artist, "u");
        SearchResults.AddItem("Next", "Row", "u");
        SearchResults.Update();
        SearchWindow.RepaintAll();
        orvo::test::PumpMessagesOnce();
        return orvo::testing::PresentedPixels(SearchWindow.Hwnd());
    };
    // Line breaks and a control character in the hit, against blanks in the same places below.
    const orvo::testing::Pixels broken = shoot("Line one\nLine two", "Artist\r\nX\x7F");
    orvo::testing::SaveForLooking(broken, "lyrics-search-line-breaks");
    const orvo::testing::Pixels blanks = shoot("Line one Line two", "Artist  X ");
    // The first row (list at 10, 230; 30 px high) and the one below it look alike pixel for pixel.
    int differing = 0, lit = 0;
    // Rows 1 and 2 span y 230 to 290 across the list's width.
    for (int y = 230; y < 290; ++y) {
        for (int x = 10; x < 490; ++x) {
            differing += broken.At(x, y) != blanks.At(x, y) ? 1 : 0;
            // lit counts pixels unlike the row's corner color, showing that text was drawn at all.
            lit += Rgb(blanks.At(x, y)) != Rgb(blanks.At(12, 232)) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 200) << "no text drawn";
}

}  // namespace

// Each row's title and artist, and the status line naming a downloaded title, show every text of the
// shared table on one line inside their boxes.
TEST_F(LyricsSearchWindowTest, RowsAndTheStatusLineShowEveryTextOnOneLine) {
    using orvo::test::BandIn;
    using orvo::test::Box;
    using orvo::test::OnOneLine;
    // A lyrics answer on this route lets the double-click below save and change the status text.
    StandinAnswer lyrics;
    lyrics.body = "[00:01.00]one";
    ASSERT_TRUE(server_->Route("/one-line.lrc", lyrics));
    SetSongPath("D:\\Music\\Band - Song.mp3");
    OpenSearchWindow(1);
    const std::string sample = Ansi(orvo::test::kOneLineSample);
    const std::string saved = Ansi("已下载歌词：");
    // The list lies at (10, 230) in the window, its rows 30 high; the status line at (5, 200).
    const auto row_boxes = [](int row) {
        const int top = 230 + (row - 1) * 30 + 7;
        return std::pair{Box{30, top, 150, 17}, Box{340, top, 150, 17}};
    };
    const Box status{5, 200, 480, 18};
    const auto shot = [](const orvo::test::OneLineCase& c, const char* place) {
        orvo::testing::PumpMessages();
        orvo::testing::Pixels pixels = orvo::testing::PresentedPixels(SearchWindow.Hwnd());
        // Texts of 1000 bytes or more are not saved.
        if (c.utf8.size() < 1000)
            orvo::testing::SaveForLooking(pixels, std::string("one-line-") + place + "-" + c.what);
        return pixels;
    };
    for (const orvo::test::OneLineCase& c : orvo::test::OneLineCases()) {
        SCOPED_TRACE(c.what);
        const std::string text = Ansi(c.utf8.c_str());
        SearchResults.Clear();
        // Row 1 holds the sample, whose band marks where a one-line text must lie; row 2 holds the
        // case's text.
        SearchResults.AddItem(sample, sample, server_->Base() + "/one-line.lrc");
        SearchResults.AddItem(text, text, server_->Base() + "/one-line.lrc");
        SearchResults.Update();
        // The status first shows the sample title, so the download's change of text can be told
        // apart.
        SearchLabels[2].SetTextAnsi(saved + sample);
        SearchLabels[2].Refresh();
        const orvo::testing::Pixels rows = shot(c, "search-rows");
        const auto [sample_title, sample_artist] = row_boxes(1);
        const auto [title, artist] = row_boxes(2);
        EXPECT_TRUE(OnOneLine(rows, title, BandIn(rows, sample_title))) << "the title";
        EXPECT_TRUE(OnOneLine(rows, artist, BandIn(rows, sample_artist))) << "the artist";

        // Double-clicking row 2 downloads it and puts the case's text into the status line.
        SearchResults.OnDoubleClick(PointRecord{100, 45});
        ASSERT_TRUE(orvo::test::PumpUntil([&] {
            const std::string now = SearchStatusText();
            // Waits for a saved status that no longer names the sample.
            return now.rfind(saved, 0) == 0 && now != saved + sample;
        })) << orvo::cp::AnsiToUtf8(SearchStatusText().substr(0, 100));
        // The status band is measured on the rows shot, taken while the label still held the
        // sample.
        EXPECT_TRUE(OnOneLine(shot(c, "search-status"), status, BandIn(rows, status))) << "the status line";
    }
}
