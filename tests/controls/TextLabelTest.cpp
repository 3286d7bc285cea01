// TextLabel: static captions with their backgrounds, and the marquee on the manual clock.
#include "controls/TextLabel.h"

#include <gtest/gtest.h>

#include <string>

#include "../OneLineTexts.h"
#include "ControlsTestEnv.h"
#include "controls/ControlTimers.h"
#include "framework/BackBuffer.h"
#include "framework/WideChars.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

using orvo::test::Composed;
using orvo::test::kBackground;
using orvo::test::Near;
using orvo::test::Over;
using orvo::test::Presented;
using orvo::testing::AdvanceAndPump;

namespace {

constexpr std::int32_t kPeriod = 20;  // ms per marquee step
constexpr const char* kLong = "A caption far too long for its little label";

class CountingLabel : public TextLabel {
  public:
    ~CountingLabel() override { Destroy(); }
    void Draw(GpGraphics* graphics) override {
        ++draws;
        TextLabel::Draw(graphics);
    }
    int draws = 0;
};

class TextLabelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
    void SetUp() override { orvo::test::CreateHostWindow(window, 400, 200); }
    void TearDown() override { orvo::testing::PumpMessages(); }

    static TextStyle Style() { return MakeTextStyle(kTextAlignNear | kTextLineCentre, std::nullopt, 14); }
    static WideText Text(const char* utf8) { return orvo::text::WideTextFromUtf8(utf8); }
    bool TimerRuns(const Control& control) const {
        for (const ControlTimerRecord& record : ControlTimerTable) {
            if (record.owner == control.GetHandle() && record.key == kMarqueeTimerKey) return true;
        }
        return false;
    }
    // Steps the marquee one tick.
    static void Tick() { AdvanceAndPump(kPeriod); }
    // Ticks the marquee until its caption is scrolled `offset` pixels to the left (within two rounds of
    // a pause and a scroll past the caption's width).
    static void ScrollTo(const TextLabel& label, std::int32_t offset) {
        const std::int32_t round = 101 + label.TextWidth() + 1;
        for (int tick = 0; tick < 2 * round && label.ScrollOffset() != offset; ++tick) Tick();
        ASSERT_EQ(label.ScrollOffset(), offset);
    }

    SkinWindow window;
};

}  // namespace

TEST_F(TextLabelTest, AStaticCaptionOnItsBackgrounds) {
    TextLabel plain, box, pill;
    ASSERT_TRUE(plain.Create(window.Handle(), RectRecord{10, 10, 120, 30}, Text("Plain"), LabelBackground::None,
                             Style(), kPeriod));
    ASSERT_TRUE(
        box.Create(window.Handle(), RectRecord{10, 50, 120, 30}, Text("Box"), LabelBackground::Box, Style(), 0));
    ASSERT_TRUE(
        pill.Create(window.Handle(), RectRecord{10, 90, 120, 30}, Text("Pill"), LabelBackground::Pill, Style(), 0));
    EXPECT_FALSE(plain.Create(window.Handle(), RectRecord{}, Text("again"), LabelBackground::None, Style(), 0));
    EXPECT_FALSE(TimerRuns(plain)) << "the caption fits";
    EXPECT_EQ(plain.ActiveMarqueePeriod(), 0);
    EXPECT_TRUE(plain.Focusable());
    window.RepaintAll();
    const auto pixels = Composed(window);
    orvo::test::Look(pixels, "labels-static");
    EXPECT_TRUE(Near(pixels.At(120, 15), kBackground));
    EXPECT_TRUE(Near(pixels.At(120, 55), Over(kLabelBackgroundColour, kBackground)));
    EXPECT_TRUE(Near(pixels.At(129, 79), Over(kLabelBackgroundColour, kBackground))) << "outline only";
    EXPECT_TRUE(Near(pixels.At(10, 50), Over(kLabelBackgroundColour, Over(kLabelBackgroundColour, kBackground))))
        << "fill and outline";
    EXPECT_TRUE(Near(pixels.At(65, 118), Over(kLabelBackgroundColour, kBackground)));
    EXPECT_TRUE(Near(pixels.At(10, 90), kBackground)) << "the pill's corner is round";
    EXPECT_GT(pixels.CountVisible(10, 10, 130, 40), 0);
    int text = 0;
    for (int y = 10; y < 40; ++y) {
        for (int x = 10; x < 60; ++x) text += Near(pixels.At(x, y), kBackground, 40) ? 0 : 1;
    }
    EXPECT_GT(text, 20) << "the caption is drawn";

    EXPECT_EQ(pill.Background(), LabelBackground::Pill);
    EXPECT_EQ(pill.Background(LabelBackground::Box, true), LabelBackground::Box);
    EXPECT_TRUE(Near(Presented(window).At(12, 92), Over(kLabelBackgroundColour, kBackground))) << "a square box now";
    EXPECT_EQ(box.Font().size, 14);
    EXPECT_EQ(box.Font(MakeTextStyle(64, std::nullopt, 20)).size, 20);
}

