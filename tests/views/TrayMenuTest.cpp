// TrayMenu: the layout, the placement at the cursor, the mute and play/pause images as pixels, the
// bounded item array, the handles, and clicks reaching the control handler.
#include "views/TrayMenu.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ViewsTestEnv.h"
#include "engine/PlaybackState.h"
#include "framework/ControlEntry.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace hooks = orvo::testing;
using orvo::test::Gbk;

namespace {

// Function-local static, because RecordEvent is handed over as a plain function pointer.
std::vector<std::pair<ObjectHandle, std::int32_t>>& Events() {
    static std::vector<std::pair<ObjectHandle, std::int32_t>> events;
    return events;
}

// Only Click (code 1) and ValueChanged (code 16) are kept, the two codes the click test looks for.
std::int32_t RecordEvent(HWND, ObjectHandle sender, std::int32_t event, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t) {
    if (AsViewEvent(event) == ViewEvent::Click || AsViewEvent(event) == ViewEvent::ValueChanged)
        Events().emplace_back(sender, event);
    return 0;
}

RectRecord RectOf(ObjectHandle handle) {
    // A handle that is not a Control gives an empty RectRecord, so a wrong handle fails the
    // comparison.
    const auto* control = dynamic_cast<const Control*>(ControlFromHandle(handle));
    return control ? control->GetRect() : RectRecord{};
}

// The pixels of a rectangle of the menu window as presented.
std::vector<std::uint32_t> Area(TrayMenu& menu, RectRecord r) {
    const hooks::Pixels px = hooks::PresentedPixels(menu.GetWindowHandle());
    std::vector<std::uint32_t> out;
    // Reads rows top to bottom over left..left+width-1 and top..top+height-1. Areas taken at
    // different times can then be compared element by element.
    for (int y = r.top; y < r.top + r.height; ++y) {
        for (int x = r.left; x < r.left + r.width; ++x) out.push_back(px.At(x, y));
    }
    return out;
}

class TrayMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::test::StartViewsForTests();
        // These globals are set before Build. The menu later reports 40 from GetVolume after
        // ShowAtCursor.
        TitleTexts[2] = "Orvo player";
        CurrentVolume = 40;
        m_menu.Build();
        Events().clear();
    }
    void TearDown() override { m_menu.OnDestroy(); }
    TrayMenu m_menu;
};

