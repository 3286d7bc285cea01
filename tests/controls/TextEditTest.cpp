// TextEdit editing: typing, caret keys, deleting, selecting with the mouse, the clipboard, the input
// modes and the mask, the maximum length, Enter, focus and the caret blink, and positions kept inside
// the text.
#include <gtest/gtest.h>

#include "TextEditTestSupport.h"
#include "platform/kernel/Clock.h"

namespace {

using orvo::test::ClipboardUtf8;
using orvo::test::EditEvents;
using orvo::test::SetClipboardUtf8;
using orvo::test::TextEditTest;
using orvo::test::Wide;
using Events = std::vector<std::pair<std::int32_t, std::int32_t>>;

TEST_F(TextEditTest, TypingInsertsAtTheCaretAndReportsEachCharacter) {
    Make("");
    Type("ab");
    Press(VK_LEFT);
    // Left puts the caret between "a" and "b", so 中 lands there; the caret counts UTF-16 units and
    // stops at 2, after "a中".
    Type("中");
    EXPECT_EQ(Text(), "a中b");
    EXPECT_EQ(edit.Caret(), 2);
    // One TextChanged for each typed character: two for "ab" and one for 中.
    EXPECT_EQ(Count(ViewEvent::TextChanged), 3);
    EXPECT_EQ(edit.GetTextAnsi(), orvo::cp::Utf8ToAnsi("a中b"));
    // The qualified call reads the base control's caption, which typing leaves as the empty text
    // the edit was made with.
    EXPECT_EQ(edit.Control::GetText().Length(), 0) << "the base caption keeps the initial text";
}

TEST_F(TextEditTest, ArrowKeysStopAtTheEndsAndDropTheSelectionWithoutMovingToIt) {
    Make("abcd");
    EXPECT_EQ(edit.Caret(), 4) << "created with the caret at the end";
    Press(VK_RIGHT);
    EXPECT_EQ(edit.Caret(), 4);
    for (int i = 0; i < 6; ++i) Press(VK_LEFT);
    EXPECT_EQ(edit.Caret(), 0);
    CtrlPress('A');
    EXPECT_EQ(edit.SelectionLength(), 4);
    EXPECT_EQ(edit.Caret(), 4);
    // Ctrl+A left the caret at 4 with the anchor at 0, so Left clears the selection and steps from
    // the caret to 3.
    Press(VK_LEFT);
    EXPECT_EQ(edit.SelectionLength(), 0);
    EXPECT_EQ(edit.Caret(), 3) << "one step left of the caret, not the selection's start";
    Press(VK_HOME);
    Press(VK_END);
    EXPECT_EQ(edit.Caret(), 3) << "no Home and End";
    EXPECT_EQ(Count(ViewEvent::TextChanged), 0);
}

TEST_F(TextEditTest, BackspaceAndDeleteRemoveOneUnitOrTheSelectionAndAlwaysReport) {
    // Each case starts from "abcdef". The selection field is the caret minus the anchor: {4, 1, 3}
    // drags from 1 to 4, and Backspace then removes "bcd" and leaves the caret at 1.
    struct Case {
        int caret;
        int anchor;
        int selection;
        int key;
        const char* text;
        int caret_after;
    };
    const Case cases[] = {
        {3, 0, 0, VK_BACK, "abdef", 2},    {0, 0, 0, VK_BACK, "abcdef", 0}, {3, 0, 0, VK_DELETE, "abcef", 3},
        {6, 0, 0, VK_DELETE, "abcdef", 6}, {4, 1, 3, VK_BACK, "aef", 1},    {1, 4, -3, VK_DELETE, "aef", 1},
    };
    for (const Case& c : cases) {
        // The edit is made again for each case, and Make clears the recorded events, so every
        // count starts at zero.
        edit.Destroy();
        Make("abcdef");
        // Without a selection the caret is placed directly; otherwise Select drags from the
        // anchor's boundary to the caret's.
        if (c.selection == 0) {
            edit.SetCaret(c.caret);
        } else {
            Select(c.anchor, c.caret);
        }
        ASSERT_EQ(edit.SelectionLength(), c.selection);
        Press(c.key);
        EXPECT_EQ(Text(), c.text) << c.key << " at " << c.caret;
        EXPECT_EQ(edit.Caret(), c.caret_after) << c.key << " at " << c.caret;
        EXPECT_EQ(edit.SelectionLength(), 0);
        // Backspace at 0 and Delete at 6 change nothing but still raise exactly one TextChanged.
        EXPECT_EQ(Count(ViewEvent::TextChanged), 1) << "reported even when nothing changed";
    }
}

TEST_F(TextEditTest, DraggingSelectsFromTheAnchorAndPastTheLeftEdgeToTheStart) {
    Make("abcdef");
    orvo::testing::MouseMove(hwnd, MiddleOf(1), MiddleY());
    orvo::testing::MouseDown(hwnd, MiddleOf(1), MiddleY());
    orvo::testing::PumpMessages();
    EXPECT_EQ(edit.SelectionAnchor(), 1) << "before the unit under the pointer";
    EXPECT_EQ(edit.Caret(), 1);
    // The press takes the mouse capture, so later moves outside the edit, or even outside the
    // window, still reach it.
    EXPECT_EQ(GetCapture(), hwnd);
    orvo::testing::MouseMove(hwnd, MiddleOf(4), MiddleY());
    orvo::testing::PumpMessages();
    EXPECT_EQ(edit.Caret(), 4);
    EXPECT_EQ(edit.SelectionLength(), 3);
    EXPECT_GT(edit.SelectionRect().width, 0);
    orvo::testing::MouseMove(hwnd, 300, MiddleY());  // right of the text: the end
    orvo::testing::PumpMessages();
    EXPECT_EQ(edit.Caret(), 6);
    // At x -15 the pointer is left of the window. Capture keeps the moves coming, and the caret
    // clamps to 0, giving 0 minus anchor 1, a length of -1.
    orvo::testing::MouseMove(hwnd, -15, MiddleY());  // left of the window
    orvo::testing::PumpMessages();
    EXPECT_EQ(edit.Caret(), 0);
    EXPECT_EQ(edit.SelectionLength(), -1);
    orvo::testing::MouseUp(hwnd, -15, MiddleY());
    orvo::testing::PumpMessages();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(edit.SelectionLength(), -1) << "the selection stays";

    // A click left of the first unit's end puts the caret at 0.
    orvo::testing::Click(hwnd, edit.GetLeft() + 4, MiddleY());
    orvo::testing::PumpMessages();
    EXPECT_EQ(edit.Caret(), 0);
    EXPECT_EQ(Count(ViewEvent::Click), 4) << "two per click: the base's with the point, then the edit's with 0";
}

TEST_F(TextEditTest, CutCopyAndPasteRoundTripThroughTheClipboard) {
    Make("abcdef");
    SetClipboardUtf8("stale");
    Select(1, 4);
    CtrlPress('C');
    EXPECT_EQ(ClipboardUtf8(), "bcd");
    EXPECT_EQ(Text(), "abcdef");
    EXPECT_EQ(Count(ViewEvent::TextChanged), 0) << "copy reports nothing";

    CtrlPress('X');
    EXPECT_EQ(Text(), "aef");
    EXPECT_EQ(edit.Caret(), 1) << "at the start of what was cut";
    CtrlPress('V');
    EXPECT_EQ(Text(), "abcdef");
    // Pasting "bcd" at 1 leaves the caret just after the pasted text, at 4.
    EXPECT_EQ(edit.Caret(), 4);

    // A right-to-left selection is replaced by the paste; line breaks do not get in.
    SetClipboardUtf8("x\r\ny\nz");
    Select(6, 4);
    CtrlPress('V');
    // The drag from 6 back to 4 selects "ef". The paste replaces it with "xyz" once the
    // clipboard's \r\n and \n are dropped.
    EXPECT_EQ(Text(), "abcdxyz");
    EXPECT_EQ(edit.Caret(), 7);

    CtrlPress('A');
    SetClipboardUtf8("xyz");
    CtrlPress('V');
    EXPECT_EQ(Text(), "xyz");
    EXPECT_EQ(edit.Caret(), 3);

    SetClipboardUtf8("");
    CtrlPress('V');
    EXPECT_EQ(Text(), "xyz") << "nothing to paste";
    // Four changes in all: the cut and three pastes. The copy and the empty paste add nothing.
    EXPECT_EQ(Count(ViewEvent::TextChanged), 4);
}

TEST_F(TextEditTest, InputModesFilterTypedCharactersButStillReport) {
    struct Case {
        TextEditInputMode mode;
        const char* typed;
        const char* kept;
    };
    // Each case lists the characters typed and the text that should remain. The cast to 42 is a
    // mode outside the listed ones, and in it nothing is kept.
    const Case cases[] = {
        {TextEditInputMode::Any, "aZ5!中", "aZ5!中"},
        {TextEditInputMode::Digits, "a1b2", "12"},
        {TextEditInputMode::Capitals, "aBcD", "BD"},
        {TextEditInputMode::SmallLetters, "aBcD", "ac"},
        // 啊 opens the pinyin-ordered block (0xB0A1), 座 closes it (0xD7F9); 亍 (0xD8A1) and 齄
        // (0xF7FE) are level 2; ！ is a full-width sign.
        {TextEditInputMode::Chinese, "啊座亍齄！a", "啊座"},
        {TextEditInputMode::Punctuation, "a!/:@[`{~", "!/:@[`{~"},
        {TextEditInputMode::DigitsOrSmall, "a1B!", "a1"},
        {TextEditInputMode::DigitsOrPunctuation, "a1B!", "1!"},
        {static_cast<TextEditInputMode>(42), "a1!", ""},
    };
    for (const Case& c : cases) {
        edit.Destroy();
        TextEditOptions options;
        options.input_mode = c.mode;
        Make("", options);
        Type(c.typed);
        EXPECT_EQ(Text(), c.kept) << "mode " << static_cast<int>(c.mode);
        // Every typed character reports, kept or not. The expected count is the number of UTF-16
        // units typed.
        EXPECT_EQ(Count(ViewEvent::TextChanged), static_cast<int>(orvo::cp::Utf8ToWide(c.typed).size()));
        EXPECT_EQ(edit.InputMode(), c.mode) << "reading does not reset";
    }

    // With a selection even a rejected character deletes it.
    edit.Destroy();
    TextEditOptions digits;
    digits.input_mode = TextEditInputMode::Digits;
    Make("123", digits);
    CtrlPress('A');
    Type("x");
    EXPECT_EQ(Text(), "");
}

TEST_F(TextEditTest, TheReadOnlyModeTakesNoKeysAndNoCharacters) {
    TextEditOptions options;
    options.input_mode = TextEditInputMode::ReadOnly;
    Make("abc", options);
    Type("x");
    Press(VK_BACK);
    Press(VK_RETURN);
    // Ctrl+A is ignored too, so the selection stays empty; Enter raises no event.
    CtrlPress('A');
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(edit.SelectionLength(), 0);
    EXPECT_EQ(Count(ViewEvent::TextChanged), 0);
    EXPECT_EQ(Count(ViewEvent::Enter), 0);
}

TEST_F(TextEditTest, MaskModeAcceptsSingleByteCharactersAndKeepsTheClipboardOut) {
    TextEditOptions options;
    options.mask_mode = 1;
    options.input_mode = TextEditInputMode::Digits;  // not consulted in mask mode
    Make("", options);
    // 中 is not a single-byte character, so it is dropped. The Digits mode is ignored, so the
    // letters stay.
    Type("a中b1");
    EXPECT_EQ(Text(), "ab1");
    SetClipboardUtf8("outside");
    // In mask mode Ctrl+A selects nothing, while a mouse drag still does.
    CtrlPress('A');
    EXPECT_EQ(edit.SelectionLength(), 0);
    Select(0, 3);
    ASSERT_EQ(edit.SelectionLength(), 3);
    CtrlPress('C');
    CtrlPress('X');
    CtrlPress('V');
    // Copy, cut and paste all do nothing in mask mode: the clipboard keeps its own text and the
    // edit keeps "ab1".
    EXPECT_EQ(ClipboardUtf8(), "outside");
    EXPECT_EQ(Text(), "ab1");
}

TEST_F(TextEditTest, TheMaximumLengthAdmitsExactlyThatManyUnits) {
    Make("");
    // The limit reads -1 before one is set; the setter returns the value now in force.
    EXPECT_EQ(edit.MaxLength(), -1);
    EXPECT_EQ(edit.MaxLength(3), 3);
    EXPECT_EQ(edit.MaxLength(), 3) << "reading does not reset";
    Type("abcde");
    EXPECT_EQ(Text(), "abc");
    // "d" and "e" are rejected, yet all five characters reported.
    EXPECT_EQ(Count(ViewEvent::TextChanged), 5);
    Press(VK_BACK);
    // Backspace frees one unit, so "x" fits and "y" is refused, leaving "abx".
    Type("xy");
    EXPECT_EQ(Text(), "abx");
}

TEST_F(TextEditTest, EnterRaisesEvent19AndInsertsNothing) {
    Make("abc");
    Press(VK_RETURN);
    // Escape changes nothing and reports nothing; only Enter raises its event.
    Press(VK_ESCAPE);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(Count(ViewEvent::Enter), 1);
    EXPECT_EQ(Count(ViewEvent::TextChanged), 0);
}

TEST_F(TextEditTest, CharactersWithCtrlOrAltAreDroppedButAltGrTypes) {
    Make("");
    // Characters typed while Ctrl or Alt alone is held are dropped.
    orvo::testing::KeyDown(VK_CONTROL);
    Type("x");
    orvo::testing::KeyUp(VK_CONTROL);
    orvo::testing::KeyDown(VK_MENU);
    Type("y");
    orvo::testing::KeyUp(VK_MENU);
    orvo::testing::PumpMessages();
    EXPECT_EQ(Text(), "");
    // The second argument presses the right Alt key, which the edit treats as AltGr, so "€" is
    // typed.
    orvo::testing::KeyDown(VK_MENU, true);  // AltGr
    Type("€");
    orvo::testing::KeyUp(VK_MENU, true);
    orvo::testing::PumpMessages();
    EXPECT_EQ(Text(), "€");
    // AltGr with V is not Ctrl+V.
    SetClipboardUtf8("pasted");
    orvo::testing::KeyDown(VK_MENU, true);
    Press('V');
    orvo::testing::KeyUp(VK_MENU, true);
    orvo::testing::PumpMessages();
    EXPECT_EQ(Text(), "€");
}

TEST_F(TextEditTest, PositionsStayInsideTheText) {
    Make("abcdef");
    CtrlPress('A');
    // SetText drops the line break. The caret and the selection, which were at 6 after Ctrl+A,
    // clamp to the new length of 2.
    edit.SetText(Wide("ab\r\n"));
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(edit.Caret(), 2);
    EXPECT_EQ(edit.SelectionLength(), 2);
    // The typed "X" replaces the still-selected "ab".
    Type("X");
    EXPECT_EQ(Text(), "X");
    // Out-of-range positions clamp: 100 becomes the length 1, and -5 becomes 0.
    edit.SetCaret(100);
    EXPECT_EQ(edit.Caret(), 1);
    edit.SetCaret(-5);
    EXPECT_EQ(edit.Caret(), 0);
    edit.SetText(WideText());
    EXPECT_EQ(edit.Caret(), 0);
    // The single event is from the typed "X"; neither SetText call reported.
    EXPECT_EQ(Count(ViewEvent::TextChanged), 1) << "SetText raises nothing";
}

TEST_F(TextEditTest, TheCaretBlinksWhileFocusedAndHidesOnBlur) {
    Make("abc");
    // Right after focusing, the caret is hidden. Each 500 ms tick then toggles it, and the first
    // tick shows it.
    EXPECT_FALSE(edit.CaretShown());
    orvo::testing::AdvanceAndPump(500);
    EXPECT_TRUE(edit.CaretShown()) << "the first tick shows it";
    orvo::testing::AdvanceAndPump(500);
    EXPECT_FALSE(edit.CaretShown());
    orvo::testing::AdvanceAndPump(500);
    EXPECT_TRUE(edit.CaretShown());

    TextEdit other;
    ASSERT_TRUE(other.Create(window.Handle(), RectRecord{20, 120, 200, 30}, WideText(), MakeTextStyle(544)));
    // Moving the focus to another edit hides this edit's caret at once, and with no focus the
    // caret stays hidden however long the clock runs.
    other.SetFocus();
    orvo::testing::PumpMessages();
    EXPECT_FALSE(edit.CaretShown());
    orvo::testing::AdvanceAndPump(1000);
    EXPECT_FALSE(edit.CaretShown()) << "no blinking without the focus";
}

}  // namespace
