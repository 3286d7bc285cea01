// Input injected into a window reaches its controls as codes, events and hooks: clicks, double
// clicks, focus moves, the wheel, keys, hot tracking and capture; and the widgets react to it.
#include <gtest/gtest.h>

#include "ControlsTestEnv.h"
#include "RecorderControl.h"
#include "controls/Button.h"
#include "controls/ScrollBar.h"
#include "controls/ToggleSwitch.h"
#include "framework/WindowProperties.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

using orvo::test::Log;
using orvo::test::LogEvents;
using orvo::test::RecorderControl;
using Strings = std::vector<std::string>;
namespace hooks = orvo::testing;

namespace {

// Fixture for the input tests: a 320 by 200 host window with two focusable recorders, a at (10,10)
// and b at (150,10), each 100 by 80, both reporting events to LogEvents.
class ControlInputTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
    void SetUp() override {
        // Far from any earlier click, so that no press here continues a double click.
        hooks::AdvanceAndPump(1000);
        // CreateHostWindow is called again for every test, since SetUp runs once per test.
        orvo::test::CreateHostWindow(window, 320, 200);
        ::SetFocus(window.Hwnd());
        // The last argument true makes the control focusable; the fixed control later made with
        // false does not take the focus.
        ASSERT_TRUE(a.Create(window.Handle(), RectRecord{10, 10, 100, 80}, WideText{}, true));
        ASSERT_TRUE(b.Create(window.Handle(), RectRecord{150, 10, 100, 80}, WideText{}, true));
        a.SetEventCallback(&LogEvents);
        b.SetEventCallback(&LogEvents);
        // Creation messages are pumped before the log is cleared, so a test sees only the lines
        // its own input caused.
        hooks::PumpMessages();
        Log().clear();
    }
    void TearDown() override {
        // Releasing capture keeps a test that ends mid-drag from leaving capture with a control
        // for the next test.
        ReleaseCapture();
        hooks::PumpMessages();
    }
    HWND Hwnd() const { return window.Hwnd(); }
    // Input as the display delivers it, handled at once.
    void Click(int x, int y, int button = 1) {
        // Each helper pumps right after injecting, so the log is complete when it returns.
        hooks::Click(Hwnd(), x, y, button);
        hooks::PumpMessages();
    }
    void Press(int x, int y) {
        hooks::MouseDown(Hwnd(), x, y);
        hooks::PumpMessages();
    }
    void Release(int x, int y) {
        hooks::MouseUp(Hwnd(), x, y);
        hooks::PumpMessages();
    }
    void Move(int x, int y) {
        hooks::MouseMove(Hwnd(), x, y);
        hooks::PumpMessages();
    }
    // The lines of one control (its hooks and the events its owner heard); the pointer's moves,
    // entering and leaving, and the other messages it hears as the focused control, only when asked.
    Strings Of(const Control& control, const std::string& name, bool pointer = false) const {
        Strings lines;
        // Event lines from LogEvents start with the control's handle and a colon; hook lines start
        // with the recorder's name and a dot.
        const std::string events = std::to_string(control.GetHandle()) + ":";
        for (const std::string& line : Log()) {
            // rfind at position 0 is a prefix test.
            const bool mine = line.rfind(name + ".", 0) == 0 || line.rfind(events, 0) == 0;
            // Events 12, 13 and 14 are left out together with move, enter and leave lines unless
            // pointer is set.
            const bool moving =
                line.find(".move(") != std::string::npos || line.find(".enter") != std::string::npos ||
                line.find(".leave") != std::string::npos || line.find(":event 12 ") != std::string::npos ||
                line.find(":event 13 ") != std::string::npos || line.find(":event 14 ") != std::string::npos;
            // Lines containing ".message " are always dropped, even when pointer is set.
            const bool message = line.find(".message ") != std::string::npos;
            if (mine && !message && (pointer || !moving)) lines.push_back(line);
        }
        return lines;
    }
    // This is the line LogEvents writes; for example, Ev(a, 2, Packed(5, 10)) gives a's handle
    // followed by ":event 2 655365".
    std::string Ev(const Control& control, int event, const std::string& value) const {
        return std::to_string(control.GetHandle()) + ":event " + std::to_string(event) + " " + value;
    }
    // y goes in the high 16 bits and x in the low 16, for example Packed(5,10) = (10 << 16) | 5 =
    // 655365; masking x stops a negative x from spilling into y's bits.
    static std::string Packed(int x, int y) { return std::to_string((y << 16) | (x & 0xFFFF)); }

