// The control base's painting: composing into the window's compose buffer in paint order with each
// control's alpha, showing at once or on the 30 ms tick, and repairing what lies beneath when a
// control hides, moves or goes away. Checked by pixel probes.
#include <gtest/gtest.h>

#include <limits>

#include "ControlsTestEnv.h"
#include "RecorderControl.h"
#include "controls/ControlCompose.h"
#include "framework/Drawing.h"
#include "platform/testing/WindowHooks.h"

using orvo::test::Composed;
using orvo::test::kBackground;
using orvo::test::Log;
using orvo::test::Near;
using orvo::test::Over;
using orvo::test::Presented;
using orvo::test::RecorderControl;
using orvo::testing::AdvanceAndPump;
using Strings = std::vector<std::string>;

namespace {

constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kGreen = 0xFF00FF00;
constexpr ARGB kBlue = 0xFF0000FF;

class ControlPaintTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
    void SetUp() override {
        orvo::test::CreateHostWindow(window);
        Log().clear();
    }
    void TearDown() override { orvo::testing::PumpMessages(); }

    SkinWindow window;
};

}  // namespace

TEST_F(ControlPaintTest, RefreshShowsAtOnceAndInvalidateWaitsForTheTick) {
    RecorderControl a("a", kRed);
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{20, 20, 60, 40}, WideText{}, true));
    EXPECT_TRUE(Near(Presented(window).At(30, 30), kBackground));
    EXPECT_TRUE(Near(Composed(window).At(30, 30), kBackground)) << "Create paints nothing";

    a.Refresh();
    EXPECT_TRUE(Near(Presented(window).At(30, 30), kRed));

    a.SetColour(kBlue);
    a.Paint();
    EXPECT_TRUE(Near(Composed(window).At(30, 30), kBlue));
    a.Invalidate(false);
    EXPECT_TRUE(a.RepaintPending());
    EXPECT_TRUE(Near(Presented(window).At(30, 30), kRed)) << "nothing shows before the tick";
    AdvanceAndPump(30);
    EXPECT_TRUE(Near(Presented(window).At(30, 30), kBlue));
    EXPECT_FALSE(a.RepaintPending());

    // Long after the last tick, with nothing to repaint meanwhile, the next one is still shown.
    AdvanceAndPump(1000);
    a.SetColour(kRed);
    a.Paint();
    a.Invalidate(false);
    EXPECT_TRUE(Near(Presented(window).At(30, 30), kBlue));
    AdvanceAndPump(30);
    EXPECT_TRUE(Near(Presented(window).At(30, 30), kRed));
    EXPECT_FALSE(a.RepaintPending());
}

TEST_F(ControlPaintTest, OverlappingTranslucentControlsComposeInPaintOrder) {
    constexpr ARGB kGreenHalf = 0x8000FF00;
    constexpr ARGB kBlueHalf = 0x800000FF;
    RecorderControl a("a", kRed), b("b", kGreenHalf), c("c", kBlueHalf);
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{20, 20, 60, 40}, WideText{}, true));
    ASSERT_TRUE(b.Create(window.Handle(), RectRecord{50, 30, 60, 40}, WideText{}, true));
    ASSERT_TRUE(c.Create(window.Handle(), RectRecord{100, 30, 60, 40}, WideText{}, true));
    b.Refresh();
    c.Refresh();
    a.Refresh();  // the bottom one last: the others are blended over it again

    const auto pixels = Composed(window);
    orvo::test::Look(pixels, "compose-overlap");
    EXPECT_TRUE(Near(pixels.At(30, 30), kRed));
    EXPECT_TRUE(Near(pixels.At(60, 40), Over(kGreenHalf, kRed)));
    EXPECT_TRUE(Near(pixels.At(90, 60), Over(kGreenHalf, kBackground)));
    EXPECT_TRUE(Near(pixels.At(105, 40), Over(kBlueHalf, Over(kGreenHalf, kBackground))));
    EXPECT_TRUE(Near(Presented(window).At(60, 40), Over(kGreenHalf, kRed)));

    // Transparency scales the control's own alpha (255 - 128 = 127 of 255).
    b.Transparency(128, true);
    b.Present();
    EXPECT_TRUE(Near(Composed(window).At(60, 40), Over(0x4000FF00, kRed), 3));
    EXPECT_EQ(b.Transparency(), 128);
}

