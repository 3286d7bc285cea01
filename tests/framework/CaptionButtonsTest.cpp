// Caption buttons: hover, press and click by injected input, their cross-fades on the manual clock,
// their actions, the class cursors they set, and the title's place beside the small icon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameworkTestEnv.h"
#include "TestImages.h"
#include "framework/Cursors.h"
#include "framework/ScreenGeometry.h"
#include "framework/SkinWindow.h"
#include "framework/WideChars.h"
#include "platform/kernel/Clock.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

using orvo::test::CaptionColour;
using orvo::testing::AdvanceAndPump;
using orvo::testing::PumpMessages;

namespace {

// The window's fill; its green byte, 0x40, is the background share in the hover fade worked out
// below.
constexpr ARGB kBackground = 0xFF204080;
constexpr int kFadeTickMs = 10;  // the 5 ms fade period, raised to the system's 10 ms minimum

// Buttons of a 200-pixel-wide window, 30 x 25 each, right to left: close, settings, minimise,
// maximise. The centre of each on the caption row:
constexpr int kCloseX = 185;
// Each centre is 200 minus 15 minus 30 for every button to its right, giving 185, 155, 125 and 95,
// and Button(0) to Button(3) follow the same right-to-left order.
constexpr int kSettingsX = 155;
constexpr int kMinimiseX = 125;
constexpr int kMaximiseX = 95;
// Near the middle of the 25-pixel row, so every probe and injected click lands inside a button
// vertically.
constexpr int kRowY = 12;

// Messages 4 (the settings button's) that reached the owner's hook.
int& SettingsMessages() {
    // The hook lambda in SetUp captures nothing, so its counters live in these function statics,
    // which SetUp zeroes before each test.
    static int count = 0;
    return count;
}
// WM_TIMER messages of caption fades the window handled.
int& FadeTicks() {
    static int count = 0;
    return count;
}

// Each test gets a fresh, shown 200 x 120 window at (100, 100) on a simulated 1280 x 800 desktop,
// with its first messages already pumped, and the window is destroyed afterwards.
class CaptionButtonsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
    void SetUp() override {
        // The taskbar is a 40-pixel strip along the bottom;
        // MaximiseFillsTheFreeAreaAndRestoreComesBack moves it for each case.
        orvo::testing::SetDesktop(RECT{0, 0, 1280, 800}, RECT{0, 760, 1280, 800});
        orvo::clock::Advance(1000);
        SettingsMessages() = 0;
        FadeTicks() = 0;
        SkinWindowOptions options;
        options.rect = RectRecord{100, 100, 200, 120};
        // These bits produce the four buttons the constants above describe, which the first test
        // asserts by count; StyleBitsChooseTheButtons shows how other values change the set.
        options.style = 2 | 4 | 8 | 64;
        options.background_colour = kBackground;
        options.veil_off = true;
        options.drag_margin_right = 130;
        ASSERT_TRUE(m_window.Create(options));
        m_hwnd = m_window.Hwnd();
        // There is no caption handler, so default actions run. The hook only counts message 4 and
        // caption-fade timer ticks, matched by the timer id in the low word of wparam, and returns
        // 0 for every message.
        m_window.SetHandlers(std::nullopt, [](HWND, UINT message, WPARAM wparam, LPARAM, LRESULT*) {
            if (message == 4) ++SettingsMessages();
            if (message == WM_TIMER && LOWORD(wparam) == kCaptionFadeTimerId) ++FadeTicks();
            return std::int32_t{0};
        });
        m_window.Visible(true);
        PumpMessages();
    }
    void TearDown() override {
        m_window.Destroy();
        PumpMessages();
    }

    // Index 0 is the rightmost (close) button, because the vector order matches the right-to-left
    // layout.
    const CaptionButton& Button(int index) const { return m_window.CaptionButtons()[static_cast<size_t>(index)]; }
    orvo::testing::Pixels Shown() const { return orvo::testing::PresentedPixels(m_hwnd); }
    // The presented caption pixel of a button, as 0xRRGGBB.
    std::uint32_t ShownAt(int x) const { return Shown().At(x, kRowY) & 0xFFFFFF; }
    void Click(int x, int y = kRowY) {
        orvo::clock::Advance(1000);  // never a double click
        orvo::testing::Click(m_hwnd, x, y);
        PumpMessages();
    }
    // Each tick advances the manual clock by one fade period and pumps, so the caption timer fires
    // once per step.
    void RunFades(int ticks) {
        for (int i = 0; i < ticks; ++i) AdvanceAndPump(kFadeTickMs);
    }

