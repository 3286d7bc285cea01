// A window out of sight (minimised, or hidden) and shown again as a click on the tray icon shows it:
// its controls draw and present nothing meanwhile, their timers pause after one tick and catch up
// when it is shown, and the first picture then is the one of a twin window visible all along.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ControlsTestEnv.h"
#include "RecorderControl.h"
#include "controls/ControlTimers.h"
#include "platform/testing/WindowHooks.h"

using orvo::test::RecorderControl;
using orvo::testing::AdvanceAndPump;
using orvo::testing::PresentCount;

namespace {

constexpr std::int32_t kKey = 7;
constexpr std::uint32_t kPeriod = 50;

// A control whose timer turns its colour one step further, so that its picture tells its ticks.
class TickingControl : public RecorderControl {
  public:
    TickingControl() : RecorderControl("ticking") {}
    void OnTimer(std::int32_t key, std::int32_t) override {
        if (key != kKey) return;
        ++ticks;
        SetColour(0xFF000000u | static_cast<ARGB>((ticks * 37) % 256) << 16 | 0x40);
        Refresh();
    }
    int ticks = 0;
};

struct Sight {
    const char* name;
    int command;  // ShowWindow's: how the window goes out of sight
};

void PrintTo(const Sight& sight, std::ostream* out) {
    *out << sight.name;
}

const Sight kSights[] = {{"minimised", SW_MINIMIZE}, {"hidden", SW_HIDE}};

class OutOfSightTest : public ::testing::TestWithParam<Sight> {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
    void SetUp() override {
        for (SkinWindow* window : {&seen, &away}) orvo::test::CreateHostWindow(*window);
        for (auto [control, window] : {std::pair{&seen_control, &seen}, std::pair{&away_control, &away}}) {
            ASSERT_TRUE(control->Create(window->Handle(), RectRecord{20, 20, 60, 40}, WideText{}, false));
            control->Refresh();
            ASSERT_TRUE(control->SetTimer(kKey, kPeriod));
        }
        AdvanceAndPump(kPeriod);
    }
    void TearDown() override {
        seen_control.Destroy();
        away_control.Destroy();
        seen.Destroy();
        away.Destroy();
        orvo::testing::PumpMessages();
    }

    void PutAway() {
        ShowWindow(away.Hwnd(), GetParam().command);
        orvo::testing::PumpMessages();
    }
    // As the main window's tray-icon click does.
    void BringBack() {
        ShowWindow(away.Hwnd(), SW_SHOW);
        SendMessageW(away.Hwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
        orvo::testing::PumpMessages();
    }
    // Both windows' clock in steps of the period, so that no tick is folded into another.
    static void Periods(int count) {
        for (int n = 0; n < count; ++n) AdvanceAndPump(kPeriod);
    }
    bool AwayTimerPaused() const {
        return std::any_of(ControlTimerTable.begin(), ControlTimerTable.end(), [&](const ControlTimerRecord& record) {
            return record.owner == away_control.GetHandle() && record.paused;
        });
    }

    SkinWindow seen;
    SkinWindow away;
    TickingControl seen_control;
    TickingControl away_control;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Sights, OutOfSightTest, ::testing::ValuesIn(kSights),
                         [](const ::testing::TestParamInfo<Sight>& sight) { return std::string(sight.param.name); });

TEST_P(OutOfSightTest, NothingIsDrawnOrPresentedAndTheTimerPausesAfterOneTick) {
    PutAway();
    Periods(1);  // the tick that finds the window out of sight
    ASSERT_TRUE(AwayTimerPaused());
    const int draws = away_control.Draws();
    const int ticks = away_control.ticks;
    const std::uint64_t presents = PresentCount(away.Hwnd());
    const orvo::testing::Pixels composed = orvo::test::Composed(away);

    Periods(20);
    away_control.Refresh();
    away_control.SetText(WideText{});

    EXPECT_EQ(away_control.Draws(), draws);
    EXPECT_EQ(away_control.ticks, ticks) << "the paused timer wakes nothing";
    EXPECT_EQ(PresentCount(away.Hwnd()), presents);
    EXPECT_EQ(orvo::test::Composed(away).DifferenceFrom(composed), "");
    EXPECT_EQ(seen_control.ticks, ticks + 20);
}

TEST_P(OutOfSightTest, ShownAgainItCatchesUpAndShowsTheTwinsPicture) {
    Periods(3);
    PutAway();
    Periods(25);
    const int draws = away_control.Draws();
    BringBack();

    EXPECT_EQ(away_control.ticks, seen_control.ticks) << "the ticks missed are delivered at once";
    EXPECT_EQ(away_control.Draws(), draws + 1) << "one picture for all the refreshes left out";
    EXPECT_FALSE(AwayTimerPaused());
    const orvo::testing::Pixels shown = orvo::test::Presented(away);
    orvo::test::Look(shown, std::string("out-of-sight-shown-again-") + GetParam().name);
    EXPECT_EQ(shown.DifferenceFrom(orvo::test::Presented(seen)), "") << "the first picture after the showing";

    // And it goes on in step with the twin.
    Periods(4);
    EXPECT_EQ(away_control.ticks, seen_control.ticks);
    EXPECT_EQ(orvo::test::Presented(away).DifferenceFrom(orvo::test::Presented(seen)), "");
}

TEST_P(OutOfSightTest, AControlMovedToAWindowInSightResumesItsTimer) {
    PutAway();
    Periods(1);
    ASSERT_TRUE(AwayTimerPaused());
    away_control.SetParent(seen.Handle());
    EXPECT_FALSE(AwayTimerPaused());
    const int ticks = away_control.ticks;
    Periods(2);
    EXPECT_EQ(away_control.ticks, ticks + 2);
}

TEST_P(OutOfSightTest, AKilledPausedTimerStaysKilled) {
    PutAway();
    Periods(1);
    ASSERT_TRUE(AwayTimerPaused());
    EXPECT_TRUE(away_control.KillTimer(kKey));
    const int ticks = away_control.ticks;
    BringBack();
    Periods(3);
    EXPECT_EQ(away_control.ticks, ticks);
    EXPECT_FALSE(ControlHasTimer(away_control.GetHandle(), kKey));
}
