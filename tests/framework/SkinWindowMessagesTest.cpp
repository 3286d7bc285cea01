// SkinWindow's own message handling: the owner's hooks and chaining, the caption strip's drag, the
// resize zones, mouse tracking and the show and close animations on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FrameworkTestEnv.h"
#include "RecordingControl.h"
#include "framework/SkinWindow.h"
#include "framework/WindowProperties.h"
#include "platform/kernel/Clock.h"
#include "platform/testing/WindowHooks.h"

using orvo::test::Received;
using orvo::test::RecordingControl;
using orvo::testing::AdvanceAndPump;
using orvo::testing::PumpMessages;

namespace {

class SkinWindowMessagesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
    void SetUp() override {
        orvo::testing::SetDesktop(RECT{0, 0, 1280, 800}, RECT{0, 760, 1280, 800});
        orvo::clock::Advance(1000);  // no click of an earlier test makes a double click
        Received().clear();
    }
    void TearDown() override { PumpMessages(); }

    // A shown window at (100, 100), 200 x 120, with close and minimise buttons in its right 60
    // pixels; the caption strip drags the window except in its right 100 pixels.
    static SkinWindowOptions Options() {
        SkinWindowOptions options;
        options.rect = RectRecord{100, 100, 200, 120};
        options.style = 42;
        options.background_colour = 0xFF204080;
        options.veil_off = true;
        options.drag_margin_right = 100;
        return options;
    }
    static void Show(SkinWindow& window) {
        window.Visible(true);
        PumpMessages();
    }
    static RECT Rect(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }
};

// Messages a window procedure of the test's own receives; hooks note themselves in the same log.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message >= WM_USER) Log().push_back("previous");
    if (message == WM_USER + 1) return 11;
    return DefWindowProcW(hwnd, message, wparam, lparam);
}
std::int32_t PreHook(HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message < WM_USER && message != WM_IME_CHAR) return 0;
    Log().push_back("pre");
    if (message != WM_USER + 2) return 0;
    *result = 22;
    return 1;
}
std::int32_t PostHook(HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message < WM_USER && message != WM_IME_CHAR) return 0;
    Log().push_back("post");
    if (message != WM_USER + 3) return 0;
    *result = 33;
    return 1;
}

TEST_F(SkinWindowMessagesTest, HooksRunAroundTheWindowAndChainToThePreviousProcedure) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"SkinWindowMessagesTest.Own";
    RegisterClassExW(&wc);
    HWND own = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 10, 10, 100, 80, nullptr, nullptr, nullptr, nullptr);
    SkinWindow window;
    SkinWindowOptions options = Options();
    options.adopt = own;
    ASSERT_TRUE(window.Create(options));
    window.SetHandlers(std::nullopt, PreHook, PostHook);

    struct Case {
        UINT message;
        LRESULT result;
        std::vector<std::string> order;
    };
    for (const Case& c : {Case{WM_USER + 1, 11, {"pre", "post", "previous"}}, Case{WM_USER + 2, 22, {"pre"}},
                          Case{WM_USER + 3, 33, {"pre", "post"}}, Case{WM_USER + 4, 0, {"pre", "post", "previous"}},
                          Case{WM_IME_CHAR, 0, {"pre"}}}) {
        Log().clear();
        EXPECT_EQ(SendMessageW(own, c.message, 'q', 0), c.result) << c.message;
        EXPECT_EQ(Log(), c.order) << c.message;
    }
    // WM_IME_CHAR went straight to the default procedure, which posts the character.
    MSG posted{};
    ASSERT_TRUE(PeekMessageW(&posted, own, WM_CHAR, WM_CHAR, PM_REMOVE));
    EXPECT_EQ(posted.wParam, static_cast<WPARAM>('q'));

    SkinWindow never_created;
    EXPECT_EQ(never_created.HandleMessage(WM_USER + 1, 0, 0), 0);

    // WM_DESTROY destroys the object; by then there is nothing to chain to.
    DestroyWindow(own);
    EXPECT_EQ(window.Hwnd(), nullptr);
    EXPECT_EQ(window.Handle(), 0);
}

