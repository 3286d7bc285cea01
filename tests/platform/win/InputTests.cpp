/*
 * Tests how the Windows layer delivers injected input: clicks, moves, wheel turns, keys, text and
 * compositions. Support helpers queue the input, PumpMessages runs the loop, and each test then
 * checks the logged messages, their parameters, and the key, focus, capture and cursor state. Time
 * moves only through orvo::clock::Advance, so the double-click limits and the move-loop timer
 * behave the same on every run. The log is shared by all windows of a test and is cleared by hand
 * wherever a test reuses it.
 */
#include "WinTestSupport.h"

namespace orvo::wintest {
namespace {

using namespace orvo::testing;

class InputTest : public WinTest {};

// Keeps only the six left and right button messages logged for the window, so moves and activation
// do not enter the comparisons.
std::vector<UINT> Buttons(HWND hwnd) {
    return Messages(hwnd,
                    {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK});
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyleTheTimeAndTheDistance) {
    // One case: the window class, the time between presses, and the second press's horizontal
    // offset in pixels.
    struct Case {
        const char16_t* cls;
        uint64_t gap_ms;
        int dx;
        std::vector<UINT> expected;
    };
    // Only the second press becomes WM_LBUTTONDBLCLK; the third press starts a new sequence.
    const std::vector<UINT> dbl{WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDBLCLK,
                                WM_LBUTTONUP,   WM_LBUTTONDOWN, WM_LBUTTONUP};
    const std::vector<UINT> plain{WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDOWN,
                                  WM_LBUTTONUP,   WM_LBUTTONDOWN, WM_LBUTTONUP};
    // The limits are inclusive: 500 ms and 2 pixels still pair, while 501 ms or 3 pixels do not. A
    // class without the double-click style never pairs.
    for (const Case& c : {Case{kDblClass, 100, 0, dbl}, Case{kDblClass, 500, 2, dbl}, Case{kDblClass, 501, 0, plain},
                          Case{kDblClass, 100, 3, plain}, Case{kPlainClass, 100, 0, plain}}) {
        HWND hwnd = MakeShown(100, 100, 200, 150, c.cls);
        orvo::clock::Advance(1000);  // no earlier click counts
        Click(hwnd, 50, 50);
        orvo::clock::Advance(c.gap_ms);
        Click(hwnd, 50 + c.dx, 50);
        orvo::clock::Advance(c.gap_ms);
        Click(hwnd, 50, 50);  // a third press is a plain down again
        PumpMessages();
        // The streamed values name the failing case.
        EXPECT_EQ(Buttons(hwnd), c.expected) << "gap " << c.gap_ms << " dx " << c.dx;
        DestroyWindow(hwnd);
        // Clearing the log keeps one case's messages out of the next case's comparison.
        Log().clear();
    }
}

TEST_F(InputTest, MouseMessagesCarryClientCoordinatesAndGoToTheCaptureWindowAnywhere) {
    HWND hwnd = MakeShown(100, 100, 200, 150);
    MouseMove(hwnd, 20, 30);
    PumpMessages();
    ASSERT_EQ(Count(hwnd, WM_MOUSEMOVE), 1);
    // Scans the log from the end so it reads the newest move's lParam, or 0 if there is none.
    auto last_move = [&] {
        for (auto it = Log().rbegin(); it != Log().rend(); ++it) {
            if (it->msg == WM_MOUSEMOVE) return it->lp;
        }
        return LPARAM{0};
    };
    // The window sits at screen (100, 100), yet lParam carries the client point that was given.
    EXPECT_EQ(GET_X_LPARAM(last_move()), 20);
    EXPECT_EQ(GET_Y_LPARAM(last_move()), 30);

    SetCapture(hwnd);
    MouseMove(hwnd, -5, 400);  // outside: still to the capture window, in its client coordinates
    PumpMessages();
    // -5 in the low 16 bits is 0xFFFB; GET_X_LPARAM would sign-extend it back to -5, and LOWORD
    // does not.
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(last_move())), 0xFFFB);  // x read unsigned wraps
    EXPECT_EQ(GET_Y_LPARAM(last_move()), 400);
    ReleaseCapture();
    // Releasing sends exactly one WM_CAPTURECHANGED to the window that held the capture.
    EXPECT_EQ(Count(hwnd, WM_CAPTURECHANGED), 1);
    Log().clear();
    MouseMove(hwnd, -5, 400);  // outside and not captured: nobody
    PumpMessages();
    EXPECT_EQ(Count(hwnd, WM_MOUSEMOVE), 0);
}

