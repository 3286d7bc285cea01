/*
 * Checks how a skin window routes mouse, keyboard, wheel and other messages to its controls: hit
 * testing, the hot control, capture, focus moves and the order of window and control handling. The
 * handle helpers beneath that routing are checked along the way. Each test gets a fresh 200 x 120
 * window, and RecordingControl appends every code it receives to the shared Received log, which
 * the helpers filter by control handle. Messages are queued by the testing hooks and delivered by
 * PumpMessages, while the manual clock decides what counts as a double click.
 */
#include "framework/InputRouting.h"

#include <gtest/gtest.h>

#include <vector>

#include "FrameworkTestEnv.h"
#include "RecordingControl.h"
#include "framework/HandleOps.h"
#include "framework/WindowProperties.h"
#include "platform/kernel/Clock.h"
#include "platform/testing/WindowHooks.h"

using orvo::test::Received;
using orvo::test::ReceivedCode;
using orvo::test::RecordingControl;
using orvo::testing::PumpMessages;
using namespace orvo::framework;

namespace orvo::test {
// gtest finds this printer by argument-dependent lookup, which is why it sits in the namespace of
// ReceivedCode; failure messages then show each field.
void PrintTo(const ReceivedCode& r, std::ostream* out) {
    *out << "{" << r.control << ", code " << r.code << ", a " << r.a << ", b " << r.b << ", w " << r.wparam << "}";
}
}  // namespace orvo::test

namespace {

class InputRoutingTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }

    // Each test starts from a new window that has neither caption buttons nor caption dragging.
    void SetUp() override {
        SkinWindowOptions options;
        options.rect = RectRecord{100, 100, 200, 120};
        options.style = 0;  // no caption buttons
        options.background_colour = 0xFF204080;
        options.caption_drag = false;
        ASSERT_TRUE(m_window.Create(options));
        m_hwnd = m_window.Hwnd();
        m_window.Visible(true);
        // Pumping here lets the messages from showing the window arrive before the log is cleared.
        PumpMessages();
        orvo::clock::Advance(1000);  // no earlier click makes a double click
        // The log is shared by every control, so it is emptied after set-up.
        Received().clear();
    }
    void TearDown() override {
        m_window.Destroy();
        // Pumping after Destroy delivers the destruction messages before the next test starts.
        PumpMessages();
    }

    // The codes one control received, without the handles.
    static std::vector<std::int32_t> CodesOf(const RecordingControl& control) {
        std::vector<std::int32_t> codes;
        for (const ReceivedCode& r : Received()) {
            if (r.control == control.OwnHandle()) codes.push_back(r.code);
        }
        return codes;
    }
    static std::vector<ReceivedCode> Of(const RecordingControl& control) {
        std::vector<ReceivedCode> found;
        for (const ReceivedCode& r : Received()) {
            if (r.control == control.OwnHandle()) found.push_back(r);
        }
        return found;
    }
    // Reads one of the window's properties as a control handle.
    ObjectHandle Prop(WindowProperty property) const {
        return static_cast<ObjectHandle>(GetWindowProp(m_hwnd, property));
    }

    SkinWindow m_window;
    HWND m_hwnd = nullptr;
};

