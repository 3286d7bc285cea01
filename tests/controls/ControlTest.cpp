// The control base: creation, geometry, paint order, reparenting, the dispatch of codes into events
// and hooks, focus, text and tags.
#include "controls/Control.h"

#include <gtest/gtest.h>

#include "ControlsTestEnv.h"
#include "RecorderControl.h"
#include "controls/ClipboardText.h"
#include "controls/ControlGeometry.h"
#include "controls/ControlPlacement.h"
#include "framework/ControlCode.h"
#include "framework/EntryList.h"
#include "framework/HandleOps.h"
#include "framework/InputRouting.h"
#include "framework/WideChars.h"
#include "framework/WindowProperties.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

using orvo::controls::PackPoint;
using orvo::test::Log;
using orvo::test::LogEvents;
using orvo::test::RecorderControl;
using Strings = std::vector<std::string>;

namespace {

// Tests the control base against a real host window: each test creates RecorderControl objects on
// the fixture's window, drives them through Create, SetZOrder, SetParent, SendControlCode,
// SetFocus or Destroy, and compares the shared Log() of recorded hooks and events with an expected
// sequence. SetUpTestSuite starts the toolkit once for the suite, and SetUp gives every test a
// fresh, focused host window with an empty log. Order() reads paint order by walking the global
// entry list from the window's own entry. A few plain tests check the rectangle intersection, the
// packed point format and the clipboard reader directly.
class ControlTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
    void SetUp() override {
        orvo::test::CreateHostWindow(window);
        ::SetFocus(window.Hwnd());
        // Pumping before the log is cleared handles the messages from creating and focusing the
        // window, so they never reach a test's expected log.
        orvo::testing::PumpMessages();
        Log().clear();
    }
    // Handles messages queued during the test before the fixture's window is destroyed.
    void TearDown() override { orvo::testing::PumpMessages(); }

    // The window's controls in paint order.
    std::vector<ObjectHandle> Order() const {
        std::vector<ObjectHandle> order;
        // NextEntry advances entry in place and returns false at the end of the list; the walk
        // also stops at the first entry that is not positive, so entries listed after such an
        // entry (such as another window's controls) are left out.
        for (ObjectHandle entry = window.Handle(); NextEntry(entry) && entry > 0;) order.push_back(entry);
        return order;
    }

    // Handle() is the parent passed to top-level controls; Hwnd() is the native window used for
    // focus, properties and capture.
    SkinWindow window;
};

// Converts a UTF-8 literal into the toolkit's wide text for Create, SetTag and the clipboard test.
WideText Text(const char* utf8) {
    return orvo::text::WideTextFromUtf8(utf8);
}

}  // namespace

TEST_F(ControlTest, CreateRunsTextChangedBeforeTheBufferAndTheLinkThenCreatedThenGeometry) {
    RecorderControl a("a");
    a.SetEventCallback(&LogEvents);  // dropped by Create
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{10, 20, 100, 40}, Text("Hello"), true));
    // Only the text and created hooks appear; with the callback dropped, no event entries are
    // logged.
    EXPECT_EQ(Log(), (Strings{"a.text", "a.created"}));
    EXPECT_EQ(a.GetHandle(), a.Self());
    EXPECT_GT(a.GetHandle(), 0);
    EXPECT_EQ(a.GetHostWindow(), window.Hwnd());
    EXPECT_EQ(a.GetParent(), window.Handle());
    // Depth 1 marks a direct child of the window; each further level adds one.
    EXPECT_EQ(a.m_depth, 1);
    EXPECT_EQ(a.GetHostRect(), (RectRecord{10, 20, 100, 40}));
    EXPECT_FALSE(a.HasBackBuffer()) << "the buffer is made when the control first paints";
    EXPECT_EQ(a.SetEventCallback(), nullptr);
    EXPECT_EQ(a.Draws(), 0) << "Create paints nothing";
    a.Paint();
    // The first Paint makes the buffer at the control's width of 100, and presenting then draws
    // from the buffer's DC.
    EXPECT_EQ(a.BufferWidth(), 100);
    EXPECT_EQ(a.PresentDc(), a.GetBufferDc());

    // A second Create on a live control fails and leaves its rectangle as it was.
    EXPECT_FALSE(a.Create(window.Handle(), RectRecord{0, 0, 5, 5}, Text("again"), true));
    EXPECT_EQ(a.GetRect(), (RectRecord{10, 20, 100, 40}));

    RecorderControl orphan("o");
    // Parent 0 and a handle with no entry are both rejected, so the handle stays 0.
    EXPECT_FALSE(orphan.Create(0, RectRecord{0, 0, 5, 5}, WideText{}, true));
    EXPECT_FALSE(orphan.Create(-999999, RectRecord{0, 0, 5, 5}, WideText{}, true));
    EXPECT_EQ(orphan.GetHandle(), 0);
}