TEST_F(ControlPaintTest, HidingRestoresWhatLiesBeneathChildrenIncluded) {
    RecorderControl s("s", kBlue), p("p", kRed), child("child", kGreen);
    ASSERT_TRUE(s.Create(window.Handle(), RectRecord{10, 10, 100, 100}, WideText{}, true));
    ASSERT_TRUE(p.Create(window.Handle(), RectRecord{50, 50, 100, 100}, WideText{}, true));
    ASSERT_TRUE(child.Create(p.GetHandle(), RectRecord{10, 10, 20, 20}, WideText{}, true));
    window.RepaintAll();
    auto pixels = Presented(window);
    EXPECT_TRUE(Near(pixels.At(65, 65), kGreen));
    EXPECT_TRUE(Near(pixels.At(120, 120), kRed));
    Log().clear();

    EXPECT_FALSE(p.Visible(false));
    EXPECT_EQ(Log(), (Strings{"p.visible 0"}));
    EXPECT_FALSE(child.IsShown());
    EXPECT_TRUE(child.Visible());
    pixels = Composed(window);
    EXPECT_TRUE(Near(pixels.At(65, 65), kBlue)) << "the child went with its parent";
    EXPECT_TRUE(Near(pixels.At(120, 120), kBackground));
    AdvanceAndPump(30);
    EXPECT_TRUE(Near(Presented(window).At(120, 120), kBackground));

    EXPECT_TRUE(p.Visible(true));
    pixels = Composed(window);
    EXPECT_TRUE(Near(pixels.At(65, 65), kGreen));
    EXPECT_TRUE(Near(pixels.At(120, 120), kRed));
}

TEST_F(ControlPaintTest, SetBoundsRepairsTheOldPlaceAndCarriesTheChildren) {
    RecorderControl a("a", kRed), child("child", kGreen);
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{20, 20, 40, 40}, WideText{}, true));
    ASSERT_TRUE(child.Create(a.GetHandle(), RectRecord{5, 5, 10, 10}, WideText{}, true));
    a.Refresh();
    child.Refresh();
    Log().clear();

    EXPECT_FALSE(a.SetBounds(20, 20, 40, 40));
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(a.SetBounds(100, 100));
    EXPECT_EQ(Log(), (Strings{"a.moved"}));
    EXPECT_EQ(child.GetHostRect(), (RectRecord{105, 105, 10, 10}));
    auto pixels = Composed(window);
    EXPECT_TRUE(Near(pixels.At(22, 22), kBackground));
    EXPECT_TRUE(Near(pixels.At(28, 28), kBackground)) << "no ghost of the child";
    EXPECT_TRUE(Near(pixels.At(108, 108), kGreen));
    EXPECT_TRUE(Near(pixels.At(130, 130), kRed));
    EXPECT_TRUE(Near(Presented(window).At(22, 22), kRed)) << "SetBounds sends nothing to the screen";

    Log().clear();
    EXPECT_TRUE(a.SetBounds(std::nullopt, 90, 60));
    EXPECT_EQ(Log(), (Strings{"a.resized", "a.moved"}));
    EXPECT_EQ(a.BufferWidth(), 60);
    pixels = Composed(window);
    EXPECT_TRUE(Near(pixels.At(155, 95), kRed));
    EXPECT_TRUE(Near(pixels.At(120, 135), kBackground));
}

TEST_F(ControlPaintTest, DestroyLeavesNoGhost) {
    RecorderControl under("under", kBlue), a("a", kRed);
    ASSERT_TRUE(under.Create(window.Handle(), RectRecord{10, 10, 40, 40}, WideText{}, true));
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{30, 30, 40, 40}, WideText{}, true));
    under.Refresh();
    a.Refresh();
    a.Destroy();
    for (const auto& pixels : {Composed(window), Presented(window)}) {
        EXPECT_TRUE(Near(pixels.At(40, 40), kBlue));
        EXPECT_TRUE(Near(pixels.At(60, 60), kBackground));
    }
}