    SkinWindow window;
    RecorderControl a{"a"};
    RecorderControl b{"b"};
};

}  // namespace

TEST_F(ControlInputTest, AClickRaisesItsEventsBeforeEachHook) {
    // Window point (15,20) is (5,10) within a, because a starts at (10,10).
    Click(15, 20);
    // Each event comes just before its hook; the focus arrives after the down and before the up,
    // and the click only after the up.
    EXPECT_EQ(Of(a, "a"), (Strings{Ev(a, 2, Packed(5, 10)), "a.leftdown(5,10)", "a.focus 0", Ev(a, 3, Packed(5, 10)),
                                   "a.leftup(5,10)", Ev(a, 1, Packed(5, 10)), "a.click(5,10)"}));
}

TEST_F(ControlInputTest, APressOnOneControlReleasedOnAnotherIsNoClick) {
    Press(20, 20);
    // Pressed over a at local (10,10) and released over b at its local (10,10).
    Release(160, 20);
    // b only sees the release, and no click, because the press was not its own.
    EXPECT_EQ(Of(b, "b"), (Strings{Ev(b, 3, Packed(10, 10)), "b.leftup(10,10)"}));
    EXPECT_TRUE(a.IsLeftButtonDown());
    Log().clear();
    // a keeps its down flag: its next release is a click.
    hooks::AdvanceAndPump(1000);
    // Window (30,30) is local (20,20) in a; a still has its down flag, so its release gives a
    // click.
    Release(30, 30);
    EXPECT_EQ(Of(a, "a"),
              (Strings{Ev(a, 3, Packed(20, 20)), "a.leftup(20,20)", Ev(a, 1, Packed(20, 20)), "a.click(20,20)"}));
}

TEST_F(ControlInputTest, ADoubleClickGivesDownUpClickDoubleClickUp) {
    Click(15, 20);
    Click(15, 20);
    Strings hooks_only;
    for (const std::string& line : Of(a, "a")) {
        // Only a's hook lines are kept, dropping its events and the focus line.
        if (line.rfind("a.", 0) == 0 && line != "a.focus 0") hooks_only.push_back(line);
    }
    // The second press arrives as doubleclick instead of leftdown, and no second click follows it.
    EXPECT_EQ(hooks_only, (Strings{"a.leftdown(5,10)", "a.leftup(5,10)", "a.click(5,10)", "a.doubleclick(5,10)",
                                   "a.leftup(5,10)"}));

    Log().clear();
    hooks::AdvanceAndPump(1000);
    // Button 2 is the right button, which goes through the same sequence using events 6, 7, 5 and
    // 8.
    Click(15, 20, 2);
    Click(15, 20, 2);
    EXPECT_EQ(Of(a, "a"),
              (Strings{Ev(a, 6, Packed(5, 10)), "a.rightdown(5,10)", Ev(a, 7, Packed(5, 10)), "a.rightup(5,10)",
                       Ev(a, 5, Packed(5, 10)), "a.rightclick(5,10)", Ev(a, 8, Packed(5, 10)),
                       "a.rightdoubleclick(5,10)", Ev(a, 7, Packed(5, 10)), "a.rightup(5,10)"}));
}

TEST_F(ControlInputTest, APressMovesTheFocusToAFocusableControl) {
    RecorderControl fixed("fixed");
    // Created with false, so it is not focusable.
    ASSERT_TRUE(fixed.Create(window.Handle(), RectRecord{10, 100, 100, 80}, WideText{}, false));
    // Each click is a second after the last, so no two of them pair up as a double click.
    Click(20, 20);
    hooks::AdvanceAndPump(1000);
    Click(160, 20, 2);
    hooks::AdvanceAndPump(1000);
    Click(20, 120);
    Strings focus;
    for (const std::string& line : Log()) {
        if (line.find(".focus") != std::string::npos || line.find(".blur") != std::string::npos ||
            line.find("down(") != std::string::npos) {
            focus.push_back(line);
        }
    }
    const std::string A = std::to_string(a.GetHandle());
    const std::string B = std::to_string(b.GetHandle());
    // The focus line gives the handle of the control that lost the focus, and the blur line gives
    // the one that took it; focus comes before blur.
    EXPECT_EQ(focus, (Strings{"a.leftdown(10,10)", "a.focus 0", "b.rightdown(10,10)", "b.focus " + A, "a.blur " + B,
                              "fixed.leftdown(10,20)"}));
    EXPECT_TRUE(b.HasFocus()) << "a press on a control that is not focusable leaves the focus";
}

