/*
 * Tests clipboard text and message boxes in the Windows layer. Copy puts UTF-16 text on the
 * clipboard in a zero-initialised movable block, and Paste reads it back, checking that the
 * block's last unit is the terminator. The message-box test installs an answering callback and
 * then removes it, so one box is answered by the callback and the other by its default button.
 */
#include <cstring>

#include "WinTestSupport.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Memory.h"

namespace orvo::wintest {
namespace {

using namespace orvo::testing;

class ClipboardTest : public WinTest {};

void Copy(const std::u16string& text) {
    // The two extra bytes stay zero under GMEM_ZEROINIT and form the terminator, because memcpy
    // copies only the text units; six units give a 14-byte block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() * 2 + 2);
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::memcpy(GlobalLock(block), text.data(), text.size() * 2);
    GlobalUnlock(block);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);  // no EmptyClipboard, as the toolkit does
    EXPECT_TRUE(CloseClipboard());
}

std::u16string Paste(UINT format = CF_UNICODETEXT) {
    // A marker that no copied text uses, so a failed open differs from an empty clipboard.
    if (!OpenClipboard(nullptr)) return u"<not open>";
    HANDLE block = GetClipboardData(format);
    std::u16string text;
    if (block) {
        const SIZE_T size = GlobalSize(block);
        const auto* p = static_cast<const char16_t*>(GlobalLock(block));
        // size / 2 - 1 indexes the block's last char16_t, so this holds only when the block is
        // sized to the text plus one terminator.
        EXPECT_EQ(p[size / 2 - 1], 0) << "the block ends with its terminator";
        text.assign(p, static_cast<size_t>(lstrlenW(p)));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

TEST_F(ClipboardTest, UnicodeTextRoundTripsAndReplacesWithoutEmptying) {
    Copy(u"第一 line\r\n");
    EXPECT_EQ(Paste(), u"第一 line\r\n");
    Copy(u"second");
    EXPECT_EQ(Paste(), u"second");
}

TEST_F(ClipboardTest, AnsiTextIsConvertedAndClosedClipboardGivesNothing) {
    Copy(u"歌词");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_NE(ansi, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(ansi)), "\xb8\xe8\xb4\xca");
    GlobalUnlock(ansi);
    EXPECT_EQ(GetClipboardData(2), nullptr);  // not a text format
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    CloseClipboard();
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);  // not open
    EXPECT_FALSE(CloseClipboard());
    // Paste can open the clipboard again and finds it emptied, so it returns an empty string
    // rather than the marker.
    EXPECT_EQ(Paste(), u"");
}

TEST_F(ClipboardTest, MessageBoxesAreRecordedAndAnswered) {
    ClearMessageBoxes();
    AnswerMessageBoxes([](const orvo::win::MessageBoxRecord& r) { return r.type & MB_YESNO ? IDNO : IDOK; });
    EXPECT_EQ(MessageBoxA(nullptr, "\xb4\xed\xce\xf3", "t", MB_YESNO | MB_ICONQUESTION), IDNO);
    // With no callback, the next box returns its default button, and MB_DEFBUTTON2 makes that
    // Cancel.
    AnswerMessageBoxes(nullptr);
    EXPECT_EQ(MessageBoxW(nullptr, u"x", nullptr, MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);  // default button
    const auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The first box's ANSI text is recorded converted to UTF-16.
    EXPECT_EQ(boxes[0].text, u"错误");
    // A null caption is recorded as the default caption expected here.
    EXPECT_EQ(boxes[1].caption, u"Error");
}

}  // namespace
}  // namespace orvo::wintest
