// The open-file dialog and the folder browser: the buffer as Windows writes it, and the ways of
// answering (the testing answerer, the portal stand-in, a stand-in zenity, none).

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/CodePage.h"
#include "platform/shell/CommDlg.h"
#include "platform/shell/ShellApi.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"
#include "tests/platform/shell/ShellTestEnv.h"

namespace {

using orvo::shelltest::Desktop;
using orvo::shelltest::ShellTest;
using orvo::testing::DialogAnswer;
using orvo::testing::DialogRequest;

// The song import's filter, "|" turned into zeros.
std::string SongFilter() {
    // The trailing '|' becomes a NUL and push_back adds one more, so the list ends in two NULs, as
    // OPENFILENAME filter lists require.
    std::string f = orvo::cp::Utf8ToAnsi("所有音频文件|*.mp3;*.wma;*.ape|MP3文件|*.mp3|FLAC文件|*.flac|所有文件|*.*|");
    for (char& c : f) {
        if (c == '|') c = '\0';
    }
    f.push_back('\0');
    return f;
}

class Dialogs : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        m_filter = SongFilter();
        // 0x7F fill tells bytes the dialog never wrote apart from its NULs; the first byte is set
        // to 0 later, giving an empty initial name.
        m_file.assign(8192, '\x7F');
        m_title.assign(8192, '\x7F');
        m_dialog_title = orvo::cp::Utf8ToAnsi("添加歌曲");
        std::memset(&m_ofn, 0, sizeof m_ofn);
        m_ofn.lStructSize = sizeof m_ofn;
        m_ofn.hwndOwner = m_window;
        m_ofn.lpstrFilter = m_filter.c_str();
        m_ofn.lpstrFile = m_file.data();
        m_ofn.nMaxFile = static_cast<DWORD>(m_file.size());
        m_ofn.lpstrFileTitle = m_title.data();
        m_ofn.nMaxFileTitle = static_cast<DWORD>(m_title.size());
        m_ofn.lpstrTitle = m_dialog_title.c_str();
        m_ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
        m_file[0] = 0;
    }
    // The answerer records whether the owner window was enabled while the dialog was up; an empty
    // list answers as a cancel.
    void Answer(std::vector<std::string> paths) {
        orvo::testing::SetDialogAnswerer([this, paths](const DialogRequest&) {
            m_owner_enabled_while_up = IsWindowEnabled(m_window) != FALSE;
            DialogAnswer a;
            a.cancelled = paths.empty();
            a.paths = paths;
            return a;
        });
    }
    // Takes raw bytes with embedded NULs, which a c_str comparison would cut off.
    std::string Block(size_t bytes) const { return std::string(m_file.data(), bytes); }

    std::string m_filter, m_file, m_title, m_dialog_title;
    OPENFILENAMEA m_ofn{};
    bool m_owner_enabled_while_up = true;
};

TEST_F(Dialogs, TheAnswererSeesTheRequestAndOneFileGivesItsPath) {
    Answer({"/music/歌手/一.mp3"});
    ASSERT_TRUE(GetOpenFileNameA(&m_ofn));
    const std::string one = orvo::cp::Utf8ToAnsi("/music/歌手/一.mp3");
    // A single file comes back as its full path followed by two NULs, in the ANSI code page.
    EXPECT_EQ(Block(one.size() + 2), one + std::string("\0\0", 2));
    EXPECT_EQ(std::string(m_title.c_str()), orvo::cp::Utf8ToAnsi("一.mp3"));
    // nFileOffset is where the name starts in the buffer; nFileExtension points past the dot, at
    // the 'm' of "mp3".
    EXPECT_EQ(m_ofn.nFileOffset, one.size() - orvo::cp::Utf8ToAnsi("一.mp3").size());
    EXPECT_EQ(m_file[m_ofn.nFileExtension], 'm');
    // The owner is disabled while the dialog is up and enabled again afterwards.
    EXPECT_FALSE(m_owner_enabled_while_up);
    EXPECT_TRUE(IsWindowEnabled(m_window));
    const auto requests = orvo::testing::DialogRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "添加歌曲");
    EXPECT_TRUE(requests[0].multiple);
    ASSERT_EQ(requests[0].filters.size(), 4u);
    EXPECT_EQ(requests[0].filters[0].first, "所有音频文件");
    EXPECT_EQ(requests[0].filters[0].second, "*.mp3;*.wma;*.ape");
    EXPECT_EQ(requests[0].filters[3].second, "*.*");
    // The index is 0 because the memset left nFilterIndex at 0.
    EXPECT_EQ(requests[0].filter_index, 0);
}

