// WideText with the window layer: window texts and the clipboard, on the headless display.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "framework/WideText.h"
#include "platform/kernel/Memory.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

using orvo::Bytes;

namespace {

Bytes U16(std::u16string_view text) {
    Bytes out;
    for (char16_t unit : text) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return out;
}

class WideTextWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"Test.WideText";
        RegisterClassExW(&wc);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }
    void TearDown() override {
        if (m_window) DestroyWindow(m_window);
        orvo::testing::PumpMessages();
    }
    HWND Window(const char16_t* title) {
        m_window =
            CreateWindowExW(0, u"Test.WideText", title, WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        return m_window;
    }
    HWND m_window = nullptr;
};

TEST_F(WideTextWindow, FromWindowTextEndsInOneZeroWord) {
    WideText text;
    text.FromWindowText(Window(u"abc"));
    EXPECT_EQ(text.Length(), 3);
    EXPECT_EQ(text.GetBytes(true), U16(std::u16string(u"abc\0", 4)));
    SetWindowTextW(m_window, u"歌词");
    text.FromWindowText(m_window);
    EXPECT_EQ(text.GetBytes(true), U16(std::u16string(u"歌词\0", 3)));

    WideText none = NewWideText("x");
    none.FromWindowText(nullptr);
    EXPECT_EQ(none.GetBytes(true), (Bytes{0, 0}));
}

TEST_F(WideTextWindow, CopyAndPasteThroughTheClipboard) {
    NewWideText("\xB8\xE8\xB4\xCA line").CopyToClipboard();  // 歌词 in CP936
    WideText pasted;
    pasted.PasteFromClipboard();
    // The block holds the text, its zero word and possibly slack; the visible text is the copied one.
    const Bytes bytes = pasted.GetBytes(true);
    const Bytes expected = U16(std::u16string(u"歌词 line\0", 8));
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
    EXPECT_EQ(pasted.Length(), 7);

    // A text that has zero words of its own goes out whole; the clipboard's text ends at the first.
    NewWideTextFromBytes(U16(std::u16string(u"a\0b", 3))).CopyToClipboard();
    pasted.PasteFromClipboard();
    EXPECT_EQ(pasted.Length(), 1);
}

TEST_F(WideTextWindow, PasteWithoutUnicodeTextEmptiesTheBuffer) {
    WideText text = NewWideText("kept?");
    text.PasteFromClipboard();
    EXPECT_TRUE(text.IsEmpty());

    // Held open elsewhere: nothing is copied and the paste finds nothing.
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::thread other([] {
        NewWideText("from another thread").CopyToClipboard();
        WideText pasted = NewWideText("x");
        pasted.PasteFromClipboard();
        EXPECT_TRUE(pasted.IsEmpty());
    });
    other.join();
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    CloseClipboard();
}

}  // namespace