    SkinWindow m_window;
    HWND m_hwnd = nullptr;
};

// Takes bits 8 to 15 of a 0xRRGGBB value.
int Green(std::uint32_t rgb) {
    return static_cast<int>((rgb >> 8) & 0xFF);
}

TEST_F(CaptionButtonsTest, HoverCrossFadesInThirteenTicks) {
    ASSERT_EQ(m_window.CaptionButtons().size(), 4u);
    EXPECT_EQ(ShownAt(kCloseX), CaptionColour(1, 1) & 0xFFFFFF);
    EXPECT_EQ(ShownAt(kMaximiseX), CaptionColour(3, 1) & 0xFFFFFF) << "row 6 holds the pictures of row 3";
    orvo::testing::SaveForLooking(Shown(), "caption-normal");

    orvo::testing::MouseMove(m_hwnd, kCloseX, kRowY);
    PumpMessages();
    EXPECT_EQ(Button(0).state, CaptionButtonState::Hover);
    // previousState keeps the state being faded from until the fade ends; fade starts at 100 and
    // counts down.
    EXPECT_EQ(Button(0).previousState, CaptionButtonState::Normal);
    EXPECT_EQ(Button(0).hot, 1);
    EXPECT_EQ(Button(0).fade, 100);
    EXPECT_EQ(orvo::testing::ClassCursorId(m_hwnd), 32649) << "the hand over a button";
    EXPECT_EQ(ShownAt(kCloseX), CaptionColour(1, 1) & 0xFFFFFF) << "the fade has not ticked yet";

    // The fade drops 8 per tick from 100: 100 - 6 x 8 = 52.
    RunFades(6);
    EXPECT_EQ(Button(0).fade, 52);
    // The old picture at 52 % over the background, the new one at 48 % over that.
    const int expected = static_cast<int>(0.48 * 140 + 0.52 * (0.52 * 70 + 0.48 * 0x40));
    EXPECT_NEAR(Green(ShownAt(kCloseX)), expected, 3);
    orvo::testing::SaveForLooking(Shown(), "caption-hover-fading");
    EXPECT_EQ(ShownAt(kSettingsX), CaptionColour(2, 1) & 0xFFFFFF) << "only the changed button is drawn";

    RunFades(6);
    // Twelve ticks leave 100 - 96 = 4, and the thirteenth would give -4, which becomes 0 and ends
    // the fade.
    EXPECT_EQ(Button(0).fade, 4);
    EXPECT_EQ(Button(0).previousState, CaptionButtonState::Normal);
    RunFades(1);
    EXPECT_EQ(Button(0).fade, 0);
    EXPECT_EQ(Button(0).previousState, CaptionButtonState::Hover) << "the fade ended after 13 ticks";
    EXPECT_EQ(ShownAt(kCloseX), CaptionColour(1, 2) & 0xFFFFFF);
    orvo::testing::SaveForLooking(Shown(), "caption-hover");
    // The count stops rising once the fade ends, because its timer was killed.
    const int ticks = FadeTicks();
    RunFades(3);
    EXPECT_EQ(FadeTicks(), ticks) << "its timer was killed";

    // A press restarts the fade from the state just reached.
    orvo::testing::MouseDown(m_hwnd, kCloseX, kRowY);
    PumpMessages();
    EXPECT_EQ(Button(0).state, CaptionButtonState::Pressed);
    // The fade restarts from Hover, and thirteen more ticks land on the pressed picture.
    EXPECT_EQ(Button(0).previousState, CaptionButtonState::Hover);
    EXPECT_EQ(Button(0).pressed, 1);
    RunFades(13);
    EXPECT_EQ(ShownAt(kCloseX), CaptionColour(1, 3) & 0xFFFFFF);
    orvo::testing::SaveForLooking(Shown(), "caption-pressed");

    // Moving off the pressed button cancels the click; coming back does not press it again.
    orvo::testing::MouseMove(m_hwnd, kSettingsX, kRowY);
    PumpMessages();
    EXPECT_EQ(Button(0).state, CaptionButtonState::Normal);
    EXPECT_EQ(Button(0).pressed, 0);
    EXPECT_EQ(Button(1).state, CaptionButtonState::Hover);
    orvo::testing::MouseMove(m_hwnd, kCloseX, kRowY);
    // The move and the release are queued together and handled in one pump. The close button
    // hovers again, but it was not pressed, so no close runs.
    orvo::testing::MouseUp(m_hwnd, kCloseX, kRowY);
    PumpMessages();
    EXPECT_EQ(Button(0).state, CaptionButtonState::Hover);
    EXPECT_NE(m_window.Hwnd(), nullptr) << "no close";
}