TEST_F(Dialogs, SeveralFilesGiveTheFolderAndEachNameAndTwoFoldersTheirCommonOne) {
    Answer({"/m/歌;1.mp3", "/m/a|b.flac"});
    ASSERT_TRUE(GetOpenFileNameA(&m_ofn));
    // Files in one folder give the folder, then each bare name, NUL-separated; ';' and '|' stay
    // part of a name. nFileOffset 3 is "/m" plus its NUL.
    const std::string expected = "/m" + std::string(1, '\0') + orvo::cp::Utf8ToAnsi("歌;1.mp3") + std::string(1, '\0') +
                                 "a|b.flac" + std::string(2, '\0');
    EXPECT_EQ(Block(expected.size()), expected);
    EXPECT_EQ(m_ofn.nFileOffset, 3);

    Answer({"/m/x/1.mp3", "/m/y/z/2.mp3"});
    ASSERT_TRUE(GetOpenFileNameA(&m_ofn));
    // With different folders, the common folder "/m" leads and the names keep their relative
    // parts: 2+1+7+1+9+2 = 22 bytes.
    const std::string two = std::string("/m\0x/1.mp3\0y/z/2.mp3\0\0", 22);
    EXPECT_EQ(Block(two.size()), two);
}

TEST_F(Dialogs, CancelAndAnswersTooLargeForTheBuffer) {
    Answer({});
    // A cancel returns FALSE with extended error 0, which is how a caller tells it from a failure.
    EXPECT_FALSE(GetOpenFileNameA(&m_ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    std::vector<std::string> many;
    for (int i = 0; i < 400; ++i) many.push_back("/m/" + std::string(30, 'a') + std::to_string(i) + ".mp3");
    Answer(many);
    EXPECT_FALSE(GetOpenFileNameA(&m_ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // 3 bytes for "/m" and its NUL, plus 1 for the final NUL, plus each name and its NUL: 10×36 +
    // 90×37 + 300×38 + 4 = 15094, more than 8192.
    size_t needed = 3 + 1;
    for (const auto& p : many) needed += p.size() - 3 + 1;
    // When the buffer is too small, its first two bytes hold the size needed, low byte first.
    EXPECT_EQ(static_cast<uint8_t>(m_file[0]) | (static_cast<uint8_t>(m_file[1]) << 8), static_cast<int>(needed));

    // A struct size other than sizeof gives CDERR_STRUCTSIZE; a zero nMaxFile gives
    // CDERR_INITIALIZATION.
    m_ofn.lStructSize = 76;
    EXPECT_FALSE(GetOpenFileNameA(&m_ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.nMaxFile = 0;
    EXPECT_FALSE(GetOpenFileNameA(&m_ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
}

TEST_F(Dialogs, ThePortalGetsTheOptionsAndItsUrisBecomePaths) {
    ASSERT_TRUE(Desktop().StartPortal(4));
    Desktop().SetPortalAnswer(0,
                              {"file:///m/a%20b/%E6%AD%8C.mp3", "https://example.com/x.mp3", "file:///m/a%20b/c.flac"});
    // A message posted before the dialog is handled while it is up.
    PostMessageW(m_window, WM_USER + 7, 0, 0);
    ASSERT_TRUE(GetOpenFileNameA(&m_ofn));
    // The empty queue shows that the message posted before the call was handled while the dialog
    // waited.
    EXPECT_TRUE(TakePosted().empty()) << "handled while the dialog waited";
    // Percent escapes are decoded, and the non-file https URI is dropped.
    const std::string expected = "/m/a b" + std::string(1, '\0') + orvo::cp::Utf8ToAnsi("歌.mp3") +
                                 std::string(1, '\0') + "c.flac" + std::string(2, '\0');
    EXPECT_EQ(Block(expected.size()), expected);
    const auto calls = Desktop().OpenFiles();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].title, "添加歌曲");
    EXPECT_TRUE(calls[0].multiple);
    EXPECT_TRUE(calls[0].modal);
    EXPECT_FALSE(calls[0].directory);
    EXPECT_EQ(calls[0].parent, "");
    ASSERT_EQ(calls[0].filters.size(), 4u);
    EXPECT_EQ(calls[0].filters[1].name, "MP3文件");
    ASSERT_EQ(calls[0].filters[0].rules.size(), 3u);
    // Patterns are made case-blind by bracketing each letter with both cases; the digit stays as
    // it is.
    EXPECT_EQ(calls[0].filters[0].rules[0].second, "*.[mM][pP]3");
    EXPECT_EQ(calls[0].current_filter.name, "所有音频文件");

    Desktop().SetPortalAnswer(1, {});
    // An empty portal answer is a cancel: FALSE with error 0.
    EXPECT_FALSE(GetOpenFileNameA(&m_ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(Dialogs, PortalFailureFallsThroughToZenityAndNeitherGivesAMessage) {
    const std::string folder = TempFolder();
    std::filesystem::create_directories(folder + "/songs");
    std::ofstream(folder + "/songs/a|b;c.mp3") << "x";
    std::ofstream(folder + "/songs/two.mp3") << "x";
    // A file removed since the user chose it still comes back (its importer counts it); a line that is
    // no absolute path is no chosen name.
    AddProgram("zenity", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> " + folder +
                             "/args; done\nprintf '%s\\n%s\\n%s\\n%s\\n' '" + folder + "/songs/a|b;c.mp3' '" + folder +
                             "/songs/two.mp3' '" + folder + "/songs/gone.mp3' 'relative.mp3'\n");
    // DISPLAY is changed for the whole process, so the old value is kept and restored at the end.
    const char* display = std::getenv("DISPLAY");
    const std::string old_display = display ? display : "";
    ::setenv("DISPLAY", ":99", 1);
    ASSERT_TRUE(Desktop().StartPortal(4));
    Desktop().SetPortalAnswer(2, {});
    ASSERT_TRUE(GetOpenFileNameA(&m_ofn));
    const std::string expected = folder + "/songs" + std::string(1, '\0') + "a|b;c.mp3" + std::string(1, '\0') +
                                 "two.mp3" + std::string(1, '\0') + "gone.mp3" + std::string(2, '\0');
    EXPECT_EQ(Block(expected.size()), expected);
    const std::string args = orvo::shelltest::WaitForFile(folder + "/args");
    EXPECT_NE(args.find("--file-selection\n"), std::string::npos);
    EXPECT_NE(args.find("--multiple\n"), std::string::npos);
    EXPECT_NE(args.find("--title=添加歌曲\n"), std::string::npos);
    // The filter turns into zenity's "name | patterns" form, with ';' between patterns becoming
    // spaces.
    EXPECT_NE(args.find("--file-filter=所有音频文件 | *.mp3 *.wma *.ape\n"), std::string::npos);
    Desktop().StopPortal();

    // zenity exiting with status 1 counts as a cancel.
    AddProgram("zenity", "exit 1\n");
    EXPECT_FALSE(GetOpenFileNameA(&m_ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "cancelled";

    ::setenv("DISPLAY", "", 1);  // zenity needs a display
    orvo::testing::ClearMessageBoxes();
    ::testing::internal::CaptureStderr();
    // With the portal stopped and no display for zenity, nothing can answer: FALSE, a note on
    // stderr, CDERR_INITIALIZATION and one error message box.
    EXPECT_FALSE(GetOpenFileNameA(&m_ofn));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("zenity"), std::string::npos);
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    const auto boxes = orvo::testing::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"错误");
    if (old_display.empty()) {
        ::unsetenv("DISPLAY");
    } else {
        ::setenv("DISPLAY", old_display.c_str(), 1);
    }
}

TEST_F(Dialogs, FolderBrowserGivesAnItemListWhosePathIsCopied) {
    ASSERT_TRUE(Desktop().StartPortal(3));
    Desktop().SetPortalAnswer(0, {"file:///m/%E6%AD%8C%E6%9B%B2"});
    char name[MAX_PATH] = {};
    const std::string title = orvo::cp::Utf8ToAnsi("选择歌曲文件夹...");
    BROWSEINFOA bi{};
    bi.hwndOwner = m_window;
    // Receives only the last part of the chosen folder's path.
    bi.pszDisplayName = name;
    bi.lpszTitle = title.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
    PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&bi);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(name), orvo::cp::Utf8ToAnsi("歌曲"));
    char path[MAX_PATH];
    // The full path comes from the returned item list, which the caller frees with CoTaskMemFree.
    ASSERT_TRUE(SHGetPathFromIDListA(list, path));
    EXPECT_EQ(std::string(path), orvo::cp::Utf8ToAnsi("/m/歌曲"));
    CoTaskMemFree(list);
    ASSERT_EQ(Desktop().OpenFiles().size(), 1u);
    EXPECT_TRUE(Desktop().OpenFiles()[0].directory);
    EXPECT_EQ(Desktop().OpenFiles()[0].title, "选择歌曲文件夹...");

    // 301 characters exceed MAX_PATH, so the browse succeeds but copying the path out fails.
    Answer({"/" + std::string(300, 'd')});
    list = SHBrowseForFolderA(&bi);
    ASSERT_NE(list, nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(SHGetPathFromIDListA(list, path));
    ::testing::internal::GetCapturedStderr();
    CoTaskMemFree(list);
    Answer({});
    // An empty answer returns no item list.
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
}

}  // namespace
