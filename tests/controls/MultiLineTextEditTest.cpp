// MultiLineTextEdit with a fixed measurement (10 px per unit up to 128, 20 x 16 for "我"): the line
// layout and wrapping, the keys, typed characters, the clipboard, a read-only box, surrogate pairs,
// the scroll range and the wheel, blur, and the picture with the real font.
#include "controls/MultiLineTextEdit.h"

#include <gtest/gtest.h>

#include <random>

#include "TextEditTestSupport.h"
#include "controls/ControlGeometry.h"
#include "framework/ControlCode.h"
#include "framework/HandleOps.h"
#include "platform/testing/PixelReadback.h"

namespace {

using orvo::test::ClipboardUtf8;
using orvo::test::SetClipboardUtf8;
using orvo::test::Utf8;
using orvo::test::Wide;

class FixedWidthBox : public MultiLineTextEdit {
  public:
    ~FixedWidthBox() override { Destroy(); }
    RectF MeasureChar(GpGraphics*, std::u16string_view character) override {
        if (character == u"我") return RectF{0, 0, 20, 16};
        return RectF{0, 0, 10, 16};
    }
};

// Widths that differ from unit to unit (4 to 12 px below 129), so wrap points move with every edit.
class VariedWidthBox : public MultiLineTextEdit {
  public:
    ~VariedWidthBox() override { Destroy(); }
    RectF MeasureChar(GpGraphics*, std::u16string_view character) override {
        if (character == u"我") return RectF{0, 0, 20, 16};
        return RectF{0, 0, static_cast<float>(4 + character[0] % 9), 16};
    }
    const std::u16string& Text() const { return Units(); }
};

class MultiLineTextEditTest : public orvo::test::TextEditTest {
  protected:
    // A box whose text rectangle is 100 px wide (width 114) and 4 lines of 16 px high.
    void MakeBox(const char* text, bool editable = true, int height = 67) {
        ASSERT_TRUE(
            box.Create(window.Handle(), RectRecord{20, 20, 114, height}, Wide(text), MakeTextStyle(544), {}, editable));
        box.SetFocus();
        orvo::testing::PumpMessages();
    }
    std::string BoxText() const { return Utf8(box.GetText()); }
    void ClickAt(int x, int y) {
        const LPARAM point = orvo::controls::PackPoint({x, y});
        SendControlCode(box.GetHandle(), kCodeLeftDown, point, 0);
        SendControlCode(box.GetHandle(), kCodeLeftUp, point, 0);
    }

