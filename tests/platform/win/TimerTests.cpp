#include <chrono>
#include <thread>

#include "WinTestSupport.h"
#include "platform/testing/ThreadWait.h"

namespace orvo::wintest {
namespace {

using namespace orvo::testing;

class TimerTest : public WinTest {};

struct ThreadTimerLog {
    static std::vector<std::pair<HWND, UINT_PTR>>& Calls() {
        static std::vector<std::pair<HWND, UINT_PTR>> calls;
        return calls;
    }
    static void Proc(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
        EXPECT_EQ(msg, WM_TIMER);
        Calls().push_back({hwnd, id});
    }
};

TEST_F(TimerTest, WindowTimerTicksEveryPeriodAndSameIdRestarts) {
    HWND hwnd = Make();
    SetTimer(hwnd, 203, 30, nullptr);
    EXPECT_EQ(AdvanceAndPump(29), 0);
    AdvanceAndPump(1);
    EXPECT_EQ(Count(hwnd, WM_TIMER), 1);
    AdvanceAndPump(20);
    SetTimer(hwnd, 203, 30, nullptr);  // replaces and restarts: nothing at the old due time
    AdvanceAndPump(10);
    EXPECT_EQ(Count(hwnd, WM_TIMER), 1);
    AdvanceAndPump(20);
    EXPECT_EQ(Count(hwnd, WM_TIMER), 2);
    // Ids are full pointer-sized values (caption fades use 301 + 65536 * n).
    const UINT_PTR fade = 301 + 65536 * 2;
    EXPECT_EQ(SetTimer(hwnd, fade, 5, nullptr), fade);
    Log().clear();
    AdvanceAndPump(10);  // 5 ms is raised to 10 ms
    ASSERT_EQ(Count(hwnd, WM_TIMER), 1);
    EXPECT_EQ(Messages(hwnd, {WM_TIMER}).size(), 1u);
    EXPECT_EQ(Log().back().wp, fade);
    EXPECT_TRUE(KillTimer(hwnd, fade));
    EXPECT_FALSE(KillTimer(hwnd, fade));
}

TEST_F(TimerTest, TimersAreLowPriorityAndCoalesced) {
    HWND hwnd = Make();
    SetTimer(hwnd, 1, 10, nullptr);
    orvo::clock::Advance(1000);  // a hundred periods: still one pending WM_TIMER
    PostMessageW(hwnd, WM_USER, 0, 0);
    PumpMessages();
    EXPECT_EQ(Messages(hwnd, {WM_USER, WM_TIMER}), (std::vector<UINT>{WM_USER, WM_TIMER}));
    // The next one is due a period later, not at once.
    EXPECT_EQ(AdvanceAndPump(9), 0);
    AdvanceAndPump(1);
    EXPECT_EQ(Count(hwnd, WM_TIMER), 2);
}

TEST_F(TimerTest, ThreadTimersGetFreshIdsAndCallTheirProcedure) {
    ThreadTimerLog::Calls().clear();
    const UINT_PTR a = SetTimer(nullptr, 0, 30, ThreadTimerLog::Proc);
    const UINT_PTR b = SetTimer(nullptr, 0, 0, ThreadTimerLog::Proc);  // 0 becomes 10 ms
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    AdvanceAndPump(10);
    AdvanceAndPump(10);
    AdvanceAndPump(10);
    int a_calls = 0, b_calls = 0;
    for (auto [hwnd, id] : ThreadTimerLog::Calls()) {
        EXPECT_EQ(hwnd, nullptr);
        a_calls += id == a;
        b_calls += id == b;
    }
    EXPECT_EQ(a_calls, 1);
    EXPECT_EQ(b_calls, 3);
    EXPECT_TRUE(KillTimer(nullptr, a));
    EXPECT_TRUE(KillTimer(nullptr, b));
    EXPECT_EQ(AdvanceAndPump(100), 0);
}

UINT_PTR s_self = 0;
int s_self_ticks = 0;
UINT_PTR s_replacement = 0;
void KillsItself(HWND, UINT, UINT_PTR id, DWORD) {
    if (++s_self_ticks == 3) {
        EXPECT_TRUE(KillTimer(nullptr, id));
        s_replacement = SetTimer(nullptr, 0, 50, ThreadTimerLog::Proc);
    }
}

TEST_F(TimerTest, KillTimerFromInsideItsOwnProcedure) {
    ThreadTimerLog::Calls().clear();
    s_self_ticks = 0;
    s_self = SetTimer(nullptr, 0, 10, KillsItself);
    for (int i = 0; i < 10; ++i) AdvanceAndPump(10);
    EXPECT_EQ(s_self_ticks, 3);
    ASSERT_NE(s_replacement, 0u);
    EXPECT_NE(s_replacement, s_self);
    EXPECT_EQ(ThreadTimerLog::Calls().size(), 1u);  // the replacement ran once in the 70 ms left
    KillTimer(nullptr, s_replacement);
}

TEST_F(TimerTest, TimerOfADestroyedWindowStopsAndDestroyingInsideATickIsSafe) {
    HWND a = Make();
    HWND b = Make();
    SetTimer(a, 1, 10, nullptr);
    SetTimer(b, 1, 10, nullptr);
    SetTimer(b, 2, 10, nullptr);
    Handler() = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_TIMER && h == b) DestroyWindow(h);  // its other timer is due as well
        return std::nullopt;
    };
    AdvanceAndPump(10);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(Count(b, WM_TIMER), 1);
    EXPECT_FALSE(KillTimer(b, 2));
    DestroyWindow(a);
    Log().clear();
    EXPECT_EQ(AdvanceAndPump(50), 0);
}

int s_media_calls = 0;
std::thread::id s_media_thread;
void MediaProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    EXPECT_EQ(user, 77u);
    ++s_media_calls;
    s_media_thread = std::this_thread::get_id();
}

TEST_F(TimerTest, MultimediaTimerRunsOnTheCallingThread) {
    s_media_calls = 0;
    const MMRESULT id = timeSetEvent(25, 0, MediaProc, 77, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    AdvanceAndPump(25);
    AdvanceAndPump(25);
    EXPECT_EQ(s_media_calls, 2);
    EXPECT_EQ(s_media_thread, std::this_thread::get_id());
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
    AdvanceAndPump(100);
    EXPECT_EQ(s_media_calls, 2);
    EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_PERIODIC), 0u);

    const MMRESULT once = timeSetEvent(10, 0, MediaProc, 77, TIME_ONESHOT);
    AdvanceAndPump(10);
    AdvanceAndPump(10);
    EXPECT_EQ(s_media_calls, 3);
    EXPECT_EQ(timeKillEvent(once), MMSYSERR_INVALPARAM);
}

TEST_F(TimerTest, GetMessageWakesForATimerOnTheManualClock) {
    HWND hwnd = Make();
    SetTimer(hwnd, 5, 40, nullptr);
    // The clock moves once GetMessage sleeps for want of a message.
    std::thread advancer([waiter = orvo::testing::CurrentThreadId()] {
        EXPECT_TRUE(orvo::testing::WaitUntilThreadSleeps(waiter, std::chrono::seconds(10)));
        orvo::clock::Advance(40);
    });
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    advancer.join();
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 5u);
}

}  // namespace
}  // namespace orvo::wintest
