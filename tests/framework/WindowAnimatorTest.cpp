/*
 * Tests WindowAnimator, which copies a window's picture at Attach and then changes a layered
 * window by one frame per call. Fades change the window's constant alpha, slides move it from or
 * to 40 pixels away, and zooms grow it by up to ten pixels on each side and back. Each step
 * advances a counter passed by reference and returns true at the end, with the counter back at 0;
 * zooms also carry a phase. The fixture gives each test an 80x60 layered popup at (100,100) and a
 * blue memory picture with a red corner. Run drives a step to its end and records the alpha after
 * every tick.
 */
#include "framework/WindowAnimator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <type_traits>
#include <vector>

#include "platform/testing/PixelColours.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

namespace {

static_assert(!std::is_copy_constructible_v<WindowAnimator> && !std::is_copy_assignable_v<WindowAnimator>,
              "a copy would delete the snapshot's DC twice");

// How far a colour channel may be off: the shown pixels carry the constant alpha, so they come back
// through a premultiplication.
constexpr int kRoundTrip = 6;

using Step = bool (WindowAnimator::*)(std::int32_t&);

class WindowAnimatorTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The headless display lets windows, layered attributes and presented pixels be read back
        // without a screen. The class is registered once, since every test's window uses it.
        orvo::testing::UseHeadlessDisplay();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"WindowAnimatorTest";
        RegisterClassExW(&wc);
    }

    void SetUp() override {
        m_window = CreateWindowExW(WS_EX_LAYERED, u"WindowAnimatorTest", u"", WS_POPUP, 100, 100, 80, 60, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        ShowWindow(m_window, SW_SHOWNA);
        // The window's composed picture: opaque blue with a red square in its top-left corner.
        ASSERT_TRUE(m_picture.CreateMemoryDc(80, 60));
        GpGraphics* graphics = nullptr;
        GdipCreateFromHDC(m_picture.Dc(), &graphics);
        // These are ARGB values. The red square covers pixels 0 to 19 on both axes, so sample
        // (5,5) is red and (50,40) is blue.
        GdipGraphicsClear(graphics, 0xFF2040C0);
        GpSolidFill* red = nullptr;
        GdipCreateSolidFill(0xFFE02020, &red);
        GdipFillRectangleI(graphics, reinterpret_cast<GpBrush*>(red), 0, 0, 20, 20);
        GdipDeleteBrush(reinterpret_cast<GpBrush*>(red));
        GdipDeleteGraphics(graphics);
    }
    void TearDown() override {
        // Detach runs while the window still exists, so the animator does not keep the handle of a
        // destroyed window into the next test.
        m_animator.Detach();
        DestroyWindow(m_window);
        orvo::testing::PumpMessages();
    }

    BYTE Alpha() const { return orvo::testing::LayeredConstantAlpha(m_window); }
    RECT Rect() const {
        RECT r{};
        GetWindowRect(m_window, &r);
        return r;
    }

    // Runs a step until it reports the end (at most 100 ticks); the constant alpha of every tick.
    std::vector<int> Run(Step step, std::int32_t& counter) {
        std::vector<int> alphas;
        for (int tick = 0; tick < 100; ++tick) {
            // Calling through a member pointer lets one helper drive FadeIn, FadeOut and the
            // slides alike.
            const bool done = (m_animator.*step)(counter);
            alphas.push_back(Alpha());
            // The finishing tick's alpha is recorded too, so the last entry is the final alpha.
            if (done) break;
        }
        return alphas;
    }

    HWND m_window = nullptr;
    GdiCanvas m_picture;
    WindowAnimator m_animator;
};

TEST_F(WindowAnimatorTest, FadesCountInTensToTheBaseAlpha) {
    struct Case {
        Step step;
        std::int32_t base;
        int first, last;
    };
    // Each fade takes 26 ticks. FadeIn counts 10, 20 ... 250 and then caps at 255; FadeOut counts
    // 245 ... 5 and then 0. The alpha shown is base x counter / 255, so base 128 starts at 128 x
    // 10 / 255 = 5 in and 128 x 245 / 255 = 122 out.
    for (const Case& c : {Case{&WindowAnimator::FadeIn, 255, 10, 255}, Case{&WindowAnimator::FadeOut, 255, 245, 0},
                          Case{&WindowAnimator::FadeIn, 128, 5, 128}, Case{&WindowAnimator::FadeOut, 128, 122, 0}}) {
        ASSERT_TRUE(m_animator.Attach(m_window, m_picture.Dc(), c.base));
        std::int32_t counter = 0;
        const std::vector<int> alphas = Run(c.step, counter);
        ASSERT_EQ(alphas.size(), 26u) << c.base;
        EXPECT_EQ(alphas.front(), c.first);
        EXPECT_EQ(alphas.back(), c.last);
        // A finished fade leaves the counter at 0, so the same variable can start the next
        // animation.
        EXPECT_EQ(counter, 0);
        // In between, base x counter / 255, truncated.
        const bool show = c.step == &WindowAnimator::FadeIn;
        for (size_t i = 0; i + 1 < alphas.size(); ++i) {
            // Tick i of a show has counter 10(i+1) and tick i of a hide has 245 - 10i. The loop
            // skips the last tick, whose value is capped rather than stepped.
            const int count = show ? 10 * static_cast<int>(i + 1) : 245 - 10 * static_cast<int>(i);
            EXPECT_EQ(alphas[i], c.base * count / 255) << "tick " << i;
        }
    }
    EXPECT_EQ(Rect().left, 100);  // a fade stays in place

    // Absent, the base alpha is the window's full opacity.
    ASSERT_TRUE(m_animator.Attach(m_window, m_picture.Dc()));
    // Attach without a base alpha gives 255.
    EXPECT_EQ(m_animator.BaseAlpha(), 255);
}

