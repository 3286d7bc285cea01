// FindWindowByTitlePart over windows of this and another process.

#include "common/WindowSearch.h"

#include <gtest/gtest.h>

#include "StandInWindow.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace {

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

class WindowSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
        orvo::clock::UseReal();
        for (const char16_t* name : {u"windowsorvo.win", u"windowsorvo.dll"}) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = PlainProc;
            wc.lpszClassName = name;
            RegisterClassExW(&wc);
        }
    }
    void TearDown() override {
        for (HWND w : m_windows) DestroyWindow(w);
    }
    HWND Make(const char* window_class, const char* title) {
        HWND w = CreateWindowExW(0, orvo::cp::AnsiToWide(window_class).c_str(), orvo::cp::AnsiToWide(title).c_str(),
                                 WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        m_windows.push_back(w);
        return w;
    }
    std::vector<HWND> m_windows;
};

TEST_F(WindowSearchTest, FindsByTitlePartIgnoringAsciiCase) {
    HWND other_class = Make("windowsorvo.dll", "Song - Orvo player");
    HWND main = Make("windowsorvo.win", "Song - Orvo player");  // hidden: never shown
    HWND peripheral = Make("windowsorvo.dll", "peripheral");
    EXPECT_EQ(FindWindowByTitlePart("orvo PLAYER", "windowsorvo.win"), main);
    EXPECT_EQ(FindWindowByTitlePart("Orvo player", "WINDOWSORVO.WIN"), main);
    EXPECT_EQ(FindWindowByTitlePart("peripheral", "windowsorvo.dll"), peripheral);
    EXPECT_EQ(FindWindowByTitlePart("Orvo player", "windowsorvo.dll"), other_class);
    EXPECT_EQ(FindWindowByTitlePart("peripheral", "windowsorvo.win"), nullptr);
    EXPECT_EQ(FindWindowByTitlePart("Orvo player", "no.such.class"), nullptr);
    // The title is read at each call.
    SetWindowTextA(main, "Orvo");
    EXPECT_EQ(FindWindowByTitlePart("orvo player", "windowsorvo.win"), nullptr);
    SetWindowTextA(main, "Next - ORVO PLAYER");
    EXPECT_EQ(FindWindowByTitlePart("orvo player", "windowsorvo.win"), main);
}

TEST_F(WindowSearchTest, TwoByteCharactersAreNeitherLoweredNorSplit) {
    // 0x81 0x41 is one GBK character whose second byte is an ASCII "A".
    const std::string title = "\x81\x41X";
    EXPECT_EQ(LowerAsciiLetters(title), "\x81\x41x");
    HWND w = Make("windowsorvo.win", title.c_str());
    EXPECT_EQ(FindWindowByTitlePart("ax", "windowsorvo.win"), nullptr);
    EXPECT_EQ(FindWindowByTitlePart("Ax", "windowsorvo.win"), nullptr);
    EXPECT_EQ(FindWindowByTitlePart("\x81\x41x", "windowsorvo.win"), w);
    EXPECT_FALSE(ContainsTitlePart("\x81\x41", "\x41"));
    EXPECT_TRUE(ContainsTitlePart("a\x41", "\x41"));
}

TEST_F(WindowSearchTest, FindsTheWindowOfAnotherProgram) {
    orvo::test::StandInWindow peer;
    ASSERT_TRUE(peer.Start({"windowsorvo.win", "Remote - Orvo Player", "", 0}));
    HWND remote = peer.WaitForWindow();
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(GetWindowTitle(remote), "Remote - Orvo Player");
    EXPECT_EQ(FindWindowByTitlePart("remote - orvo", "windowsorvo.win"), remote);
    peer.Kill();
    EXPECT_TRUE(peer.WaitForExit().has_value());
    EXPECT_EQ(FindWindowByTitlePart("remote", "windowsorvo.win"), nullptr);
}

}  // namespace