TEST_F(InputTest, WheelGoesToTheWindowUnderThePointerElseTheFocusWindowInUnitsOf120) {
    HWND focused = MakeShown(0, 0, 100, 100);
    HWND under = MakeShown(300, 0, 100, 100);
    struct Case {
        const char* what;
        POINT at;  // in `under`'s client coordinates
        bool under_enabled;
        HWND expected;
    };
    // In the second case, x 200 in the client of `under` is screen 500, beyond both windows (0 to
    // 100 and 300 to 400), so the wheel falls back to the focus window. A disabled window under
    // the pointer is passed over in the same way.
    for (const Case& c : {Case{"over an unfocused window", {10, 10}, true, under},
                          Case{"over no window of the program", {200, 10}, true, focused},
                          Case{"over a disabled window", {10, 10}, false, focused}}) {
        EnableWindow(under, c.under_enabled ? TRUE : FALSE);
        // Focus is reset in every case because the focus window is the fallback target.
        SetFocus(focused);
        Log().clear();
        Wheel(under, c.at.x, c.at.y, -240);
        // 40 is less than one 120 notch, and it still arrives as it was given.
        Wheel(under, c.at.x, c.at.y, 40);
        PumpMessages();
        std::vector<short> deltas;
        for (const auto& e : Log()) {
            if (e.msg == WM_MOUSEWHEEL) {
                EXPECT_EQ(e.hwnd, c.expected) << c.what;
                // The wheel lParam is in screen coordinates, so x is the left edge of `under`
                // (300) plus the client x, whichever window receives it.
                EXPECT_EQ(GET_X_LPARAM(e.lp), 300 + c.at.x) << c.what << ": the point in screen coordinates";
                deltas.push_back(GET_WHEEL_DELTA_WPARAM(e.wp));
            }
        }
        EXPECT_EQ(deltas, (std::vector<short>{-240, 40})) << c.what;
    }
}

TEST_F(InputTest, KeyStateIsThatOfTheMessageBeingHandled) {
    MakeShown();
    std::vector<std::pair<WPARAM, bool>> seen;  // (key, ctrl down while handling it)
    Handler() = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_KEYDOWN || msg == WM_KEYUP) seen.push_back({wp, GetAsyncKeyState(VK_CONTROL) != 0});
        return std::nullopt;
    };
    // Everything arrives before the loop runs: the state still follows each message.
    KeyDown(VK_CONTROL);
    KeyDown('V');
    KeyUp('V');
    KeyUp(VK_CONTROL);
    KeyDown('V');
    PumpMessages();
    // The fourth entry is the Ctrl release itself, already reporting Ctrl up. The last V is
    // handled after that release, so it also sees Ctrl up.
    EXPECT_EQ(seen, (std::vector<std::pair<WPARAM, bool>>{
                        {VK_CONTROL, true}, {'V', true}, {'V', true}, {VK_CONTROL, false}, {'V', false}}));
    // The final V key-down left V pressed, which is bit 0x8000 of the state.
    EXPECT_TRUE(GetKeyState('V') & 0x8000);
    KeyUp('V');
    PumpMessages();
    // The whole state word is 0, not only the pressed bit.
    EXPECT_EQ(GetKeyState('V'), 0);

    // Right Ctrl is an extended key; both sides make VK_CONTROL.
    KeyDown(VK_CONTROL, true);
    PumpMessages();
    // The second argument marks the key extended, so only the right-side state is set, and the
    // generic VK_CONTROL follows it.
    EXPECT_TRUE(GetKeyState(VK_RCONTROL) & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_LCONTROL) & 0x8000);
    EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
    KeyUp(VK_CONTROL, true);
    PumpMessages();
    EXPECT_FALSE(GetKeyState(VK_CONTROL) & 0x8000);
}

TEST_F(InputTest, AltMakesSystemKeysAndAltF4Closes) {
    HWND hwnd = MakeShown();
    KeyDown(VK_MENU);
    KeyDown(VK_F4);
    PumpMessages();
    // Alt and F4 both arrive as WM_SYSKEYDOWN while Alt is held, and handling Alt+F4 then destroys
    // the window.
    EXPECT_EQ(Count(hwnd, WM_SYSKEYDOWN), 2);
    EXPECT_FALSE(IsWindow(hwnd));
    // Releasing both keys leaves no key down after the test.
    KeyUp(VK_F4);
    KeyUp(VK_MENU);
    PumpMessages();
}

TEST_F(InputTest, TextArrivesAsOneCharPerUtf16Unit) {
    MakeShown();
    TypeText("a\xe4\xb8\xad\xf0\x9f\x98\x80");  // "a中😀"
    PumpMessages();
    std::vector<WPARAM> chars;
    for (const auto& e : Log()) {
        if (e.msg == WM_CHAR) chars.push_back(e.wp);
    }
    // The emoji lies outside the Basic Multilingual Plane, so it arrives as two WM_CHAR messages
    // carrying its surrogate pair.
    EXPECT_EQ(chars, (std::vector<WPARAM>{u'a', 0x4E2D, 0xD83D, 0xDE00}));
}