TEST_F(ControlInputTest, TheWheelAndKeysGoToTheFocusedControlInWholeNotches) {
    // No control has the focus yet, so the wheel reaches neither a nor b.
    hooks::Wheel(Hwnd(), 20, 20, 120);
    hooks::PumpMessages();
    EXPECT_TRUE(Of(a, "a").empty() && Of(b, "b").empty()) << "no focused control: nowhere";
    b.SetFocus();
    Log().clear();
    // One notch is 120: 120 gives 1, 240 gives 2 and 60 gives 0; the leftover 60 is not carried
    // over, because -360 then gives -3 rather than -2.
    for (const int delta : {120, 240, -120, 60, -360}) hooks::Wheel(Hwnd(), 20, 20, delta);
    hooks::PumpMessages();
    EXPECT_EQ(Of(b, "b"), (Strings{Ev(b, 15, "1"), "b.wheel 1", Ev(b, 15, "2"), "b.wheel 2", Ev(b, 15, "-1"),
                                   "b.wheel -1", Ev(b, 15, "0"), "b.wheel 0", Ev(b, 15, "-3"), "b.wheel -3"}));
    // The pointer at (20,20) lies over a, yet the wheel went to b, which has the focus.
    EXPECT_TRUE(Of(a, "a").empty()) << "not the control under the pointer";

    Log().clear();
    // Virtual key 0x41 is logged as 65, and typing "z" gives the character 122.
    hooks::KeyDown(0x41);
    hooks::KeyUp(0x41);
    hooks::TypeText("z");
    hooks::PumpMessages();
    EXPECT_EQ(Of(b, "b"),
              (Strings{Ev(b, 9, "65"), "b.keydown 65", Ev(b, 10, "65"), "b.keyup 65", Ev(b, 11, "122"), "b.char 122"}));
}

TEST_F(ControlInputTest, TheHotControlFollowsThePointer) {
    Move(20, 20);
    Move(160, 20);
    // The point (300,190) is outside both controls.
    Move(300, 190);
    Strings lines;
    for (const std::string& line : Log()) {
        if ((line.rfind("a.", 0) == 0 || line.rfind("b.", 0) == 0) && line.find(".message") == std::string::npos) {
            lines.push_back(line);
        }
    }
    // Each control gets enter before its first move and leave when the pointer moves off it.
    EXPECT_EQ(lines, (Strings{"a.enter", "a.move(10,10)", "a.leave", "b.enter", "b.move(10,10)", "b.leave"}));
    EXPECT_FALSE(b.IsHot());
    Move(160, 20);
    EXPECT_TRUE(b.IsHot());
    Log().clear();
    // The pointer leaving the window makes the hot control b get event 14 with 0 and then leave.
    hooks::PointerLeftAll();
    hooks::PumpMessages();
    EXPECT_EQ(Of(b, "b", true), (Strings{Ev(b, 14, "0"), "b.leave"}));
    EXPECT_FALSE(b.IsHot());
}

TEST_F(ControlInputTest, HiddenAndDisabledControlsAreNotHit) {
    RecorderControl top("top");
    // It is created after a over the same rectangle and is hit ahead of it.
    ASSERT_TRUE(top.Create(window.Handle(), RectRecord{10, 10, 100, 80}, WideText{}, true));
    Log().clear();
    Click(20, 20);
    EXPECT_EQ(Of(top, "top").front(), "top.leftdown(10,10)");
    EXPECT_TRUE(Of(a, "a").empty());
    top.Disabled(true);
    Log().clear();
    hooks::AdvanceAndPump(1000);
    Click(20, 20);
    EXPECT_EQ(Of(top, "top"), (Strings{"top.blur " + std::to_string(a.GetHandle())})) << "only the focus leaves it";
    // The seven lines are the click's three events and three hooks, plus a.focus.
    EXPECT_EQ(Of(a, "a").size(), 7u) << "the control beneath gets the click";
    top.Disabled(false);
    top.Visible(false);
    Log().clear();
    hooks::AdvanceAndPump(1000);
    Click(20, 20);
    EXPECT_TRUE(Of(top, "top").empty());
    // Six lines, with no focus line this time because a already has the focus.
    EXPECT_EQ(Of(a, "a").size(), 6u) << "hidden: the one beneath again (already focused)";
}