TEST_F(CaptionButtonsTest, AClickNeedsPressAndReleaseOnTheSameButton) {
    orvo::testing::MouseDown(m_hwnd, kSettingsX, kRowY);
    PumpMessages();
    // A move of a few pixels stays inside the 30 x 25 button.
    orvo::testing::MouseMove(m_hwnd, kSettingsX + 3, kRowY + 2);
    PumpMessages();
    EXPECT_EQ(Button(1).state, CaptionButtonState::Pressed) << "moving over the pressed button keeps it pressed";
    // The release is over the minimise button, so neither button's action runs.
    orvo::testing::MouseUp(m_hwnd, kMinimiseX, kRowY);
    PumpMessages();
    EXPECT_EQ(SettingsMessages(), 0);
    EXPECT_FALSE(IsIconic(m_hwnd));
    EXPECT_EQ(Button(1).state, CaptionButtonState::Normal);
    EXPECT_EQ(Button(2).state, CaptionButtonState::Hover) << "the button under the release hovers";

    Click(kSettingsX);
    EXPECT_EQ(SettingsMessages(), 1) << "message 4 reaches the owner's hook";
    EXPECT_EQ(Button(1).state, CaptionButtonState::Hover);
    EXPECT_EQ(Button(1).pressed, 0);

    Click(kMinimiseX);
    EXPECT_TRUE(IsIconic(m_hwnd));
    // Restoring puts the window back so the later clicks hit it in its old place.
    ShowWindow(m_hwnd, SW_RESTORE);
    PumpMessages();

    // The owner's handler takes the click: no default action.
    m_window.SetHandlers([](HWND, std::int32_t kind) { return std::int32_t{kind == 1}; });
    Click(kCloseX);
    EXPECT_NE(m_window.Hwnd(), nullptr);
    // Clearing the handler lets the next close click run its default action.
    m_window.SetHandlers(CaptionHandler{nullptr});

    // Closing frees the buttons and the buffers inside the click; the loop stops there.
    Click(kCloseX);
    EXPECT_EQ(m_window.Hwnd(), nullptr);
    EXPECT_TRUE(m_window.CaptionButtons().empty());
}

TEST_F(CaptionButtonsTest, LeavingTheButtonsResetsThemOnceAndShowsTheArrowEveryMove) {
    orvo::testing::MouseMove(m_hwnd, kCloseX, kRowY);
    PumpMessages();
    orvo::testing::MouseMove(m_hwnd, 40, 60);
    PumpMessages();
    EXPECT_EQ(Button(0).state, CaptionButtonState::Normal);
    EXPECT_EQ(Button(0).previousState, CaptionButtonState::Hover);
    // The flag records that the pointer is off the buttons; while it stays set, a further move
    // does not reset them again, as checked below.
    EXPECT_TRUE(m_window.CaptionPointerOutside());
    EXPECT_EQ(orvo::testing::ClassCursorId(m_hwnd), 32512);

    RunFades(13);
    // A different cursor is set first, so the next move off the buttons must put the arrow back.
    SetWindowCursor(m_hwnd, IDC_IBEAM);
    orvo::testing::MouseMove(m_hwnd, 41, 60);
    PumpMessages();
    EXPECT_EQ(orvo::testing::ClassCursorId(m_hwnd), 32512) << "the arrow again";
    EXPECT_EQ(Button(0).previousState, CaptionButtonState::Normal) << "no second reset";
    EXPECT_EQ(Button(0).fade, 0);

    // The pointer leaving the window resets them too.
    orvo::testing::MouseMove(m_hwnd, kMinimiseX, kRowY);
    PumpMessages();
    EXPECT_EQ(Button(2).state, CaptionButtonState::Hover);
    orvo::testing::PointerLeftAll();
    PumpMessages();
    EXPECT_EQ(Button(2).state, CaptionButtonState::Normal);
    EXPECT_EQ(Button(2).hot, 0);
}