TEST_F(SkinWindowMessagesTest, TheCaptionStripMovesTheWindow) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Options()));
    Show(window);
    HWND hwnd = window.Hwnd();
    RecordingControl under;
    under.Place(window, RectRecord{20, 2, 40, 20});

    // The release is queued behind the press: the move loop, run inside the press, takes it.
    orvo::testing::MouseDown(hwnd, 50, 10);
    orvo::testing::MouseMove(hwnd, 80, 35);
    orvo::testing::MouseUp(hwnd, 80, 35);
    PumpMessages();
    EXPECT_EQ(Rect(hwnd).left, 130);
    EXPECT_EQ(Rect(hwnd).top, 125);
    EXPECT_EQ(window.Left(), 130) << "WM_MOVE refreshed the window rectangle";
    EXPECT_EQ(orvo::testing::ClassCursorId(hwnd), 32646) << "the caption press sets the moving cursor";
    // The control under the press gets it after the loop, and no release: its down flag stays set.
    std::vector<std::int32_t> codes;
    for (const auto& r : Received()) codes.push_back(r.code);
    EXPECT_NE(std::find(codes.begin(), codes.end(), kCodeLeftDown), codes.end());
    EXPECT_EQ(std::find(codes.begin(), codes.end(), kCodeLeftUp), codes.end());
    EXPECT_TRUE(under.EntryLeftDown());

    // The strip is strict (x 0 and y 0 do not drag); its right 100 pixels and a window without
    // caption drag do not drag either.
    struct Case {
        int x, y;
        bool caption_drag;
    };
    for (const Case& c :
         {Case{0, 10, true}, Case{50, 0, true}, Case{50, 30, true}, Case{100, 10, true}, Case{50, 10, false}}) {
        window.CaptionDrag(c.caption_drag);
        const RECT before = Rect(hwnd);
        orvo::clock::Advance(1000);
        orvo::testing::MouseDown(hwnd, c.x, c.y);
        orvo::testing::MouseMove(hwnd, c.x + 30, c.y + 30);
        orvo::testing::MouseUp(hwnd, c.x + 30, c.y + 30);
        PumpMessages();
        EXPECT_EQ(Rect(hwnd).left, before.left) << c.x << "," << c.y;
        EXPECT_EQ(Rect(hwnd).top, before.top) << c.x << "," << c.y;
    }
}

