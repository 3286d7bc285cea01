// PlayQueuePanel: the hidden tool window with its title bar, buttons and queue list; ShowAt's place,
// size and focus; the handlers; Clear repainting at once; the pass-throughs.
#include "views/PlayQueuePanel.h"

#include <gtest/gtest.h>

#include "ViewsTestEnv.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace hooks = orvo::testing;
using orvo::test::Gbk;

namespace {

// Function-local static: RecordClick is passed as a bare function pointer and cannot capture, so
// the clicks it hears are kept here for the test to read.
std::vector<std::pair<ObjectHandle, std::int32_t>>& Clicks() {
    static std::vector<std::pair<ObjectHandle, std::int32_t>> clicks;
    return clicks;
}

// Keeps only Click events, paired with the sender's handle and the raw event code. For the close
// button that code is 1, as checked after the click.
std::int32_t RecordClick(HWND, ObjectHandle sender, std::int32_t event, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t) {
    if (AsViewEvent(event) == ViewEvent::Click) Clicks().emplace_back(sender, event);
    return 0;
}

int s_kill_focus = 0;
// Counts every WM_KILLFOCUS passed to the window handler. Other messages only fall through with 0.
std::int32_t CountKillFocus(HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message == WM_KILLFOCUS) ++s_kill_focus;
    return 0;
}

TEST(PlayQueuePanelTest, BuildsHiddenShowsAtItsPlaceAndPassesThrough) {
    orvo::test::StartViewsForTests();
    PlayQueuePanel panel;
    panel.Create();
    ASSERT_NE(panel.Hwnd(), nullptr);
    EXPECT_FALSE(IsWindowVisible(panel.Hwnd()));
    EXPECT_NE(GetWindowLongW(panel.Hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0) << "no taskbar entry";
    EXPECT_NE(panel.GetButtonHandle(PlayQueueButton::Close), 0u);
    EXPECT_NE(panel.GetButtonHandle(PlayQueueButton::Delete), 0u);
    // The cast value 3 names no button here, so the panel gives handle 0 instead of a control.
    EXPECT_EQ(panel.GetButtonHandle(static_cast<PlayQueueButton>(3)), 0u);
    EXPECT_NE(panel.GetCaptionButtonHandle(1), 0u);
    EXPECT_EQ(panel.ListHandle(), panel.List().GetHandle());
    EXPECT_EQ(panel.List().Mode(), MusicListMode::Queue);
    // RectRecord reads left, top, width, height. The pixel check after Clear walks x 5..444 and y
    // 45..394, which is 5+440 and 45+350.
    EXPECT_EQ(panel.List().GetRect(), (RectRecord{5, 45, 440, 350}));

    panel.SetControlHandler(&RecordClick);
    panel.SetWindowHandler(&CountKillFocus);
    panel.ShowAt(100, 50);
    // Pumped so that the show, move and focus messages are handled before the window's rectangle
    // and the focus are read.
    hooks::PumpMessages();
    RECT rect{};
    GetWindowRect(panel.Hwnd(), &rect);
    EXPECT_EQ(rect.left, 650);
    EXPECT_EQ(rect.top, 192);
    EXPECT_EQ(rect.right - rect.left, 450);
    EXPECT_EQ(rect.bottom - rect.top, 400);
    EXPECT_TRUE(IsWindowVisible(panel.Hwnd()));
    EXPECT_EQ(GetFocus(), panel.Hwnd());

    // The empty text around the list's middle, then rows through the pass-throughs.
    const orvo::testing::Pixels empty = orvo::testing::PresentedPixels(panel.Hwnd());
    orvo::test::Look(empty, "queue-panel-empty");
    for (int i = 1; i <= 3; ++i) {
        // The second argument, 4, is what GetValue(3, "zjid") gives back.
        panel.AddItem(SongEntry{.id = i,
                                .table = "T",
                                .title = "song " + std::to_string(i),
                                .gs = "s",
                                .time = "01:00",
                                .path = "/m/" + std::to_string(i)},
                      4);
    }
    panel.Update();
    EXPECT_EQ(panel.Count(), 3);
    EXPECT_EQ(panel.GetText(2, "path"), "/m/2");
    EXPECT_EQ(panel.GetValue(3, "zjid"), 4);
    panel.SetCurrent(2);
    EXPECT_EQ(panel.GetCurrent(), 2);
    panel.SetPlayingPath("/m/3");
    EXPECT_TRUE(panel.SetPlayIcon(true));
    hooks::PumpMessages();
    const orvo::testing::Pixels rows = orvo::testing::PresentedPixels(panel.Hwnd());
    orvo::test::Look(rows, "queue-panel");

    // The close button's click reaches the handler with its handle.
    hooks::AdvanceAndPump(1000);
    // (431, 21) lies in the title bar on the close button. The handler should hear exactly one
    // event, code 1, from that button's handle.
    hooks::Click(panel.Hwnd(), 431, 21);
    hooks::PumpMessages();
    EXPECT_EQ(Clicks(),
              (std::vector<std::pair<ObjectHandle, std::int32_t>>{{panel.GetButtonHandle(PlayQueueButton::Close), 1}}));

    // Clear repaints at once: the empty text is back in the presented pixels without a tick.
    const std::uint64_t before = hooks::PresentCount(panel.Hwnd());
    panel.Clear();
    EXPECT_EQ(panel.Count(), 0);
    // No PumpMessages runs between Clear and this read. A higher present count can therefore only
    // come from Clear painting synchronously.
    EXPECT_GT(hooks::PresentCount(panel.Hwnd()), before);
    const orvo::testing::Pixels cleared = orvo::testing::PresentedPixels(panel.Hwnd());
    // Only the list's rectangle is compared against the capture taken before any rows were added.
    // Zero differing pixels means the empty text is drawn exactly as it was.
    int differing = 0;
    for (int y = 45; y < 395; ++y) {
        for (int x = 5; x < 445; ++x) differing += cleared.At(x, y) != empty.At(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "the list shows its empty text again";

    // Another window taking the focus: the pre-hook hears WM_KILLFOCUS.
    SkinWindow other;
    orvo::test::CreateHostWindow(other, 100, 100);
    ::SetFocus(other.Hwnd());
    hooks::PumpMessages();
    EXPECT_GT(s_kill_focus, 0);
    panel.Hide();
    EXPECT_FALSE(IsWindowVisible(panel.Hwnd()));
}

}  // namespace