TEST_F(ControlPaintTest, DisablingRefreshesAndPaintAlwaysPresents) {
    RecorderControl a("a", kRed);
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{20, 20, 40, 40}, WideText{}, true));
    a.Refresh();
    a.SetVisibleFlag(false);  // hidden without re-composing
    a.Paint();
    EXPECT_TRUE(Near(Composed(window).At(30, 30), kRed)) << "not shown: painted, not composed";
    a.Paint(true);
    EXPECT_TRUE(Near(Composed(window).At(30, 30), kBackground)) << "composed, without the hidden control";
    a.SetVisibleFlag(true);
    Log().clear();
    const int draws = a.Draws();
    EXPECT_TRUE(a.Disabled(true));
    EXPECT_TRUE(a.IsDisabledAny());
    EXPECT_FALSE(a.Disabled(false));
    EXPECT_EQ(Log(), (Strings{"a.enabled 0", "a.enabled 1"}));
    EXPECT_EQ(a.Draws(), draws + 2);
}

TEST_F(ControlPaintTest, ABatchShowsItsRepaintsAsOnePictureWhenItEnds) {
    constexpr ARGB kGreenHalf = 0x8000FF00;
    RecorderControl a("a", kRed), b("b", kGreenHalf);
    ASSERT_TRUE(a.Create(window.Handle(), RectRecord{20, 20, 60, 40}, WideText{}, true));
    ASSERT_TRUE(b.Create(window.Handle(), RectRecord{50, 30, 60, 40}, WideText{}, true));
    SkinWindow other;
    orvo::test::CreateHostWindow(other);
    RecorderControl elsewhere("elsewhere", kBlue);
    ASSERT_TRUE(elsewhere.Create(other.Handle(), RectRecord{10, 10, 20, 20}, WideText{}, true));
    {
        const ComposeBatch outer(window.Hwnd());
        {
            const ComposeBatch inner(window.Hwnd());
            const ComposeBatch another_window(other.Hwnd());  // not batched: the first window's batch gathers
            a.Refresh();
            elsewhere.Refresh();
            EXPECT_TRUE(Near(Presented(other).At(15, 15), kBlue)) << "the other window shows at once";
        }
        b.Refresh();
        a.Refresh();  // the bottom one again: b is blended over it when the batch ends
        EXPECT_EQ(a.Draws(), 2) << "back buffers are painted at once";
        for (const auto& pixels : {Composed(window), Presented(window)}) {
            EXPECT_TRUE(Near(pixels.At(30, 30), kBackground)) << "nothing is blended or shown before the end";
        }
    }
    const auto composed = Composed(window);
    const auto presented = Presented(window);
    for (const auto* pixels : {&composed, &presented}) {
        EXPECT_TRUE(Near(pixels->At(30, 30), kRed));
        EXPECT_TRUE(Near(pixels->At(60, 40), Over(kGreenHalf, kRed)));
        EXPECT_TRUE(Near(pixels->At(100, 60), Over(kGreenHalf, kBackground)));
        EXPECT_TRUE(Near(pixels->At(150, 60), kBackground));
    }

    // After the batch, repaints show at once again.
    a.SetColour(kBlue);
    a.Refresh();
    EXPECT_TRUE(Near(Presented(window).At(30, 30), kBlue));
    elsewhere.Destroy();
    other.Destroy();
}

