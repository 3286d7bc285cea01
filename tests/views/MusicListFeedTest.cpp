// Rows from other threads: a worker hands 50,000 rows to the song list and 50,000 song references to
// the group list through feeds while this thread pumps and answers input; rows arrive complete, in
// order, and a newer load or a Clear drops an older load's late batches.
#include "views/MusicListFeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

#include "ViewsTestEnv.h"
#include "framework/UiTaskQueue.h"
#include "library/GroupTableName.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"
#include "views/MusicListView.h"

namespace hooks = orvo::testing;

namespace {

MusicListItem Item(std::string title, std::int32_t id = 0, std::string path = {}) {
    return MusicListItem{.song = SongEntry{.id = id, .title = std::move(title), .path = std::move(path)}};
}

class MusicListFeedTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartViewsForTests(); }
    void SetUp() override {
        ASSERT_TRUE(UiTaskQueue::Attach());
        orvo::test::CreateHostWindow(window, 600, 400);
        ASSERT_TRUE(songs.Create(window.Handle(), 0, 0, 520, 250, true, false, 40, MusicListMode::Songs));
        ASSERT_TRUE(groups.Create(window.Handle(), 530, 0, 60, 145, true, false, 30, MusicListMode::Groups));
    }
    void TearDown() override { UiTaskQueue::Detach(); }

    // Pumps this thread's messages until done() or a deadline of several seconds; between rounds the
    // pointer moves over the song list, and each move that found rows there is counted.
    template <typename Pred>
    bool PumpUntil(Pred done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        MSG msg{};
        int x = 10;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            hooks::MouseMove(window.Hwnd(), x, 15);
            x = x == 10 ? 11 : 10;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&msg);
                if (msg.message == WM_MOUSEMOVE && songs.Count() > 0 && songs.Count() < 50000) ++moves_while_loading;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    SkinWindow window;
    MusicListView songs;
    MusicListView groups;
    int moves_while_loading = 0;
};

TEST_F(MusicListFeedTest, FiftyThousandRowsAndReferencesArriveInOrderWhileInputIsAnswered) {
    const std::string table = GroupTableName("g", kGroupNameKey);
    groups.AddItem(table);
    groups.Update();
    MusicListFeed song_feed = songs.BeginLoad();
    MusicListFeed ref_feed = groups.BeginLoad();
    std::atomic<bool> finished{false};
    // Halfway, the filler hands what it has and stops until this thread has answered a pointer move
    // with those rows in the list (or a bound passes), so the input is answered while the load is under
    // way however the threads are scheduled.
    std::binary_semaphore halfway_answered{0};
    std::thread worker([&] {
        for (int i = 1; i <= 50000; ++i) {
            const std::string n = std::to_string(i);
            song_feed.AddRow(Item("t" + n, i, "/m/" + n + ".mp3"));
            ref_feed.AddSongRef(1, "/m/" + n + ".mp3", i, i % 10 == 0 ? 5 : 0);
            if (i == 25000) {
                song_feed.Flush();
                ref_feed.Flush();
                (void)halfway_answered.try_acquire_for(std::chrono::seconds(20));
            }
        }
        song_feed.Flush();
        ref_feed.Flush();
        finished = true;
    });
    const bool answered = PumpUntil([&] { return moves_while_loading > 0; });
    halfway_answered.release();
    const bool done = PumpUntil([&] { return finished && songs.Count() == 50000 && groups.TotalSongRefs() == 50000; });
    worker.join();
    EXPECT_TRUE(answered) << "input was handled between batches";
    ASSERT_TRUE(done);
    for (int i = 1; i <= 50000; i += 4999) {
        EXPECT_EQ(songs.GetValue(i, "id"), i);
        EXPECT_EQ(songs.GetText(i, "path"), "/m/" + std::to_string(i) + ".mp3");
    }
    EXPECT_EQ(songs.RowRect(50000).y, 49999.0f * 40) << "laid out";
    EXPECT_EQ(groups.SongRefCount(1), 50000);
    EXPECT_EQ(groups.LikedSongRefs(), 5000);
    EXPECT_TRUE(groups.HasSongPath("/m/777.mp3"));
    EXPECT_EQ(songs.GetHoverRow(), 1) << "the moves reached the list";
}

TEST_F(MusicListFeedTest, ANewerLoadOrAClearDropsTheLateBatchesOfAnOlderOne) {
    MusicListFeed old_load = songs.BeginLoad();
    MusicListFeed new_load = songs.BeginLoad();
    std::thread worker([&] {
        old_load.AddRow(Item("old"));
        old_load.Flush();
        new_load.AddRow(Item("new"));
        new_load.Flush();
    });
    worker.join();
    ASSERT_TRUE(PumpUntil([] { return UiTaskQueue::PendingCount() == 0; }));
    ASSERT_EQ(songs.Count(), 1);
    EXPECT_EQ(songs.GetTitle(1), "new");

    MusicListFeed cleared = songs.BeginLoad();
    cleared.AddRow(Item("late"));
    songs.Clear();
    cleared.Flush();
    ASSERT_TRUE(PumpUntil([] { return UiTaskQueue::PendingCount() == 0; }));
    EXPECT_EQ(songs.Count(), 0);

    // A group row added through a feed is deciphered like AddItem's.
    MusicListFeed group_load = groups.BeginLoad();
    group_load.AddRow(Item(GroupTableName("rock", kGroupNameKey)));
    group_load.Flush();
    ASSERT_TRUE(PumpUntil([this] { return groups.Count() == 1; }));
    EXPECT_EQ(groups.GetTitle(1), "rock");

    // A list that is gone takes nothing.
    auto gone = std::make_unique<MusicListView>();
    ASSERT_TRUE(gone->Create(window.Handle(), 0, 260, 100, 100, true, false, 40, MusicListMode::Queue));
    MusicListFeed orphan = gone->BeginLoad();
    orphan.AddRow(Item("x"));
    gone.reset();
    orphan.Flush();
    ASSERT_TRUE(PumpUntil([] { return UiTaskQueue::PendingCount() == 0; }));
}

}  // namespace