TEST_F(WindowAnimatorTest, ACounterHandedInPicksUpWhereItIs) {
    ASSERT_TRUE(m_animator.Attach(m_window, m_picture.Dc()));
    std::int32_t counter = 100;
    // A counter of 100 steps to 110, and the show continues.
    EXPECT_FALSE(m_animator.FadeIn(counter));
    EXPECT_EQ(counter, 110);
    counter = 250;
    // 250 + 10 would pass 255, so the counter is held at 255. The alpha becomes full and the
    // counter resets to 0.
    EXPECT_TRUE(m_animator.FadeIn(counter));  // capped at 255, which ends the show
    EXPECT_EQ(Alpha(), 255);
    EXPECT_EQ(counter, 0);
    counter = -3;  // below 1: a hide starts from 255
    // A hide treats a counter below 1 as 255 and steps it to 245. From 7, the next step would pass
    // zero, so the hide ends.
    EXPECT_FALSE(m_animator.FadeOut(counter));
    EXPECT_EQ(counter, 245);
    counter = 7;
    EXPECT_TRUE(m_animator.FadeOut(counter));
    EXPECT_EQ(counter, 0);
}

TEST_F(WindowAnimatorTest, SlidesStartFortyPixelsAwayAndArriveInPlace) {
    struct Case {
        Step show, hide;
        int x, y;  // after the first show step (counter 10): 38.43 pixels away, truncated
    };
    // After the first show step the offset is 40 x 245 / 255, about 38.43. From the left that
    // gives 100 - 38.43, truncated to 61; from the right 100 + 38.43, truncated to 138.
    for (const Case& c : {Case{&WindowAnimator::SlideInFromLeft, &WindowAnimator::SlideOutToLeft, 61, 100},
                          Case{&WindowAnimator::SlideInFromRight, &WindowAnimator::SlideOutToRight, 138, 100},
                          Case{&WindowAnimator::SlideInFromTop, &WindowAnimator::SlideOutToTop, 100, 61},
                          Case{&WindowAnimator::SlideInFromBottom, &WindowAnimator::SlideOutToBottom, 100, 138}}) {
        // The window is moved back each round because the previous hide left it 40 pixels away.
        MoveWindow(m_window, 100, 100, 80, 60, FALSE);
        ASSERT_TRUE(m_animator.Attach(m_window, m_picture.Dc()));
        std::int32_t counter = 0;
        EXPECT_FALSE((m_animator.*c.show)(counter));
        EXPECT_EQ(Rect().left, c.x);
        EXPECT_EQ(Rect().top, c.y);
        EXPECT_EQ(Rect().right - Rect().left, 80);
        // The show runs to its end so that the hide starts from the resting place.
        while (!(m_animator.*c.show)(counter)) {
        }
        EXPECT_EQ(Rect().left, 100);
        EXPECT_EQ(Rect().top, 100);

        // Hiding leaves from the place the window has when it starts, and ends 40 pixels away.
        while (!(m_animator.*c.hide)(counter)) {
        }
        // Exactly one axis moves, by 40, and the hide also fades the window to alpha 0.
        EXPECT_EQ(std::abs(Rect().left - 100) + std::abs(Rect().top - 100), 40);
        EXPECT_EQ(Alpha(), 0);
    }
}