// A control refreshed again and again over others is recomposed from the kept picture of the layers
// beneath it; whatever changes below, beside or above it, the window holds exactly the pixels of a
// recompose of every layer from the background up.
TEST_F(ControlPaintTest, ARefreshOverKeptLayersGivesThePixelsOfAFullRecompose) {
    RecorderControl bottom("bottom", 0xC0804020), middle("middle", 0x8000FF00), refreshed("refreshed", 0x80FF0000),
        top("top", 0x600000FF);
    ASSERT_TRUE(bottom.Create(window.Handle(), RectRecord{10, 10, 150, 90}, WideText{}, true));
    ASSERT_TRUE(middle.Create(window.Handle(), RectRecord{40, 20, 60, 60}, WideText{}, true));
    ASSERT_TRUE(refreshed.Create(window.Handle(), RectRecord{30, 30, 80, 50}, WideText{}, true));
    ASSERT_TRUE(top.Create(window.Handle(), RectRecord{90, 60, 40, 40}, WideText{}, true));
    for (RecorderControl* control : {&bottom, &middle, &refreshed, &top}) control->Refresh();

    // A run of entries that holds no control: nothing is left out and nothing kept is used.
    constexpr ObjectHandle kNoControl = std::numeric_limits<ObjectHandle>::max();
    int step = 0;
    const auto refresh_and_check = [&](const char* what) {
        for (int i = 0; i < 3; ++i) {
            refreshed.SetColour(0x80FF0000u | static_cast<ARGB>((++step * 37) & 0xFF) << 8);
            refreshed.Refresh();
            const auto kept = Composed(window).data;
            RecomposeArea(window.Hwnd(), refreshed.GetVisibleRect(), kNoControl, kNoControl);
            ASSERT_EQ(Composed(window).data, kept) << what << ", refresh " << i;
        }
    };
    refresh_and_check("nothing else changes");
    bottom.SetColour(0xFF203040);
    bottom.Refresh();
    refresh_and_check("the bottom layer was painted anew");
    middle.Visible(false);
    refresh_and_check("a layer beneath was hidden");
    middle.Visible(true);
    refresh_and_check("and shown again");
    middle.SetBounds(50, 25, std::nullopt, std::nullopt);
    refresh_and_check("a layer beneath moved");
    top.Transparency(100, true);
    top.Refresh();
    refresh_and_check("the layer above became more transparent");
    window.BackgroundColour(0xFF405060);
    refresh_and_check("the window's background changed");
    EXPECT_TRUE(Near(Composed(window).At(20, 15), Over(0xFF203040, kBackground)));

    // Controls that come into the area, leave it or change their order over it are found there.
    RecorderControl late("late", 0x80FFFF00), child("child", 0xC000FFFF);
    ASSERT_TRUE(late.Create(window.Handle(), RectRecord{170, 10, 20, 20}, WideText{}, true));
    late.Refresh();
    refresh_and_check("a control was made elsewhere");
    late.SetBounds(70, 40, std::nullopt, std::nullopt);
    refresh_and_check("it moved into the area");
    ASSERT_TRUE(child.Create(late.GetHandle(), RectRecord{5, 5, 10, 10}, WideText{}, true));
    child.Refresh();
    refresh_and_check("a child was made on it");
    ASSERT_TRUE(late.SetZOrder(true));
    ASSERT_TRUE(late.SetZOrder(true));
    refresh_and_check("it went under the refreshed control");
    late.SetParent(middle.GetHandle());
    refresh_and_check("it went under another parent");
    middle.Visible(false);
    refresh_and_check("that parent was hidden");
    middle.Visible(true);
    late.Destroy();
    refresh_and_check("it was destroyed");
    ASSERT_TRUE(late.Create(window.Handle(), RectRecord{35, 35, 30, 30}, WideText{}, true));
    late.Refresh();
    refresh_and_check("a control was made in the area");
}

// A control that is hidden from its creation gets its buffer, and the paint it owes, when it is
// first shown (or its buffer is asked for). Whatever happened while it was hidden (paints, a new
// size, an outside renderer drawing into its buffer, a child painted under a hidden parent), the
// window then holds exactly the pixels of the same steps on controls that had buffers all along.
TEST_F(ControlPaintTest, AControlFirstPaintedWhenShownGivesThePixelsOfOneThatHadItsBufferAllAlong) {
    struct Scene {
        RecorderControl panel{"panel", 0x80204060};
        RecorderControl child{"child", 0xC0FF8000};
        RecorderControl drawn{"drawn", 0x6000FF00};
        RecorderControl beside{"beside", 0x900000FF};
    };
    const auto build = [](SkinWindow& host, Scene& scene, bool hidden_from_creation) {
        ASSERT_TRUE(
            scene.panel.Create(host.Handle(), RectRecord{20, 20, 160, 120}, WideText{}, true, !hidden_from_creation));
        ASSERT_TRUE(scene.child.Create(scene.panel.GetHandle(), RectRecord{10, 10, 50, 40}, WideText{}, true));
        ASSERT_TRUE(
            scene.drawn.Create(host.Handle(), RectRecord{150, 60, 80, 80}, WideText{}, true, !hidden_from_creation));
        ASSERT_TRUE(scene.beside.Create(host.Handle(), RectRecord{100, 100, 120, 60}, WideText{}, true));
        if (!hidden_from_creation) {
            scene.panel.Visible(false);
            scene.drawn.Visible(false);
        }
        for (RecorderControl* control : {&scene.panel, &scene.child, &scene.drawn, &scene.beside}) control->Refresh();
        // While hidden: new colours painted, a new size, and an outside renderer's drawing.
        scene.panel.SetColour(0xA0406080);
        scene.panel.Paint();
        scene.child.SetColour(0xFF00A0A0);
        scene.child.Refresh();
        scene.drawn.SetBounds(140, 50, 90, 70);
        FillSolidRect(scene.drawn.GetGraphics(), 0xFFFF0000, 5, 5, 20, 20);
    };
    SkinWindow eager_window;
    orvo::test::CreateHostWindow(eager_window);
    Scene lazy;
    Scene eager;
    build(window, lazy, true);
    build(eager_window, eager, false);
    EXPECT_FALSE(lazy.panel.HasBackBuffer()) << "no buffer before the panel is first shown";
    EXPECT_FALSE(lazy.child.HasBackBuffer());
    EXPECT_EQ(Composed(window).data, Composed(eager_window).data) << "while hidden";

    for (Scene* scene : {&lazy, &eager}) {
        scene->panel.Visible(true);
        scene->drawn.Visible(true);
        scene->beside.Refresh();
    }
    EXPECT_EQ(Composed(window).data, Composed(eager_window).data) << "first shown";
    AdvanceAndPump(30);
    EXPECT_EQ(Presented(window).data, Presented(eager_window).data);
    EXPECT_TRUE(Near(Composed(window).At(35, 35), Over(0xFF00A0A0, Over(0xA0406080, kBackground))));

    for (Scene* scene : {&lazy, &eager}) {
        scene->panel.Visible(false);
        scene->panel.Visible(true);
        scene->child.SetColour(0x80FFFFFF);
        scene->child.Refresh();
    }
    EXPECT_EQ(Composed(window).data, Composed(eager_window).data) << "shown again";
    AdvanceAndPump(30);
    EXPECT_EQ(Presented(window).data, Presented(eager_window).data);
}