// A new child goes after the last entry of its parent's block, so every block is the parent
// followed by all its descendants; a1x, created last, still sits between a1 and a2.
TEST_F(ControlTest, NewChildrenGoToTheEndOfTheirParentsBlock) {
    RecorderControl a("a"), b("b"), a1("a1"), a2("a2"), a1x("a1x");
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{0, 0, 50, 50}, WideText{}, true));
    ASSERT_TRUE(b.Create(window.Handle(), RectRecord{60, 0, 50, 50}, WideText{}, true));
    ASSERT_TRUE(a1.Create(a.GetHandle(), RectRecord{0, 0, 10, 10}, WideText{}, true));
    ASSERT_TRUE(a2.Create(a.GetHandle(), RectRecord{10, 0, 10, 10}, WideText{}, true));
    ASSERT_TRUE(a1x.Create(a1.GetHandle(), RectRecord{0, 0, 5, 5}, WideText{}, true));
    EXPECT_EQ(Order(), (std::vector<ObjectHandle>{a.GetHandle(), a1.GetHandle(), a1x.GetHandle(), a2.GetHandle(),
                                                  b.GetHandle()}));
    EXPECT_EQ(a1x.m_depth, 3);
    EXPECT_TRUE(HasChildEntries(a.GetHandle()));
    EXPECT_FALSE(HasChildEntries(b.GetHandle()));
    // For a childless control the block is the control alone, so its last entry is itself.
    EXPECT_EQ(LastEntryOfBlock(a.GetHandle()), a2.GetHandle());
    EXPECT_EQ(LastEntryOfBlock(b.GetHandle()), b.GetHandle());
}

// SetZOrder(true) moves a block toward the start of the list (painted earlier), false toward the
// end; each call passes one sibling block. From A,A1,B,C, moving c down gives A,A1,C,B, and again
// gives C,A,A1,B, hopping over a's whole block.
TEST_F(ControlTest, SetZOrderStepsABlockPastOneSibling) {
    RecorderControl a("a"), a1("a1"), b("b"), c("c");
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{0, 0, 50, 50}, WideText{}, true));
    ASSERT_TRUE(a1.Create(a.GetHandle(), RectRecord{0, 0, 10, 10}, WideText{}, true));
    ASSERT_TRUE(b.Create(window.Handle(), RectRecord{0, 0, 50, 50}, WideText{}, true));
    ASSERT_TRUE(c.Create(window.Handle(), RectRecord{0, 0, 50, 50}, WideText{}, true));
    const ObjectHandle A = a.GetHandle(), A1 = a1.GetHandle(), B = b.GetHandle(), C = c.GetHandle();

    EXPECT_FALSE(c.SetZOrder(false)) << "the topmost child cannot go further up";
    EXPECT_TRUE(c.SetZOrder(true));
    EXPECT_EQ(Order(), (std::vector<ObjectHandle>{A, A1, C, B}));
    EXPECT_TRUE(c.SetZOrder(true));
    EXPECT_EQ(Order(), (std::vector<ObjectHandle>{C, A, A1, B}));
    EXPECT_FALSE(c.SetZOrder(true)) << "the first child cannot go further down";
    // From C,A,A1,B, the block a,a1 swaps with b to give C,B,A,A1.
    EXPECT_TRUE(a.SetZOrder(false)) << "a block moves whole";
    EXPECT_EQ(Order(), (std::vector<ObjectHandle>{C, B, A, A1}));
    // a1 has no sibling on either side, so both directions fail and it stays the list's last
    // entry.
    EXPECT_FALSE(a1.SetZOrder(true));
    EXPECT_FALSE(a1.SetZOrder(false));
    EXPECT_EQ(EntryList.last, A1);
}