    FixedWidthBox box;
};

TEST_F(MultiLineTextEditTest, LinesBreakAtTheWrapWidthAndAfterCrLf) {
    struct Case {
        const char* text;
        std::vector<std::int32_t> lengths;
    };
    const Case cases[] = {
        {"", {}},
        {"aaaaaaaaa", {9}},                    // 90 px
        {"aaaaaaaaaa", {9, 1}},                // the tenth would end exactly at 100: a new line
        {"ab\r\ncd", {2, 4}},                  // CR LF counts at the start of the line after it
        {"我我我我我", {4, 1}},                // 4 x 20 = 80, the fifth would reach 100
        {"\xC2\x80\xC2\x80", {2}},             // code 128 is measured (10 px), not wide
        {"a\xF0\x9F\x8E\xB5", {3}},            // a surrogate pair: one wide character, two units
        {"aaaaaaaa\xF0\x9F\x8E\xB5", {8, 2}},  // never split: the pair moves to the next line whole
    };
    for (const Case& c : cases) {
        box.Destroy();
        MakeBox(c.text);
        EXPECT_EQ(box.LineLengths(), c.lengths) << c.text;
    }
    EXPECT_EQ(box.WideAdvance(), 20);
    EXPECT_EQ(box.LineHeight(), 16);
}

// Every edit breaks only the lines from the changed one on; the lines must be those a fresh layout of
// the edited text gives. Lone CR and LF (the box's own edits keep them), pairs, lone surrogates, wide
// units and runs that wrap are among the pieces.
TEST_F(MultiLineTextEditTest, LinesAfterEditsEqualAFreshLayoutOfTheText) {
    const std::u16string pieces[] = {
        u"a",      u"我",     u"\r\n",          u"\r",       u"\n",          u"mmmmmmmmmmmm", u"\U0001F3B5",
        u"\xD800", u"\x80ab", u"ab我c d\r\nxy", u"\r\n\r\n", u"我我我我我我"};
    std::mt19937 random(27);
    auto pick = [&random](std::int32_t n) { return static_cast<std::int32_t>(random() % static_cast<unsigned>(n)); };
    std::u16string start;
    for (int i = 0; i < 60; ++i) start += pieces[pick(12)];
    VariedWidthBox edited;
    ASSERT_TRUE(edited.Create(window.Handle(), RectRecord{20, 20, 114, 67}, {}, MakeTextStyle(544), {}, true));
    edited.InsertUnits(0, start);
    edited.SetFocus();
    for (int step = 0; step < 400; ++step) {
        const auto length = static_cast<std::int32_t>(edited.Text().size());
        const std::int32_t at = pick(length + 1);
        switch (pick(6)) {
            case 0:
            case 1:
                edited.InsertUnits(at, pieces[pick(12)]);
                break;
            case 2:
                edited.DeleteRange(at, 1 + pick(8));
                break;
            case 3:
                edited.SetCaret(at);
                edited.OnChar(pick(3) == 0 ? VK_RETURN : 'a' + pick(26));
                break;
            case 4:
                edited.SetCaret(at);
                edited.OnKeyDown(pick(2) == 0 ? VK_BACK : VK_DELETE);
                break;
            default:
                edited.Select(at, pick(8));
                edited.OnChar(0x6211);  // "我" over the selection
                break;
        }
        VariedWidthBox fresh;
        ASSERT_TRUE(fresh.Create(window.Handle(), RectRecord{20, 20, 114, 67}, {}, MakeTextStyle(544), {}, true));
        fresh.InsertUnits(0, edited.Text());  // laid out whole: the box's own edit of an empty text
        ASSERT_EQ(fresh.Text(), edited.Text());
        ASSERT_EQ(edited.LineLengths(), fresh.LineLengths()) << "step " << step;
        ASSERT_EQ(edited.LineWidths(), fresh.LineWidths()) << "step " << step;
    }
    EXPECT_GT(edited.LineCount(), 20);
}

TEST_F(MultiLineTextEditTest, EmptyTextAndLoneBreaksFromOutside) {
    MakeBox("");
    EXPECT_EQ(box.LineCount(), 0);
    EXPECT_EQ(box.CaretPointNow().x, 2.0f);
    EXPECT_EQ(box.CaretPointNow().y, 2.0f);
    ClickAt(60, 30);
    EXPECT_EQ(box.GetCaret(), 0);
    box.SetTextAnsi("a\nb\rc");
    EXPECT_EQ(BoxText(), "a\r\nb\r\nc") << "bare line breaks set by the owner become CR LF";
    EXPECT_EQ(box.LineLengths(), (std::vector<std::int32_t>{1, 3, 3}));
}

TEST_F(MultiLineTextEditTest, TypingEnterBackspaceDeleteAndArrows) {
    MakeBox("");
    Type("ab");
    EXPECT_EQ(BoxText(), "ab");
    Press(VK_RETURN);
    EXPECT_EQ(BoxText(), "ab\r\n");
    EXPECT_EQ(box.GetCaret(), 4);
    Press(VK_BACK);
    EXPECT_EQ(BoxText(), "ab") << "Backspace after CR LF removes both";
    EXPECT_EQ(box.GetCaret(), 2);
    for (int i = 0; i < 5; ++i) Press(VK_RIGHT);
    EXPECT_EQ(box.GetCaret(), 2) << "Right stops at the end";
    for (int i = 0; i < 5; ++i) Press(VK_LEFT);
    EXPECT_EQ(box.GetCaret(), 0) << "Left stops at 0";
    Press(VK_BACK);
    EXPECT_EQ(BoxText(), "ab") << "Backspace at 0";
    Press(VK_RIGHT);
    Press(VK_BACK);
    EXPECT_EQ(BoxText(), "b") << "Backspace at 1";
    box.SetTextAnsi("x\r\ny");
    box.SetCaret(1);
    Press(VK_DELETE);
    EXPECT_EQ(BoxText(), "x\ny") << "Delete before CR LF removes the CR alone";
    // Characters typed with Ctrl or Alt held are not inserted.
    orvo::testing::KeyDown(VK_CONTROL);
    Type("q");
    orvo::testing::KeyUp(VK_CONTROL);
    orvo::testing::KeyDown(VK_MENU);
    Type("q");
    orvo::testing::KeyUp(VK_MENU);
    orvo::testing::PumpMessages();
    EXPECT_EQ(BoxText(), "x\ny");
}

TEST_F(MultiLineTextEditTest, ASurrogatePairIsOneCharacter) {
    MakeBox(
        "a\xF0\x9F\x8E\xB5"
        "b");
    box.SetCaret(-1);
    EXPECT_EQ(box.GetCaret(), 4);
    Press(VK_LEFT);
    Press(VK_LEFT);
    EXPECT_EQ(box.GetCaret(), 1) << "Left steps over the pair";
    box.SetCaret(2);
    EXPECT_EQ(box.GetCaret(), 1) << "never between the units";
    box.SetCaret(3);
    Press(VK_BACK);
    EXPECT_EQ(BoxText(), "ab") << "Backspace removes both units";
}

TEST_F(MultiLineTextEditTest, ClipboardSelectionAndReadOnly) {
    MakeBox("hello\r\nworld");
    CtrlPress('A');
    EXPECT_EQ(box.Anchor(), 0);
    EXPECT_EQ(box.GetCaret(), 12);
    CtrlPress('C');
    EXPECT_EQ(ClipboardUtf8(), "hello\r\nworld");
    box.Select(1, 3);
    CtrlPress('X');
    EXPECT_EQ(BoxText(), "ho\r\nworld");
    EXPECT_EQ(ClipboardUtf8(), "ell");
    SetClipboardUtf8("1\n2");
    CtrlPress('V');
    EXPECT_EQ(BoxText(), "h1\r\n2o\r\nworld") << "a pasted bare LF becomes CR LF";
    EXPECT_EQ(box.GetCaret(), 5);

    box.Destroy();
    MakeBox("fixed\r\ntext", false);
    SetClipboardUtf8("zz");
    box.SetCaret(2);
    Type("q");
    Press(VK_BACK);
    Press(VK_DELETE);
    CtrlPress('V');
    box.Select(0, 3);
    CtrlPress('X');
    EXPECT_EQ(BoxText(), "fixed\r\ntext") << "a read-only box keeps its text";
    CtrlPress('C');
    EXPECT_EQ(ClipboardUtf8(), "fix") << "Ctrl+C works";
    CtrlPress('A');
    EXPECT_EQ(box.GetCaret(), 11);
}

TEST_F(MultiLineTextEditTest, DragSelectsAlsoLeftOfTheBox) {
    MakeBox("abcdef\r\nghij");
    // Window coordinates: the box is at (20, 20), its text at (2, 2) inside it, lines 16 px apart.
    orvo::testing::MouseDown(hwnd, 20 + 2 + 50, 20 + 2 + 8);  // at the left edge of "f"
    orvo::testing::PumpMessages();
    EXPECT_EQ(box.GetCaret(), 5);
    orvo::testing::MouseMove(hwnd, -30, 20 + 2 + 16 + 8);  // left of the window, on the second line
    orvo::testing::PumpMessages();
    EXPECT_EQ(box.Anchor(), 5);
    EXPECT_EQ(box.GetCaret(), 6) << "x 0 on the second line: before the CR that starts it";
    orvo::testing::MouseUp(hwnd, -30, 20 + 2 + 16 + 8);
    orvo::testing::PumpMessages();
}

TEST_F(MultiLineTextEditTest, ScrollRangeWheelAndBlur) {
    MakeBox("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8");
    const std::int32_t lines = box.LineCount();
    ASSERT_EQ(lines, 8);
    box.Relayout(false);
    const std::int32_t shown = 4;  // 4 x 16 < 64 + 16: the fourth line is cut off at the bottom
    EXPECT_EQ(box.Bar().SetMax(), (lines - shown + 1) * 12);
    box.Bar().SetValue(0);
    box.OnWheel(-1);
    const std::int32_t one = box.Bar().SetValue();
    box.Bar().SetValue(0);
    box.OnWheel(-3);
    EXPECT_EQ(box.Bar().SetValue(), one) << "one and three notches scroll the same";
    EXPECT_EQ(one, 20);  // 1.25 x 16

    box.Select(0, 3);
    box.SetCaret(3);
    box.Select(1, 2);
    window.Handle();
    SendControlCode(box.GetHandle(), kCodeBlur, 0, 0);
    EXPECT_EQ(box.GetCaret(), 0);
    EXPECT_EQ(box.Anchor(), 0);

    box.Destroy();
    MakeBox("short");
    EXPECT_EQ(box.Bar().SetMax(), 0) << "a text that fits";
}

// A box used, then reset, behaves as a box made with that text: the same lines, caret, anchor, view,
// scroll range and value, and the same scroll after an edit.
TEST_F(MultiLineTextEditTest, ResetIsANewBox) {
    const char* text = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8";
    MakeBox("abc", false);
    box.Select(0, 2);
    box.OnWheel(-1);
    box.Reset(Wide(text), true);
    FixedWidthBox made;
    ASSERT_TRUE(made.Create(window.Handle(), RectRecord{20, 20, 114, 67}, Wide(text), MakeTextStyle(544), {}, true));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(box.LineLengths(), made.LineLengths());
        EXPECT_EQ(box.GetCaret(), made.GetCaret());
        EXPECT_EQ(box.Anchor(), made.Anchor());
        EXPECT_EQ(box.FirstLine(), made.FirstLine());
        EXPECT_EQ(box.Bar().SetMax(), made.Bar().SetMax());
        EXPECT_EQ(box.Bar().SetValue(), made.Bar().SetValue());
        EXPECT_EQ(box.CaretPointNow().y, made.CaretPointNow().y);
        box.OnChar('x');  // editable again, and scrolls as the new box does
        made.OnChar('x');
    }
    EXPECT_EQ(BoxText(), Utf8(made.GetText()));
}

