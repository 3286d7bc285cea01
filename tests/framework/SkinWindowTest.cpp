/*
 * Tests SkinWindow's creation, drawing, presenting and teardown against the toolkit's test
 * platform, with its entry and window lists. The fixture starts the toolkit once per suite, fixes
 * a 1280 x 800 desktop so centring gives known numbers, and clears the code log so each test sees
 * only the codes its own controls received. Most tests paint straight into the compose buffer,
 * then check which pixels reach the screen through the update-rect message, the repaint timer or a
 * layered present. The rest check geometry, the corner region, the lists after removal, destroy
 * and re-create, adoption, hooks and setters, and the default skin's drawing.
 */
#include "framework/SkinWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "FrameworkTestEnv.h"
#include "ProbeControl.h"
#include "TestImages.h"
#include "framework/EntryList.h"
#include "framework/HandleOps.h"
#include "framework/SkinResources.h"
#include "framework/Toolkit.h"
#include "framework/WideChars.h"
#include "framework/WindowProperties.h"
#include "platform/gdi/DcPixels.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

using orvo::test::CodeLog;
using orvo::test::ProbeControl;
using orvo::text::WideTextFromUtf8;

namespace {

// The Plain windows' opaque background colour; a pixel that still matches it shows that an area
// was not presented or not painted.
constexpr ARGB kBackground = 0xFF204080;

class SkinWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
    // A fixed desktop makes centred rectangles predictable, whatever screen the tests run on.
    void SetUp() override {
        orvo::testing::SetDesktop(RECT{0, 0, 1280, 800}, RECT{0, 760, 1280, 800});
        // Controls log the codes they receive here; cleared so expectations on exact sequences
        // count only this test's codes.
        CodeLog().clear();
    }
    // Handles whatever the test left queued, so it cannot reach the next test's windows.
    void TearDown() override { orvo::testing::PumpMessages(); }

    // A plain window: close and minimise buttons, not centred, background colour, no veil.
    static SkinWindowOptions Plain(RectRecord rect = {100, 100, 200, 120}) {
        // With the veil off, untouched background pixels equal kBackground exactly, so SameColour
        // can be used without a tolerance.
        SkinWindowOptions options;
        options.rect = rect;
        options.style = 42;
        options.background_colour = kBackground;
        options.veil_off = true;
        return options;
    }
};

// One pixel's channels as ints, so EXPECT_NEAR can allow for rounding in blends.
struct Rgb {
    int r, g, b, a;
};
// The word reads as 0xAARRGGBB; for example 0x80808000 splits to r 128, g 128, b 0, a 128.
Rgb Split(std::uint32_t bgra) {
    return {static_cast<int>((bgra >> 16) & 0xFF), static_cast<int>((bgra >> 8) & 0xFF), static_cast<int>(bgra & 0xFF),
            static_cast<int>(bgra >> 24)};
}
// Sets the alpha byte on both sides, so only RGB is compared; 0x00204080 counts as kBackground.
bool SameColour(std::uint32_t bgra, ARGB opaque) {
    return (bgra | 0xFF000000u) == (opaque | 0xFF000000u);
}

// Paints straight into the compose buffer, as a control's blend would.
void Compose(SkinWindow& window, const RectRecord& r, ARGB colour) {
    // Nothing is presented here, so the screen changes only where the window later presents, which
    // is what the presenting tests look for.
    FillSolidRect(window.ComposeBuffer().graphics, colour, r.left, r.top, r.width, r.height);
}

}  // namespace

// Style 0 and no rectangle give the 380 x 250 default at the origin, not centred, and no caption
// buttons.
TEST_F(SkinWindowTest, CreateWithoutRectangleOrCentring) {
    SkinWindow window;
    SkinWindowOptions options;
    options.style = 0;
    ASSERT_TRUE(window.Create(options));
    EXPECT_EQ(window.WindowRect(), (RectRecord{0, 0, 380, 250}));
    // The toolkit's own handles are negative, and WindowFromHandle and HostWindowOf map them back
    // to the object and its HWND.
    EXPECT_LT(window.Handle(), 0);
    EXPECT_EQ(window.Handle(), window.OwnHandle());
    EXPECT_EQ(WindowFromHandle(window.Handle()), &window);
    EXPECT_EQ(HostWindowOf(window.Handle()), window.Hwnd());
    EXPECT_FALSE(window.Visible()) << "Create does not show the window";
    EXPECT_TRUE(window.CaptionButtons().empty()) << "no close bit, no buttons";
    EXPECT_TRUE(window.CaptionDrag());

    HWND hwnd = window.Hwnd();
    EXPECT_EQ(GetWindowProp(hwnd, PropWindowHandle), window.Handle());
    EXPECT_EQ(GetWindowPropAs<SkinWindow*>(hwnd, PropWindowObject), &window);
    // Buffers are built on the first show, not by Create; until then the DC property is 0.
    EXPECT_EQ(window.ComposeBuffer().dc, nullptr) << "no buffers before the first show";
    EXPECT_EQ(window.BackgroundBuffer().dc, nullptr);
    EXPECT_EQ(GetWindowProp(hwnd, PropComposeDc), 0);
    // Showing builds both buffers and publishes their DCs and graphics as window properties.
    window.Visible(true);
    EXPECT_NE(window.ComposeBuffer().dc, nullptr);
    EXPECT_EQ(GetWindowPropAs<HDC>(hwnd, PropComposeDc), window.ComposeBuffer().dc);
    EXPECT_EQ(GetWindowPropAs<HDC>(hwnd, PropBackgroundDc), window.BackgroundBuffer().dc);
    EXPECT_EQ(GetWindowPropAs<GpGraphics*>(hwnd, PropComposeGraphics), window.ComposeBuffer().graphics);
    EXPECT_EQ(GetWindowPropAs<GpGraphics*>(hwnd, PropBackgroundGraphics), window.BackgroundBuffer().graphics);
    // The window is subclassed: the earlier procedure is kept in a property and ToolkitWindowProc
    // takes its place.
    EXPECT_NE(GetWindowProp(hwnd, PropPrevWndProc), 0);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ToolkitWindowProc));
    EXPECT_EQ(window.ComposeBuffer().width, 380);
    EXPECT_EQ(window.BackgroundBuffer().height, 250);
    EXPECT_EQ(window.WindowDc(), GetDC(hwnd));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & (WS_POPUP | WS_SYSMENU), WS_POPUP | WS_SYSMENU);
}

