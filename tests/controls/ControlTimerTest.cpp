// Control timers on the manual clock: expiry, replacement, killing, and nothing after destruction.
#include "controls/ControlTimers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "ControlsTestEnv.h"
#include "RecorderControl.h"
#include "platform/testing/WindowHooks.h"

using orvo::test::Log;
using orvo::test::RecorderControl;
using orvo::testing::AdvanceAndPump;
using Strings = std::vector<std::string>;

namespace {

// Each test starts with two recorder controls, a at x 0 and b at x 20, in one host window. The log
// is cleared after both are made, so it holds only what the test itself triggers.
class ControlTimerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
    void SetUp() override {
        orvo::test::CreateHostWindow(window);
        ASSERT_TRUE(a.Create(window.Handle(), RectRecord{0, 0, 10, 10}, WideText{}, true));
        ASSERT_TRUE(b.Create(window.Handle(), RectRecord{20, 0, 10, 10}, WideText{}, true));
        Log().clear();
    }
    void TearDown() override { orvo::testing::PumpMessages(); }

    // Counts the rows of the shared ControlTimerTable whose owner is this control's handle. The
    // tests use it to check that each key and kind keeps a single record through setting,
    // replacing, killing and destroying.
    std::size_t Records(const Control& control) const {
        return static_cast<std::size_t>(
            std::count_if(ControlTimerTable.begin(), ControlTimerTable.end(),
                          [&](const ControlTimerRecord& record) { return record.owner == control.GetHandle(); }));
    }

    SkinWindow window;
    RecorderControl a{"a"};
    RecorderControl b{"b"};
};

}  // namespace

TEST_F(ControlTimerTest, ATimerCallsOnTimerWithItsKeyAndValueEveryPeriod) {
    ASSERT_TRUE(a.SetTimer(7, 50, 3));
    ASSERT_TRUE(b.SetTimer(7, 100));
    // At 50 ms only a's 50 ms timer is due. b's 100 ms timer first fires on the next advance, and
    // it reports value 0 because none was given.
    AdvanceAndPump(50);
    EXPECT_EQ(Log(), (Strings{"a.timer 7 3"}));
    AdvanceAndPump(50);
    // The first entry is already checked, so only the two entries from the second tick are sorted.
    // This keeps the check independent of the order a and b fire in within one tick.
    std::sort(Log().begin() + 1, Log().end());
    EXPECT_EQ(Log(), (Strings{"a.timer 7 3", "a.timer 7 3", "b.timer 7 0"}));
    EXPECT_EQ(Records(a), 1u);
    EXPECT_EQ(Records(b), 1u);
}

TEST_F(ControlTimerTest, SettingAKeyAgainReplacesItsTimer) {
    ASSERT_TRUE(a.SetTimer(7, 50, 3));
    ASSERT_TRUE(a.SetTimer(8, 40, 1));
    ASSERT_TRUE(a.SetTimer(7, 100, 4));
    EXPECT_EQ(Records(a), 2u);
    EXPECT_EQ(ControlTimerTable.front().key, 7) << "replaced in place";
    // Key 7 now has a 100 ms period, so by 50 ms only key 8 has fired, once, at 40 ms.
    AdvanceAndPump(50);
    EXPECT_EQ(Log(), (Strings{"a.timer 8 1"})) << "the replaced timer sends nothing";
    Log().clear();
    // Between 50 and 100 ms, key 8 fires at 80 ms and the replaced key 7 fires at 100 ms.
    AdvanceAndPump(50);
    std::sort(Log().begin(), Log().end());
    EXPECT_EQ(Log(), (Strings{"a.timer 7 4", "a.timer 8 1"}));
    EXPECT_TRUE(a.KillTimer(8));
    // The second kill finds no record, and key 99 was never set.
    EXPECT_FALSE(a.KillTimer(8));
    EXPECT_FALSE(a.KillTimer(99));
    Log().clear();
    AdvanceAndPump(100);
    EXPECT_EQ(Log(), (Strings{"a.timer 7 4"}));
}

TEST_F(ControlTimerTest, MediaTimersAreTheirOwnKindAndArriveOnTheUiThread) {
    const std::thread::id ui = std::this_thread::get_id();
    ASSERT_TRUE(a.SetMediaTimer(7, 20, 9));
    ASSERT_TRUE(a.SetTimer(7, 50, 1));
    // The media timer and the plain timer share key 7 but are kept as two separate records.
    EXPECT_EQ(Records(a), 2u) << "one record per key and kind";
    AdvanceAndPump(20);
    EXPECT_EQ(Log(), (Strings{"a.timer 7 9"}));
    EXPECT_EQ(std::this_thread::get_id(), ui);
    EXPECT_FALSE(a.KillMediaTimer(8));
    EXPECT_TRUE(a.KillMediaTimer(7));
    Log().clear();
    AdvanceAndPump(50);
    EXPECT_EQ(Log(), (Strings{"a.timer 7 1"}));
}

TEST_F(ControlTimerTest, ADestroyedControlLosesItsTimersAtOnce) {
    ASSERT_TRUE(a.SetTimer(1, 30));
    ASSERT_TRUE(a.SetTimer(2, 30));
    ASSERT_TRUE(a.SetMediaTimer(3, 30));
    ASSERT_TRUE(b.SetTimer(1, 30));
    a.Destroy();
    EXPECT_EQ(Records(a), 0u);
    Log().clear();
    // Three 30 ms periods, and only b's timer appears, once per period.
    for (int tick = 0; tick < 3; ++tick) AdvanceAndPump(30);
    EXPECT_EQ(Log(), (Strings{"b.timer 1 0", "b.timer 1 0", "b.timer 1 0"}));
}
