// TextEdit layout and painting: horizontal scrolling that keeps the caret in view, the icon's text
// area, the mask as measured and drawn, the input-method position, and what the selection and the
// colour spans paint (probed in the window's compose buffer).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "TextEditTestSupport.h"

namespace {

using orvo::test::Near;
using orvo::test::Straight;
using orvo::test::TextEditTest;
using orvo::test::Wide;

constexpr float kSlack = 0.01f;

TEST_F(TextEditTest, ANarrowTextStaysUnscrolledThroughTypingDeletingAndArrows) {
    Make("");
    const float left = edit.TextRect().x;
    EXPECT_FLOAT_EQ(left, 3);
    Type("il1i");
    EXPECT_FLOAT_EQ(edit.LayoutRect().x, left);
    for (int key : {VK_LEFT, VK_LEFT, VK_LEFT, VK_RIGHT, VK_BACK, VK_DELETE, VK_LEFT, VK_LEFT}) {
        Press(key);
        EXPECT_FLOAT_EQ(edit.LayoutRect().x, left) << "after key " << key << ", caret " << edit.Caret();
    }
}

TEST_F(TextEditTest, TheCaretStaysInsideTheTextAreaWhenTheTextOverflows) {
    Make("");
    const RectF t = edit.TextRect();
    for (int i = 0; i < 40; ++i) {
        Type("W");
        ASSERT_GE(CaretX(), t.x - kSlack) << i;
        ASSERT_LE(CaretX(), t.x + t.width + kSlack) << i;
    }
    EXPECT_LT(edit.LayoutRect().x, t.x) << "scrolled";
    EXPECT_NEAR(CaretX(), t.x + t.width - 1, kSlack) << "1 pixel inside the right edge";

    Press(VK_BACK);
    EXPECT_NEAR(CaretX(), t.x + t.width - 1, kSlack) << "unscrolled, then back to the right edge";

    // Left, until the caret reaches the left edge: the text scrolls under it.
    for (int i = 0; i < 40 && CaretX() > t.x + 1; ++i) Press(VK_LEFT);
    Press(VK_LEFT);
    EXPECT_NEAR(CaretX(), t.x, kSlack) << "on the left edge";
    while (edit.Caret() > 0) Press(VK_LEFT);
    EXPECT_FLOAT_EQ(edit.LayoutRect().x, t.x) << "unscrolled at the start";
}

TEST_F(TextEditTest, WithAnIconTheTextStartsAt31AndTheFirstCharactersStayVisible) {
    TextEditOptions options;
    options.icon_shown = 1;
    const orvo::Bytes icon = orvo::test::SolidBmp(25, 25, 0x3060C0);
    options.icon_bytes = icon;
    options.corner_radius = 15;
    Make("", options, RectRecord{20, 60, 170, 30});
    EXPECT_EQ(edit.TextRect(), (RectF{31, 3, 134, 24}));
    for (const char* typed : {"i", "l", "a", "b"}) {
        Type(typed);
        EXPECT_FLOAT_EQ(edit.LayoutRect().x, 31) << "after " << edit.Caret() << " characters";
    }
    const auto pixels = orvo::test::Composed(window);
    orvo::test::Look(pixels, "text-edit-icon");
    EXPECT_TRUE(Near(pixels.At(20 + 14, 60 + 15), 0xFF3060C0, 3)) << "the icon at x 2";

    // Without the icon's decoded picture the text area is the plain one.
    TextEdit plain;
    TextEditOptions no_picture;
    no_picture.icon_shown = 1;
    ASSERT_TRUE(
        plain.Create(window.Handle(), RectRecord{20, 120, 170, 30}, WideText(), MakeTextStyle(544), no_picture));
    EXPECT_EQ(plain.TextRect(), (RectF{3, 3, 164, 24}));
}

TEST_F(TextEditTest, AMaskedTextIsMeasuredAndHitAsItsMask) {
    TextEditOptions options;
    options.mask_mode = 1;
    Make("", options);
    Type("abc");
    EXPECT_EQ(orvo::test::Utf8(edit.DisplayText()), "●●●");
    const RectF dots = MeasureCharRange(edit.GetGraphics(), edit.DisplayText(), edit.Fonts().font,
                                        edit.Fonts().stringFormat, edit.LayoutRect(), 0, 2);
    orvo::testing::Click(hwnd, edit.GetLeft() + static_cast<int>(dots.x + dots.width) - 1, MiddleY());
    orvo::testing::PumpMessages();
    EXPECT_EQ(edit.Caret(), 1) << "before the second dot";
}

TEST_F(TextEditTest, TheImeWindowFollowsTheCaretAsLastPainted) {
    Make("");
    Type("abc");
    orvo::testing::AdvanceAndPump(500);  // the caret shows, and its box is measured
    ASSERT_TRUE(edit.CaretShown());
    EXPECT_NEAR(edit.CaretBox().width + edit.LayoutRect().x, CaretX(), kSlack);
    orvo::testing::ComposeText("ni");
    orvo::testing::PumpMessages();
    const auto position = orvo::testing::ImePosition(hwnd);
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(position->x, edit.GetLeft() + static_cast<int>(CaretX()));
    EXPECT_EQ(position->y, edit.GetTop() + static_cast<int>(edit.CaretBox().y + edit.LayoutRect().y));
    orvo::testing::ComposeText("");
    orvo::testing::PumpMessages();
}

// Pixels of the compose buffer inside the box that are clearly of the colour (straight 0xRRGGBB).
int CountLike(const orvo::testing::Pixels& pixels, int x0, int y0, int x1, int y1, bool (*like)(std::uint32_t)) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) n += like(Straight(pixels.At(x, y))) ? 1 : 0;
    }
    return n;
}