TEST(HandleOpsTest, PointsAndRectangles) {
    const RectRecord rect{10, 20, 30, 40};
    struct Case {
        PointRecord point;
        bool inside;
    };
    // RectRecord is x, y, width, height, so this rectangle spans x 10..40 and y 20..60. A point
    // counts only strictly inside: (10, 30) on the left edge and (20, 20) on the top edge are out,
    // as are x 40 and y 60.
    for (const Case& c : {Case{{11, 21}, true}, Case{{10, 30}, false}, Case{{20, 20}, false}, Case{{39, 59}, true},
                          Case{{40, 30}, false}, Case{{20, 60}, false}}) {
        EXPECT_EQ(PointInRect(rect, c.point), c.inside) << c.point.x << "," << c.point.y;
    }
    EXPECT_FALSE(PointInRect(RectRecord{0x7FFFFFF0, 0, 0x7FFFFFFF, 10}, PointRecord{0x7FFFFFF8, 5}) &&
                 PointInRect(RectRecord{0x7FFFFFF0, 0, 0x7FFFFFFF, 10}, PointRecord{-5, 5}))
        << "a rectangle reaching past the end of the range does not wrap round";

    // The low word is read unsigned and the high word signed, so 0xFFFB comes out as -5 only from
    // HiWord.
    EXPECT_EQ(LoWord(static_cast<std::int32_t>(0xFFFB0010u)), 0x10);
    EXPECT_EQ(HiWord(static_cast<std::int32_t>(0xFFFB0010u)), -5);
    EXPECT_EQ(LoWord(-5), 0xFFFB) << "the low word is unsigned";

    PointRecord point{15, 7};
    // 15 - 20 = -5 and 7 - 10 = -3.
    EXPECT_EQ(SubtractPoint(point, MakePoint(20, 10)), (PointRecord{-5, -3}));
    EXPECT_EQ(point, (PointRecord{-5, -3})) << "the first argument changes too";
    // y goes in the high word and x in the low: -3 becomes 0xFFFD and -5 becomes 0xFFFB.
    EXPECT_EQ(PackPoint(point), static_cast<std::int32_t>(0xFFFDFFFBu));
    EXPECT_EQ(PackPoint(PointRecord{70000, 2}), (2 << 16) | (70000 & 0xFFFF)) << "truncated to 16 bits";

    // A null rectangle reads as all zeros.
    EXPECT_EQ(ReadRect(nullptr), RectRecord{});
    EXPECT_EQ(ReadRect(&rect), rect);
}

TEST_F(InputRoutingTest, HandleOperationsFollowTheParentChain) {
    RecordingControl parent;
    RecordingControl child;
    parent.Place(m_window, RectRecord{10, 40, 100, 60});
    // The fourth argument makes the control focusable; the parent, placed without it, is not.
    // Rectangles are in window coordinates, with the child inside its parent.
    child.Place(m_window, RectRecord{20, 50, 10, 10}, &parent, true);
    const ObjectHandle p = parent.OwnHandle();
    const ObjectHandle c = child.OwnHandle();

    EXPECT_EQ(ParentHandle(c), p);
    EXPECT_EQ(ParentHandle(p), m_window.Handle());
    // The window's handle ends the parent chain at 0.
    EXPECT_EQ(ParentHandle(m_window.Handle()), 0);
    EXPECT_EQ(HostWindowOf(c), m_hwnd);
    EXPECT_EQ(HostWindowOf(m_window.Handle()), m_hwnd);
    EXPECT_EQ(ControlRect(c), (RectRecord{20, 50, 10, 10}));
    EXPECT_EQ(VisibleRect(0), RectRecord{});
    EXPECT_TRUE(IsFocusable(c));
    EXPECT_FALSE(IsFocusable(p));
    EXPECT_FALSE(IsFocusable(m_window.Handle()));

    EXPECT_TRUE(IsShown(c));
    EXPECT_TRUE(IsShown(m_window.Handle()));
    EXPECT_FALSE(IsShown(0));
    parent.SetVisibleFlag(false);
    EXPECT_FALSE(IsShown(c)) << "a hidden parent hides its children";
    parent.SetVisibleFlag(true);

    EXPECT_FALSE(IsDisabledHandle(c));
    EXPECT_FALSE(IsDisabledHandle(0));
    parent.SetDisabledFlag(true);
    EXPECT_TRUE(IsDisabledHandle(c));
    parent.SetDisabledFlag(false);
    m_window.Disabled(true);
    EXPECT_TRUE(IsDisabledHandle(c)) << "so does a disabled window";
    m_window.Disabled(false);

    // Each swap returns the flag's previous value; handle 0 always gives false.
    EXPECT_FALSE(SwapLeftDownFlag(c, true));
    EXPECT_TRUE(SwapLeftDownFlag(c, false));
    EXPECT_FALSE(SwapLeftDownFlag(0, true));
    EXPECT_FALSE(SwapRightDownFlag(c, false));

    ObjectHandle entry = c;
    // The entry before the child is its parent, the order in which they were placed; from 0 the
    // step wraps round to the list's last entry.
    EXPECT_TRUE(PrevEntryOrLast(entry));
    EXPECT_EQ(entry, p);
    entry = 0;
    EXPECT_TRUE(PrevEntryOrLast(entry));
    EXPECT_EQ(entry, EntryList.last);
}

