// ToggleSwitch: clicks and SetState start slides of 2 pixels per 30 ms tick, the state flips at the
// start, and the owner reads it on the click event.
#include "controls/ToggleSwitch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ControlsTestEnv.h"
#include "controls/ControlGeometry.h"
#include "controls/ControlTimers.h"
#include "framework/ControlCode.h"
#include "framework/HandleOps.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

using orvo::testing::AdvanceAndPump;
using orvo::testing::Pixels;

namespace {

constexpr ARGB kOn = 0xFFFD9E66;
constexpr ARGB kHoverOn = 0xFF66D8D8;

// Counts Draw calls so a test can tell whether a tick or a mouse code repainted the switch; the
// destructor calls Destroy while the overriding Draw still belongs to the object.
class CountingSwitch : public ToggleSwitch {
  public:
    ~CountingSwitch() override { Destroy(); }
    void Draw(GpGraphics* graphics) override {
        ++draws;
        ToggleSwitch::Draw(graphics);
    }
    int draws = 0;
};

// Stays -1 until ReadStateOnClick sees a click while g_switch is set.
std::int32_t g_state_on_click = -1;
ToggleSwitch* g_switch = nullptr;
// Event callback that records the switch's state the moment the click event arrives, so the test
// sees what an owner would read.
std::int32_t ReadStateOnClick(HWND, ObjectHandle, std::int32_t event, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t, std::int32_t) {
    // SetState with no argument returns the current state without changing it, as the later checks
    // of it show.
    if (AsViewEvent(event) == ViewEvent::Click && g_switch) g_state_on_click = g_switch->SetState();
    return 0;
}

class ToggleSwitchTest : public orvo::test::HostWindowTest {
  protected:
    ToggleSwitchTest() : HostWindowTest(200, 120) {}

    // A click as the window routes it: release (the hook flips the state), then the click event.
    void Click(ToggleSwitch& control) {
        // A point well inside the 60 by 40 switch.
        const LPARAM point = orvo::controls::PackPoint({20, 15});
        SendControlCode(control.GetHandle(), kCodeLeftDown, point, 0);
        SendControlCode(control.GetHandle(), kCodeLeftUp, point, 0);
        // The click code goes last, so the callback runs after the release has already flipped the
        // state.
        SendControlCode(control.GetHandle(), kCodeClick, point, 0);
    }
    // Keys of the timers in the shared table that this control owns; an empty result means no
    // slide is running.
    static std::vector<std::int32_t> Timers(const Control& control) {
        std::vector<std::int32_t> keys;
        for (const ControlTimerRecord& record : ControlTimerTable) {
            if (record.owner == control.GetHandle()) keys.push_back(record.key);
        }
        return keys;
    }
    // Moves the clock by one step interval and pumps, so each call fires a running slide timer
    // exactly once.
    static void Tick() { AdvanceAndPump(kSwitchStepMs); }
};

}  // namespace

TEST_F(ToggleSwitchTest, ClickingAnOffSwitchSlidesItOnInThirteenStepsAndOneStop) {
    CountingSwitch toggle;
    // Initial state 0 and std::nullopt for the animation flag; the slide that follows shows that
    // nullopt animates.
    ASSERT_TRUE(toggle.Create(window.Handle(), RectRecord{10, 70, 60, 40}, 0, std::nullopt, kOn, kHoverOn));
    EXPECT_FALSE(toggle.Focusable());
    EXPECT_EQ(toggle.KnobOffset(), 0);
    g_switch = &toggle;
    toggle.SetEventCallback(&ReadStateOnClick);
    Click(toggle);
    g_switch = nullptr;
    EXPECT_EQ(g_state_on_click, 1) << "the owner reads the new state on the click";
    EXPECT_EQ(Timers(toggle), (std::vector<std::int32_t>{kSwitchTowardsOnKey}));

    // The state stays 1 and no second timer appears, so the click was dropped rather than kept for
    // after the slide.
    Click(toggle);  // ignored while sliding, and not queued
    EXPECT_EQ(toggle.SetState(), 1);
    // Each tick moves the knob 2 pixels and repaints once; after step 5 the offset is 10, after
    // step 13 it is 26.
    for (int step = 1; step <= 13; ++step) {
        const int draws = toggle.draws;
        Tick();
        EXPECT_EQ(toggle.KnobOffset(), 2 * step);
        EXPECT_EQ(toggle.draws, draws + 1);
    }
    EXPECT_EQ(Timers(toggle).size(), 1u);
    // The fourteenth tick leaves the knob at kSwitchTravel and removes the timer.
    Tick();
    EXPECT_EQ(toggle.KnobOffset(), kSwitchTravel);
    EXPECT_TRUE(Timers(toggle).empty()) << "the stopping tick";

    Click(toggle);
    EXPECT_EQ(toggle.SetState(), 0);
    EXPECT_EQ(Timers(toggle), (std::vector<std::int32_t>{kSwitchTowardsOffKey}));
    // The way back takes the same 13 moving ticks plus the stopping one.
    for (int step = 0; step < 14; ++step) Tick();
    EXPECT_EQ(toggle.KnobOffset(), 0);
    EXPECT_TRUE(Timers(toggle).empty());
}

