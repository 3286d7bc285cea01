// TaskbarButton: its steps and guards, the launcher entry as the stand-in listener sees it, the
// parts kept only in the layer's state, and the subclass procedure's routing.

#include <gtest/gtest.h>

#include <string>

#include "TrayTestEnv.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/ShellHooks.h"
#include "platform/win/User.h"
#include "shell/TaskbarButton.h"

namespace {

using orvo::test::TrayDesktop;

// Collects every id the click callback receives, in order; SetUp and each routing case clear it,
// so a case sees only its own clicks.
std::vector<std::int32_t> s_clicks;
void RecordClick(std::int32_t id) {
    s_clicks.push_back(id);
}

// Each test starts from a reset tray desktop and reset shell services, and with the TaskbarButton
// statics cleared, because those statics outlive any single button.
class TaskbarButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::test::StartTrayTests();
        TrayDesktop().Reset();
        orvo::testing::ResetShellServices();
        // Static and shared by all buttons. Without this reset, a successful Init in an earlier
        // test would leave the flag set for this one.
        TaskbarButton::s_init_succeeded = false;
        TaskbarButton::s_click_callback = nullptr;
        s_clicks.clear();
        // The recording window keeps each message it gets, and TakeReceived hands them over.
        m_window = orvo::test::CreateRecordingWindow();
    }
    void TearDown() override {
        orvo::testing::ResetShellServices();
        DestroyWindow(m_window);
    }
    HWND m_window = nullptr;
};

// With no successful Init, every setter returns false. A failed Init leaves no per-window taskbar
// state and sends no launcher update, yet the window still receives its messages.
TEST_F(TaskbarButtonTest, NothingIsCalledBeforeOrAfterAFailedInitAndTheSubclassStays) {
    TaskbarButton button;
    EXPECT_FALSE(button.SetProgressState(TBPF_NORMAL));
    EXPECT_FALSE(button.SetProgressValue(500, 1000));
    EXPECT_FALSE(button.SetThumbnailTooltip("x"));
    // The taskbar service is made unavailable so that Init fails.
    orvo::testing::SetTaskbarAvailable(false);
    EXPECT_FALSE(button.Init(m_window));
    EXPECT_FALSE(button.IsReady());
    EXPECT_FALSE(button.SetProgressState(TBPF_NORMAL));
    EXPECT_TRUE(orvo::testing::TaskbarWindows().empty());
    // A custom message must arrive exactly once at the recording window.
    SendMessageW(m_window, WM_USER + 5, 1, 2);
    const auto got = orvo::test::TakeReceived();
    ASSERT_EQ(got.size(), 1u) << "the subclass passes every message on";
    EXPECT_EQ(got[0].msg, WM_USER + 5);
    EXPECT_TRUE(TrayDesktop().LauncherUpdates().empty());
}

TEST_F(TaskbarButtonTest, InitSucceedsOnceAndTheProgressReachesTheLauncherEntry) {
    TaskbarButton button;
    ASSERT_TRUE(button.Init(m_window));
    EXPECT_TRUE(button.IsReady());
    // While the first button is initialised, a second button on the same window fails Init and
    // stays not ready.
    TaskbarButton second;
    EXPECT_FALSE(second.Init(m_window));
    EXPECT_FALSE(second.IsReady());

    // When state is 0 or more, it is passed as a TBPFLAG. When it is -1, SetProgressValue(done,
    // total) is called instead. visible and progress are what the launcher entry should show
    // afterwards.
    struct Step {
        int state;  // -1: a value step
        int done, total;
        bool visible;
        double progress;
    };
    // Traced: normal state shows 0.0. 500/1000 gives 0.5. Paused keeps 0.5. -5/1000 gives 0, and
    // 1500/1000 gives 1, because values are held in 0..1. 7 with a total of 0 gives 0. State 0
    // hides the entry.
    const Step steps[] = {
        {2, 0, 0, true, 0.0},    {-1, 500, 1000, true, 0.5}, {8, 0, 0, true, 0.5},  // paused: unchanged
        {-1, -5, 1000, true, 0}, {-1, 1500, 1000, true, 1},  {-1, 7, 0, true, 0},  {0, 0, 0, false, 0},
    };
    // Every step above changes what a dock shows but the pause, which sends nothing.
    size_t expected = 0;
    bool shown_visible = false;  // what the dock shows, as the steps change it
    double shown_progress = -1;
    for (const auto& s : steps) {
        if (s.state >= 0) {
            ASSERT_TRUE(button.SetProgressState(static_cast<TBPFLAG>(s.state)));
        } else {
            ASSERT_TRUE(button.SetProgressValue(s.done, s.total));
        }
        // The first step always counts. After that, a step counts when visibility flips, or when
        // the entry is visible and its progress moves. For example, the pause step stays visible
        // at 0.5 and is skipped.
        const bool changes = expected == 0 || shown_visible != s.visible || (s.visible && shown_progress != s.progress);
        shown_visible = s.visible;
        shown_progress = s.progress;
        if (!changes) continue;
        // The expected count rises only for changing steps, and the test waits for the desktop to
        // reach it.
        ASSERT_TRUE(TrayDesktop().WaitForLauncherUpdates(++expected)) << s.state << " " << s.done;
        const auto u = TrayDesktop().LauncherUpdates().back();
        EXPECT_EQ(u.visible, s.visible) << s.state << " " << s.done;
        if (s.visible) {
            EXPECT_DOUBLE_EQ(u.progress, s.progress) << s.done << "/" << s.total;
        }
    }
    // The final count shows that skipped steps, such as the pause, sent no update of their own.
    EXPECT_EQ(TrayDesktop().LauncherUpdates().size(), expected);
}