bool IsRed(std::uint32_t c) {
    return ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) < 110 && (c & 0xFF) < 110;
}
bool IsWhite(std::uint32_t c) {
    return ((c >> 16) & 0xFF) > 230 && ((c >> 8) & 0xFF) > 230 && (c & 0xFF) > 230;
}

TEST_F(TextEditTest, TheSelectionShowsWhereverThePointerGoesAndStaysForCopy) {
    Make("abcdef");
    const int y = MiddleY();
    orvo::testing::MouseMove(hwnd, MiddleOf(1), y);
    orvo::testing::MouseDown(hwnd, MiddleOf(1), y);
    orvo::testing::MouseMove(hwnd, MiddleOf(4), y);
    orvo::testing::MouseUp(hwnd, MiddleOf(4), y);
    orvo::testing::PumpMessages();
    ASSERT_EQ(edit.SelectionLength(), 3);
    const RectF s = edit.SelectionRect();
    ASSERT_GT(s.width, 0);
    const int left = edit.GetLeft();
    const int top = edit.GetTop();
    auto pixels = orvo::test::Composed(window);
    orvo::test::Look(pixels, "text-edit-selection");
    const ARGB fill = MakeArgb(255, 230, 76, 102);
    const ARGB background = MakeArgb(255, 28, 187, 157);
    EXPECT_TRUE(Near(pixels.At(left + static_cast<int>(s.x + s.width / 2), top + static_cast<int>(s.y) - 1), fill, 3));
    EXPECT_TRUE(Near(pixels.At(MiddleOf(5), top + static_cast<int>(s.y) - 1), background, 3));
    EXPECT_GT(CountLike(pixels, left + static_cast<int>(s.x), top + 3, left + static_cast<int>(s.x + s.width), top + 27,
                        &IsWhite),
              5)
        << "the selected text in its own colour";

    orvo::testing::MouseMove(hwnd, 300, 250);  // leave: the highlight stays
    orvo::testing::PumpMessages();
    edit.Refresh();
    pixels = orvo::test::Composed(window);
    EXPECT_TRUE(Near(pixels.At(left + static_cast<int>(s.x + s.width / 2), top + static_cast<int>(s.y) - 1), fill, 3));
    EXPECT_EQ(edit.SelectionLength(), 3);
    CtrlPress('C');
    EXPECT_EQ(orvo::test::ClipboardUtf8(), "bcd");
}