TEST_F(ToggleSwitchTest, WithoutAnimationThePillJumpsOnTheFirstTick) {
    ToggleSwitch toggle;
    // With animation off and initial state 1, Create already places the knob at kSwitchTravel.
    ASSERT_TRUE(toggle.Create(window.Handle(), RectRecord{10, 70, 60, 40}, 1, false, kOn, kHoverOn));
    EXPECT_EQ(toggle.KnobOffset(), kSwitchTravel);
    EXPECT_EQ(toggle.SetState(0), 0);
    Tick();
    EXPECT_EQ(toggle.KnobOffset(), 0);
    // The knob has jumped, but the timer lingers until the next tick ends it.
    EXPECT_FALSE(Timers(toggle).empty());
    Tick();
    EXPECT_TRUE(Timers(toggle).empty());
}

TEST_F(ToggleSwitchTest, SetStateWithTheCurrentStateOnlyResetsTheMouseState) {
    CountingSwitch toggle;
    ASSERT_TRUE(toggle.Create(window.Handle(), RectRecord{10, 70, 60, 40}, 1, true, kOn, kHoverOn));
    // Mouse state 1 is hover; 2 is pressed.
    SendControlCode(toggle.GetHandle(), kCodeMouseEnter, 0, 0);
    EXPECT_EQ(toggle.MouseState(), 1);
    const int draws = toggle.draws;
    EXPECT_EQ(toggle.SetState(1), 1);
    EXPECT_EQ(toggle.MouseState(), 0);
    EXPECT_EQ(toggle.draws, draws) << "without a repaint";
    EXPECT_TRUE(Timers(toggle).empty());
    // Data with no argument reads 0 on a new switch; Data(9) stores 9 and returns it.
    EXPECT_EQ(toggle.Data(), 0);
    EXPECT_EQ(toggle.Data(9), 9);
}

TEST_F(ToggleSwitchTest, PointerAndPressDuringASlide) {
    CountingSwitch toggle;
    ASSERT_TRUE(toggle.Create(window.Handle(), RectRecord{10, 70, 60, 40}, 0, true, kOn, kHoverOn));
    // Two ticks put the knob at 4 pixels, well short of its end, so the codes below arrive
    // mid-slide.
    toggle.SetState(1);
    Tick();
    Tick();
    const int draws = toggle.draws;
    SendControlCode(toggle.GetHandle(), kCodeMouseEnter, 0, 0);
    EXPECT_EQ(toggle.MouseState(), 0) << "entering during a slide changes nothing";
    SendControlCode(toggle.GetHandle(), kCodeLeftDown, 0, 0);
    EXPECT_EQ(toggle.MouseState(), 2);
    EXPECT_EQ(toggle.draws, draws) << "a press during a slide does not repaint";
    Tick();
    // Pressed while on: the pill is drawn at its end in the pressed colour.
    EXPECT_EQ(orvo::test::Straight(Buffer(toggle).At(26 + 16, 15)), 0xFF11DFA1u);
}

TEST_F(ToggleSwitchTest, TheDrawingFollowsTheTable) {
    ToggleSwitch toggle;
    ASSERT_TRUE(toggle.Create(window.Handle(), RectRecord{10, 70, 60, 40}, 0, true, kOn, kHoverOn));
    // Samples row 4 at x, where the pill drawn at knob offset n shows at x = n + 16.
    const auto pill = [&](int x) { return orvo::test::Straight(Buffer(toggle).At(x, 4)); };
    EXPECT_EQ(pill(16), 0xFF808080u) << "off at rest: a grey pill at 0";
    SendControlCode(toggle.GetHandle(), kCodeMouseEnter, 0, 0);
    Pixels pixels = Buffer(toggle);
    orvo::test::Look(pixels, "switch-off-hover");
    EXPECT_EQ(orvo::test::Straight(pixels.At(16, 4)), 0xFF11DFA1u);
    // Allows 60 per channel of slack around white for the ring's edge.
    EXPECT_TRUE(orvo::test::Near(orvo::test::Straight(pixels.At(2, 16)), 0xFFFFFFFF, 60)) << "the ring";
    SendControlCode(toggle.GetHandle(), kCodeMouseLeave, 0, 0);
    toggle.SetState(1);
    // Five ticks leave the knob at 10, so the pill is read at 26.
    for (int step = 0; step < 5; ++step) Tick();
    EXPECT_EQ(pill(10 + 16), kOn) << "sliding on: the on colour at the offset";
    for (int step = 0; step < 9; ++step) Tick();
    EXPECT_EQ(pill(26 + 16), kOn);
    // At the end of travel, hover and press now repaint at once.
    SendControlCode(toggle.GetHandle(), kCodeMouseEnter, 0, 0);
    EXPECT_EQ(pill(26 + 16), kHoverOn);
    SendControlCode(toggle.GetHandle(), kCodeLeftDown, 0, 0);
    EXPECT_EQ(pill(26 + 16), 0xFF11DFA1u);
}

TEST_F(ToggleSwitchTest, DestroyEndsTheSlide) {
    CountingSwitch toggle;
    ASSERT_TRUE(toggle.Create(window.Handle(), RectRecord{10, 70, 60, 40}, 0, true, kOn, kHoverOn));
    toggle.SetState(1);
    Tick();
    // Destroy removes the slide timer, so the later ticks draw nothing, and it leaves the text
    // font null.
    toggle.Destroy();
    EXPECT_TRUE(Timers(toggle).empty());
    const int draws = toggle.draws;
    for (int step = 0; step < 5; ++step) Tick();
    EXPECT_EQ(toggle.draws, draws);
    EXPECT_EQ(toggle.TextFont().font, nullptr);
}