TEST_F(ControlTest, GeometryClipsByControlAncestorsOnly) {
    RecorderControl edge("edge"), panel("panel"), child("child"), outside("outside");
    // Past the window's client area: a control on the window is not clipped.
    ASSERT_TRUE(edge.Create(window.Handle(), RectRecord{300, 180, 50, 50}, WideText{}, true));
    // With the window as parent, both the visible and the parent-relative rectangles equal the
    // control's own rectangle.
    EXPECT_EQ(edge.GetVisibleRect(), (RectRecord{300, 180, 50, 50}));
    EXPECT_EQ(edge.GetClippedParentRect(), (RectRecord{300, 180, 50, 50}));

    ASSERT_TRUE(panel.Create(window.Handle(), RectRecord{10, 10, 100, 80}, WideText{}, true));
    ASSERT_TRUE(child.Create(panel.GetHandle(), RectRecord{-5, 70, 20, 20}, WideText{}, true));
    // The host rect adds the panel's origin: (10-5, 10+70) gives (5,80).
    EXPECT_EQ(child.GetHostRect(), (RectRecord{5, 80, 20, 20}));
    // The host rect (5,80,20,20) meets the panel's (10,10,100,80) over x 10..25 and y 80..90,
    // giving (10,80,15,10).
    EXPECT_EQ(child.GetVisibleRect(), (RectRecord{10, 80, 15, 10}));
    // The same clipped area in the panel's coordinates: subtracting the panel's origin (10,10)
    // gives (0,70,15,10).
    EXPECT_EQ(child.GetClippedParentRect(), (RectRecord{0, 70, 15, 10}));

    // At x 200 the child lies past the panel's width of 100, so the overlap is empty and the
    // visible size is zero.
    ASSERT_TRUE(outside.Create(panel.GetHandle(), RectRecord{200, 0, 10, 10}, WideText{}, true));
    EXPECT_EQ(outside.GetVisibleRect().width, 0);
    EXPECT_EQ(outside.GetVisibleRect().height, 0);
}

TEST_F(ControlTest, AGrandchildStaysInPlaceWhenItsParentIsCutOnTheLeft) {
    RecorderControl grand("grand"), parent("parent"), child("child");
    ASSERT_TRUE(grand.Create(window.Handle(), RectRecord{50, 50, 100, 100}, WideText{}, true));
    ASSERT_TRUE(parent.Create(grand.GetHandle(), RectRecord{-20, 10, 60, 60}, WideText{}, true));
    ASSERT_TRUE(child.Create(parent.GetHandle(), RectRecord{30, 5, 10, 10}, WideText{}, true));
    // The parent's host rect is (50-20, 50+10) = (30,60,60,60); clipping by grand (50,50,100,100)
    // leaves (50,60,40,60).
    EXPECT_EQ(parent.GetVisibleRect(), (RectRecord{50, 60, 40, 60}));
    // The child's origin builds on the parent's unclipped origin 30, not the clipped left 50:
    // 30+30 = 60 and 60+5 = 65.
    EXPECT_EQ(child.GetHostRect(), (RectRecord{60, 65, 10, 10}));
    // (60,65,10,10) lies wholly inside the parent's visible area x 50..90, y 60..120, so nothing
    // is cut.
    EXPECT_EQ(child.GetVisibleRect(), (RectRecord{60, 65, 10, 10}));
}