TEST_F(InputRoutingTest, HitTestTakesTheTopmostShownEnabledControl) {
    RecordingControl below;
    RecordingControl above;
    RecordingControl hidden_parent;
    RecordingControl child_of_hidden;
    // below spans x 10..70 and y 40..80, above spans x 30..90 and y 50..90, and child_of_hidden
    // lies inside a parent hidden below.
    below.Place(m_window, RectRecord{10, 40, 60, 40});
    above.Place(m_window, RectRecord{30, 50, 60, 40});
    hidden_parent.Place(m_window, RectRecord{120, 40, 60, 60});
    child_of_hidden.Place(m_window, RectRecord{130, 50, 20, 20}, &hidden_parent);
    hidden_parent.SetVisibleFlag(false);
    child_of_hidden.SetVisibleFlag(true);

    // A newer window's controls never count for this one, even where they would lie on top.
    SkinWindow newer;
    SkinWindowOptions options;
    options.rect = RectRecord{100, 100, 200, 120};
    options.style = 0;
    ASSERT_TRUE(newer.Create(options));
    RecordingControl other;
    other.Place(newer, RectRecord{0, 0, 200, 120});

    struct Case {
        PointRecord point;
        ObjectHandle expected;
    };
    const ObjectHandle b = below.OwnHandle();
    const ObjectHandle a = above.OwnHandle();
    for (const Case& c :
         {Case{{50, 60}, a}, Case{{20, 45}, b}, Case{{30, 60}, b} /* above's left column */,
          Case{{50, 50}, b} /* above's top row */, Case{{10, 45}, 0}, Case{{140, 60}, 0}, Case{{195, 115}, 0}}) {
        EXPECT_EQ(ControlAtPoint(m_hwnd, c.point), c.expected) << c.point.x << "," << c.point.y;
    }
    above.SetVisibleFlag(false);
    EXPECT_EQ(ControlAtPoint(m_hwnd, PointRecord{50, 60}), b) << "hidden: the one beneath";
    above.SetVisibleFlag(true);
    above.SetDisabledFlag(true);
    EXPECT_EQ(ControlAtPoint(m_hwnd, PointRecord{50, 60}), b) << "disabled: the one beneath";
    above.SetDisabledFlag(false);
    // The newer window's own hit test does find its control.
    EXPECT_EQ(ControlAtPoint(newer.Hwnd(), PointRecord{50, 60}), other.OwnHandle());
    m_window.Disabled(true);
    EXPECT_EQ(ControlAtPoint(m_hwnd, PointRecord{50, 60}), 0) << "nothing in a disabled window";
    m_window.Disabled(false);
    // A null window finds nothing.
    EXPECT_EQ(ControlAtPoint(nullptr, PointRecord{50, 60}), 0);
}