TEST_F(MultiLineTextEditTest, RealFontPaintsSelectionCaretAndFrame) {
    MultiLineTextEdit real;
    ASSERT_TRUE(real.Create(window.Handle(), RectRecord{20, 20, 200, 80}, Wide("第一行 first\r\nsecond line"),
                            MakeTextStyle(544), {}, true));
    real.SetFocus();
    orvo::testing::PumpMessages();
    real.Select(0, 9);
    orvo::testing::Pixels pixels;
    orvo::testing::ReadDcPixels(real.GetBufferDc(), &pixels);
    orvo::test::Look(pixels, "multiline-selection");
    // The selection fill behind the first characters, the frame colour on the outline.
    int orange = 0;
    for (int x = 2; x < 60; ++x) {
        if (orvo::test::Near(orvo::test::Straight(pixels.At(x, 10)), MakeArgb(255, 255, 128, 0), 10)) ++orange;
    }
    EXPECT_GT(orange, 10);
    EXPECT_GT(pixels.Alpha(100, 0), 150) << "the frame (alpha 160 over the background's 60)";
    EXPECT_LT(pixels.Alpha(100, 70), 70) << "the background inside";
    real.SetCaret(0);
    real.Refresh();
    orvo::testing::ReadDcPixels(real.GetBufferDc(), &pixels);
    // The caret: a one-pixel red line at the text's left edge (x 2), anti-aliased over two columns.
    const std::uint32_t caret = orvo::test::Straight(pixels.At(2, 8)) | orvo::test::Straight(pixels.At(1, 8));
    EXPECT_GT((caret >> 16) & 0xFF, 200u);
    const std::uint32_t beside = orvo::test::Straight(pixels.At(2, 8));
    EXPECT_GT(static_cast<int>((beside >> 16) & 0xFF) - static_cast<int>((beside >> 8) & 0xFF), 60)
        << std::hex << beside;
}

}  // namespace