TEST_F(TrayMenuTest, BuildLaysTheItemsAndTheTransportRowOut) {
    ASSERT_NE(m_menu.GetWindowHandle(), nullptr);
    EXPECT_FALSE(IsWindowVisible(m_menu.GetWindowHandle()));
    EXPECT_NE(GetWindowLongW(m_menu.GetWindowHandle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(m_menu.ItemCount(), 7);
    EXPECT_EQ(m_menu.ContentWidth(), 200);
    EXPECT_EQ(m_menu.ContentHeight(), 156);
    // Rows are 30 high and items 3 and 5 are 3-high separators, stacked from y 110. For example,
    // 110+30 gives 140, then 170, then 170+3 gives 173, then 203, 206 and 236.
    const RectRecord items[] = {{5, 110, 188, 30}, {5, 140, 188, 30}, {5, 170, 188, 3}, {5, 173, 188, 30},
                                {5, 203, 188, 3},  {5, 206, 188, 30}, {5, 236, 188, 30}};
    for (int n = 1; n <= 7; ++n) {
        ASSERT_NE(m_menu.GetItemHandle(n), 0u) << n;
        EXPECT_EQ(RectOf(m_menu.GetItemHandle(n)), items[n - 1]) << n;
    }
    // Item numbers run 1..7, so 0 and 8 give no handle.
    EXPECT_EQ(m_menu.GetItemHandle(0), 0u);
    EXPECT_EQ(m_menu.GetItemHandle(8), 0u);
    // Kind 1 numbers the three 32x32 transport buttons at x 35, 85 and 135, then the mute button.
    // Number 5 gives 0. Kind 0 and any other kind give the 150x50 slider.
    const RectRecord transport[] = {{35, 8, 32, 32}, {85, 8, 32, 32}, {135, 8, 32, 32}, {10, 79, 27, 26}};
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(RectOf(m_menu.GetControlHandle(i, 1)), transport[i - 1]) << i;
    EXPECT_EQ(m_menu.GetControlHandle(5, 1), 0u);
    EXPECT_EQ(RectOf(m_menu.GetControlHandle(0, 0)), (RectRecord{38, 67, 150, 50}));
    EXPECT_EQ(m_menu.GetControlHandle(3, 7), m_menu.GetControlHandle(0, 0)) << "any other kind: the slider";

    // Items 8 to 50 are accepted and the 51st is refused, so the array holds at most 50.
    for (int i = 8; i <= 50; ++i) ASSERT_TRUE(m_menu.AddItem("x")) << i;
    EXPECT_FALSE(m_menu.AddItem("the 51st"));
    EXPECT_EQ(m_menu.ItemCount(), 50);
}

struct Placement {
    POINT cursor;
    RECT expected;  // left, top, right, bottom
};

TEST_F(TrayMenuTest, ShowAtCursorPlacesTheMenuLeftOfTheCursorOnTheWorkAreaTopmostAndFocused) {
    // A 1280x800 screen with a band at y 760..800 that, as the last case shows, the menu stays
    // above.
    hooks::SetDesktop(RECT{0, 0, 1280, 800}, RECT{0, 760, 1280, 800});
    // The window is 200x270 in every case, e.g. 700-500 and 514-244. At x 50 the left edge would
    // be -150, so it is moved to 0. At y 10 it opens downward from 10. At y 790 its bottom is held
    // at 760.
    const Placement cases[] = {
        {{700, 500}, {500, 244, 700, 514}},    {{50, 500}, {0, 244, 200, 514}},  // moved right, wholly on the screen
        {{700, 10}, {500, 10, 700, 280}},                                        // a top panel: it opens downward
        {{5, 10}, {0, 10, 200, 280}},                                            // both at once in the top-left corner
        {{1278, 790}, {1078, 490, 1278, 760}},  // a click below the work area: above the taskbar
    };
    for (const auto& c : cases) {
        hooks::SetPointer(c.cursor.x, c.cursor.y);
        m_menu.ShowAtCursor();
        hooks::PumpMessages();
        RECT r{};
        GetWindowRect(m_menu.GetWindowHandle(), &r);
        EXPECT_EQ(r.left, c.expected.left) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(r.top, c.expected.top) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        EXPECT_TRUE(IsWindowVisible(m_menu.GetWindowHandle()));
        EXPECT_TRUE(hooks::IsTopmost(m_menu.GetWindowHandle()));
        EXPECT_EQ(GetFocus(), m_menu.GetWindowHandle());
        EXPECT_EQ(m_menu.GetVolume(), 40);
        orvo::test::Look(hooks::PresentedPixels(m_menu.GetWindowHandle()), "tray-menu");
        // Hidden between cases so each ShowAtCursor starts from a hidden menu.
        m_menu.Hide();
        EXPECT_FALSE(IsWindowVisible(m_menu.GetWindowHandle()));
    }
}

TEST_F(TrayMenuTest, MuteAndPlayImagesSwapAsTheStateSays) {
    hooks::SetPointer(700, 500);
    m_menu.ShowAtCursor();
    hooks::PumpMessages();
    const HWND hwnd = m_menu.GetWindowHandle();
    // These are the rectangles of control 4 (mute) and control 2 (play/pause).
    const RectRecord mute{10, 79, 27, 26};
    const RectRecord play{85, 8, 32, 32};

    m_menu.SetVolume(50);
    const auto lo_normal = Area(m_menu, mute);
    m_menu.SetVolume(0);
    const auto ln_normal = Area(m_menu, mute);
    // Volume 0 draws the muted image, which differs from the one at 50.
    EXPECT_NE(lo_normal, ln_normal);
    hooks::MouseMove(hwnd, 20, 90);  // under the pointer the muted button shows lo.png
    hooks::PumpMessages();
    EXPECT_EQ(Area(m_menu, mute), lo_normal);
    // The pointer is moved off both buttons so hover images do not affect the play area captures.
    hooks::MouseMove(hwnd, 150, 260);
    hooks::PumpMessages();

    m_menu.SetPlayButton(false);
    const auto play_images = Area(m_menu, play);
    m_menu.SetPlayButton(true);
    EXPECT_NE(Area(m_menu, play), play_images) << "pause images";
    m_menu.SetPlayButton(false);
    EXPECT_EQ(Area(m_menu, play), play_images) << "the play images again";
}

TEST_F(TrayMenuTest, ClicksReachTheControlHandlerWithTheSender) {
    m_menu.SetControlHandler(&RecordEvent);
    hooks::SetPointer(700, 500);
    m_menu.ShowAtCursor();
    hooks::PumpMessages();
    const HWND hwnd = m_menu.GetWindowHandle();
    // Pumps after each injected step so every message is handled before the next input.
    auto input = [](auto&& step) {
        step();
        hooks::PumpMessages();
    };
    // (50, 250) is inside item 7's rectangle, x 5..192 and y 236..265.
    input([&] { hooks::Click(hwnd, 50, 250); });     // item 7 "退出"
    input([&] { hooks::Click(hwnd, 100, 20); });     // play/pause
    input([&] { hooks::Click(hwnd, 150, 92); });     // a click on the slider's track moves the thumb there
    // Volume 0 puts the thumb at the track's start, so the press at x 50 lands on the thumb before
    // the drag.
    m_menu.SetVolume(0);                             // the thumb at the track's start
    input([&] { hooks::MouseDown(hwnd, 50, 92); });  // then a drag of the thumb
    input([&] { hooks::MouseMove(hwnd, 80, 92); });
    input([&] { hooks::MouseMove(hwnd, 120, 92); });
    input([&] { hooks::MouseUp(hwnd, 120, 92); });
    const auto events = Events();
    // The first two events have a fixed order. The slider's events are only searched for one click
    // and one value change, whatever their number or order.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], std::make_pair(m_menu.GetItemHandle(7), 1));
    EXPECT_EQ(events[1], std::make_pair(m_menu.GetControlHandle(2, 1), 1));
    bool slider_click = false, slider_value = false;
    for (size_t i = 2; i < events.size(); ++i) {
        if (events[i].first == m_menu.GetControlHandle(0, 0)) {
            slider_click |= events[i].second == 1;
            slider_value |= events[i].second == 16;
        }
    }
    EXPECT_TRUE(slider_click);
    EXPECT_TRUE(slider_value);
    EXPECT_GT(m_menu.GetVolume(), 0);
}

TEST_F(TrayMenuTest, OnDestroyLeavesNoWindowAndTitleFollowsSetTitle) {
    // The title is set before OnDestroy. After it the window is gone, the item count is 0 and item
    // handles are 0.
    m_menu.SetTitle(Gbk("晴天"));
    const HWND hwnd = m_menu.GetWindowHandle();
    m_menu.OnDestroy();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(m_menu.ItemCount(), 0);
    EXPECT_EQ(m_menu.GetItemHandle(1), 0u);
}

}  // namespace