TEST_F(InputTest, CompositionReportsAndCommitsThroughImeChar) {
    HWND hwnd = MakeShown();
    ComposeText("zhong");
    KeyDown(VK_RETURN);  // taken by the input method: no key message, Enter not down
    PumpMessages();
    // Composing gives one WM_IME_COMPOSITION, and there is no key message because the input method
    // took Enter.
    EXPECT_EQ(Count(hwnd, WM_IME_COMPOSITION), 1);
    EXPECT_EQ(Count(hwnd, WM_KEYDOWN), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
    TypeText("\xe4\xb8\xad");
    ComposeText("");
    KeyUp(VK_RETURN);
    PumpMessages();
    // Committing adds a second WM_IME_COMPOSITION when the composition is cleared, followed by
    // WM_IME_CHAR and then WM_CHAR.
    EXPECT_EQ(Messages(hwnd, {WM_IME_COMPOSITION, WM_IME_CHAR, WM_CHAR}),
              (std::vector<UINT>{WM_IME_COMPOSITION, WM_IME_COMPOSITION, WM_IME_CHAR, WM_CHAR}));

    HIMC himc = ImmGetContext(hwnd);
    ASSERT_NE(himc, nullptr);
    // The style combines CFS_POINT and CFS_FORCE_POSITION and carries the client point (42, 17).
    COMPOSITIONFORM form{CFS_POINT | CFS_FORCE_POSITION, POINT{42, 17}, RECT{0, 0, 0, 0}};
    EXPECT_TRUE(ImmSetCompositionWindow(himc, &form));
    EXPECT_TRUE(ImmReleaseContext(hwnd, himc));
    // The position set through the context is still reported after the context is released.
    ASSERT_TRUE(ImePosition(hwnd).has_value());
    EXPECT_EQ(ImePosition(hwnd)->x, 42);
    EXPECT_EQ(ImePosition(hwnd)->y, 17);
}

TEST_F(InputTest, MouseLeaveIsPostedOnceAndWaitsForTheCaptureRelease) {
    HWND hwnd = MakeShown(100, 100, 200, 150);
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
    // Armed while the pointer is elsewhere: posted at once.
    ASSERT_TRUE(TrackMouseEvent(&tme));
    PumpMessages();
    EXPECT_EQ(Count(hwnd, WM_MOUSELEAVE), 1);

    MouseMove(hwnd, 10, 10);
    // Tracking is re-armed with the pointer inside. The first exit posts the leave and ends the
    // tracking, so the re-entry and the second exit add nothing.
    TrackMouseEvent(&tme);
    MouseMove(hwnd, 300, 10);  // out
    MouseMove(hwnd, 10, 10);   // in again: tracking ended, nothing more
    MouseMove(hwnd, 300, 10);
    PumpMessages();
    EXPECT_EQ(Count(hwnd, WM_MOUSELEAVE), 2);

    // Under a capture the leave is held back until ReleaseCapture.
    MouseMove(hwnd, 10, 10);
    TrackMouseEvent(&tme);
    SetCapture(hwnd);
    MouseMove(hwnd, 300, 10);
    PumpMessages();
    // Leaving while the window holds the capture posts nothing yet.
    EXPECT_EQ(Count(hwnd, WM_MOUSELEAVE), 2);
    ReleaseCapture();
    PumpMessages();
    EXPECT_EQ(Count(hwnd, WM_MOUSELEAVE), 3);
}

TEST_F(InputTest, AClickActivatesTheWindowBeforeItsButtonDown) {
    HWND a = MakeShown(0, 0, 100, 100);
    HWND b = MakeShown(300, 0, 100, 100);
    // The window shown last holds the focus.
    ASSERT_EQ(GetFocus(), b);
    Log().clear();
    Click(a, 10, 10);
    PumpMessages();
    // Activation and focus both come before the button-down.
    EXPECT_EQ(Messages(a, {WM_MOUSEACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_LBUTTONDOWN}),
              (std::vector<UINT>{WM_MOUSEACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_LBUTTONDOWN}));
    EXPECT_EQ(Count(b, WM_KILLFOCUS), 1);
    EXPECT_EQ(GetFocus(), a);
}

TEST_F(InputTest, DisabledWindowsGetNoInput) {
    HWND hwnd = MakeShown();
    // EnableWindow returns whether the window was already disabled, so FALSE means it was enabled.
    // Disabling the focused window also removes the focus.
    EXPECT_FALSE(EnableWindow(hwnd, FALSE));
    EXPECT_FALSE(IsWindowEnabled(hwnd));
    EXPECT_EQ(GetFocus(), nullptr);
    Click(hwnd, 10, 10);
    KeyDown('A');
    KeyUp('A');
    PumpMessages();
    // Moves are counted as well as buttons and keys.
    EXPECT_EQ(Count(hwnd, WM_LBUTTONDOWN) + Count(hwnd, WM_KEYDOWN) + Count(hwnd, WM_MOUSEMOVE), 0);
    // TRUE here means the window had been disabled.
    EXPECT_TRUE(EnableWindow(hwnd, TRUE));
}

TEST_F(InputTest, TheClassCursorShowsFromTheNextMove) {
    HWND hwnd = MakeShown();
    HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    ASSERT_NE(hand, nullptr);
    // An id with no cursor behind it yields a null handle.
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1234)), nullptr);
    EXPECT_EQ(ClassCursorId(hwnd), 0);  // classes start without a cursor
    SetClassLongA(hwnd, GCL_HCURSOR, static_cast<LONG>(reinterpret_cast<intptr_t>(hand)));
    // The class cursor id is the one that LoadCursorA returned for IDC_HAND.
    EXPECT_EQ(ClassCursorId(hwnd), 32649);
    MouseMove(hwnd, 5, 5);
    PumpMessages();
    EXPECT_EQ(CurrentCursorId(), 32649);
    SetClassLongPtrA(hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursorA(nullptr, MAKEINTRESOURCEA(32513))));
    // Changing the class cursor leaves the shown cursor alone until the pointer moves again.
    EXPECT_EQ(CurrentCursorId(), 32649);
    MouseMove(hwnd, 6, 5);
    PumpMessages();
    EXPECT_EQ(CurrentCursorId(), 32513);
}

