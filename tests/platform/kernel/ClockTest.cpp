/*
 * Tests the switchable tick source: a manual clock whose time moves only through Advance or Sleep
 * and tells registered listeners of each move, and a real clock that ignores Advance.
 */
#include "platform/kernel/Clock.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(Clock, ManualClockMovesOnlyWhenAdvanced) {
    orvo::clock::UseManual(5000);
    std::atomic<int> calls = 0;
    const int id = orvo::clock::AddListener([&] { ++calls; });
    EXPECT_EQ(GetTickCount(), 5000u);
    orvo::clock::Advance(250);
    EXPECT_EQ(GetTickCount64(), 5250u);
    Sleep(30);  // advances the manual clock instead of waiting
    EXPECT_EQ(GetTickCount(), 5280u);
    // The listener ran once for Advance(250) and once for Sleep(30), giving 5000 + 250 + 30 =
    // 5280.
    EXPECT_EQ(calls.load(), 2);
    orvo::clock::RemoveListener(id);
    orvo::clock::Advance(1);
    EXPECT_EQ(calls.load(), 2);
    orvo::clock::UseReal();
    orvo::clock::Advance(100000);  // ignored on the real clock
    EXPECT_LT(GetTickCount64(), 100000u);
}

TEST(Clock, WallTimeIsPlausible) {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_GE(st.wYear, 2024);
    EXPECT_GE(st.wMonth, 1);
    EXPECT_LE(st.wMonth, 12);
}

}  // namespace
