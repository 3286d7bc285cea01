/*
 * Tests that UiTaskQueue runs tasks posted from any thread on the thread that called Attach, in
 * each poster's order. It also checks that tasks posted before Attach are held until Attach, and
 * that any loop pumping this thread's messages drains the queue. The fixture starts the toolkit
 * once per suite and detaches after every test. PumpUntil dispatches this thread's messages,
 * because the tasks run only when their wake-up message is delivered.
 */
#include "framework/UiTaskQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "FrameworkTestEnv.h"
#include "platform/kernel/Threads.h"
#include "platform/win/User.h"

namespace {

class UiTaskQueueTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
    // Detaching after each test lets the next one post before Attach and see its task held rather
    // than run.
    void TearDown() override { UiTaskQueue::Detach(); }

    // Pumps this thread's messages until done() or a deadline of several seconds.
    template <typename Pred>
    static bool PumpUntil(Pred done) {
        // The ten-second bound makes a lost wake-up fail the assertion through a false return
        // instead of hanging the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        MSG msg{};
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            // The short sleep keeps the loop from spinning at full speed between checks.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(UiTaskQueueTest, TasksFromManyThreadsRunOnTheUiThreadInEachThreadsOrder) {
    ASSERT_TRUE(UiTaskQueue::Attach());
    const DWORD ui = GetCurrentThreadId();
    constexpr int kThreads = 4;
    constexpr int kTasks = 200;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> off_thread{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kTasks; ++i) {
                // t and i are captured by value. seen[t] is written only inside the task, and
                // off_thread counts any run that happens away from the UI thread.
                UiTaskQueue::Post([&, t, i] {
                    if (GetCurrentThreadId() != ui) ++off_thread;
                    seen[t].push_back(i);
                });
            }
        });
    }
    for (auto& w : workers) w.join();
    // Joining the workers does not run anything. The 4 x 200 = 800 tasks run only while this
    // thread pumps, so the test pumps until nothing is pending.
    ASSERT_TRUE(PumpUntil([&] { return UiTaskQueue::PendingCount() == 0; }));
    EXPECT_EQ(off_thread.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kTasks));
        for (int i = 0; i < kTasks; ++i) EXPECT_EQ(seen[t][i], i);
    }
}

TEST_F(UiTaskQueueTest, TasksPostedBeforeAttachWaitAndRunAfterIt) {
    std::vector<int> order;
    std::thread([&] { UiTaskQueue::Post([&] { order.push_back(1); }); }).join();
    // TearDown detached the queue, so the task posted here is counted as pending instead of
    // running.
    EXPECT_EQ(UiTaskQueue::PendingCount(), 1u);
    ASSERT_TRUE(UiTaskQueue::Attach());
    // Run on the UI thread keeps the order behind what is pending.
    UiTaskQueue::Run([&] { order.push_back(2); });
    ASSERT_TRUE(PumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // With nothing pending, Run on the UI thread is immediate; a task may post more.
    UiTaskQueue::Run([&] {
        order.push_back(3);
        UiTaskQueue::Post([&] { order.push_back(4); });
    });
    // The check needs no pumping, so this Run executed at once. The Post inside it stays pending
    // until RunPending drains it and returns the number of tasks it ran.
    EXPECT_EQ(order.back(), 3);
    EXPECT_EQ(UiTaskQueue::RunPending(), 1u);
    EXPECT_EQ(order.back(), 4);
}

TEST_F(UiTaskQueueTest, TasksRunInsideANestedLoop) {
    ASSERT_TRUE(UiTaskQueue::Attach());
    bool ran = false;
    // The task is posted from another thread after Attach, so it waits for PumpUntil's PeekMessage
    // and DispatchMessage to deliver the wake-up.
    std::thread([&] { UiTaskQueue::Post([&] { ran = true; }); }).join();
    // A nested GetMessage-style loop (a modal move, a fade) dispatches the wake-up like any message.
    ASSERT_TRUE(PumpUntil([&] { return ran; }));
}

}  // namespace
