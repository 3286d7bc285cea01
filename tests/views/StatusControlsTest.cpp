// The badge strip, the volume control and the recommendation banner under injected input.

#include <gtest/gtest.h>

#include <vector>

#include "ViewsTestEnv.h"
#include "platform/testing/WindowHooks.h"
#include "views/BadgeStrip.h"
#include "views/RecommendPanel.h"
#include "views/VolumeControl.h"

namespace {

// One recorded event: its code and its first argument. The defaulted == lets whole vectors be
// compared in one expectation.
struct Heard {
    std::int32_t event;
    std::int32_t value;
    bool operator==(const Heard&) const = default;
};

std::vector<Heard>& HeardEvents() {
    static std::vector<Heard> heard;
    return heard;
}

// Keeps the events that are not the base's input events.
std::int32_t Record(HWND, ObjectHandle, std::int32_t event, std::int32_t a, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t) {
    // Of the five numbers, only a is kept. It carries the badge number for the badges and the new
    // value for the volume control.
    if (AsViewEvent(event) > ViewEvent::Wheel) HeardEvents().push_back({event, a});
    return 0;
}

// Each test gets a fresh 300x240 host window and an empty event list. SetUp clears the list
// because it is static and would otherwise carry events across tests.
class StatusControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::test::StartViewsForTests();
        orvo::test::CreateHostWindow(m_window, 300, 240);
        HeardEvents().clear();
    }
    void TearDown() override {
        // Destroyed and pumped so the destroy messages are handled before the next test starts its
        // own window.
        m_window.Destroy();
        orvo::testing::PumpMessages();
    }
    void Move(int x, int y) {
        orvo::testing::MouseMove(m_window.Hwnd(), x, y);
        orvo::testing::PumpMessages();
    }
    // A click that never pairs with the last into a double click.
    void Click(int x, int y) {
        orvo::testing::AdvanceAndPump(1000);
        Move(x, y);
        // Down and up are pumped separately, so the control handles the press before it sees the
        // release.
        orvo::testing::MouseDown(m_window.Hwnd(), x, y);
        orvo::testing::PumpMessages();
        orvo::testing::MouseUp(m_window.Hwnd(), x, y);
        orvo::testing::PumpMessages();
    }

    SkinWindow m_window;
};

TEST_F(StatusControlsTest, BadgesRaiseTheirNumberAndTheFourthFollowsTheVisualisation) {
    BadgeStrip strip;
    ASSERT_TRUE(strip.Create(m_window.Handle(), RectRecord{10, 10, 180, 20}));
    // A second Create on a strip that already exists fails.
    EXPECT_FALSE(strip.Create(m_window.Handle(), RectRecord{10, 10, 180, 20}));
    EXPECT_FALSE(strip.Visible());
    strip.Visible(true);
    strip.SetEventCallback(&Record);
    strip.SetCaptions("320", "mp3", "3c");
    Click(10 + 20, 10 + 8);   // badge 1
    // x 44 falls in the gap between badges 1 and 2, which raises nothing. Only badges 1 and 4
    // report, each with event 141 and its number.
    Click(10 + 44, 10 + 8);   // between badges 1 and 2
    Click(10 + 150, 10 + 8);  // badge 4
    EXPECT_EQ(HeardEvents(), (std::vector<Heard>{{141, 1}, {141, 4}}));

    // With the visualisation lit, badge 4 stays lit after the pointer leaves. Badge 2 is lit only
    // while hovered. Turning it off leaves badge 4 unlit even with the pointer back on the strip.
    strip.SetVisualLit(true);
    Move(10 + 60, 10 + 8);
    EXPECT_TRUE(strip.Lit(2));
    EXPECT_TRUE(strip.Lit(4));
    Move(250, 200);
    EXPECT_FALSE(strip.Lit(2));
    EXPECT_TRUE(strip.Lit(4));
    strip.SetVisualLit(false);
    Move(10 + 60, 10 + 8);
    EXPECT_FALSE(strip.Lit(4));
    orvo::test::Look(orvo::test::Presented(m_window), "badge-strip");
}

TEST_F(StatusControlsTest, VolumeSpeakerTogglesMuteAndTheKnobDragsTheValue) {
    VolumeControl volume;
    ASSERT_TRUE(volume.Create(m_window.Handle(), RectRecord{0, 0, 40, 160}, 30));
    volume.SetEventCallback(&Record);
    EXPECT_EQ(volume.GetValue(), 30);
    // Hovering the speaker at y 140 expands the control.
    Move(10, 140);
    EXPECT_TRUE(volume.Expanded());
    Click(10, 140);
    // The first click mutes to 0 with the knob at the top. The second click restores 50, not the
    // 30 the control started with.
    EXPECT_EQ(volume.GetValue(), 0);
    EXPECT_EQ(volume.KnobY(), 0.0f);
    Click(10, 140);
    EXPECT_EQ(volume.GetValue(), 50);
    EXPECT_EQ(HeardEvents(), (std::vector<Heard>{{422, 0}, {422, 50}}));
    HeardEvents().clear();

    // Press on the knob (y 52.5) and drag it down in steps that stay on it.
    orvo::testing::AdvanceAndPump(1000);
    Move(10, 60);
    orvo::testing::MouseDown(m_window.Hwnd(), 10, 60);
    orvo::testing::PumpMessages();
    EXPECT_TRUE(HeardEvents().empty());  // no movement yet
    // Seven moves give six events: 70, 80, 90, 100 and 110 give 60, 69, 79, 88 and 98. The move to
    // 120 reaches 100. At 124 the value stays at 100, so nothing more is raised, and the knob
    // rests at 105.
    for (int y : {70, 80, 90, 100, 110, 120, 124}) Move(10, y);
    orvo::test::Look(orvo::test::Presented(m_window), "volume-dragging");
    orvo::testing::MouseUp(m_window.Hwnd(), 10, 124);
    orvo::testing::PumpMessages();
    EXPECT_EQ(HeardEvents(), (std::vector<Heard>{{16, 60}, {16, 69}, {16, 79}, {16, 88}, {16, 98}, {16, 100}}));
    EXPECT_EQ(volume.KnobY(), 105.0f);
    Move(250, 200);
    // Leaving the control collapses it again.
    EXPECT_FALSE(volume.Expanded());
}

TEST_F(StatusControlsTest, RecommendPanelLines) {
    RecommendPanel panel;
    EXPECT_EQ(panel.RecommendLine(), orvo::test::Gbk("Orvo神秘人正在初始化....."));
    // The lines are built from state alone. The title and recommendation texts change before any
    // window exists, and Create later works on that state.
    panel.SetPlaying(true);  // never created: no window, no failure
    EXPECT_EQ(panel.TitleLine(), orvo::test::Gbk("本地歌曲(播放中..)"));
    panel.SetSongName("X");
    EXPECT_EQ(panel.RecommendLine(), orvo::test::Gbk("Orvo神秘的为你推荐了一首X的歌."));
    ASSERT_TRUE(panel.Create(m_window.Handle(), RectRecord{0, 0, 300, 90}));
    panel.SetCount(12);
    orvo::test::Look(orvo::test::Presented(m_window), "recommend-panel");
}

}  // namespace