TEST_F(TextLabelTest, TheMarqueeRestsAHundredTicksThenScrollsAPixelPerTickAndWraps) {
    CountingLabel label;
    ASSERT_TRUE(
        label.Create(window.Handle(), RectRecord{10, 10, 80, 24}, Text(kLong), LabelBackground::Box, Style(), kPeriod));
    EXPECT_TRUE(TimerRuns(label));
    EXPECT_GT(label.TextWidth(), 80);
    EXPECT_TRUE(label.HasMarqueeImage());
    const int width = label.TextWidth();

    int draws = label.draws;
    for (int tick = 1; tick <= 100; ++tick) Tick();
    EXPECT_EQ(label.ScrollOffset(), 0);
    EXPECT_FALSE(label.Scrolling());
    EXPECT_EQ(label.PauseTicks(), 100);
    EXPECT_EQ(label.draws, draws + 1) << "a resting tick leaves the shown picture alone";
    Tick();
    EXPECT_EQ(label.ScrollOffset(), 1) << "the first step comes on tick 101";
    EXPECT_TRUE(label.Scrolling());
    for (int step = 2; step <= width; ++step) Tick();
    EXPECT_EQ(label.ScrollOffset(), width);
    const auto scrolled = Composed(window);
    orvo::test::Look(scrolled, "label-marquee-end");
    Tick();
    EXPECT_EQ(label.ScrollOffset(), 0) << "past its whole width it jumps back";
    EXPECT_FALSE(label.Scrolling());
    EXPECT_EQ(label.PauseTicks(), 0);

    // While the marquee runs, the box is not drawn.
    draws = label.draws;
    Tick();
    EXPECT_EQ(label.draws, draws) << "resting where the last tick left it";
    EXPECT_TRUE(Near(Composed(window).At(88, 32), kBackground));

    EXPECT_TRUE(label.StopMarquee());
    EXPECT_FALSE(TimerRuns(label));
    EXPECT_NE(label.ActiveMarqueePeriod(), 0) << "the caption stays drawn from the image";
}