TEST_F(InputRoutingTest, PressAndReleaseOnDifferentControlsGiveADelayedClick) {
    RecordingControl a;
    RecordingControl b;
    a.Place(m_window, RectRecord{10, 40, 40, 40});
    b.Place(m_window, RectRecord{100, 40, 40, 40});

    // The press lands on a and the release on b, 90 pixels to the right.
    orvo::testing::MouseDown(m_hwnd, 20, 50);
    orvo::testing::MouseUp(m_hwnd, 110, 60);
    PumpMessages();
    EXPECT_EQ(CodesOf(a), (std::vector<std::int32_t>{kCodeMouseEnter, kCodeMouseMove, kCodeLeftDown, kCodeMouseLeave}));
    EXPECT_EQ(CodesOf(b), (std::vector<std::int32_t>{kCodeMouseEnter, kCodeMouseMove, kCodeLeftUp}))
        << "a release without the press gives no click";
    EXPECT_TRUE(a.EntryLeftDown());
    const ReceivedCode down = Of(a)[2];
    // The press at (20, 50) is (10, 10) from a's corner at (10, 40), packed with y high and x low.
    EXPECT_EQ(down.a, (10 << 16) | 10) << "the point relative to the control's corner";

    Received().clear();
    // Advancing the clock keeps this release from pairing with anything earlier.
    orvo::clock::Advance(1000);
    orvo::testing::MouseUp(m_hwnd, 30, 55);
    PumpMessages();
    EXPECT_EQ(CodesOf(a), (std::vector<std::int32_t>{kCodeMouseEnter, kCodeMouseMove, kCodeLeftUp, kCodeClick}))
        << "the next release that reaches the control clicks it";
    EXPECT_FALSE(a.EntryLeftDown());

    // Right button alike; a double click sets no down flag.
    Received().clear();
    // Two right clicks at the same clock time: the second press arrives as a double click, and its
    // release gives RightUp with no RightClick. The pointer already rests over a, so no MouseEnter
    // comes first.
    orvo::testing::Click(m_hwnd, 20, 50, 2);
    orvo::testing::Click(m_hwnd, 20, 50, 2);
    PumpMessages();
    EXPECT_EQ(CodesOf(a),
              (std::vector<std::int32_t>{kCodeMouseMove, kCodeRightDown, kCodeMouseMove, kCodeRightUp, kCodeRightClick,
                                         kCodeMouseMove, kCodeRightDoubleClick, kCodeMouseMove, kCodeRightUp}));
    EXPECT_FALSE(a.EntryRightDown());
}