TEST_F(SkinWindowTest, DefaultStyleCentresWithCloseAndMinimise) {
    SkinWindow window;
    ASSERT_TRUE(window.Create());
    // 380 x 250 centred on the 1280 x 800 desktop: (1280 - 380) / 2 = 450 and (800 - 250) / 2 =
    // 275.
    EXPECT_EQ(window.WindowRect(), (RectRecord{450, 275, 380, 250}));
    ASSERT_EQ(window.CaptionButtons().size(), 2u);
    EXPECT_EQ(window.CaptionButtons()[0].kind, CaptionButtonKind::Close);
    // Buttons are laid out from the right edge, 30 x 25 each: close at 380 - 30 = 350, minimise
    // next at 320.
    EXPECT_EQ(window.CaptionButtons()[0].rect, (RectRecord{350, 0, 30, 25}));
    EXPECT_EQ(window.CaptionButtons()[1].kind, CaptionButtonKind::Minimise);
    EXPECT_EQ(window.CaptionButtons()[1].rect, (RectRecord{320, 0, 30, 25}));
    EXPECT_EQ(window.CaptionButtonsWidth(), 60);
    // The strip spans both buttons, 320 to 380, so the width is 60.
    EXPECT_EQ(window.CaptionButtonsRect(), (RectRecord{320, 0, 60, 25}));
    EXPECT_EQ(window.CaptionButtonsArea(), window.CaptionButtonsRect());

    SkinWindow tool;
    SkinWindowOptions options;
    options.style = 16 | 15 | 1;
    options.rect = RectRecord{0, 0, 100, 50};
    ASSERT_TRUE(tool.Create(options));
    // The given 100 x 50 lands at (1280 - 100) / 2 = 590 and (800 - 50) / 2 = 375.
    EXPECT_EQ(tool.WindowRect(), (RectRecord{590, 375, 100, 50})) << "a given rectangle is centred too";
    EXPECT_TRUE(static_cast<DWORD>(GetWindowLongW(tool.Hwnd(), GWL_EXSTYLE)) & WS_EX_TOOLWINDOW);
    ASSERT_EQ(tool.CaptionButtons().size(), 3u);
    EXPECT_EQ(tool.CaptionButtons()[1].kind, CaptionButtonKind::Settings);
}

TEST_F(SkinWindowTest, CreateStopsWhenNoWindowCanBeMade) {
    const DefWindowProcFn kept = DefWindowProcPtr;
    DefWindowProcPtr = nullptr;  // the class cannot be registered, so no window of it can be made
    SkinWindow window;
    SkinWindowOptions options = Plain();
    options.class_name = WideTextFromUtf8("Orvo.Test.NeverRegistered");
    // Kept to prove that a failed Create appends nothing to the entry list.
    const ObjectHandle last = EntryList.last;
    EXPECT_FALSE(window.Create(options));
    // Restored before any ASSERT can end the test, so a failure cannot leave the pointer null for
    // later tests.
    DefWindowProcPtr = kept;
    EXPECT_EQ(window.Handle(), 0);
    EXPECT_EQ(window.Hwnd(), nullptr);
    EXPECT_EQ(window.WindowDc(), nullptr);
    EXPECT_EQ(EntryList.last, last);
    EXPECT_EQ(window.Destroy(), FALSE) << "a window never created returns at once";

    ASSERT_TRUE(window.Create(Plain()));
    // The object is reusable once it has failed, but a second Create on a live window is refused.
    EXPECT_FALSE(window.Create(Plain())) << "a created window is not created again";
}

TEST_F(SkinWindowTest, PaintsFromTheComposeBufferWithCaptionButtons) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Plain()));
    window.Visible(true);
    orvo::testing::PumpMessages();
    const orvo::testing::Pixels shown = orvo::testing::PresentedPixels(window.Hwnd());
    ASSERT_EQ(shown.width, 200);
    ASSERT_EQ(shown.height, 120);
    // Sample points: (185, 12) is inside close (170 to 200), (155, 12) inside minimise (140 to
    // 170), and (125, 12) where a third button would sit.
    EXPECT_TRUE(SameColour(shown.At(50, 80), kBackground));
    EXPECT_TRUE(SameColour(shown.At(185, 12), orvo::test::CaptionColour(static_cast<int>(CaptionButtonKind::Close), 1)))
        << "close, at the right";
    EXPECT_TRUE(
        SameColour(shown.At(155, 12), orvo::test::CaptionColour(static_cast<int>(CaptionButtonKind::Minimise), 1)));
    EXPECT_TRUE(SameColour(shown.At(125, 12), kBackground)) << "no third button";

    // The background buffer holds the background alone.
    orvo::gdi::DcPixels background;
    ASSERT_TRUE(orvo::gdi::GetDcPixels(window.BackgroundBuffer().dc, &background));
    // Stride is in bytes and each pixel is four bytes, hence stride / 4 per row.
    EXPECT_TRUE(SameColour(background.data[12 * (background.stride / 4) + 185], kBackground));
}