TEST_F(SkinWindowMessagesTest, ResizeZonesFollowTheirTable) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Options()));
    HWND hwnd = window.Hwnd();
    SetClassLongPtrA(hwnd, GCLP_HCURSOR, 0);
    EXPECT_EQ(window.ResizeCursorAt(0, 0), 0) << "not resizable";
    EXPECT_EQ(orvo::testing::ClassCursorId(hwnd), 0);
    window.Resizable(true);

    // W = 200, H = 120.
    struct Case {
        int x, y, zone, cursor;
    };
    const Case cases[] = {
        {0, 0, 1, 32642},   {6, 6, 1, 32642},     {7, 3, 2, 32645},     {194, 3, 2, 32645}, {6, 3, 1, 32642},
        {195, 4, 3, 32643}, {199, 6, 3, 32643},   {7, 4, 0, 0},         {198, 7, 4, 32644}, {198, 116, 4, 32644},
        {197, 50, 0, 0},    {194, 114, 5, 32642}, {199, 119, 5, 32642}, {7, 117, 6, 32645}, {193, 119, 6, 32645},
        {6, 117, 7, 32643}, {0, 114, 7, 32643},   {3, 7, 8, 32644},     {3, 113, 8, 32644}, {4, 50, 0, 0},
        {100, 60, 0, 0},
    };
    for (const Case& c : cases) {
        SetClassLongPtrA(hwnd, GCLP_HCURSOR, 0);
        EXPECT_EQ(window.ResizeCursorAt(c.x, c.y), c.zone) << c.x << "," << c.y;
        EXPECT_EQ(orvo::testing::ClassCursorId(hwnd), c.cursor) << c.x << "," << c.y;
    }

    // A press in a zone runs the sizing loop from that edge, also inside the caption strip. (The
    // pointer stays over the window: outside it the injected input would reach no window.)
    Show(window);
    orvo::testing::MouseDown(hwnd, 198, 118);
    orvo::testing::MouseMove(hwnd, 168, 98);
    orvo::testing::MouseUp(hwnd, 168, 98);
    PumpMessages();
    EXPECT_EQ(window.WindowRect(), (RectRecord{100, 100, 170, 100}));
    EXPECT_EQ(window.ComposeBuffer().width, 170) << "WM_SIZE rebuilt the buffers";
    orvo::clock::Advance(1000);
    orvo::testing::MouseDown(hwnd, 50, 2);
    orvo::testing::MouseMove(hwnd, 50, 12);
    orvo::testing::MouseUp(hwnd, 50, 12);
    PumpMessages();
    EXPECT_EQ(window.WindowRect(), (RectRecord{100, 110, 170, 90})) << "the top edge, not a move";
}

TEST_F(SkinWindowMessagesTest, SizeUnderSuppressedRelayoutOnlyTakesTheRectangle) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Options()));
    window.CornerRadius(10);
    HDC compose = window.ComposeBuffer().dc;
    window.SuppressRelayout(true);
    MoveWindow(window.Hwnd(), 100, 100, 260, 150, FALSE);
    window.SuppressRelayout(false);
    EXPECT_EQ(window.WindowRect(), (RectRecord{100, 100, 260, 150}));
    EXPECT_EQ(window.ComposeBuffer().dc, compose);
    EXPECT_EQ(window.CaptionButtons()[0].rect.left, 170) << "the buttons stay where they were";
    EXPECT_EQ(orvo::testing::RegionMask(window.Hwnd()).size(), 260u * 150u) << "the region is applied all the same";
}

TEST_F(SkinWindowMessagesTest, MouseLeaveIsTrackedFromTheFirstMove) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Options()));
    Show(window);
    HWND hwnd = window.Hwnd();
    orvo::testing::MouseMove(hwnd, 20, 60);
    PumpMessages();
    EXPECT_TRUE(window.TrackingMouse());
    orvo::testing::PointerLeftAll();
    PumpMessages();
    EXPECT_FALSE(window.TrackingMouse());
    orvo::testing::MouseMove(hwnd, 20, 60);
    PumpMessages();
    EXPECT_TRUE(window.TrackingMouse());
    orvo::testing::PointerLeftAll();
    PumpMessages();
    EXPECT_FALSE(window.TrackingMouse()) << "tracking was asked for again";
}

// Advances the manual clock by one animation period at a time until the window stops animating;
// the layered window's constant alpha after each tick.
std::vector<int> RunAnimation(SkinWindow& window, int step_ms) {
    std::vector<int> alphas;
    for (int tick = 0; tick < 100 && window.IsAnimating(); ++tick) {
        AdvanceAndPump(static_cast<std::uint64_t>(step_ms));
        alphas.push_back(orvo::testing::LayeredConstantAlpha(window.Hwnd()));
    }
    return alphas;
}