TEST_F(InputTest, CaptionMoveLoopMovesTheWindowUntilTheRelease) {
    HWND hwnd = MakeShown(100, 100, 200, 150);
    int ticks = 0;
    Handler() = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_LBUTTONDOWN) {
            // The timer is set before the loop starts, so WM_TIMER arrives while the loop waits,
            // and the handler can feed it more input from there.
            SetTimer(h, 1, 10, nullptr);
            MouseMove(h, 30, 25);
            // Advancing 10 ms makes the timer due by the time the loop starts waiting.
            orvo::clock::Advance(10);
            // Starts the caption move loop inside the button-down handler. SendMessageW returns
            // only after the release, and the timer is killed after that.
            SendMessageW(h, WM_NCLBUTTONDOWN, HTCAPTION, 0);
            KillTimer(h, 1);
            return 0;
        }
        if (msg == WM_TIMER && ++ticks == 1) {
            // The timer runs inside the loop while it waits; the user then drags on and lets go.
            MouseMove(h, 60 - 20, 45 - 20);  // the window has moved by (20, 20) already
            MouseUp(h, 40, 25);
        }
        return std::nullopt;
    };
    MouseDown(hwnd, 10, 5);
    PumpMessages();
    RECT r;
    GetWindowRect(hwnd, &r);
    // Trace: the press is at screen (110, 105), and the moves reach (130, 125) and then (160,
    // 145), so the window moves from (100, 100) to (150, 140).
    EXPECT_EQ(r.left, 150);  // moved by the pointer's travel (+50, +40)
    EXPECT_EQ(r.top, 140);
    EXPECT_EQ(Count(hwnd, WM_LBUTTONUP), 0);  // the release was consumed by the loop
    // One WM_MOVE for each move the loop handled: the queued move and the move made from the
    // timer.
    EXPECT_EQ(Count(hwnd, WM_MOVE), 2);
    // The ++ticks == 1 guard feeds input only on the first tick, and the count shows the loop
    // ended before a second tick.
    EXPECT_EQ(ticks, 1);
}

TEST_F(InputTest, SizeLoopResizesFromTheGivenEdge) {
    HWND hwnd = MakeShown(100, 100, 200, 150);
    // Records window-manager calls so the test can check that the loop was requested once, with
    // its edge.
    RecordWindowCalls(true);
    Handler() = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_LBUTTONDOWN) {
            MouseMove(h, 190, 140);
            MouseUp(h, 190, 140);
            // The move and the release are queued before the loop starts, so the loop reads both.
            // The bottom-right corner follows the pointer's (-8, -8) travel, making 200x150 into
            // 192x142, and the release ends the loop.
            SendMessageW(h, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, 0);
            return 0;
        }
        return std::nullopt;
    };
    MouseDown(hwnd, 198, 148);
    PumpMessages();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, 192);
    EXPECT_EQ(r.bottom - r.top, 142);
    // Sizing may produce more than one WM_SIZE, so only a lower bound is checked.
    EXPECT_GE(Count(hwnd, WM_SIZE), 1);
    const auto calls = WindowCalls();
    // Recording is turned off before the ASSERT, which could return early and leave it on.
    RecordWindowCalls(false);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, orvo::win::WindowCall::Kind::SizeLoop);
    EXPECT_EQ(calls[0].flags, WMSZ_BOTTOMRIGHT);
}

}  // namespace
}  // namespace orvo::wintest