TEST_F(SkinWindowTest, VeilDarkensTheBackground) {
    SkinWindow window;
    SkinWindowOptions options = Plain();
    options.veil_off = false;
    ASSERT_TRUE(window.Create(options));
    window.Visible(true);
    orvo::gdi::DcPixels pixels;
    ASSERT_TRUE(orvo::gdi::GetDcPixels(window.ComposeBuffer().dc, &pixels));
    const Rgb p = Split(pixels.data[80 * (pixels.stride / 4) + 50]);
    // 0x64000000 over 0x204080: each channel times 155/255.
    EXPECT_NEAR(p.r, 0x20 * 155 / 255, 2);
    EXPECT_NEAR(p.g, 0x40 * 155 / 255, 2);
    EXPECT_NEAR(p.b, 0x80 * 155 / 255, 2);
    EXPECT_EQ(p.a, 255);
}

TEST_F(SkinWindowTest, BackgroundPictureColourAndTransparency) {
    SkinWindow window;
    SkinWindowOptions options = Plain();
    // No colour, so the picture is the background; the 20 x 20 picture is stretched over 200 x 120
    // and sampled at (150, 100).
    options.background_colour.reset();
    const orvo::Bytes picture = orvo::test::SolidPng(20, 20, 0xFF00FF00);
    options.background_image = picture;
    ASSERT_TRUE(window.Create(options));
    window.Visible(true);
    orvo::gdi::DcPixels pixels;
    ASSERT_TRUE(orvo::gdi::GetDcPixels(window.BackgroundBuffer().dc, &pixels));
    EXPECT_TRUE(SameColour(pixels.data[100 * (pixels.stride / 4) + 150], 0xFF00FF00)) << "stretched over the window";

    // Passing 0 only reads: it returns the current colour, 0 while none is set and 0xFFFF0000
    // afterwards.
    EXPECT_EQ(window.BackgroundColour(0), 0u) << "0 changes nothing";
    EXPECT_EQ(window.BackgroundColour(0xFFFF0000), 0xFFFF0000u);
    ASSERT_TRUE(orvo::gdi::GetDcPixels(window.BackgroundBuffer().dc, &pixels));
    EXPECT_TRUE(SameColour(pixels.data[100 * (pixels.stride / 4) + 150], 0xFFFF0000)) << "the colour wins";
    EXPECT_EQ(window.BackgroundColour(0), 0xFFFF0000u);

    window.SetBackgroundImage(orvo::test::SolidPng(4, 4, 0xFF0000FF));
    EXPECT_EQ(window.BackgroundColour(), 0u) << "a new picture clears the colour";
    ASSERT_TRUE(orvo::gdi::GetDcPixels(window.BackgroundBuffer().dc, &pixels));
    EXPECT_TRUE(SameColour(pixels.data[100 * (pixels.stride / 4) + 150], 0xFF0000FF));

    EXPECT_EQ(window.BackgroundTransparency(255), 255);
    // The transparency is checked after a Refresh, which rebuilds the background buffer.
    window.Refresh();
    ASSERT_TRUE(orvo::gdi::GetDcPixels(window.BackgroundBuffer().dc, &pixels));
    EXPECT_EQ(pixels.data[100 * (pixels.stride / 4) + 150] >> 24, 0u) << "fully transparent background";
}

TEST_F(SkinWindowTest, UpdateRectIsPresentedBeforeSendMessageReturns) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Plain()));
    window.Visible(true);
    orvo::testing::PumpMessages();

    // Two painted areas: one inside the rectangle that is sent, and one outside it that must stay
    // unpresented.
    Compose(window, RectRecord{10, 40, 50, 30}, 0xFFFFFF00);
    Compose(window, RectRecord{120, 40, 20, 20}, 0xFFFFFF00);
    RectRecord rect{10, 40, 50, 30};
    // SendMessageW returns only after the window procedure handled it, so the screen can be read
    // at once.
    SendMessageW(window.Hwnd(), UpdateRectMessageId, 0, reinterpret_cast<LPARAM>(&rect));
    const orvo::testing::Pixels shown = orvo::testing::PresentedPixels(window.Hwnd());
    EXPECT_TRUE(SameColour(shown.At(30, 50), 0xFFFFFF00));
    EXPECT_TRUE(SameColour(shown.At(125, 45), kBackground)) << "only the rectangle is presented";

    SendMessageW(window.Hwnd(), UpdateRectMessageId, 0, 0);
    EXPECT_TRUE(SameColour(orvo::testing::PresentedPixels(window.Hwnd()).At(125, 45), kBackground))
        << "no rectangle, nothing presented";

    // While animating, the update-rect message presents nothing; the flag is cleared again so
    // teardown sees a normal window.
    window.SetAnimating(true);
    rect = RectRecord{120, 40, 20, 20};
    SendMessageW(window.Hwnd(), UpdateRectMessageId, 0, reinterpret_cast<LPARAM>(&rect));
    EXPECT_TRUE(SameColour(orvo::testing::PresentedPixels(window.Hwnd()).At(125, 45), kBackground))
        << "nothing while animating";
    window.SetAnimating(false);
}