TEST_F(WindowAnimatorTest, ZoomsGrowTenPixelsAndComeBack) {
    using ZoomStep = bool (WindowAnimator::*)(std::int32_t&, std::int32_t&);
    struct Tick {
        int c, phase, alpha;
    };
    struct Case {
        ZoomStep step;
        std::int32_t base;
        size_t ticks;
        int end_alpha;
    };
    // ZoomIn ends after 15 ticks at full alpha, and ZoomOut after 20 ticks at 255 - base. For base
    // 200 that is 255 - 200 = 55.
    for (const Case& c : {Case{&WindowAnimator::ZoomIn, 255, 15, 255}, Case{&WindowAnimator::ZoomOut, 255, 20, 0},
                          Case{&WindowAnimator::ZoomOut, 200, 20, 55}}) {
        MoveWindow(m_window, 100, 100, 80, 60, FALSE);
        ASSERT_TRUE(m_animator.Attach(m_window, m_picture.Dc(), c.base));
        std::int32_t counter = 0;
        std::int32_t phase = 0;
        std::vector<Tick> ticks;
        for (int i = 0; i < 100; ++i) {
            const bool done = (m_animator.*c.step)(counter, phase);
            const RECT r = Rect();
            // The picture covers c more pixels on every side of the window's place.
            const int grown = 100 - r.left;
            EXPECT_EQ(r.top, 100 - grown);
            EXPECT_EQ(r.right - r.left, 80 + 2 * grown);
            EXPECT_EQ(r.bottom - r.top, 60 + 2 * grown);
            ticks.push_back({grown, phase, Alpha()});
            if (done) break;
        }
        ASSERT_EQ(ticks.size(), c.ticks);
        // The tenth call (index 9) reaches the full ten-pixel growth with phase already 2. The
        // remaining ticks shrink the window back to its place.
        EXPECT_EQ(ticks[9].c, 10);
        EXPECT_EQ(ticks[9].phase, 2);
        EXPECT_EQ(ticks.back().c, 0);
        EXPECT_EQ(ticks.back().alpha, c.end_alpha);
        EXPECT_EQ(counter, 0);
        EXPECT_EQ(phase, 2);
        // k = c / 2 is kept fractional: at c = 1 the alpha is base x 0.5 / 10, not 0.
        const int share = static_cast<int>(c.base * 0.5 / 10);
        EXPECT_EQ(ticks[0].alpha, c.step == &WindowAnimator::ZoomIn ? share : static_cast<int>(255 - c.base * 0.05));
        // Halfway (c = 10, k = 5) the alpha is half the base (in) or 255 less half (out).
        EXPECT_EQ(ticks[9].alpha,
                  c.step == &WindowAnimator::ZoomIn ? c.base / 2 : static_cast<int>(255 - c.base / 2.0));
    }
}

TEST_F(WindowAnimatorTest, TheSnapshotIsTakenOnceAtAttach) {
    ASSERT_TRUE(m_animator.Attach(m_window, m_picture.Dc()));
    // The window's picture changes after the snapshot: the animation does not see it.
    GpGraphics* graphics = nullptr;
    GdipCreateFromHDC(m_picture.Dc(), &graphics);
    GdipGraphicsClear(graphics, 0xFF00FF00);
    GdipDeleteGraphics(graphics);

    // Counter 120 steps to 130, a partly transparent frame, so the colour checks allow the
    // kRoundTrip error.
    std::int32_t counter = 120;
    m_animator.FadeIn(counter);
    orvo::testing::Pixels shown = orvo::testing::PresentedPixels(m_window);
    ASSERT_EQ(shown.width, 80);
    orvo::testing::SaveForLooking(shown, "animator-fade");
    // The picture was cleared to green, yet red still shows at (5,5) and blue at (50,40). The
    // frames therefore come from the copy taken at Attach.
    EXPECT_TRUE(orvo::testing::NearRgb(shown.Straight(5, 5), 0xE02020, kRoundTrip));
    EXPECT_TRUE(orvo::testing::NearRgb(shown.Straight(50, 40), 0x2040C0, kRoundTrip));

    // A zoom frame: the snapshot stretched over the grown area.
    std::int32_t c = 0;
    std::int32_t phase = 0;
    // Six ZoomIn ticks grow the window by 6 pixels on each side, to 80 + 12 = 92 by 60 + 12 = 72.
    // The stretched red corner still covers (2,2).
    for (int i = 0; i < 6; ++i) m_animator.ZoomIn(c, phase);
    shown = orvo::testing::PresentedPixels(m_window);
    orvo::testing::SaveForLooking(shown, "animator-zoom");
    ASSERT_EQ(shown.width, 92);
    ASSERT_EQ(shown.height, 72);
    EXPECT_TRUE(orvo::testing::NearRgb(shown.Straight(2, 2), 0xE02020, kRoundTrip));
    EXPECT_TRUE(orvo::testing::NearRgb(shown.Straight(90, 70), 0x2040C0, kRoundTrip));

    // Detach clears the window, the snapshot DC and the remembered rectangle.
    m_animator.Detach();
    EXPECT_EQ(m_animator.Window(), nullptr);
    EXPECT_EQ(m_animator.SnapshotDc(), nullptr);
    EXPECT_EQ(m_animator.WindowRect(), RectRecord{});
}

TEST_F(WindowAnimatorTest, AWindowThatIsNotLayeredStillCountsToTheEnd) {
    // Clearing the extended style removes WS_EX_LAYERED. The fade still counts through all its
    // ticks.
    SetWindowLongW(m_window, GWL_EXSTYLE, 0);
    ASSERT_TRUE(m_animator.Attach(m_window, m_picture.Dc()));
    std::int32_t counter = 0;
    // ticks starts at 1 because the loop body never counts the final call, the one that returns
    // true.
    int ticks = 1;
    while (!m_animator.FadeOut(counter)) ++ticks;
    EXPECT_EQ(ticks, 26);
}

}  // namespace