// IntersectRects always writes out; with no overlap it keeps the larger left and top and writes
// zero width and height, as in the touching case {10,0,0,0}, whose height is zero too.
TEST(IntersectRectsTest, PerAxisRules) {
    struct Case {
        RectRecord p, q;
        bool overlap;
        RectRecord out;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, true, {5, 5, 5, 5}},    {{5, 5, 10, 10}, {0, 0, 10, 10}, true, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {10, 0, 10, 10}, false, {10, 0, 0, 0}},  // touching edges do not overlap
        {{3, 3, 0, 0}, {3, 3, 10, 10}, true, {3, 3, 0, 0}},       // equal edges overlap even at width 0
        {{0, 0, 10, 10}, {2, 2, 3, 3}, true, {2, 2, 3, 3}},      {{0, 0, 10, 10}, {20, 2, 3, 3}, false, {20, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        // Pre-filling with 9s proves every field is written, also when there is no overlap.
        RectRecord out{9, 9, 9, 9};
        EXPECT_EQ(IntersectRects(c.p, c.q, &out), c.overlap);
        EXPECT_EQ(out, c.out);
    }
}

// On unpacking, x comes back as an unsigned 16-bit value and y sign-extended: -1 becomes 65535,
// -32768 becomes 32768, while -2 and 32767 for y are kept.
TEST(PackedPointTest, XIsUnsignedAndYSigned) {
    using orvo::controls::UnpackPoint;
    EXPECT_EQ(UnpackPoint(PackPoint(PointRecord{3, 4})), (PointRecord{3, 4}));
    EXPECT_EQ(UnpackPoint(PackPoint(PointRecord{-1, -2})), (PointRecord{65535, -2}));
    EXPECT_EQ(UnpackPoint(PackPoint(PointRecord{-32768, 32767})), (PointRecord{32768, 32767}));
}

// Every input code logs three entries in this order: the listener's child notice with the source
// handle, the owner's callback, then the control's hook. Mouse codes carry the packed (-1,-2),
// which the hooks report as (65535,-2).
TEST_F(ControlTest, InputCodesRaiseTheEventToTheListenerThenTheOwnerThenRunTheHook) {
    RecorderControl a("a"), listener("L");
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{10, 10, 50, 50}, WideText{}, true));
    ASSERT_TRUE(listener.Create(window.Handle(), RectRecord{70, 10, 50, 50}, WideText{}, true));
    a.SetEventCallback(&LogEvents);
    a.SetListener(listener.GetHandle());
    Log().clear();
    const std::string A = std::to_string(a.GetHandle());
    const std::int32_t packed = PackPoint(PointRecord{-1, -2});

    struct Case {
        std::int32_t code;
        LPARAM a;
        std::int32_t event;
        std::string hook;
    };
    const Case cases[] = {
        {kCodeLeftDown, packed, 2, "leftdown(65535,-2)"},
        {kCodeLeftUp, packed, 3, "leftup(65535,-2)"},
        {kCodeClick, packed, 1, "click(65535,-2)"},
        {kCodeDoubleClick, packed, 4, "doubleclick(65535,-2)"},
        {kCodeRightDown, packed, 6, "rightdown(65535,-2)"},
        {kCodeRightUp, packed, 7, "rightup(65535,-2)"},
        {kCodeRightClick, packed, 5, "rightclick(65535,-2)"},
        {kCodeRightDoubleClick, packed, 8, "rightdoubleclick(65535,-2)"},
        {kCodeMouseMove, packed, 12, "move(65535,-2)"},
        {kCodeKeyDown, 0x41, 9, "keydown 65"},
        {kCodeKeyUp, 0x41, 10, "keyup 65"},
        {kCodeChar, 0x61, 11, "char 97"},
        {kCodeWheel, -2, 15, "wheel -2"},
        {kCodeMouseEnter, 0, 13, "enter"},
        {kCodeMouseLeave, 0, 14, "leave"},
    };
    for (const Case& c : cases) {
        Log().clear();
        // SendControlCode returns 0 for each of these codes.
        EXPECT_EQ(SendControlCode(a.GetHandle(), c.code, c.a, 0), 0);
        // The expected event value is the first argument read as int32; enter and leave pass 0, so
        // their value is written literally.
        const std::string value = (c.code == kCodeMouseEnter || c.code == kCodeMouseLeave)
                                      ? "0"
                                      : std::to_string(static_cast<std::int32_t>(c.a));
        EXPECT_EQ(Log(), (Strings{"L.child " + A + " event " + std::to_string(c.event) + " " + value,
                                  A + ":event " + std::to_string(c.event) + " " + value, "a." + c.hook}))
            << "code " << c.code;
    }
}