// A window made hidden has no buffers, and draws nothing, until it is first shown; then it holds and
// shows exactly what a window that had its buffers all along holds and shows, layered or not, with
// controls created, painted, hidden and refreshed while it was hidden.
TEST_F(ControlPaintTest, AWindowFirstShownHoldsAndShowsThePixelsOfOneThatHadItsBuffersAllAlong) {
    struct Scene {
        RecorderControl panel{"panel", 0x80204060};
        RecorderControl child{"child", 0xC0FF8000};
        RecorderControl hidden{"hidden", 0xFFFF0000};
        RecorderControl above{"above", 0x900000FF};
    };
    const auto build = [](SkinWindow& host, Scene& scene, bool layered) {
        if (layered) host.Layered(true, true);
        ASSERT_TRUE(scene.panel.Create(host.Handle(), RectRecord{20, 20, 160, 120}, WideText{}, true));
        ASSERT_TRUE(scene.child.Create(scene.panel.GetHandle(), RectRecord{10, 10, 50, 40}, WideText{}, true));
        ASSERT_TRUE(scene.hidden.Create(host.Handle(), RectRecord{150, 60, 80, 80}, WideText{}, true, false));
        ASSERT_TRUE(scene.above.Create(host.Handle(), RectRecord{100, 100, 120, 60}, WideText{}, true));
        for (RecorderControl* control : {&scene.panel, &scene.child, &scene.hidden, &scene.above}) control->Refresh();
        scene.panel.SetColour(0xA0406080);
        scene.panel.Paint();
        scene.child.SetColour(0xFF00A0A0);
        scene.child.Invalidate(false);
        scene.above.SetBounds(90, 110, 130, 50);
    };
    for (const bool layered : {false, true}) {
        SCOPED_TRACE(layered ? "layered" : "not layered");
        SkinWindow lazy_window;
        SkinWindow eager_window;
        orvo::test::CreateHostWindow(lazy_window, 320, 200, false);
        orvo::test::CreateHostWindow(eager_window);
        Scene lazy;
        Scene eager;
        build(lazy_window, lazy, layered);
        build(eager_window, eager, layered);
        AdvanceAndPump(30);
        EXPECT_EQ(lazy_window.ComposeBuffer().dc, nullptr) << "no buffers before the first show";
        EXPECT_EQ(lazy_window.BackgroundBuffer().dc, nullptr);

        lazy_window.Visible(true);
        orvo::testing::PumpMessages();
        EXPECT_EQ(Composed(lazy_window).data, Composed(eager_window).data) << "first shown";
        EXPECT_EQ(Presented(lazy_window).data, Presented(eager_window).data) << "first shown";

        for (Scene* scene : {&lazy, &eager}) {
            scene->hidden.Visible(true);
            scene->child.SetColour(0x80FFFFFF);
            scene->child.Refresh();
        }
        AdvanceAndPump(30);
        EXPECT_EQ(Composed(lazy_window).data, Composed(eager_window).data) << "drawn after the show";
        EXPECT_EQ(Presented(lazy_window).data, Presented(eager_window).data) << "drawn after the show";
    }
}

