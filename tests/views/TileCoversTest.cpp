// The album grid's tile pictures apart from the grid: the decoder follows what is wanted now (the
// pictures no longer wanted are dropped before they start, the one under way is not started again), and
// the cache keeps a number of pictures, the least recently used going first.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ViewsTestEnv.h"
#include "framework/SkinResources.h"
#include "framework/UiTaskQueue.h"
#include "platform/testing/WaitUntil.h"
#include "views/TileCoverCache.h"
#include "views/TileCoverDecoder.h"

namespace {

StoredPicture Picture(const std::string& name) {
    return StoredPicture{name, 1, 1};
}

std::vector<std::string> Names(const std::vector<StoredPicture>& pictures) {
    std::vector<std::string> names;
    for (const StoredPicture& picture : pictures) names.push_back(picture.path);
    return names;
}

// A decode that notes each picture it is given and holds the first until it is let go.
class HeldDecode {
  public:
    OwnedBitmap operator()(const StoredPicture& picture) {
        std::unique_lock lock(m_mutex);
        m_started.push_back(picture);
        m_changed.notify_all();
        if (m_started.size() == 1) m_changed.wait(lock, [this] { return m_let_go; });
        return OwnedBitmap(BytesToBitmap(orvo::test::SolidBmp(4, 4, 0x3366CC), 4, 4));
    }
    void LetGo() {
        std::lock_guard lock(m_mutex);
        m_let_go = true;
        m_changed.notify_all();
    }
    std::vector<StoredPicture> Started() {
        std::lock_guard lock(m_mutex);
        return m_started;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<StoredPicture> m_started;
    bool m_let_go = false;
};

class TileCoverDecoderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartViewsForTests(); }
    void SetUp() override { ASSERT_TRUE(UiTaskQueue::Attach()); }
    void TearDown() override { UiTaskQueue::Detach(); }

    bool PumpUntil(const std::function<bool()>& done) {
        return orvo::testing::WaitUntil(
            [&] {
                UiTaskQueue::RunPending();
                return done();
            },
            std::chrono::seconds(30));
    }

    std::vector<StoredPicture> m_wanted;
    std::vector<StoredPicture> m_delivered;
    HeldDecode m_decode;
};

TEST_F(TileCoverDecoderTest, PicturesNoLongerWantedAreDroppedAndTheOneUnderWayIsNotStartedAgain) {
    std::vector<bool> covers;
    auto decoder =
        std::make_unique<TileCoverDecoder>([this] { return m_wanted; },
                                           [&](const StoredPicture& picture, OwnedBitmap cover) {
                                               m_delivered.push_back(picture);
                                               covers.push_back(cover != nullptr);
                                           },
                                           [this](const StoredPicture& picture) { return m_decode(picture); });
    for (int i = 1; i <= 6; ++i) m_wanted.push_back(Picture("p" + std::to_string(i)));
    ASSERT_TRUE(decoder->Reschedule());
    EXPECT_TRUE(m_decode.Started().empty()) << "nothing starts before the UI thread is done with its turn";
    ASSERT_TRUE(PumpUntil([&] { return m_decode.Started().size() == 1; }));

    // The group switched while p1 was being decoded: p2-p4 and p6 are gone, p7 and p1 are wanted.
    m_wanted = {Picture("p5"), Picture("p1"), Picture("p7")};
    ASSERT_TRUE(decoder->Reschedule());
    UiTaskQueue::RunPending();
    m_decode.LetGo();
    ASSERT_TRUE(PumpUntil([&] { return m_delivered.size() == 3; }));
    const std::vector<std::string> expected = {"p1", "p5", "p7"};
    EXPECT_EQ(Names(m_decode.Started()), expected);
    EXPECT_EQ(Names(m_delivered), expected);
    EXPECT_EQ(covers, (std::vector<bool>{true, true, true}));

    // Nothing wanted: nothing more is decoded.
    m_wanted.clear();
    ASSERT_TRUE(decoder->Reschedule());
    UiTaskQueue::RunPending();
    EXPECT_EQ(m_decode.Started().size(), 3u);
}

// A decoder gone hands over nothing, not even what it decoded before it went.
TEST_F(TileCoverDecoderTest, ADecoderGoneHandsOverNothing) {
    auto decoder = std::make_unique<TileCoverDecoder>(
        [this] { return m_wanted; },
        [this](const StoredPicture& picture, OwnedBitmap) { m_delivered.push_back(picture); },
        [this](const StoredPicture& picture) { return m_decode(picture); });
    m_wanted = {Picture("p1"), Picture("p2")};
    ASSERT_TRUE(decoder->Reschedule());
    ASSERT_TRUE(PumpUntil([&] { return m_decode.Started().size() == 1; }));
    m_decode.LetGo();
    decoder.reset();  // waits for the picture under way
    UiTaskQueue::RunPending();
    EXPECT_TRUE(m_delivered.empty());
    EXPECT_LE(m_decode.Started().size(), 2u);
}

TEST_F(TileCoverDecoderTest, WithoutAUiTaskQueueTheCallerDecodes) {
    UiTaskQueue::Detach();
    TileCoverDecoder decoder([this] { return m_wanted; }, [](const StoredPicture&, OwnedBitmap) {},
                             [this](const StoredPicture& picture) { return m_decode(picture); });
    EXPECT_FALSE(decoder.Reschedule());
    ASSERT_TRUE(UiTaskQueue::Attach());
}

TEST(TileCoverCache, KeepsANumberOfPicturesTheLeastRecentlyUsedGoingFirst) {
    orvo::test::StartViewsForTests();
    const auto bitmap = [] { return OwnedBitmap(BytesToBitmap(orvo::test::SolidBmp(4, 4, 0x3366CC), 4, 4)); };
    TileCoverCache cache(3);
    cache.Keep(Picture("a"), bitmap());
    cache.Keep(Picture("b"), nullptr);  // did not decode: kept as such
    cache.Keep(Picture("c"), bitmap());
    ASSERT_NE(cache.Find(Picture("a")), nullptr);  // a is now the most recently used
    ASSERT_NE(cache.Find(Picture("b")), nullptr);
    EXPECT_EQ(*cache.Find(Picture("b")), nullptr);
    cache.Keep(Picture("d"), bitmap());  // c goes
    EXPECT_EQ(cache.Count(), 3u);
    EXPECT_FALSE(cache.Contains(Picture("c")));
    EXPECT_TRUE(cache.Contains(Picture("a")));
    EXPECT_TRUE(cache.Contains(Picture("d")));

    // Another version of a file is another picture; keeping one again replaces it.
    EXPECT_FALSE(cache.Contains(StoredPicture{"a", 2, 1}));
    EXPECT_FALSE(cache.Contains(StoredPicture{"a", 1, 2}));
    cache.Keep(Picture("b"), bitmap());
    EXPECT_EQ(cache.Count(), 3u);
    EXPECT_NE(*cache.Find(Picture("b")), nullptr);
}

}  // namespace