TEST_F(SkinWindowTest, RepaintTimerPresentsControlAreasOnlyWhenAsked) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Plain()));
    window.Visible(true);
    orvo::testing::PumpMessages();
    ProbeControl control;
    control.Place(window, RectRecord{20, 40, 30, 20});

    Compose(window, RectRecord{0, 30, 200, 50}, 0xFFFF00FF);
    control.SetRepaintPending(true);
    window.ScheduleRepaint();
    // The timer presents only when this property is 1, so clearing it after ScheduleRepaint must
    // block the present.
    SetWindowProp(window.Hwnd(), PropRepaintPending, 0);
    // 31 ms passes one 30 ms beat of the repaint timer.
    orvo::testing::AdvanceAndPump(31);
    EXPECT_TRUE(SameColour(orvo::testing::PresentedPixels(window.Hwnd()).At(30, 50), kBackground))
        << "the property is not 1: nothing presented, whatever the control says";
    EXPECT_TRUE(control.RepaintPending());

    window.ScheduleRepaint();
    orvo::testing::AdvanceAndPump(31);
    const orvo::testing::Pixels shown = orvo::testing::PresentedPixels(window.Hwnd());
    EXPECT_TRUE(SameColour(shown.At(30, 50), 0xFFFF00FF));
    // The presented area is the control's 20..49 x 40..59 widened by one pixel: x 50 and y 60
    // show, x 51 and y 61 do not.
    EXPECT_TRUE(SameColour(shown.At(50, 60), 0xFFFF00FF)) << "one pixel more on the right and bottom";
    EXPECT_TRUE(SameColour(shown.At(51, 50), kBackground));
    EXPECT_TRUE(SameColour(shown.At(30, 61), kBackground));
    EXPECT_TRUE(SameColour(shown.At(150, 50), kBackground)) << "outside the controls nothing is presented";
    // A successful pass clears both the window property and the control's pending flag.
    EXPECT_EQ(GetWindowProp(window.Hwnd(), PropRepaintPending), 0);
    EXPECT_FALSE(control.RepaintPending());
}

// The timer runs only while a repaint waits, yet a deferred repaint shows at the moment a 30 ms timer
// running since Create would have shown it: at the next beat, never sooner, however long it rested.
TEST_F(SkinWindowTest, DeferredRepaintsFallOnTheBeatOfTheirWindowsCreate) {
    SkinWindow window;
    const std::uint64_t created = orvo::clock::NowMs();
    ASSERT_TRUE(window.Create(Plain()));
    ProbeControl control;
    control.Place(window, RectRecord{20, 40, 30, 20});
    window.Visible(true);
    orvo::testing::PumpMessages();
    // (30, 50) lies inside the control's area, which only the repaint timer presents.
    const auto shown = [&] { return orvo::testing::PresentedPixels(window.Hwnd()).At(30, 50); };

    struct Step {
        std::uint64_t asked_at;  // ms after Create
        std::uint64_t beat;      // the next beat after it
        ARGB colour;
    };
    // Beats fall at multiples of 30 ms after Create: 100 waits for 120; 120, already on a beat,
    // waits for 150; 151 waits for 180; 1000 waits for 1020.
    for (const Step step : {Step{100, 120, 0xFFFF00FF}, Step{120, 150, 0xFF00FFFF}, Step{151, 180, 0xFFFFFF00},
                            Step{1000, 1020, 0xFF808000}}) {
        SCOPED_TRACE(step.asked_at);
        // Moves the clock to the moment of the request, measured from Create.
        orvo::testing::AdvanceAndPump(created + step.asked_at - orvo::clock::NowMs());
        Compose(window, RectRecord{20, 40, 30, 20}, step.colour);
        window.ScheduleRepaint();
        // One millisecond short of the beat: nothing may show yet.
        orvo::testing::AdvanceAndPump(step.beat - step.asked_at - 1);
        EXPECT_FALSE(SameColour(shown(), step.colour)) << "shown before the beat";
        orvo::testing::AdvanceAndPump(1);
        EXPECT_TRUE(SameColour(shown(), step.colour)) << "not shown at the beat";
    }
}

TEST_F(SkinWindowTest, LayeredWindowIsPresentedWholeWithItsAlpha) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Plain()));
    // The no-argument form returns its default argument, not the stored alpha.
    EXPECT_EQ(window.Alpha(), 0) << "the argument, not the field";
    // The setter returns what it was given, while the stored alpha is 128, the low byte of 384.
    EXPECT_EQ(window.Alpha(128 + 256), 384);
    EXPECT_EQ(window.CurrentAlpha(), 128);
    window.Visible(true);
    EXPECT_TRUE(window.Layered(true, true));
    EXPECT_TRUE(static_cast<DWORD>(GetWindowLongW(window.Hwnd(), GWL_EXSTYLE)) & WS_EX_LAYERED);
    EXPECT_EQ(orvo::testing::LayeredConstantAlpha(window.Hwnd()), 128);

    Compose(window, RectRecord{10, 40, 10, 10}, 0xFFFFFF00);
    Compose(window, RectRecord{150, 80, 10, 10}, 0xFFFFFF00);
    // The small rectangle is asked for, but (155, 85), far outside it, must be presented too.
    window.PresentRect(RectRecord{10, 40, 10, 10});
    // The whole window, whatever the rectangle, at the window's alpha (premultiplied).
    const Rgb shown = Split(orvo::testing::PresentedPixels(window.Hwnd()).At(155, 85));
    // Yellow premultiplied by 128: r and g become 128, b stays 0, alpha 128.
    EXPECT_NEAR(shown.a, 128, 1);
    EXPECT_NEAR(shown.r, 128, 1);
    EXPECT_NEAR(shown.g, 128, 1);
    EXPECT_EQ(shown.b, 0);

    // Returns the new state, false, and the layered style is removed.
    EXPECT_FALSE(window.Layered(false));
    EXPECT_FALSE(static_cast<DWORD>(GetWindowLongW(window.Hwnd(), GWL_EXSTYLE)) & WS_EX_LAYERED);
}