TEST_F(CaptionButtonsTest, AFadeOfAButtonThatIsGoneStopsItself) {
    orvo::testing::MouseMove(m_hwnd, kMaximiseX, kRowY);  // the fourth button
    PumpMessages();
    RunFades(2);
    EXPECT_EQ(FadeTicks(), 2);
    // All buttons are removed while the fourth still fades, so the next fade tick finds no button
    // to fade.
    m_window.SetCaptionButtons(0);
    ASSERT_TRUE(m_window.CaptionButtons().empty());
    RunFades(4);
    EXPECT_EQ(FadeTicks(), 3) << "one tick found no button and killed its timer";
}

TEST_F(CaptionButtonsTest, MaximiseFillsTheFreeAreaAndRestoreComesBack) {
    struct Case {
        const char* edge;
        RECT taskbar;
        RectRecord maximised;
    };
    const Case cases[] = {
        {"bottom", RECT{0, 760, 1280, 800}, RectRecord{0, 0, 1281, 761}},
        {"right", RECT{1200, 0, 1280, 800}, RectRecord{0, 0, 1201, 801}},
        {"left", RECT{0, 0, 80, 800}, RectRecord{80, 0, 1201, 801}},
        {"top", RECT{0, 0, 1280, 40}, RectRecord{0, 40, 1281, 761}},
    };
    for (const Case& c : cases) {
        // Each case starts from the restored 200 x 120 window that the previous case left behind.
        orvo::testing::SetDesktop(RECT{0, 0, 1280, 800}, c.taskbar);
        const RECT taskbar = TaskbarRect();
        EXPECT_EQ(taskbar.left, c.taskbar.left);
        EXPECT_EQ(taskbar.bottom, c.taskbar.bottom);

        ASSERT_EQ(Button(3).kind, CaptionButtonKind::Maximise) << c.edge;
        Click(kMaximiseX);
        // The maximised rect is one pixel wider and taller than the free area: a bottom bar gives
        // 1280 + 1 by 760 + 1, and a left bar of 80 gives left 80 and width 1200 + 1.
        EXPECT_EQ(m_window.WindowRect(), c.maximised) << c.edge;
        EXPECT_EQ(m_window.ComposeBuffer().width, c.maximised.width) << "relaid out after the move";
        EXPECT_EQ(Button(3).kind, CaptionButtonKind::Restore);
        // Four 30-pixel buttons sit at the right edge, so the fourth begins 120 short of the
        // width.
        EXPECT_EQ(Button(3).rect.left, c.maximised.width - 120);

        // The restore button sits at the new right edge; its click restores and it maximises again.
        const int restore_x = Button(3).rect.left + 15;
        Click(restore_x);
        EXPECT_EQ(m_window.WindowRect(), (RectRecord{100, 100, 200, 120})) << c.edge;
        EXPECT_EQ(Button(3).kind, CaptionButtonKind::Maximise);
        EXPECT_EQ(m_window.ComposeBuffer().width, 200);
    }
}