TEST_F(ControlTest, OtherCodes) {
    RecorderControl a("a");
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{10, 10, 50, 50}, WideText{}, true));
    Log().clear();
    // The get-parent code answers with the parent's handle rather than 0.
    EXPECT_EQ(SendControlCode(a.GetHandle(), kCodeGetParent, 0, 0), window.Handle());
    // Codes 25 and 4242 return 0, and the empty log shows no hook or event ran for them.
    EXPECT_EQ(SendControlCode(a.GetHandle(), 25, 1, 2), 0) << "unknown codes do nothing";
    EXPECT_EQ(SendControlCode(a.GetHandle(), 4242, 1, 2), 0);
    EXPECT_TRUE(Log().empty());

    // The parameter block is passed by address in the second argument; the hook logs 0x10F as 271
    // and 0x12345 from the block as 74565.
    ControlMessageParams params{0x12345, 0x777};
    SendControlCode(a.GetHandle(), kCodeMessage, 0x10F, reinterpret_cast<LPARAM>(&params));
    SendControlCode(a.GetHandle(), kCodeUser, 7, 8);
    SendControlCode(a.GetHandle(), kCodeFocus, 42, 0);
    SendControlCode(a.GetHandle(), kCodeBlur, 43, 0);
    SendControlCode(a.GetHandle(), kCodeVisibleChanged, 1, 0);
    SendControlCode(a.GetHandle(), kCodeEnabledChanged, 0, 0);
    SendControlCode(a.GetHandle(), kCodeTimer, 5, 6);
    // These codes run only the hooks, in the order sent: no listener notice or event callback
    // entry appears.
    EXPECT_EQ(Log(), (Strings{"a.message 271 0 74565", "a.user 7 8", "a.focus 42", "a.blur 43", "a.visible 1",
                              "a.enabled 0", "a.timer 5 6"}));
}

// RaiseEvent returns the owner callback's result, 0 with no callback set; the listener gets a
// notice on each call made while it is set, before the owner's callback runs.
TEST_F(ControlTest, RaiseEventReturnsTheOwnersResultAndTheListenerGetsACopy) {
    RecorderControl a("a"), listener("L");
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{10, 10, 50, 50}, WideText{}, true));
    ASSERT_TRUE(listener.Create(window.Handle(), RectRecord{70, 10, 50, 50}, WideText{}, true));
    Log().clear();
    EXPECT_EQ(a.RaiseEvent(ViewEvent::ValueChanged, 5), 0) << "nobody listens";
    a.SetListener(listener.GetHandle());
    EXPECT_EQ(a.RaiseEvent(ViewEvent::ValueChanged, 5), 0);
    EXPECT_EQ(a.SetEventCallback(&LogEvents), nullptr);
    // The 16 comes from LogEvents, which also writes the owner entry in the log.
    EXPECT_EQ(a.RaiseEvent(ViewEvent::ValueChanged, 5, 1, 2, 3, 4), 16);
    // An optional holding nullptr clears the callback and returns the previous one; the
    // argument-less call used in the first test only reads the current callback.
    EXPECT_EQ(a.SetEventCallback(std::optional<ControlEventCallback>(nullptr)), &LogEvents);
    EXPECT_EQ(a.RaiseEvent(ViewEvent::ValueChanged, 5), 0);
    const std::string A = std::to_string(a.GetHandle());
    // Four entries for four calls: the first call had no listener, the third added the owner's
    // entry after the listener's.
    EXPECT_EQ(Log(), (Strings{"L.child " + A + " event 16 5", "L.child " + A + " event 16 5", A + ":event 16 5",
                              "L.child " + A + " event 16 5"}));
}