// What is selected is drawn selected, wherever the pointer went and however long the text: a drag
// that ends left of the edit (the pointer then off it) and Ctrl+A on a text of 120,000 characters
// both highlight what they selected.
TEST_F(TextEditTest, WhatIsSelectedIsAlwaysDrawnSelected) {
    const ARGB fill = MakeArgb(255, 230, 76, 102);
    // Pixels of the selection's fill inside the edit, and the leftmost and rightmost columns holding one.
    struct Highlight {
        int pixels = 0;
        int left = 1 << 30;
        int right = -1;
    };
    const auto highlight = [&] {
        edit.Refresh();
        const orvo::testing::Pixels pixels = orvo::test::Composed(window);
        Highlight h;
        for (int y = edit.GetTop(); y < edit.GetTop() + edit.GetHeight(); ++y) {
            for (int x = edit.GetLeft(); x < edit.GetLeft() + edit.GetWidth(); ++x) {
                if (!Near(pixels.At(x, y), fill, 3)) continue;
                ++h.pixels;
                h.left = std::min(h.left, x);
                h.right = std::max(h.right, x);
            }
        }
        return std::make_pair(h, pixels);
    };

    Make("abcdefgh");
    const int from = MiddleOf(5);
    const int y = MiddleY();
    orvo::testing::MouseMove(hwnd, from, y);
    orvo::testing::MouseDown(hwnd, from, y);
    orvo::testing::MouseMove(hwnd, edit.GetLeft() - 15, y);  // past the edit's left edge
    orvo::testing::MouseUp(hwnd, edit.GetLeft() - 15, y);
    orvo::testing::MouseMove(hwnd, edit.GetLeft() - 16, y);  // the pointer goes on, off the edit
    orvo::testing::PumpMessages();
    ASSERT_EQ(edit.SelectionLength(), -5);
    auto [dragged, dragged_pixels] = highlight();
    orvo::test::Look(dragged_pixels, "text-edit-drag-past-the-left-edge");
    EXPECT_GT(dragged.pixels, 100);
    EXPECT_LE(dragged.left, MiddleOf(0));
    EXPECT_GE(dragged.right, MiddleOf(4));
    EXPECT_LT(dragged.right, MiddleOf(5));
    CtrlPress('C');
    EXPECT_EQ(orvo::test::ClipboardUtf8(), "abcde");

    edit.Destroy();
    std::string long_text;
    while (long_text.size() < 120000) long_text += "a long text ";
    long_text.resize(120000);
    Make(long_text.c_str());
    CtrlPress('A');  // the pointer still off the edit
    ASSERT_EQ(edit.SelectionLength(), 120000);
    // The text area, up to where the caret ends, is all selected; and stays so with the pointer over it.
    const RectF t = edit.TextRect();
    const int area_left = edit.GetLeft() + static_cast<int>(t.x);
    const int area_right = edit.GetLeft() + static_cast<int>(t.x + t.width);
    auto [all, all_pixels] = highlight();
    orvo::test::Look(all_pixels, "text-edit-select-all-of-120000");
    EXPECT_LE(all.left, area_left + 1);
    EXPECT_GE(all.right, area_right - 4);
    orvo::testing::MouseMove(hwnd, edit.GetLeft() + 50, MiddleY());
    orvo::testing::PumpMessages();
    const auto hovered = highlight().first;
    EXPECT_LE(hovered.left, area_left + 1);
    EXPECT_GE(hovered.right, area_right - 4);
    CtrlPress('C');
    EXPECT_EQ(orvo::test::ClipboardUtf8().size(), 120000u);
}