TEST_F(TaskbarButtonTest, ThumbnailPartsAreKeptInTheLayersStateOnly) {
    TaskbarButton button;
    ASSERT_TRUE(button.Init(m_window));
    // The tooltip goes in as ANSI bytes and is stored as UTF-16, so the layer converts it from the
    // ANSI code page.
    ASSERT_TRUE(button.SetThumbnailTooltip(orvo::cp::Utf8ToAnsi("晴天 - Orvo player").c_str()));
    // The arguments land in reverse order of the RECT fields: 40, 30, 20, 10 become bottom, right,
    // top, left.
    ASSERT_TRUE(button.SetThumbnailClip(40, 30, 20, 10));
    // The icon handles are arbitrary values that are only compared, never drawn.
    HICON icons[3] = {reinterpret_cast<HICON>(11), reinterpret_cast<HICON>(12), reinterpret_cast<HICON>(13)};
    ASSERT_TRUE(button.AddThumbButtons(icons[0], icons[1], icons[2], "prev", orvo::cp::Utf8ToAnsi("播放").c_str()));
    const auto state = orvo::testing::TaskbarWindows().at(m_window);
    EXPECT_EQ(state.tooltip, u"晴天 - Orvo player");
    ASSERT_TRUE(state.clip.has_value());
    EXPECT_EQ(state.clip->left, 10);
    EXPECT_EQ(state.clip->top, 20);
    EXPECT_EQ(state.clip->right, 30);
    EXPECT_EQ(state.clip->bottom, 40);
    // The buttons get ids 1 to 3 in argument order, each with mask 14, flags 0 and its own icon.
    ASSERT_EQ(state.buttons.size(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(state.buttons[i].iId, i + 1);
        EXPECT_EQ(state.buttons[i].dwMask, 14u);
        EXPECT_EQ(state.buttons[i].dwFlags, 0u);
        EXPECT_EQ(state.buttons[i].hIcon, icons[i]);
    }
    EXPECT_EQ(std::u16string(state.buttons[0].szTip), u"prev");
    EXPECT_EQ(std::u16string(state.buttons[1].szTip), u"播放");
    // The third button was given no tip, so its tip is empty.
    EXPECT_EQ(std::u16string(state.buttons[2].szTip), u"");
    // The id is 1-based, so updating id 2 changes buttons[1].
    ASSERT_TRUE(button.UpdateThumbButtons(2, icons[0], "pause"));
    EXPECT_EQ(std::u16string(orvo::testing::TaskbarWindows().at(m_window).buttons[1].szTip), u"pause");
    // None of the thumbnail calls reaches the launcher entry.
    EXPECT_TRUE(TrayDesktop().LauncherUpdates().empty());
}

TEST_F(TaskbarButtonTest, TheSubclassRoutesThumbnailClicksAndPassesEveryMessageOn) {
    TaskbarButton button;
    ASSERT_TRUE(button.Init(m_window));
    // wp is the WM_COMMAND wParam; called is the id the callback should get.
    struct Case {
        WPARAM wp;
        bool with_callback;
        int called;  // 0: none
    };
    // Only ids 1 to 3 with the THBN_CLICKED high word reach the callback. Id 4, a different high
    // word, or a missing callback each record nothing.
    const Case cases[] = {
        {MAKEWPARAM(1, THBN_CLICKED), true, 1}, {MAKEWPARAM(2, THBN_CLICKED), true, 2},
        {MAKEWPARAM(3, THBN_CLICKED), true, 3}, {MAKEWPARAM(4, THBN_CLICKED), true, 0},
        {MAKEWPARAM(1, 0x1801), true, 0},       {MAKEWPARAM(1, THBN_CLICKED), false, 0},
    };
    for (const auto& c : cases) {
        s_clicks.clear();
        // The static callback is cleared each time, so a case without a callback does not inherit
        // one from an earlier case.
        TaskbarButton::s_click_callback = nullptr;
        if (c.with_callback) {
            ASSERT_TRUE(button.SetClickCallback(RecordClick));
        }
        SendMessageW(m_window, WM_COMMAND, c.wp, 0);
        const auto got = orvo::test::TakeReceived();
        // Every case, including a routed click, still reaches the window once with its wParam
        // unchanged.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].msg, WM_COMMAND);
        EXPECT_EQ(got[0].wp, c.wp);
        if (c.called) {
            EXPECT_EQ(s_clicks, std::vector<std::int32_t>{c.called});
        } else {
            EXPECT_TRUE(s_clicks.empty());
        }
    }
}

}  // namespace