namespace {

// Set only around the click the test sends, so the callback destroys nothing otherwise.
Control* g_destroy_on_event = nullptr;
std::int32_t DestroyOnClick(HWND, ObjectHandle, std::int32_t event, std::int32_t, std::int32_t, std::int32_t,
                            std::int32_t, std::int32_t) {
    // Destroys the control from inside its own click callback, before its click hook would run.
    if (AsViewEvent(event) == ViewEvent::Click && g_destroy_on_event) g_destroy_on_event->Destroy();
    return 0;
}

}  // namespace

TEST_F(ControlTest, AHookDoesNotRunOnAControlItsOwnerDestroyedForTheEvent) {
    RecorderControl a("a");
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{10, 10, 50, 50}, WideText{}, true));
    a.SetEventCallback(&DestroyOnClick);
    g_destroy_on_event = &a;
    Log().clear();
    SendControlCode(a.GetHandle(), kCodeClick, 0, 0);
    g_destroy_on_event = nullptr;
    // Only the destroy hook appears: the click hook is skipped on the control destroyed during its
    // event.
    EXPECT_EQ(Log(), (Strings{"a.destroy"}));
}

TEST_F(ControlTest, SetFocusMovesTheWindowsFocusedControl) {
    RecorderControl a("a"), b("b");
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{10, 10, 50, 50}, WideText{}, true));
    // b is created with false as the last argument, yet the next lines show it can still take
    // focus.
    ASSERT_TRUE(b.Create(window.Handle(), RectRecord{70, 10, 50, 50}, WideText{}, false));
    Log().clear();
    EXPECT_TRUE(a.SetFocus());
    EXPECT_TRUE(a.HasFocus());
    EXPECT_TRUE(b.SetFocus()) << "SetFocus does not ask whether the control is focusable";
    EXPECT_FALSE(a.HasFocus());
    EXPECT_TRUE(b.HasFocus());
    // Focusing the already focused control returns false and logs nothing.
    EXPECT_FALSE(b.SetFocus());
    EXPECT_EQ(GetWindowProp(window.Hwnd(), PropFocusedControl), b.GetHandle());
    // Focus hooks both report 0; a's blur runs after b's focus hook and carries the handle of b,
    // which took focus.
    EXPECT_EQ(Log(), (Strings{"a.focus 0", "b.focus 0", "a.blur " + std::to_string(b.GetHandle())}));
    EXPECT_TRUE(a.Focusable());
    EXPECT_FALSE(a.Focusable(false));
}