TEST_F(SkinWindowTest, CornerRadiusShapesTheWindow) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Plain()));
    EXPECT_EQ(window.CornerRadius(20), 20);
    std::vector<uint8_t> mask = orvo::testing::RegionMask(window.Hwnd());
    ASSERT_EQ(mask.size(), 200u * 120u);
    // mask[0] is the top-left corner, cut by the radius; mask[60 * 200 + 100] is row 60, column
    // 100, the centre.
    EXPECT_EQ(mask[0], 0) << "the corner is cut";
    EXPECT_EQ(mask[60 * 200 + 100], 1);

    window.ApplyCornerRegion(false);
    EXPECT_TRUE(orvo::testing::RegionMask(window.Hwnd()).empty());
    window.ApplyCornerRegion(true);
    EXPECT_FALSE(orvo::testing::RegionMask(window.Hwnd()).empty());

    // nullopt keeps the position and changes only the size; the region is rebuilt for 300 x 200.
    window.Move(std::nullopt, std::nullopt, 300, 200);
    mask = orvo::testing::RegionMask(window.Hwnd());
    ASSERT_EQ(mask.size(), 300u * 200u);
    // Index 199 * 300 + 299 is the bottom-right pixel, cut by the radius after the resize.
    EXPECT_EQ(mask[199 * 300 + 299], 0) << "the region follows a resize";

    // Radius 0 removes the region altogether, so the mask is empty.
    EXPECT_EQ(window.CornerRadius(0), 0);
    EXPECT_TRUE(orvo::testing::RegionMask(window.Hwnd()).empty());

    SkinWindow never_created;
    // A never-created window has no HWND to take the region, yet the setter still returns the
    // radius.
    EXPECT_EQ(never_created.CornerRadius(5), 5) << "the refused region is deleted, not leaked";
}

TEST_F(SkinWindowTest, MoveAndResizeRebuildTheBuffers) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Plain()));
    ProbeControl control(0xFF00FFFF);
    control.Place(window, RectRecord{5, 30, 10, 10});
    window.Visible(true);

    EXPECT_TRUE(window.Move(50, 60));
    EXPECT_EQ(window.WindowRect(), (RectRecord{50, 60, 200, 120}));
    // Right and Bottom are left + width (50 + 200) and top + height (60 + 120).
    EXPECT_EQ(window.Right(), 250);
    EXPECT_EQ(window.Bottom(), 180);

    CodeLog().clear();
    HDC old_compose = window.ComposeBuffer().dc;
    // A size change makes new buffers with a new DC, and the published property follows.
    EXPECT_TRUE(window.Move(std::nullopt, std::nullopt, 320, 90));
    EXPECT_EQ(window.WindowRect(), (RectRecord{50, 60, 320, 90}));
    EXPECT_EQ(window.ComposeBuffer().width, 320);
    EXPECT_EQ(window.BackgroundBuffer().height, 90);
    EXPECT_NE(window.ComposeBuffer().dc, old_compose);
    EXPECT_EQ(GetWindowPropAs<HDC>(window.Hwnd(), PropComposeDc), window.ComposeBuffer().dc);
    // Close moves to 320 - 30 = 290, and the title spans the width left of the 60-pixel strip.
    EXPECT_EQ(window.CaptionButtons()[0].rect.left, 290) << "the buttons follow the right edge";
    EXPECT_EQ(window.TitleRect().width, 320 - 60);
    EXPECT_NE(
        std::find(CodeLog().begin(), CodeLog().end(), std::make_pair(control.OwnHandle(), std::int32_t{kCodePresent})),
        CodeLog().end())
        << "the controls blend themselves into the new buffer";
    orvo::gdi::DcPixels pixels;
    ASSERT_TRUE(orvo::gdi::GetDcPixels(window.ComposeBuffer().dc, &pixels));
    // (10, 35) lies inside the control's 5..14 x 30..39, so its colour shows the control drew
    // again into the new buffer.
    EXPECT_TRUE(SameColour(pixels.data[35 * (pixels.stride / 4) + 10], 0xFF00FFFF));
}

