#include <chrono>
#include <thread>

#include "WinTestSupport.h"
#include "platform/testing/ThreadWait.h"
#include "platform/win/Timer.h"
#include "platform/win/TimerWaker.h"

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

// The ticks of a quiet timer: when each came (kernel clock) and how many beats had passed quietly.
struct QuietTickLog {
    static std::vector<std::pair<uint64_t, uint64_t>>& Ticks() {
        static std::vector<std::pair<uint64_t, uint64_t>> ticks;
        return ticks;
    }
    static void Proc(HWND, UINT, UINT_PTR id, DWORD) {
        Ticks().push_back({orvo::clock::NowMs(), orvo::win::TakeQuietBeats(id)});
    }
};

// A quiet timer keeps its beat (every 10 ms from its start) without ticking: it ticks at its
// max_beats-th beat, or at its first beat that had not begun when its waker was raised, also when the
// thread looks at its timers only later; the tick reads how many beats passed quietly, and the timer
// then ticks on as before. Times are ms after the start; the timer goes quiet after its tick at 10.
TEST_F(TimerTest, AQuietTimerTicksAtItsLastBeatOrAtTheFirstBeatAfterARaise) {
    struct Case {
        const char* what;
        uint64_t max_beats;
        int raise_at;  // -1: none
        int look_at;   // the thread retrieves nothing before (0: every ms)
        int tick_at;
        uint64_t quiet_beats;
        int next_at;  // the tick after it, on the beat
    };
    for (const Case& c : {
             Case{"no raise: the last beat", 5, -1, 0, 60, 4, 70},
             Case{"one beat at most: the next", 1, -1, 0, 20, 0, 30},
             Case{"a raise between beats: the next beat", 100, 23, 0, 30, 1, 40},
             Case{"a raise at a beat's time, before its tick: that beat", 100, 40, 0, 40, 2, 50},
             Case{"a raise after the last beat's time: that beat still", 3, 35, 0, 40, 2, 50},
             Case{"a raise looked at late: at the look, every beat counted", 100, 23, 47, 47, 2, 50},
             Case{"no raise, looked at late: at the look, every beat counted", 2, -1, 55, 55, 3, 60},
         }) {
        SCOPED_TRACE(c.what);
        QuietTickLog::Ticks().clear();
        const uint64_t start = orvo::clock::NowMs();
        const UINT_PTR id = SetTimer(nullptr, 0, 10, QuietTickLog::Proc);
        ASSERT_NE(id, 0u);
        AdvanceAndPump(10);
        ASSERT_EQ(QuietTickLog::Ticks().size(), 1u);
        const std::shared_ptr<orvo::win::TimerWaker> waker = orvo::win::QuietTimer(id, c.max_beats);
        ASSERT_NE(waker, nullptr);
        for (int at = 11; at <= c.tick_at + 10; ++at) {
            orvo::clock::Advance(1);
            if (at == c.raise_at) waker->Raise();
            if (at >= c.look_at) orvo::testing::PumpMessages();
        }
        ASSERT_EQ(QuietTickLog::Ticks().size(), 3u) << "the quiet tick and the next one";
        EXPECT_EQ(QuietTickLog::Ticks()[1].first - start, static_cast<uint64_t>(c.tick_at));
        EXPECT_EQ(QuietTickLog::Ticks()[1].second, c.quiet_beats);
        EXPECT_EQ(QuietTickLog::Ticks()[2].first - start, static_cast<uint64_t>(c.next_at)) << "ticking as before";
        EXPECT_EQ(QuietTickLog::Ticks()[2].second, 0u);
        EXPECT_EQ(orvo::win::QuietTimer(id, 1), waker) << "one waker for the timer's life";
        EXPECT_TRUE(KillTimer(nullptr, id));
        waker->Raise();  // of a killed timer: nothing
        EXPECT_EQ(AdvanceAndPump(100), 0);
    }
    EXPECT_EQ(orvo::win::QuietTimer(12345, 1), nullptr) << "no such timer";
}

// A raise from another thread while the timer's thread waits in GetMessage reaches it at the beat and
// not before; setting the timer again ends its quiet.
TEST_F(TimerTest, ARaiseFromAnotherThreadEndsAWaitAtTheBeat) {
    QuietTickLog::Ticks().clear();
    const UINT_PTR id = SetTimer(nullptr, 0, 10, QuietTickLog::Proc);
    const uint64_t start = orvo::clock::NowMs();
    const std::shared_ptr<orvo::win::TimerWaker> waker = orvo::win::QuietTimer(id, 1000);
    ASSERT_NE(waker, nullptr);
    std::thread raiser([waiter = orvo::testing::CurrentThreadId(), waker] {
        EXPECT_TRUE(orvo::testing::WaitUntilThreadSleeps(waiter, std::chrono::seconds(10)));
        orvo::clock::Advance(4);
        waker->Raise();
        // The raise wakes the thread, which finds the beat not yet come and waits again.
        EXPECT_TRUE(orvo::testing::WaitUntilThreadSleeps(waiter, std::chrono::seconds(10)));
        orvo::clock::Advance(6);
    });
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    DispatchMessageW(&m);
    raiser.join();
    ASSERT_EQ(QuietTickLog::Ticks().size(), 1u);
    EXPECT_EQ(QuietTickLog::Ticks()[0].first - start, 10u);

    EXPECT_NE(orvo::win::QuietTimer(id, 1000), nullptr);
    EXPECT_EQ(SetTimer(nullptr, id, 10, QuietTickLog::Proc), id);
    AdvanceAndPump(10);
    EXPECT_EQ(QuietTickLog::Ticks().size(), 2u) << "set again: no longer quiet";
    EXPECT_TRUE(KillTimer(nullptr, id));
}

// On the real clock a raise from another thread brings the quiet timer's tick to a thread that waits
// with no other deadline (the timer's last beat is far off).
TEST_F(TimerTest, ARaiseOnTheRealClockEndsTheWait) {
    orvo::clock::UseReal();
    QuietTickLog::Ticks().clear();
    const UINT_PTR id = SetTimer(nullptr, 0, 10, QuietTickLog::Proc);
    const std::shared_ptr<orvo::win::TimerWaker> waker = orvo::win::QuietTimer(id, 1'000'000);
    std::thread raiser([waiter = orvo::testing::CurrentThreadId(), waker] {
        EXPECT_TRUE(orvo::testing::WaitUntilThreadSleeps(waiter, std::chrono::seconds(10)));
        waker->Raise();
    });
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    raiser.join();
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(m.wParam, id);
    EXPECT_TRUE(KillTimer(nullptr, id));
    orvo::clock::UseManual(1000);
}

}  // namespace
}  // namespace orvo::wintest