namespace {

// A control of one colour with a band of another, three rows high, where it is asked to be.
class BandControl : public RecorderControl {
  public:
    BandControl(ARGB colour, ARGB band) : RecorderControl("band", colour), m_band(band) {}
    void Draw(GpGraphics* graphics) override {
        RecorderControl::Draw(graphics);
        FillSolidRect(graphics, m_band, 0, m_band_top, m_rect.width, 3);
    }
    ARGB m_band;
    int m_band_top = 0;
};

std::vector<LONG> Corners(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

// A control drawn anew with only a band of its pixels changed is recomposed there alone (which is
// all the window then compares), and a layer above it that is transparent but for a band of its own
// is blended only where that band is; whatever changes below, beside or above it, and after the
// window was hidden and shown again, the window holds and shows exactly the pixels of a full recompose.
TEST_F(ControlPaintTest, ARefreshThatChangesABandRecomposesTheBandAloneWithTheFullPixels) {
    window.Layered(true, true);
    RecorderControl bottom("bottom", 0xC0804020), beside("beside", 0x8000FF00), top("top", 0x600000FF);
    BandControl band(0x80FF0000, 0xE0FFFF00);
    BandControl overlay(0, 0xC0FFFFFF);
    overlay.m_band_top = 20;
    ASSERT_TRUE(bottom.Create(window.Handle(), RectRecord{10, 10, 150, 90}, WideText{}, true));
    ASSERT_TRUE(band.Create(window.Handle(), RectRecord{30, 30, 80, 50}, WideText{}, true));
    ASSERT_TRUE(beside.Create(window.Handle(), RectRecord{100, 20, 40, 40}, WideText{}, true));
    ASSERT_TRUE(top.Create(window.Handle(), RectRecord{60, 60, 40, 40}, WideText{}, true));
    ASSERT_TRUE(overlay.Create(window.Handle(), RectRecord{20, 20, 130, 70}, WideText{}, true));
    for (RecorderControl* control :
         {&bottom, static_cast<RecorderControl*>(&band), &beside, &top, static_cast<RecorderControl*>(&overlay)}) {
        control->Refresh();
    }

    constexpr ObjectHandle kNoControl = std::numeric_limits<ObjectHandle>::max();
    const auto refresh_band = [&](int top_row) {
        band.m_band_top = top_row;
        band.Refresh();
    };
    // What the window holds and shows against a full recompose (which leaves the next refresh a
    // full one: the compose buffer was drawn into from outside).
    const auto check = [&](const char* what) {
        const auto composed = Composed(window).data;
        EXPECT_EQ(Presented(window).data, composed) << what;
        RecomposeArea(window.Hwnd(), band.GetVisibleRect(), kNoControl, kNoControl);
        EXPECT_EQ(Composed(window).data, composed) << what;
    };
    const auto band_rows = [&](int first_row, int rows) {
        return std::vector<LONG>{30, 30 + first_row, 110, 30 + first_row + rows};
    };

    refresh_band(5);
    refresh_band(10);
    EXPECT_EQ(Corners(orvo::testing::LayeredComparedArea(window.Hwnd())), band_rows(5, 8))
        << "the old band's rows and the new one's";
    check("the band moved down");
    refresh_band(10);
    refresh_band(12);
    EXPECT_EQ(Corners(orvo::testing::LayeredComparedArea(window.Hwnd())), band_rows(10, 5));
    refresh_band(12);
    EXPECT_EQ(Corners(orvo::testing::LayeredComparedArea(window.Hwnd())), (std::vector<LONG>{0, 0, 0, 0}))
        << "the same pixels again: nothing recomposed";
    check("the band moved again");

    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"the bottom layer was painted anew",
         [&] {
             bottom.SetColour(0xFF203040);
             bottom.Refresh();
         }},
        {"the layer beside was refreshed over the band's area",
         [&] {
             beside.SetColour(0x80FFFFFF);
             beside.Refresh();
         }},
        {"the layer above was painted without being shown",
         [&] {
             top.SetColour(0x60FF00FF);
             top.Paint(false, true);
         }},
        {"the layer above became more transparent",
         [&] {
             top.Transparency(100, true);
             top.Refresh();
         }},
        {"the band of the layer over all moved",
         [&] {
             overlay.m_band_top = 35;
             overlay.Refresh();
         }},
        {"the layer over all became more transparent",
         [&] {
             overlay.Transparency(90, true);
             overlay.Refresh();
         }},
        {"the band itself became more transparent", [&] { band.Transparency(60, false); }},
        {"the window's background changed", [&] { window.BackgroundColour(0xFF405060); }},
        {"something else drew into the compose buffer",
         [&] { FillSolidRect(window.ComposeBuffer().graphics, 0xFF00FFFF, 20, 20, 100, 70); }},
    };
    int row = 0;
    for (const auto& [what, change] : changes) {
        refresh_band(row++ % 40);
        change();
        refresh_band(row++ % 40);
        refresh_band(row++ % 40);
        check(what);
    }