// A tick draws only when the caption moved (or its image or size changed): after every tick the window
// shows what repainting the label shows, resting, scrolling, wrapping, jumping back, after a new
// layout and after the window was hidden and shown again.
TEST_F(TextLabelTest, AMarqueeTickShowsWhatARepaintShows) {
    CountingLabel label;
    ASSERT_TRUE(label.Create(window.Handle(), RectRecord{10, 10, 80, 24}, Text(kLong), LabelBackground::None, Style(),
                             kPeriod));
    const int width = label.TextWidth();
    const auto same_as_repaint = [&](const std::string& what) {
        const orvo::testing::Pixels shown = Presented(window);
        label.Refresh();
        EXPECT_EQ(Presented(window).data, shown.data) << what;
    };
    struct Stop {
        int tick;  // ticks since the label was made
        bool draws;
        const char* what;
    };
    // The check repaints the label, so the tick after it draws again: stops lie at least two apart
    // where nothing moves.
    const Stop stops[] = {{1, true, "the first tick shows the picture"},
                          {50, false, "resting"},
                          {100, false, "the last resting tick"},
                          {101, true, "the first step"},
                          {103, true, "scrolling"},
                          {100 + width - 30, true, "wrapping"},
                          {100 + width, true, "the last step"},
                          {101 + width, true, "jumped back"},
                          {106 + width, false, "resting again"}};
    int ticks = 0;
    for (const Stop& stop : stops) {
        while (ticks < stop.tick - 1) {
            Tick();
            ++ticks;
        }
        const int draws = label.draws;
        Tick();
        ++ticks;
        EXPECT_EQ(label.draws > draws, stop.draws) << stop.what;
        same_as_repaint(stop.what);
    }

    label.SetTextBytes({});  // the caption changes without a layout: the image still shows the old one
    Tick();
    same_as_repaint("a caption set without a layout");
    label.SetTextAnsi("Another caption, also far too long for the little label");
    Tick();
    label.Layout();  // a new image: the resting tick draws it
    int draws = label.draws;
    Tick();
    EXPECT_EQ(label.draws, draws + 1);
    same_as_repaint("a new layout");

    window.Visible(false);
    for (int tick = 0; tick < 5; ++tick) Tick();
    window.Visible(true);
    orvo::testing::PumpMessages();
    draws = label.draws;
    Tick();
    same_as_repaint("shown again");
}

TEST_F(TextLabelTest, TheScrolledCaptionWrapsAroundInTheLabel) {
    TextLabel label;
    ASSERT_TRUE(label.Create(window.Handle(), RectRecord{10, 10, 80, 24}, Text(kLong), LabelBackground::None, Style(),
                             kPeriod));
    // Move the caption so that its end lies inside the label: the start follows after it.
    ScrollTo(label, label.TextWidth() - 30);
    label.Refresh();
    EXPECT_EQ(label.WrapX(), 50);
    const auto pixels = Composed(window);
    orvo::test::Look(pixels, "label-marquee-wrap");
    EXPECT_GT(pixels.CountVisible(10 + 30, 10, 90, 34), 0);
}

// The marquee's picture replaces whatever the back buffer held with exactly the pixels of its full
// drawing (the caption blended onto a transparent buffer), wherever the caption was scrolled to: at
// rest, scrolling, ending inside the label with its start following, gone past, and scrolled past a
// shorter caption's end after a new layout.
TEST_F(TextLabelTest, AMarqueePictureHoldsThePixelsOfItsFullDrawing) {
    TextLabel label;
    ASSERT_TRUE(label.Create(window.Handle(), RectRecord{10, 10, 80, 24}, Text(kLong), LabelBackground::None, Style(),
                             kPeriod));
    const auto check = [&](std::int32_t offset, const std::string& what) {
        SCOPED_TRACE(what);
        ScrollTo(label, offset);
        ASSERT_NE(label.GetGraphics(), nullptr);
        GdipGraphicsClear(label.GetGraphics(), 0xFF20A040);  // stale pixels in every place
        label.Paint(false, true);
        orvo::testing::Pixels painted;
        ASSERT_TRUE(orvo::testing::ReadDcPixels(label.GetBufferDc(), &painted));
        BackBuffer full = CreateBackBuffer(label.GetWidth(), label.GetHeight());
        ASSERT_NE(full.graphics, nullptr);
        label.Draw(full.graphics);
        orvo::testing::Pixels drawn;
        ASSERT_TRUE(orvo::testing::ReadDcPixels(full.dc, &drawn));
        EXPECT_EQ(painted.DifferenceFrom(drawn), "");
        EXPECT_GT(drawn.CountVisible(0, 0, drawn.width, drawn.height), 0) << "the caption is in the picture";
    };
    const std::int32_t width = label.TextWidth();
    const std::int32_t beyond = width - 80;  // the offset at which the caption's end meets the label's
    const struct {
        std::int32_t offset;
        const char* what;
    } offsets[] = {{0, "at rest"},
                   {1, "the first step"},
                   {beyond - 1, "the end just outside"},
                   {beyond, "the end on the edge"},
                   {beyond + 1, "the start follows"},
                   {width - 30, "wrapped"},
                   {width - 1, "the last column"},
                   {width, "gone past"}};
    for (const auto& at : offsets) check(at.offset, at.what);

    label.SetText(Text("A caption, too long still"));
    ASSERT_LT(label.TextWidth(), width);
    ASSERT_NE(label.ActiveMarqueePeriod(), 0);
    check(width, "scrolled past a shorter caption's end");
    check(label.TextWidth() - 10, "the shorter caption wrapped");
}