TEST_F(SkinWindowMessagesTest, ShowingFadesInOnTheAnimationTimer) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Options()));
    window.CornerRadius(12);
    window.Layered(true);
    window.Alpha(200);
    EXPECT_EQ(window.SetAnimation(1, 20), 1);

    window.Visible(true);
    EXPECT_TRUE(window.IsAnimating());
    EXPECT_TRUE(orvo::testing::RegionMask(window.Hwnd()).empty()) << "the rounded region is off while it runs";
    const std::uint64_t presented = orvo::testing::PresentCount(window.Hwnd());
    window.PresentRect(RectRecord{});
    EXPECT_EQ(orvo::testing::PresentCount(window.Hwnd()), presented) << "the window presents nothing meanwhile";

    const std::vector<int> alphas = RunAnimation(window, 20);
    ASSERT_EQ(alphas.size(), 26u);
    EXPECT_EQ(alphas[0], 200 * 10 / 255);
    EXPECT_EQ(alphas[12], 200 * 130 / 255);
    EXPECT_EQ(alphas.back(), 200);
    EXPECT_FALSE(window.IsAnimating());
    EXPECT_FALSE(orvo::testing::RegionMask(window.Hwnd()).empty()) << "and back afterwards";
    EXPECT_EQ(window.AnimationCounter(), 0);

    // A zoom shows the same way in 15 ticks, the picture growing round the window's place.
    window.Visible(false);  // hides with the fade
    EXPECT_EQ(RunAnimation(window, 20).back(), 0);
    window.SetAnimation(6);
    window.Visible(true);
    std::vector<int> lefts;
    for (int tick = 0; tick < 100 && window.IsAnimating(); ++tick) {
        AdvanceAndPump(16);
        lefts.push_back(Rect(window.Hwnd()).left);
    }
    ASSERT_EQ(lefts.size(), 15u);
    EXPECT_EQ(lefts[9], 90);
    EXPECT_EQ(lefts.back(), 100);
}

TEST_F(SkinWindowMessagesTest, StopAnimationStopsEitherDirection) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Options()));
    window.Layered(true);
    window.SetAnimation(1);
    window.Visible(true);  // the show animation runs on MAKELONG(103, 1)
    AdvanceAndPump(16);
    AdvanceAndPump(16);
    EXPECT_EQ(orvo::testing::LayeredConstantAlpha(window.Hwnd()), 20);
    window.StopAnimation(true);
    EXPECT_FALSE(window.IsAnimating());
    EXPECT_EQ(window.AnimationCounter(), 0);
    EXPECT_EQ(window.Animator().Window(), nullptr);
    EXPECT_EQ(orvo::testing::LayeredConstantAlpha(window.Hwnd()), 255) << "presented again with its own alpha";
    AdvanceAndPump(16);
    AdvanceAndPump(16);
    EXPECT_EQ(window.AnimationCounter(), 0) << "no step came after the stop";
}

TEST_F(SkinWindowMessagesTest, CloseWaitsForTheHideAnimation) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Options()));
    window.Layered(true);
    window.Visible(true);
    PumpMessages();
    window.SetAnimation(1);
    std::vector<int> alphas;
    window.SetHandlers(std::nullopt, std::nullopt, [](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT*) {
        // Every hide step, as the nested loop in the close handles it.
        if (message == WM_TIMER) Log().push_back(std::to_string(orvo::testing::LayeredConstantAlpha(hwnd)));
        return std::int32_t{0};
    });
    Log().clear();

    // The close handles messages until the animation ends; a ticker moves the manual clock on meanwhile.
    std::atomic<bool> closed{false};
    std::thread ticker([&] {
        while (!closed.load()) {
            orvo::clock::Advance(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    SendMessageW(window.Hwnd(), WM_CLOSE, 0, 0);
    closed = true;
    ticker.join();
    EXPECT_EQ(window.Hwnd(), nullptr) << "destroyed once the animation had ended";
    EXPECT_FALSE(window.IsAnimating());
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back(), "0") << "faded out to nothing before the window went";

    // Without an animation kind the close goes straight through.
    SkinWindow plain;
    ASSERT_TRUE(plain.Create(Options()));
    SendMessageW(plain.Hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(plain.Hwnd(), nullptr);
}

}  // namespace