TEST_F(InputRoutingTest, APressOnAFocusableControlMovesTheFocus) {
    RecordingControl first;
    RecordingControl second;
    RecordingControl plain;
    first.Place(m_window, RectRecord{10, 40, 40, 40}, nullptr, true);
    second.Place(m_window, RectRecord{60, 40, 40, 40}, nullptr, true);
    plain.Place(m_window, RectRecord{110, 40, 40, 40});
    const ObjectHandle f = first.OwnHandle();
    const ObjectHandle s = second.OwnHandle();

    orvo::testing::Click(m_hwnd, 20, 50);
    PumpMessages();
    EXPECT_EQ(Prop(PropFocusedControl), f);
    // Index 3 follows MouseEnter, MouseMove and LeftDown.
    EXPECT_EQ(Of(first)[3], (ReceivedCode{f, kCodeFocus, 0, 0})) << "after the press, naming no old focus";

    Received().clear();
    orvo::clock::Advance(1000);
    // A right press moves the focus too.
    orvo::testing::MouseDown(m_hwnd, 70, 50, 2);
    PumpMessages();
    EXPECT_EQ(Prop(PropFocusedControl), s);
    std::vector<ReceivedCode> moved;
    for (const ReceivedCode& r : Received()) {
        if (r.code == kCodeFocus || r.code == kCodeBlur) moved.push_back(r);
    }
    // The new control hears of the focus first, naming the old one in a; then the old control
    // loses it, naming the new one.
    EXPECT_EQ(moved, (std::vector<ReceivedCode>{{s, kCodeFocus, f, 0}, {f, kCodeBlur, s, 0}}));
    // This release is queued but is only delivered by the next pump.
    orvo::testing::MouseUp(m_hwnd, 70, 50, 2);

    orvo::clock::Advance(1000);
    orvo::testing::Click(m_hwnd, 120, 50);
    PumpMessages();
    EXPECT_EQ(Prop(PropFocusedControl), s) << "a control that cannot take the focus leaves it";

    // Keys, characters and the wheel go to the focused control, not to the one under the pointer.
    Received().clear();
    orvo::testing::KeyDown('A');
    orvo::testing::KeyUp('A');
    orvo::testing::TypeText("x");
    // Each wheel code is the delta divided by 120 and truncated toward zero: 120, -120, 240, 60
    // and -359 give 1, -1, 2, 0 and -2. The pointer rests over plain, which does not take the
    // wheel.
    for (int delta : {120, -120, 240, 60, -359}) orvo::testing::Wheel(m_hwnd, 120, 50, delta);
    PumpMessages();
    std::vector<ReceivedCode> keys;
    for (const ReceivedCode& r : Of(second)) {
        // Raw messages also reach the control as code messages, so they are dropped to leave only
        // the input codes.
        if (r.code != kCodeMessage) keys.push_back(r);
    }
    EXPECT_EQ(keys, (std::vector<ReceivedCode>{{s, kCodeKeyDown, 'A', 0},
                                               {s, kCodeKeyUp, 'A', 0},
                                               {s, kCodeChar, 'x', 0},
                                               {s, kCodeWheel, 1, 0},
                                               {s, kCodeWheel, -1, 0},
                                               {s, kCodeWheel, 2, 0},
                                               {s, kCodeWheel, 0, 0},
                                               {s, kCodeWheel, -2, 0}}));
    for (std::int32_t code : CodesOf(plain)) EXPECT_NE(code, kCodeWheel);

    // The window's own focus changes reach the focused control naming no other.
    Received().clear();
    // SendMessageW delivers at once, so no pump is needed.
    SendMessageW(m_hwnd, WM_KILLFOCUS, 0, 0);
    SendMessageW(m_hwnd, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(Of(second), (std::vector<ReceivedCode>{{s, kCodeBlur, 0, 0}, {s, kCodeFocus, 0, 0}}));

    // Every other message reaches it as code 32 with its parameters.
    Received().clear();
    SendMessageW(m_hwnd, WM_USER + 9, 0x1234, 0x5678);
    // For a code message, a carries the message number, b the LPARAM and w the WPARAM.
    EXPECT_EQ(Of(second), (std::vector<ReceivedCode>{{s, kCodeMessage, WM_USER + 9, 0x5678, 0x1234}}));

    // Without a focused control keys go nowhere.
    SetWindowProp(m_hwnd, PropFocusedControl, 0);
    Received().clear();
    orvo::testing::KeyDown('B');
    orvo::testing::Wheel(m_hwnd, 70, 50, 120);
    PumpMessages();
    for (const ReceivedCode& r : Received()) {
        EXPECT_TRUE(r.code == kCodeMouseMove || r.code == kCodeMouseEnter || r.code == kCodeMouseLeave) << r.code;
    }
}

TEST_F(InputRoutingTest, TheWheelGoesToTheTakerUnderThePointerElseToTheFocusedControl) {
    // A list that takes the wheel with a row and a scroll bar inside it, an inner box that takes the
    // wheel itself, a focused edit, a plain label, and a list that is disabled.
    RecordingControl list;
    RecordingControl row;
    RecordingControl bar;
    RecordingControl inner;
    RecordingControl edit;
    RecordingControl label;
    RecordingControl disabled_list;
    // list spans x 10..90 and y 10..110 and takes the wheel; row and bar lie inside it without
    // taking it, while inner inside it takes the wheel itself.
    list.Place(m_window, RectRecord{10, 10, 80, 100});
    list.takes_wheel = true;
    row.Place(m_window, RectRecord{10, 10, 60, 20}, &list);
    bar.Place(m_window, RectRecord{75, 10, 15, 100}, &list);
    inner.Place(m_window, RectRecord{10, 60, 60, 40}, &list);
    inner.takes_wheel = true;
    edit.Place(m_window, RectRecord{100, 10, 90, 20}, nullptr, true);
    label.Place(m_window, RectRecord{100, 40, 90, 20});
    disabled_list.Place(m_window, RectRecord{100, 70, 90, 40});
    disabled_list.takes_wheel = true;
    disabled_list.SetDisabledFlag(true);
    // The edit is made the focused control directly through the window property, without a click.
    SetWindowProp(m_hwnd, PropFocusedControl, edit.OwnHandle());

    struct Case {
        const char* over;
        POINT at;  // window coordinates
        const RecordingControl* expected;
    };
    for (const Case& c :
         {Case{"the list itself", {40, 45}, &list}, Case{"a row of the list", {20, 20}, &list},
          Case{"the list's scroll bar", {80, 40}, &list}, Case{"a box inside that takes it", {20, 70}, &inner},
          Case{"a plain label", {120, 50}, &edit}, Case{"no control", {150, 115}, &edit},
          Case{"a disabled list", {120, 90}, &edit}, Case{"the focused edit", {120, 20}, &edit}}) {
        Received().clear();
        orvo::testing::Wheel(m_hwnd, c.at.x, c.at.y, -240);
        PumpMessages();
        std::vector<ReceivedCode> wheels;
        for (const ReceivedCode& r : Received()) {
            if (r.code == kCodeWheel) wheels.push_back(r);
        }
        EXPECT_EQ(wheels, (std::vector<ReceivedCode>{{c.expected->OwnHandle(), kCodeWheel, -2, 0}})) << c.over;
    }

    // Without a focused control the wheel over no taker goes nowhere; over a taker it still scrolls it.
    SetWindowProp(m_hwnd, PropFocusedControl, 0);
    Received().clear();
    orvo::testing::Wheel(m_hwnd, 120, 50, 120);
    // The first wheel is over the label with no focus, so only the second, over list, is
    // delivered: 120 gives 1.
    orvo::testing::Wheel(m_hwnd, 40, 45, 120);
    PumpMessages();
    std::vector<ReceivedCode> wheels;
    for (const ReceivedCode& r : Received()) {
        if (r.code == kCodeWheel) wheels.push_back(r);
    }
    EXPECT_EQ(wheels, (std::vector<ReceivedCode>{{list.OwnHandle(), kCodeWheel, 1, 0}}));
}

TEST_F(InputRoutingTest, TheHotControlFollowsThePointerUntilItLeaves) {
    RecordingControl a;
    RecordingControl b;
    a.Place(m_window, RectRecord{10, 40, 40, 40});
    b.Place(m_window, RectRecord{60, 40, 40, 40});
    const ObjectHandle ha = a.OwnHandle();
    const ObjectHandle hb = b.OwnHandle();

    // Pumped one by one: queued moves are coalesced into the last, as on Windows.
    for (POINT p : {POINT{20, 50}, POINT{25, 50}, POINT{70, 45}, POINT{150, 100}}) {
        orvo::testing::MouseMove(m_hwnd, p.x, p.y);
        PumpMessages();
    }
    // Each new hot control gets MouseEnter before its first move, and the old one gets MouseLeave
    // before the new one enters. Moves are relative to the control: (70, 45) on b at (60, 40)
    // packs y 5 and x 10. Leaving every control at (150, 100) clears the hot control.
    EXPECT_EQ(Received(), (std::vector<ReceivedCode>{{ha, kCodeMouseEnter, 0, 0},
                                                     {ha, kCodeMouseMove, (10 << 16) | 10, 0},
                                                     {ha, kCodeMouseMove, (10 << 16) | 15, 0},
                                                     {ha, kCodeMouseLeave, 0, 0},
                                                     {hb, kCodeMouseEnter, 0, 0},
                                                     {hb, kCodeMouseMove, (5 << 16) | 10, 0},
                                                     {hb, kCodeMouseLeave, 0, 0}}));
    EXPECT_EQ(Prop(PropHotControl), 0);

    orvo::testing::MouseMove(m_hwnd, 70, 45);
    PumpMessages();
    EXPECT_EQ(Prop(PropHotControl), hb);
    Received().clear();
    // Leaving the window sends MouseLeave to the hot control and clears it.
    orvo::testing::PointerLeftAll();
    PumpMessages();
    EXPECT_EQ(Received(), (std::vector<ReceivedCode>{{hb, kCodeMouseLeave, 0, 0}}));
    EXPECT_EQ(Prop(PropHotControl), 0);
}

TEST_F(InputRoutingTest, TheCapturedControlGetsThePointerAnywhere) {
    RecordingControl a;
    RecordingControl b;
    a.Place(m_window, RectRecord{10, 40, 40, 40});
    b.Place(m_window, RectRecord{60, 40, 40, 40});
    const ObjectHandle ha = a.OwnHandle();
    SetWindowProp(m_hwnd, PropCapturedControl, ha);
    // The property names the control that receives the input, and SetCapture keeps the pointer
    // messages coming to the window even outside it.
    SetCapture(m_hwnd);

    orvo::testing::MouseMove(m_hwnd, 70, 45);  // over b
    PumpMessages();
    orvo::testing::MouseDown(m_hwnd, 5, -20);  // left of a and above the window
    orvo::testing::MouseUp(m_hwnd, 400, 30);   // right of the window
    PumpMessages();
    ReleaseCapture();
    SetWindowProp(m_hwnd, PropCapturedControl, 0);
    EXPECT_TRUE(CodesOf(b).empty()) << "nothing for the control under the pointer";
    EXPECT_EQ(Prop(PropHotControl), 0) << "the hot control is not tracked";
    const std::vector<ReceivedCode> got = Of(a);
    // Six codes: a move, then a move and LeftDown, then a move, LeftUp and Click. There is no
    // MouseEnter or MouseLeave while a control is captured.
    ASSERT_EQ(got.size(), 6u);
    // Over b at (70, 45), the move is still measured from a's corner: x 60, y 5.
    EXPECT_EQ(got[0], (ReceivedCode{ha, kCodeMouseMove, (5 << 16) | 60, 0}));
    // x = 5 - 10 wraps to 0xFFFB in 16 bits; y = -20 - 40 stays negative.
    EXPECT_EQ(got[2], (ReceivedCode{ha, kCodeLeftDown, static_cast<std::int32_t>(0xFFC4FFFBu), 0}));
    EXPECT_EQ(got[4].code, kCodeLeftUp);
    EXPECT_EQ(got[5].code, kCodeClick);
    // The release at (400, 30) is 390 right of a's corner and 10 above it, and it still clicks a.
    EXPECT_EQ(got[5].a, (-10 << 16) | 390);
}

TEST_F(InputRoutingTest, TheWindowHandlesFirstAndControlsAfterEvenWhenAHookTookIt) {
    RecordingControl focused;
    focused.Place(m_window, RectRecord{10, 40, 40, 40}, nullptr, true);
    SetWindowProp(m_hwnd, PropFocusedControl, focused.OwnHandle());
    // The window handler below is a lambda that captures nothing, so it reaches the test's vector
    // through this static pointer, which is cleared at the end.
    static std::vector<UINT>* seen = nullptr;
    std::vector<UINT> order;
    seen = &order;
    focused.on_code = [&](std::int32_t code, LPARAM message) {
        // 0 marks the moment the control heard of the message.
        if (code == kCodeMessage && (message == WM_PAINT || message == WM_USER + 1)) order.push_back(0);
    };
    // The handler claims only WM_PAINT and WM_USER + 1, returning 1 and setting the result to 5;
    // it returns 0 for every other message.
    m_window.SetHandlers(std::nullopt, [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) -> std::int32_t {
        if (message != WM_PAINT && message != WM_USER + 1) return 0;
        seen->push_back(message);
        *result = 5;
        return 1;
    });
    EXPECT_EQ(SendMessageW(m_hwnd, WM_USER + 1, 0, 0), 5) << "the window's result is the procedure's";
    // The window's handler ran first, then the focused control heard of the message.
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, 0}));

    // The hook swallows the paint: nothing is painted, the control still hears of it, and the window
    // is valid afterwards (no endless stream of WM_PAINT).
    order.clear();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    // The count of messages pumped stays small only if the swallowed paint still validated the
    // window.
    EXPECT_LT(PumpMessages(), 10);
    EXPECT_EQ(order, (std::vector<UINT>{WM_PAINT, 0}));
    order.clear();
    PumpMessages();
    EXPECT_TRUE(order.empty()) << "painted again";
    seen = nullptr;
}

}  // namespace