    window.Visible(false);
    refresh_band(20);
    refresh_band(30);
    window.Visible(true);
    orvo::testing::PumpMessages();
    check("shown again");
}

namespace {

// An opaque control with an opaque band that moves by drawing only the rows it leaves and enters.
class PartBandControl : public BandControl {
  public:
    PartBandControl() : BandControl(0xFF804020, 0xFFFFFF00) {}
    void MoveBand(int top_row) {
        const int first = std::min(m_band_top, top_row);
        const int last = std::max(m_band_top, top_row) + 3;
        m_band_top = top_row;
        RefreshPart(RectRecord{0, first, m_rect.width, last - first});
    }
};

}  // namespace

// A control refreshed over the unchanged rows of another that draws itself in parts elsewhere (as
// the seek bar does under the lyrics view's waveform) is recomposed from the picture kept under it;
// when the parts reach its area, the other one is drawn whole, or the window was hidden and shown
// again, the window holds and shows exactly the pixels of a full recompose.
TEST_F(ControlPaintTest, ARefreshBesidePartDrawingsOfALayerBelowGivesThePixelsOfAFullRecompose) {
    window.Layered(true, true);
    RecorderControl bottom("bottom", 0xC0804020), refreshed("refreshed", 0x80FF0000), top("top", 0x600000FF);
    PartBandControl parts;
    ASSERT_TRUE(bottom.Create(window.Handle(), RectRecord{10, 10, 150, 90}, WideText{}, true));
    ASSERT_TRUE(parts.Create(window.Handle(), RectRecord{30, 10, 80, 60}, WideText{}, true));
    ASSERT_TRUE(refreshed.Create(window.Handle(), RectRecord{20, 50, 120, 30}, WideText{}, true));
    ASSERT_TRUE(top.Create(window.Handle(), RectRecord{60, 60, 40, 40}, WideText{}, true));
    for (RecorderControl* control : {&bottom, static_cast<RecorderControl*>(&parts), &refreshed, &top}) {
        control->Refresh();
    }
    constexpr ObjectHandle kNoControl = std::numeric_limits<ObjectHandle>::max();
    int step = 0;
    // The band's control's rows 0-49 lie above the refreshed control, rows 40-59 in it.
    const auto check = [&](const std::string& what, std::initializer_list<int> band_rows) {
        for (const int row : band_rows) {
            parts.MoveBand(row);
            refreshed.SetColour(0x80FF0000u | static_cast<ARGB>((++step * 37) & 0xFF) << 8);
            refreshed.Refresh();
            const auto composed = Composed(window).data;
            EXPECT_EQ(Presented(window).data, composed) << what << ", band at " << row;
            RecomposeArea(window.Hwnd(), refreshed.GetVisibleRect(), kNoControl, kNoControl);
            ASSERT_EQ(Composed(window).data, composed) << what << ", band at " << row;
        }
    };
    check("the band moves above the refreshed control", {0, 7, 14, 30});
    check("the band moves into the refreshed control's rows and back", {45, 42, 10, 20});
    parts.SetColour(0xFF203040);
    parts.Refresh();
    check("the band's control was drawn whole in another colour", {25, 5, 50});
    window.Visible(false);
    parts.MoveBand(12);
    refreshed.Refresh();
    window.Visible(true);
    orvo::testing::PumpMessages();
    EXPECT_EQ(Presented(window).data, Composed(window).data) << "the first picture shown again";
    check("shown again", {3, 44, 9});
}