TEST_F(TextEditTest, AColourSpanPaintsItsUnitsInItsColourButNeverInMaskMode) {
    Make("HHHHHH");
    edit.AddColourSpan(0, 2, 0xFFFF0000);
    edit.AddColourSpan(4, 99, 0xFFFF0000);  // runs past the end: cut to the text
    edit.Refresh();
    auto pixels = orvo::test::Composed(window);
    orvo::test::Look(pixels, "text-edit-span");
    const RectF first = MeasureCharRange(edit.GetGraphics(), edit.GetText(), edit.Fonts().font,
                                         edit.Fonts().stringFormat, edit.LayoutRect(), 0, 2);
    const RectF middle = MeasureCharRange(edit.GetGraphics(), edit.GetText(), edit.Fonts().font,
                                          edit.Fonts().stringFormat, edit.LayoutRect(), 2, 2);
    const RectF last = MeasureCharRange(edit.GetGraphics(), edit.GetText(), edit.Fonts().font,
                                        edit.Fonts().stringFormat, edit.LayoutRect(), 4, 2);
    const int x = edit.GetLeft();
    const int top = edit.GetTop();
    const auto count = [&](const RectF& r) {
        return CountLike(pixels, x + static_cast<int>(r.x), top + 3, x + static_cast<int>(r.x + r.width), top + 27,
                         &IsRed);
    };
    EXPECT_GT(count(first), 10);
    EXPECT_EQ(count(middle), 0);
    EXPECT_GT(count(last), 10);
    EXPECT_TRUE(edit.RemoveColourSpan(4, 99));
    EXPECT_FALSE(edit.RemoveColourSpan(4, 99));

    TextEdit masked;
    TextEditOptions options;
    options.mask_mode = 1;
    ASSERT_TRUE(
        masked.Create(window.Handle(), RectRecord{20, 120, 200, 30}, Wide("HHHH"), MakeTextStyle(544), options));
    masked.AddColourSpan(0, 4, 0xFFFF0000);
    masked.Refresh();
    pixels = orvo::test::Composed(window);
    orvo::test::Look(pixels, "text-edit-mask");
    EXPECT_EQ(CountLike(pixels, 20, 120, 220, 150, &IsRed), 0) << "the real text never shows";
    EXPECT_GT(CountLike(pixels, 20, 120, 220, 150, &IsWhite), 10) << "the dots do";
}

// A paste far longer than the edit can show: laid out around the caret, it shows its text where the
// caret is, answers keys and clicks there, and keeps the caret inside the text area as it moves.
TEST_F(TextEditTest, APasteOfAnyLengthShowsAndAnswersAroundTheCaret) {
    Make("Song");
    std::string pasted;
    while (pasted.size() < 200000) pasted += pasted.size() % 100 < 97 ? "y" : "词";
    orvo::test::SetClipboardUtf8(pasted);
    CtrlPress('A');
    CtrlPress('V');
    ASSERT_EQ(Text(), pasted) << "the maximum length does not apply to a paste";
    const std::int32_t length = edit.TextLength();
    EXPECT_EQ(edit.Caret(), length);
    const RectF t = edit.TextRect();
    // Where the caret is drawn, in control pixels.
    const auto drawn_caret = [&] {
        if (!edit.CaretShown()) orvo::testing::AdvanceAndPump(500);  // the next blink shows it
        edit.Draw(edit.GetGraphics());
        return edit.LayoutRect().x + edit.CaretBox().width;
    };
    EXPECT_NEAR(drawn_caret(), t.width - 1, kSlack) << "the caret 1 pixel short of T.width";
    const auto pixels = orvo::test::Composed(window);
    orvo::test::Look(pixels, "text-edit-long-paste");
    const int left = edit.GetLeft();
    const int top = edit.GetTop();
    EXPECT_GT(CountLike(pixels, left + 3, top + 3, left + 60, top + 27, &IsWhite), 10) << "text at the left";
    EXPECT_GT(CountLike(pixels, left + 140, top + 3, left + 197, top + 27, &IsWhite), 10) << "text at the right";

    // Left across the laid-out run's ends: the caret stays on the text area's left edge.
    for (int i = 0; i < 2100; ++i) Press(VK_LEFT);
    EXPECT_EQ(edit.Caret(), length - 2100);
    const float at_left = drawn_caret();
    EXPECT_GE(at_left, t.x - kSlack);
    EXPECT_LE(at_left, t.x + 1);

    // A click lands before the unit under the pointer, a typed key goes in there.
    const int x = left + 100;
    orvo::testing::Click(hwnd, x, MiddleY());
    orvo::testing::PumpMessages();
    const std::int32_t clicked = edit.Caret();
    EXPECT_GT(clicked, length - 2100);
    EXPECT_LT(clicked, length - 2000);
    EXPECT_NEAR(drawn_caret(), static_cast<float>(x - left), 16.0f) << "within a character of the pointer";
    Type("Z");
    EXPECT_EQ(edit.GetText().CharAt(clicked + 1), 'Z');
    EXPECT_EQ(edit.TextLength(), length + 1);

    // Emptied, the edit is a short one again.
    CtrlPress('A');
    Press(VK_DELETE);
    EXPECT_EQ(Text(), "");
    Type("ab");
    EXPECT_FLOAT_EQ(edit.LayoutRect().x, t.x);
}

}  // namespace