TEST_F(SkinWindowTest, RemoveEntryDestroysDescendantsFirstAndRelinks) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Plain()));
    ProbeControl a, a_child, a_grandchild, b;
    a.Place(window, RectRecord{0, 30, 50, 50});
    a_child.Place(window, RectRecord{5, 35, 20, 20}, &a);
    a_grandchild.Place(window, RectRecord{6, 36, 5, 5}, &a_child);
    b.Place(window, RectRecord{60, 30, 50, 50});
    // Depth counts the steps from the window: a is 1, a_child 2, a_grandchild 3.
    EXPECT_EQ(EntryDepth(a_grandchild.OwnHandle()), 3);
    EXPECT_EQ(EntryDepth(window.Handle()), 0);
    // A block is an entry and its descendants in list order; a's ends at its grandchild.
    EXPECT_EQ(BlockEnd(a.OwnHandle()), a_grandchild.OwnHandle());

    CodeLog().clear();
    // Only the descendants are reached, not a itself, and in list order.
    BroadcastToDescendants(a.OwnHandle(), kCodeRepaint, 0, 0);
    ASSERT_EQ(CodeLog().size(), 2u);
    EXPECT_EQ(CodeLog()[0].first, a_child.OwnHandle());
    EXPECT_EQ(CodeLog()[1].first, a_grandchild.OwnHandle());

    CodeLog().clear();
    // The descendants are destroyed before the entry, in list order, and then the block is
    // unlinked as a whole.
    RemoveEntry(a.OwnHandle());
    const std::vector<std::pair<ObjectHandle, std::int32_t>> expected = {
        {a_child.OwnHandle(), kCodeDestroy}, {a_grandchild.OwnHandle(), kCodeDestroy}, {a.OwnHandle(), kCodeDestroy}};
    EXPECT_EQ(CodeLog(), expected);
    ObjectHandle entry = window.Handle();
    ASSERT_TRUE(NextEntry(entry));
    EXPECT_EQ(entry, b.OwnHandle()) << "the list is linked around the removed block";
    EXPECT_EQ(PrevEntry(b.OwnHandle()), window.Handle());
    EXPECT_FALSE(IsInEntryList(a_child.OwnHandle()));
    // The removed head keeps neither a previous nor a next link.
    EXPECT_EQ(PrevEntry(a.OwnHandle()), 0);
    ObjectHandle after_removed = a.OwnHandle();
    EXPECT_FALSE(NextEntry(after_removed)) << "the removed entry keeps no link into its old block";
}

TEST_F(SkinWindowTest, DestroyUnlinksAndCanBeFollowedByCreate) {
    SkinWindow first;
    SkinWindow second;
    ASSERT_TRUE(first.Create(Plain()));
    ProbeControl control;
    control.Place(first, RectRecord{10, 30, 10, 10});
    ASSERT_TRUE(second.Create(Plain()));
    const ObjectHandle own = first.OwnHandle();
    // Windows are also chained by age: first is older than second, and second is newer than first.
    EXPECT_EQ(second.OlderWindow(), own);
    EXPECT_EQ(first.NewerWindow(), second.OwnHandle());
    first.Resizable(true);
    first.ShowIcon(true);
    HWND hwnd = first.Hwnd();

    CodeLog().clear();
    EXPECT_TRUE(first.Destroy());
    EXPECT_FALSE(IsWindow(hwnd));
    // Only the control receives a destroy code; the window itself sends none to the log.
    EXPECT_EQ(CodeLog(), (std::vector<std::pair<ObjectHandle, std::int32_t>>{{control.OwnHandle(), kCodeDestroy}}));
    EXPECT_EQ(first.Handle(), 0);
    EXPECT_EQ(first.Hwnd(), nullptr);
    EXPECT_EQ(first.ComposeBuffer().dc, nullptr);
    EXPECT_FALSE(IsInEntryList(own));
    // Unlinking first leaves second with no older window.
    EXPECT_EQ(second.OlderWindow(), 0);
    // Alpha goes back to 255, while the rectangle, Resizable and ShowIcon survive for the next
    // Create.
    EXPECT_EQ(first.CurrentAlpha(), 255);
    EXPECT_EQ(first.WindowRect(), (RectRecord{100, 100, 200, 120})) << "kept";
    EXPECT_TRUE(first.Resizable()) << "kept";
    EXPECT_TRUE(first.ShowsIcon()) << "kept";
    EXPECT_EQ(first.Destroy(), FALSE);

    // Create again reuses the object's own handle and appends it at the end of both lists, so it
    // is now newer than second.
    ASSERT_TRUE(first.Create(Plain()));
    EXPECT_EQ(first.Handle(), own) << "the same object, the same number";
    EXPECT_EQ(WindowList.newest, own) << "appended at the end of both lists";
    EXPECT_EQ(EntryList.last, own);
    EXPECT_EQ(first.OlderWindow(), second.OwnHandle());
}

TEST_F(SkinWindowTest, DestroyingTheWindowDirectlyDestroysTheObject) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Plain()));
    ProbeControl control;
    control.Place(window, RectRecord{10, 30, 10, 10});
    const ObjectHandle own = window.OwnHandle();
    CodeLog().clear();
    // Destroying the HWND directly runs the same teardown through WM_DESTROY; the single code is
    // the control's destroy.
    EXPECT_TRUE(DestroyWindow(window.Hwnd()));
    EXPECT_EQ(window.Hwnd(), nullptr);
    EXPECT_EQ(window.Handle(), 0);
    EXPECT_FALSE(IsInEntryList(own));
    EXPECT_EQ(CodeLog().size(), 1u);
    // Timers of the destroyed window would fire within 100 ms; pumping them must not touch the
    // object.
    orvo::testing::AdvanceAndPump(100);  // no timer of the dead window reaches the object
}