TEST_F(TextLabelTest, ACaptionExactlyAsWideAsTheLabelDoesNotScroll) {
    TextLabel probe, exact;
    ASSERT_TRUE(
        probe.Create(window.Handle(), RectRecord{0, 0, 10, 24}, Text("Fits"), LabelBackground::None, Style(), kPeriod));
    const std::int32_t width = probe.TextWidth();
    ASSERT_TRUE(exact.Create(window.Handle(), RectRecord{0, 40, width, 24}, Text("Fits"), LabelBackground::None,
                             Style(), kPeriod));
    EXPECT_EQ(exact.TextWidth(), width);
    EXPECT_FALSE(TimerRuns(exact));
    EXPECT_EQ(exact.ActiveMarqueePeriod(), 0);
}

TEST_F(TextLabelTest, CaptionChanges) {
    TextLabel label;
    ASSERT_TRUE(label.Create(window.Handle(), RectRecord{10, 10, 80, 24}, Text(kLong), LabelBackground::None, Style(),
                             kPeriod));
    const std::int32_t width = label.TextWidth();
    for (int tick = 0; tick < 110; ++tick) Tick();
    const std::int32_t offset = label.ScrollOffset();

    // The base operations do not measure again.
    label.SetTextAnsi("short");
    EXPECT_EQ(label.TextWidth(), width);
    EXPECT_TRUE(TimerRuns(label));

    // A new wide caption keeps the offset and the pause state.
    label.SetText(Text("Another caption that is also much too long"));
    EXPECT_NE(label.TextWidth(), width);
    EXPECT_EQ(label.ScrollOffset(), offset);
    EXPECT_TRUE(label.Scrolling());
    EXPECT_TRUE(TimerRuns(label));

    label.SetText(Text("ok"));
    EXPECT_FALSE(TimerRuns(label));
    EXPECT_EQ(label.ActiveMarqueePeriod(), 0);
    EXPECT_FALSE(label.HasMarqueeImage());
}

// A caption of megabytes, however it is handed over, is kept to the first 512 units (a surrogate pair
// at the edge stays whole or goes whole), and the marquee's picture of it is made and drawn.
TEST_F(TextLabelTest, CaptionsOfAnyLengthAreCutToTheShownLimit) {
    const std::string long_ansi(2'100'000, 'x');
    const WideText emoji_edge = Text((std::string(511, 'y') + "\xF0\x9F\x8E\xB5" + std::string(100, 'z')).c_str());
    struct Case {
        const char* how;
        void (*hand)(TextLabel&, const std::string&, const WideText&);
        int units;
    };
    const Case cases[] = {
        {"SetTextAnsi", [](TextLabel& l, const std::string& a, const WideText&) { l.SetTextAnsi(a); }, 512},
        {"SetText", [](TextLabel& l, const std::string& a, const WideText&) { l.SetText(NewWideText(a)); }, 512},
        {"SetTextBytes",
         [](TextLabel& l, const std::string& a, const WideText&) { l.SetTextBytes(NewWideText(a).GetBytes()); }, 512},
        {"a surrogate pair across the edge", [](TextLabel& l, const std::string&, const WideText& w) { l.SetText(w); },
         511},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TextLabel label;
        ASSERT_TRUE(label.Create(window.Handle(), RectRecord{10, 10, 80, 24}, Text("short"), LabelBackground::None,
                                 Style(), kPeriod));
        c.hand(label, long_ansi, emoji_edge);
        label.Layout();
        EXPECT_EQ(label.GetTextLength(), c.units);
        EXPECT_TRUE(label.HasMarqueeImage()) << "the caption is drawn";
        label.SetTextAnsi("ok");
        EXPECT_EQ(label.GetTextAnsi(), "ok");
        label.Destroy();
    }
}