TEST_F(ControlTest, SetParentMovesTheBlockAndItsGeometry) {
    RecorderControl a("a"), b("b"), b1("b1"), c("c");
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{100, 100, 100, 80}, WideText{}, true));
    ASSERT_TRUE(b.Create(window.Handle(), RectRecord{10, 10, 60, 60}, WideText{}, true));
    ASSERT_TRUE(b1.Create(b.GetHandle(), RectRecord{5, 5, 10, 10}, WideText{}, true));
    ASSERT_TRUE(c.Create(window.Handle(), RectRecord{0, 0, 5, 5}, WideText{}, true));
    Log().clear();

    // SetParent returns the previous parent and moves b's whole block to the end of a's block.
    EXPECT_EQ(b.SetParent(a.GetHandle()), window.Handle());
    EXPECT_EQ(Log(), (Strings{"b.parent"}));
    EXPECT_EQ(Order(), (std::vector<ObjectHandle>{a.GetHandle(), b.GetHandle(), b1.GetHandle(), c.GetHandle()}));
    EXPECT_EQ(b.m_depth, 2);
    EXPECT_EQ(b1.m_depth, 3);
    EXPECT_EQ(c.m_depth, 1) << "an entry after the block is not taken for a descendant";
    // Host rects shift by a's origin: 100+10 gives 110, and b1 follows at 100+10+5 = 115.
    EXPECT_EQ(b.GetHostRect(), (RectRecord{110, 110, 60, 60}));
    EXPECT_EQ(b1.GetHostRect(), (RectRecord{115, 115, 10, 10})) << "descendants follow";

    // A rejected reparent, under a descendant or under itself, changes nothing and returns the
    // current parent.
    EXPECT_EQ(a.SetParent(b1.GetHandle()), window.Handle()) << "a parent cannot go under its own descendant";
    EXPECT_EQ(a.GetParent(), window.Handle());
    EXPECT_EQ(a.SetParent(a.GetHandle()), window.Handle());

    SkinWindow other;
    orvo::test::CreateHostWindow(other, 100, 100);
    // Moving to another window returns the old parent a; the whole block takes the new host
    // window, and b1's depth drops to 2 because b is now top-level there.
    EXPECT_EQ(b.SetParent(other.Handle()), a.GetHandle());
    EXPECT_EQ(b.GetHostWindow(), other.Hwnd());
    EXPECT_EQ(b1.GetHostWindow(), other.Hwnd());
    EXPECT_EQ(b1.m_depth, 2);
    // The moved block sits right after the other window's entry, so Order() on this window no
    // longer lists it.
    EXPECT_EQ(PrevEntry(b.GetHandle()), other.Handle());
    EXPECT_EQ(Order(), (std::vector<ObjectHandle>{a.GetHandle(), c.GetHandle()}));
    // b is destroyed while the other window still exists.
    b.Destroy();
}

TEST_F(ControlTest, DestroyReleasesTheControlAndItsDescendantsFirst) {
    RecorderControl a("a"), a1("a1"), a11("a11"), b("b");
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{10, 10, 100, 100}, Text("caption"), true));
    ASSERT_TRUE(a1.Create(a.GetHandle(), RectRecord{0, 0, 50, 50}, WideText{}, true));
    ASSERT_TRUE(a11.Create(a1.GetHandle(), RectRecord{0, 0, 10, 10}, WideText{}, true));
    ASSERT_TRUE(b.Create(window.Handle(), RectRecord{200, 10, 50, 50}, WideText{}, true));
    a.SetTag(Text("tag"), 7);
    a11.SetFocus();
    SetWindowProp(window.Hwnd(), PropHotControl, a1.GetHandle());
    // Capturing for a1 takes the system capture for the host window, as the next check shows.
    a1.CaptureMouse();
    EXPECT_EQ(GetCapture(), window.Hwnd());
    const ObjectHandle handle = a.GetHandle();
    const RectRecord visible = a.GetVisibleRect();
    Log().clear();

    EXPECT_TRUE(a.Destroy());
    // The window's own messages meanwhile (the capture change, the update rectangle) reach the still
    // focused a11 as code 32; only the order of the destructions counts here.
    Strings destroyed;
    // Only destroy entries are kept; the filter drops the message entries described above.
    for (const std::string& entry : Log()) {
        if (entry.find(".message ") == std::string::npos) destroyed.push_back(entry);
    }
    // Descendants are destroyed in list order before the control itself.
    EXPECT_EQ(destroyed, (Strings{"a1.destroy", "a11.destroy", "a.destroy"}));
    EXPECT_EQ(Order(), (std::vector<ObjectHandle>{b.GetHandle()}));
    EXPECT_EQ(GetWindowProp(window.Hwnd(), PropFocusedControl), 0);
    EXPECT_EQ(GetWindowProp(window.Hwnd(), PropHotControl), 0);
    EXPECT_EQ(GetWindowProp(window.Hwnd(), PropCapturedControl), 0);
    EXPECT_EQ(GetCapture(), nullptr) << "the system capture taken for a1 went with it";
    EXPECT_FALSE(a.IsCreated());
    EXPECT_EQ(a.GetHostWindow(), nullptr);
    EXPECT_EQ(a.GetRect(), RectRecord{});
    EXPECT_EQ(a.GetTextLength(), 0);
    EXPECT_FALSE(a.HasBackBuffer());
    EXPECT_EQ(a.GetHandle(), handle) << "the handle, tags and cached rectangles stay";
    EXPECT_EQ(a.GetVisibleRect(), visible);
    WideText tag;
    std::int32_t value = 0;
    a.GetTag(&tag, &value);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(orvo::text::WideChars(tag), u"tag");
    // A second Destroy on a control already destroyed returns false.
    EXPECT_FALSE(a.Destroy());

    // Recreating reuses the kept handle and places the control at the end of the entry list.
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{0, 0, 20, 20}, WideText{}, true)) << "it can be created again";
    EXPECT_EQ(a.GetHandle(), handle);
    EXPECT_EQ(EntryList.last, a.GetHandle());
}