TEST_F(SkinWindowTest, AdoptsAnExistingWindow) {
    // Registers with the default procedure, so the window starts out as a plain one that is not a
    // toolkit window.
    RegisterToolkitClass(DefWindowProcPtr, WideTextFromUtf8("Orvo.Test.Adopted"));
    HWND hwnd = CreateWindowExW(0, u"Orvo.Test.Adopted", u"", WS_POPUP | WS_CAPTION, 10, 10, 150, 100, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    SkinWindow window;
    SkinWindowOptions options = Plain();
    options.adopt = hwnd;
    // Without a rectangle, the adopted window's own 10, 10, 150 x 100 is taken.
    options.rect.reset();
    ASSERT_TRUE(window.Create(options));
    EXPECT_EQ(window.Hwnd(), hwnd);
    // Adoption replaces the style: WS_CAPTION is dropped and WS_POPUP | WS_SYSMENU remains, apart
    // from visibility.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & ~WS_VISIBLE, WS_POPUP | WS_SYSMENU);
    EXPECT_EQ(window.WindowRect(), (RectRecord{10, 10, 150, 100}));
    EXPECT_EQ(WindowList.newest, window.Handle());
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ToolkitWindowProc));
    window.Destroy();
    // Destroy destroys the adopted HWND too.
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(SkinWindowTest, TitleHooksAndSmallOperations) {
    SkinWindow window;
    SkinWindowOptions options = Plain();
    options.title_text = WideTextFromUtf8("播放器");
    ASSERT_TRUE(window.Create(options));
    // Title() is ANSI code-page text, so it is converted back to UTF-8 for the comparison.
    EXPECT_EQ(orvo::cp::AnsiToUtf8(window.Title()), "播放器");
    // The title rectangle is measured only when the window is first shown; before that its height
    // is 0.
    EXPECT_EQ(window.TitleRect().height, 0) << "measured when first shown";
    window.Visible(true);
    EXPECT_GT(window.TitleRect().height, 0);
    EXPECT_EQ(window.TitleRect().width, 200 - 60);

    window.SetTitle(WideTextFromUtf8("System only"), true);
    EXPECT_EQ(orvo::cp::AnsiToUtf8(window.Title()), "播放器") << "native only leaves the drawn title";
    char16_t buffer[64] = {};
    GetWindowTextW(window.Hwnd(), buffer, 64);
    EXPECT_EQ(std::u16string(buffer), u"System only");

    // Static, so the captureless lambdas passed as hooks can reach them.
    static int pre_calls = 0;
    static int post_calls = 0;
    window.SetHandlers(
        std::nullopt,
        [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) -> std::int32_t {
            ++pre_calls;
            if (message != WM_USER + 5) return 0;
            *result = 77;
            return 1;
        },
        [](HWND, UINT message, WPARAM, LPARAM, LRESULT*) -> std::int32_t {
            ++post_calls;
            return message == WM_USER + 6 ? 1 : 0;
        });
    // The pre-hook returns 1 and sets 77, so the post-hook never runs.
    EXPECT_EQ(SendMessageW(window.Hwnd(), WM_USER + 5, 0, 0), 77);
    EXPECT_EQ(post_calls, 0) << "a handled pre-hook ends the handling";
    // The post-hook returns 1 without writing the result, so the result stays 0; the pre-hook ran
    // for both messages.
    EXPECT_EQ(SendMessageW(window.Hwnd(), WM_USER + 6, 0, 0), 0) << "handled without writing the result";
    EXPECT_EQ(post_calls, 1);
    EXPECT_EQ(pre_calls, 2);

    static int handler_kind = 0;
    // With no caption handler set the call returns false; once one is set, it returns the
    // handler's result.
    EXPECT_FALSE(window.CallCaptionHandler(1));
    window.SetHandlers([](HWND, std::int32_t kind) -> std::int32_t {
        handler_kind = kind;
        return kind == 4;
    });
    EXPECT_TRUE(window.CallCaptionHandler(4));
    EXPECT_FALSE(window.CallCaptionHandler(1));
    EXPECT_EQ(handler_kind, 1);

    // The setters below return the state they set, so Disabled(false) and CaptionDrag(false) give
    // false.
    EXPECT_EQ(window.SetAnimation(3), 3);
    EXPECT_EQ(window.AnimationStepMs(), 16);
    EXPECT_TRUE(window.Topmost(true));
    EXPECT_TRUE(orvo::testing::IsTopmost(window.Hwnd()));
    EXPECT_TRUE(window.ClearTopmost());
    EXPECT_FALSE(window.StayOnTop());
    EXPECT_TRUE(window.Disabled(true));
    EXPECT_FALSE(IsWindowEnabled(window.Hwnd()));
    EXPECT_FALSE(window.Disabled(false));
    EXPECT_FALSE(window.CaptionDrag(false));
    window.SetNineGridMargins(RectRecord{1, 2, 3, 4});
    EXPECT_EQ(window.NineGridMargins(), (RectRecord{1, 2, 3, 4}));
    EXPECT_EQ(&window.Self(), &window);
}

TEST_F(SkinWindowTest, RepaintAllRepaintsEveryControlThenBlendsThem) {
    SkinWindow window;
    ASSERT_TRUE(window.Create(Plain()));
    ProbeControl a, b;
    a.Place(window, RectRecord{0, 30, 10, 10});
    b.Place(window, RectRecord{20, 30, 10, 10});
    window.Visible(true);
    CodeLog().clear();
    // Every control repaints first, then every control presents, each pass in list order.
    window.RepaintAll();
    const std::vector<std::pair<ObjectHandle, std::int32_t>> expected = {{a.OwnHandle(), kCodeRepaint},
                                                                         {b.OwnHandle(), kCodeRepaint},
                                                                         {a.OwnHandle(), kCodePresent},
                                                                         {b.OwnHandle(), kCodePresent}};
    EXPECT_EQ(CodeLog(), expected);
}