// Every caption, whatever it holds, is drawn on one line inside the label: without a marquee (the tray
// menu's title, the status lines) one that does not fit ends in an ellipsis; with one (the now-playing
// title) it scrolls on one line, in either direction.
TEST_F(TextLabelTest, EveryCaptionIsDrawnOnOneLineInsideTheLabel) {
    const orvo::test::Box box{10, 10, 200, 22};
    const RectRecord rect{box.x, box.y, box.width, box.height};
    for (const std::int32_t period : {0, kPeriod}) {
        TextLabel sample;
        ASSERT_TRUE(sample.Create(window.Handle(), rect, Text(orvo::test::kOneLineSample), LabelBackground::None,
                                  Style(), period));
        window.RepaintAll();
        const orvo::test::Band band = orvo::test::BandIn(Composed(window), box);
        sample.Destroy();
        for (const orvo::test::OneLineCase& c : orvo::test::OneLineCases()) {
            SCOPED_TRACE(std::string(c.what) + (period ? ", marquee" : ""));
            TextLabel label;
            ASSERT_TRUE(label.Create(window.Handle(), rect, WideText{}, LabelBackground::None, Style(), period));
            label.SetTextAnsi(orvo::cp::Utf8ToAnsi(c.utf8));
            label.Layout();
            EXPECT_EQ(label.ActiveMarqueePeriod(), period);
            window.RepaintAll();
            const auto pixels = Composed(window);
            if (c.utf8.size() < 1000)
                orvo::test::Look(pixels, std::string("label-") + (period ? "marquee-" : "") + c.what);
            EXPECT_TRUE(orvo::test::OnOneLine(
                pixels, box, band, period ? orvo::test::TextEnd::AnyWhere : orvo::test::TextEnd::BeforeTheEdge));
            label.Destroy();
        }
    }
}

TEST_F(TextLabelTest, ALabelWithoutAMarqueeNeverStartsATimer) {
    CountingLabel label;
    ASSERT_TRUE(
        label.Create(window.Handle(), RectRecord{10, 10, 80, 24}, Text(kLong), LabelBackground::None, Style(), 0));
    EXPECT_EQ(label.TextWidth(), 0) << "not measured at creation";
    label.SetText(Text(kLong));
    EXPECT_GT(label.TextWidth(), 80);
    EXPECT_FALSE(TimerRuns(label));
    EXPECT_EQ(label.ActiveMarqueePeriod(), 0);
    const int draws = label.draws;
    for (int tick = 0; tick < 10; ++tick) AdvanceAndPump(10);
    EXPECT_EQ(label.draws, draws) << "no repainting at the shortest interval";
}

TEST_F(TextLabelTest, DestroyStopsTheMarquee) {
    CountingLabel label;
    ASSERT_TRUE(label.Create(window.Handle(), RectRecord{10, 10, 80, 24}, Text(kLong), LabelBackground::None, Style(),
                             kPeriod));
    label.Destroy();
    EXPECT_FALSE(TimerRuns(label));
    EXPECT_FALSE(label.HasMarqueeImage());
    EXPECT_EQ(label.Fonts().font, nullptr);
    const int draws = label.draws;
    for (int tick = 0; tick < 5; ++tick) Tick();
    EXPECT_EQ(label.draws, draws);
}