TEST_F(ControlInputTest, ACapturedScrollBarFollowsThePointerOutsideItAndLeftOfTheWindow) {
    ScrollBar bar;
    ASSERT_TRUE(
        bar.Create(window.Handle(), RectRecord{10, 150, 200, 12}, 0, 20, 10, 0, 0, ScrollOrientation::Horizontal));
    Press(100, 155);
    Move(95, 155);  // the first move over the bar takes the capture
    EXPECT_EQ(bar.SetValue(), 5);
    // The capture is recorded as a window property holding the capturing control's handle.
    EXPECT_EQ(GetWindowProp(Hwnd(), PropCapturedControl), bar.GetHandle());
    Move(300, 10);
    EXPECT_EQ(bar.SetValue(), 20) << "captured: far outside the bar";
    Move(92, 155);
    EXPECT_EQ(bar.SetValue(), 2);
    Move(-40, 155);
    // x -40 is left of the window, so this move does not change the value.
    EXPECT_EQ(bar.SetValue(), 2) << "left of the window: ignored";
    Release(-40, 155);
    // The release clears the property to 0 and ends the drag.
    EXPECT_EQ(GetWindowProp(Hwnd(), PropCapturedControl), 0);
    EXPECT_FALSE(bar.Dragging());
}

namespace {

// The callback is a plain function with no context argument, so the toggle it reads and the state
// it saw are globals; -1 means it never ran.
ToggleSwitch* g_toggle = nullptr;
std::int32_t g_read_state = -1;
std::int32_t ReadToggle(HWND, ObjectHandle, std::int32_t event, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                        std::int32_t) {
    // The state is read inside the Click event, so 1 shows the toggle had already switched when
    // the event was raised.
    if (AsViewEvent(event) == ViewEvent::Click && g_toggle) g_read_state = g_toggle->SetState();
    return 0;
}

}  // namespace

TEST_F(ControlInputTest, WidgetsReactToRealClicks) {
    ToggleSwitch toggle;
    ASSERT_TRUE(toggle.Create(window.Handle(), RectRecord{10, 100, 60, 40}, 0, true, 0xFFFD9E66, 0xFFD8D800));
    g_toggle = &toggle;
    toggle.SetEventCallback(&ReadToggle);
    Click(30, 115);
    // Cleared before toggle goes out of scope, so no later callback can reach it.
    g_toggle = nullptr;
    EXPECT_EQ(g_read_state, 1);
    EXPECT_FALSE(toggle.HasFocus()) << "not focusable";

    Button button;
    ASSERT_TRUE(button.Create(window.Handle(), RectRecord{100, 100, 100, 30}, ButtonOptions{}));
    button.SetEventCallback(&LogEvents);
    Log().clear();
    // Hovering, pressing and releasing over the button moves it from Hover to Pressed and back to
    // Hover, and the press also gives it the focus.
    Move(120, 110);
    EXPECT_EQ(button.MouseState(), ButtonMouseState::Hover);
    Press(120, 110);
    EXPECT_EQ(button.MouseState(), ButtonMouseState::Pressed);
    Release(120, 110);
    EXPECT_EQ(button.MouseState(), ButtonMouseState::Hover);
    EXPECT_TRUE(button.HasFocus());
    // Exactly one click event, at local (20,10), since the button starts at (100,100).
    EXPECT_EQ(std::count(Log().begin(), Log().end(), Ev(button, 1, Packed(20, 10))), 1);
    Move(300, 190);
    // Moving to (300,190) takes the pointer off the button, so it returns to Normal.
    EXPECT_EQ(button.MouseState(), ButtonMouseState::Normal);
}