// The default skin's own window: background picture, icon, title, veil and caption buttons. With
// ORVO_LOOK_DIR set, the composed window is written there as skinwindow-default.png.
TEST_F(SkinWindowTest, DefaultSkinWindowToLookAt) {
    // The built skin from the build tree, so GetSkinFile can find its pictures and icon.
    const std::string built = std::string(ORVO_BINARY_DIR) + "/bin/Bin/res/index.skn";
    LoadBuiltinSkinImages(orvo::path::FromNativePath(built));
    {
        SkinWindow window;
        const orvo::Bytes background = GetSkinFile("\\skn\\by.jpg");
        const orvo::Bytes icon = GetSkinFile("\\icons\\icon_32.ico");
        ASSERT_FALSE(background.empty());
        ASSERT_FALSE(icon.empty());
        SkinWindowOptions options;
        options.rect = RectRecord{0, 0, 480, 300};
        options.style = 15;
        options.background_image = background;
        options.icon = icon;
        options.title_text = WideTextFromUtf8("Orvo 音乐 — 皮肤窗口");
        ASSERT_TRUE(window.Create(options));
        window.Visible(true);
        window.ShowIcon(true);
        orvo::testing::Pixels composed;
        ASSERT_TRUE(orvo::testing::ReadDcPixels(window.ComposeBuffer().dc, &composed));
        orvo::testing::SaveForLooking(composed, "skinwindow-default");
        orvo::testing::Pixels background_only;
        ASSERT_TRUE(orvo::testing::ReadDcPixels(window.BackgroundBuffer().dc, &background_only));

        // With the icon shown, the title text starts at 28 instead of at the left edge.
        EXPECT_EQ(window.TitleTextRect().left, 28) << "the small icon moves the title right";
        EXPECT_GT(composed.CountVisible(0, 0, 480, 300), 480 * 300 - 10) << "an opaque window";
        int icon_pixels = 0;
        for (int y = 6; y < 22; ++y) {
            // Counts pixels in the 16 x 16 square at (7, 6) whose RGB word, compared as a whole,
            // exceeds 0x404040.
            for (int x = 7; x < 23; ++x) icon_pixels += (composed.At(x, y) & 0xFFFFFF) > 0x404040 ? 1 : 0;
        }
        EXPECT_GT(icon_pixels, 20) << "the icon shows at (7, 6)";
        int button_pixels = 0;
        for (int y = 0; y < 25; ++y) {
            // Caption buttons are found where the composed window differs from the background
            // alone, in the right 90 pixels of the top 25 rows.
            for (int x = 480 - 90; x < 480; ++x) button_pixels += composed.At(x, y) != background_only.At(x, y);
        }
        EXPECT_GT(button_pixels, 100) << "three caption buttons at the top right";
    }
    // Loads the test program's skin back for the following tests.
    LoadBuiltinSkinImages(orvo::test::TestProgramFolder() + "\\Bin\\res\\index.skn");
}

// A rebuild draws the background once and copies it under the caption buttons; the picture is
// decoded for each rebuild of a shown window and given back after it. Either way the buffers hold
// exactly what drawing the frame and the background anew gives.
TEST_F(SkinWindowTest, RebuiltBuffersHoldWhatTheFrameAndBackgroundDrawnAnewHold) {
    const std::string built = std::string(ORVO_BINARY_DIR) + "/bin/Bin/res/index.skn";
    LoadBuiltinSkinImages(orvo::path::FromNativePath(built));
    {
        SkinWindow window;
        const orvo::Bytes picture = GetSkinFile("\\skn\\by.jpg");
        ASSERT_FALSE(picture.empty());
        SkinWindowOptions options;
        options.rect = RectRecord{0, 0, 300, 180};
        options.style = 15;
        options.background_image = picture;
        options.background_flags = 2;
        options.title_text = WideTextFromUtf8("Orvo 音乐");
        ASSERT_TRUE(window.Create(options));
        // The pixels as a plain vector, so two buffers can be compared exactly.
        const auto pixels_of = [](HDC dc) {
            orvo::testing::Pixels pixels;
            EXPECT_TRUE(orvo::testing::ReadDcPixels(dc, &pixels));
            return pixels.data;
        };
        // Draws the frame and the background into fresh 300 x 180 buffers, which the window's
        // buffers must equal pixel for pixel.
        const auto expect_drawn_anew = [&](const char* when) {
            BackBuffer frame = CreateBackBuffer(300, 180);
            window.DrawFrame(frame.graphics, frame.dc);
            EXPECT_EQ(pixels_of(window.ComposeBuffer().dc), pixels_of(frame.dc)) << when;
            BackBuffer background = CreateBackBuffer(300, 180);
            window.DrawWindowBackground(background.graphics, background.dc);
            EXPECT_EQ(pixels_of(window.BackgroundBuffer().dc), pixels_of(background.dc)) << when;
        };
        window.Visible(true);
        expect_drawn_anew("first shown");
        const std::vector<std::uint32_t> first = pixels_of(window.BackgroundBuffer().dc);

        window.Refresh();
        // A shown window frees its decoded picture after a rebuild, so Refresh must decode it
        // again and give the same pixels.
        EXPECT_EQ(window.DecodedBackgroundImage(), nullptr) << "a shown window gives the decoded picture back";
        EXPECT_EQ(pixels_of(window.BackgroundBuffer().dc), first) << "decoded again for the rebuild";
        expect_drawn_anew("rebuilt shown");
        window.BackgroundColour(0xFF102030);
        // A colour, then the same picture again: the background must come back to exactly what it
        // was first shown with.
        window.SetBackgroundImage(picture);
        EXPECT_EQ(pixels_of(window.BackgroundBuffer().dc), first) << "the colour and back to the picture";
        expect_drawn_anew("after a new picture");
    }
    LoadBuiltinSkinImages(orvo::test::TestProgramFolder() + "\\Bin\\res\\index.skn");
}