TEST_F(CaptionButtonsTest, StyleBitsChooseTheButtons) {
    struct Case {
        std::int32_t style;
        std::vector<std::int32_t> kinds;
    };
    // Each case creates its own window, and kinds lists its buttons in creation order.
    for (const Case& c : {Case{15, {1, 2, 4}}, Case{42, {1, 4}}, Case{12, {}}, Case{2 | 64 | 128, {1, 6, 7}}}) {
        SkinWindow window;
        SkinWindowOptions options;
        options.rect = RectRecord{300, 300, 200, 120};
        options.style = c.style;
        ASSERT_TRUE(window.Create(options));
        std::vector<std::int32_t> kinds;
        for (const CaptionButton& button : window.CaptionButtons())
            kinds.push_back(static_cast<std::int32_t>(button.kind));
        EXPECT_EQ(kinds, c.kinds) << c.style;
        if (c.kinds.empty()) {
            // Without buttons the mouse changes nothing but the flag and the cursor.
            window.CaptionButtonsMouse(PointRecord{190, 10}, WM_MOUSEMOVE);
            EXPECT_TRUE(window.CaptionPointerOutside());
            EXPECT_EQ(orvo::testing::ClassCursorId(window.Hwnd()), 32512);
        }
    }
    // A second call appends.
    m_window.SetCaptionButtons(2);
    // Two more buttons follow the four, five in all, so the last starts 5 x 30 = 150 from the
    // right edge.
    EXPECT_EQ(m_window.CaptionButtons().size(), 5u);
    EXPECT_EQ(m_window.CaptionButtons().back().rect.left, 200 - 150);
}

TEST_F(CaptionButtonsTest, CursorsComeFromTheCacheOrTheSystem) {
    // A one-entry icon file of a 16-pixel red picture, handed in as the second of nine cursor
    // files.
    const orvo::Bytes ico = orvo::test::MakeIco({{16, orvo::test::SolidPng(16, 16, 0xFFFF0000)}});
    std::vector<std::span<const std::uint8_t>> files(9);
    files[1] = ico;  // IDC_HAND
    m_window.SetCursors(files);
    // Only slots given bytes are filled; empty spans leave null, and the other ids below fall back
    // to the system cursors.
    ASSERT_NE(CursorCache.cursors[1], nullptr);
    EXPECT_EQ(CursorCache.cursors[0], nullptr);
    SetWindowCursor(m_hwnd, IDC_HAND);
    EXPECT_EQ(orvo::testing::ClassCursor(m_hwnd), CursorCache.cursors[1]);
    SetWindowCursor(m_hwnd, IDC_ARROW);
    EXPECT_EQ(orvo::testing::ClassCursorId(m_hwnd), 32512) << "not cached: the system's";
    SetWindowCursor(m_hwnd, IDC_SIZENS);
    EXPECT_EQ(orvo::testing::ClassCursorId(m_hwnd), 32645) << "not a cached id: the system's";
    // Resetting the global cache lets later tests see system cursors.
    CursorCache = CursorCacheRecord{};

    orvo::testing::MouseMove(m_hwnd, 30, 70);
    PumpMessages();
    // The window sits at (100, 100), so client (30, 70) is screen (130, 170); without a window
    // argument the position is in screen coordinates.
    EXPECT_EQ(CursorPosition(m_hwnd), (PointRecord{30, 70}));
    EXPECT_EQ(CursorPosition(), (PointRecord{130, 170}));
}

TEST_F(CaptionButtonsTest, TheTitleMovesRightOfTheIcon) {
    m_window.SetTitle(orvo::text::WideTextFromUtf8("Orvo"));
    m_window.ShowIcon(true);
    // Showing the icon moves nothing until an icon is set.
    EXPECT_EQ(m_window.TitleTextRect().left, 5) << "no icon yet";
    EXPECT_EQ(m_window.TitleTextRect().top, 3);
    m_window.SetIcon(orvo::test::MakeIco({{16, orvo::test::SolidPng(16, 16, 0xFFFFD000)}}));
    m_window.Refresh();
    EXPECT_EQ(m_window.TitleTextRect().left, 28);
    const orvo::testing::Pixels shown = Shown();
    orvo::testing::SaveForLooking(shown, "caption-icon-title");
    // (14, 13) lies inside the icon's box, and (6, 13) is one pixel left of its left edge at 7.
    EXPECT_EQ(shown.At(14, 13) & 0xFFFFFF, 0xFFD000u) << "the icon, 16 x 16 at (7, 6)";
    EXPECT_EQ(shown.At(6, 13) & 0xFFFFFF, kBackground & 0xFFFFFF);
}

}  // namespace