TEST_F(ControlTest, WindowDestructionDestroysEveryControl) {
    RecorderControl a("a"), b("b");
    {
        SkinWindow temporary;
        orvo::test::CreateHostWindow(temporary, 100, 100);
        ASSERT_TRUE(a.Create(temporary.Handle(), RectRecord{0, 0, 20, 20}, WideText{}, true));
        ASSERT_TRUE(b.Create(a.GetHandle(), RectRecord{0, 0, 10, 10}, WideText{}, true));
        Log().clear();
        temporary.Destroy();
        // Window destruction goes in list order, parent before child, unlike Control::Destroy,
        // which releases descendants first.
        EXPECT_EQ(Log(), (Strings{"a.destroy", "b.destroy"})) << "in list order";
    }
    // Both controls end up not created though only the window was destroyed.
    EXPECT_FALSE(a.IsCreated());
    EXPECT_FALSE(b.IsCreated());
}

TEST_F(ControlTest, TextOperations) {
    RecorderControl a("a");
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{0, 0, 20, 20}, WideText{}, true));
    Log().clear();
    a.SetTextAnsi("\xC4\xE3\xBA\xC3");  // 你好 in code page 936
    EXPECT_EQ(orvo::text::WideChars(a.GetText()), u"你好");
    EXPECT_EQ(a.GetTextAnsi(), "\xC4\xE3\xBA\xC3");
    EXPECT_EQ(a.GetTextLength(), 2);
    // Two UTF-16 code units, low byte first, followed by a two-byte zero terminator.
    EXPECT_EQ(a.GetTextBytes(), (orvo::Bytes{0x60, 0x4F, 0x7D, 0x59, 0, 0}));
    // A single combined hook for the text change and the link; no paint entry comes first.
    EXPECT_EQ(Log(), (Strings{"a.text+linked"})) << "not painted before";
    const int draws = a.Draws();
    // SetTextAnsi repaints once, so the draw count rises from 0 to 1.
    EXPECT_EQ(draws, 1) << "SetTextAnsi refreshes";

    // UTF-16 text with its two-byte zero terminator, in the same layout GetTextBytes returns.
    const orvo::Bytes bytes{'O', 0, 'K', 0, 0, 0};
    a.SetTextBytes(bytes);
    EXPECT_EQ(orvo::text::WideChars(a.GetText()), u"OK");
    EXPECT_EQ(a.Draws(), draws) << "SetTextBytes does not repaint";
}

TEST_F(ControlTest, ClipboardTextIsTheWholeUnicodeBlock) {
    // The clipboard is emptied first so that reading returns no bytes.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_TRUE(ReadClipboardText().empty());
    Text("hi").CopyToClipboard();
    const orvo::Bytes bytes = ReadClipboardText();
    // Only the first six bytes are compared, the text and its terminator, since the block read may
    // be longer.
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(orvo::Bytes(bytes.begin(), bytes.begin() + 6), (orvo::Bytes{'h', 0, 'i', 0, 0, 0}));
}
