// One window holding every widget in each of its states, composed and checked to be drawn; with
// ORVO_LOOK_DIR set it is written as controls-gallery.png for a developer to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ControlsTestEnv.h"
#include "controls/BarShape.h"
#include "controls/Button.h"
#include "controls/ControlGeometry.h"
#include "controls/ImageButton.h"
#include "controls/ScrollBar.h"
#include "controls/ShapeControl.h"
#include "controls/TextLabel.h"
#include "controls/ToggleSwitch.h"
#include "framework/ControlCode.h"
#include "framework/HandleOps.h"
#include "framework/WideChars.h"
#include "platform/testing/WindowHooks.h"

namespace {

WideText Text(const char* utf8) {
    return orvo::text::WideTextFromUtf8(utf8);
}

// Every code carries the point (3, 3), which lies inside each widget made below.
void Send(Control& control, std::int32_t code) {
    SendControlCode(control.GetHandle(), code, orvo::controls::PackPoint({3, 3}), 0);
}

// Puts a widget in one of its mouse states: 0 normal, 1 hover, 2 pressed, 3 disabled.
void SetState(Control& control, int state) {
    // Hover sends mouse-enter only. Pressed sends mouse-enter then left-down. Disabled sends no
    // mouse codes.
    if (state >= 1 && state <= 2) Send(control, kCodeMouseEnter);
    if (state == 2) Send(control, kCodeLeftDown);
    if (state == 3) control.Disabled(true);
}

TEST(GalleryTest, EveryWidgetInEachState) {
    orvo::test::StartToolkitForTests();
    SkinWindow window;
    orvo::test::CreateHostWindow(window, 820, 560);
    const ObjectHandle w = window.Handle();
    // controls owns every widget until the clear at the end. blank holds the widgets that are
    // expected to leave the background untouched.
    std::vector<std::unique_ptr<Control>> controls;
    std::vector<const Control*> blank;
    // Returns the same typed pointer it was given, so Create can be called on it directly.
    const auto add = [&controls](auto* control) {
        controls.emplace_back(control);
        return control;
    };
    const TextStyle text = MakeTextStyle(kTextAlignNear | kTextLineCentre, std::nullopt, 13);

    // Labels: plain, box, pill, and a marquee scrolled to its wrap.
    int x = 10;
    for (const LabelBackground background : {LabelBackground::None, LabelBackground::Box, LabelBackground::Pill}) {
        add(new TextLabel)->Create(w, RectRecord{x, 10, 110, 26}, Text("标签 Label"), background, text, 0);
        x += 120;
    }
    auto* marquee = add(new TextLabel);
    marquee->Create(w, RectRecord{x, 10, 110, 26}, Text("一个很长的标题 A marquee caption"), LabelBackground::Box, text,
                    20);
    // The marquee should stop at its text width minus 40. The loop is bounded at twice (101 +
    // width) ticks of 20 ms, so if the offset is never reached, the EXPECT below fails instead of
    // the test hanging.
    const std::int32_t wrap_offset = marquee->TextWidth() - 40;
    for (int tick = 0; tick < 2 * (101 + marquee->TextWidth()) && marquee->ScrollOffset() != wrap_offset; ++tick) {
        orvo::testing::AdvanceAndPump(20);
    }
    EXPECT_EQ(marquee->ScrollOffset(), wrap_offset);
    // Stopping the marquee keeps later clock advances from moving it, and Refresh draws it at the
    // wrap offset.
    marquee->StopMarquee();
    marquee->Refresh();

    // Toggle switches: off, on, sliding, hovered off and on, pressed. (Made before any widget whose
    // timers the slides' ticks would run.)
    struct SwitchCase {
        int on, knob, mouse;
    };
    int switch_y = 100;
    ToggleSwitch* sliding_on = nullptr;
    ToggleSwitch* sliding_off = nullptr;
    for (const SwitchCase& c : {SwitchCase{0, 0, 0}, SwitchCase{1, 26, 0}, SwitchCase{1, 12, 0}, SwitchCase{0, 12, 0},
                                SwitchCase{0, 0, 1}, SwitchCase{1, 26, 1}, SwitchCase{1, 26, 2}}) {
        auto* toggle = add(new ToggleSwitch);
        // A case whose knob lies strictly between 0 and kSwitchTravel is a slide. That switch is
        // made in the opposite state, so the SetState call below starts it moving.
        const bool slides = c.knob != 0 && c.knob != kSwitchTravel;
        toggle->Create(w, RectRecord{740, switch_y, 60, 40}, slides ? 1 - c.on : c.on, true, 0xFFFD9E66,
                       ArgbColor(0x00D8D8));
        if (slides) (c.on ? sliding_on : sliding_off) = toggle;
        SetState(*toggle, c.mouse);
        switch_y += 44;
    }
    // Both pills slide until they are 12 pixels from off: the one going off, from the far end, a tick
    // ahead.
    ASSERT_TRUE(sliding_on && sliding_off);
    sliding_off->SetState(0);
    orvo::testing::AdvanceAndPump(kSwitchStepMs);
    sliding_on->SetState(1);
    // Stops as soon as the switch going on reaches 12, or after kSwitchTravel ticks.
    for (int tick = 0; tick < kSwitchTravel && sliding_on->KnobOffset() != 12; ++tick) {
        orvo::testing::AdvanceAndPump(kSwitchStepMs);
    }
    EXPECT_EQ(sliding_on->KnobOffset(), 12);
    EXPECT_EQ(sliding_off->KnobOffset(), 12);

    // Shapes 0-10 and the four bars.
    for (int kind = 0; kind <= 10; ++kind) {
        add(new ShapeControl)
            ->Create(w, RectRecord{10 + kind * 44, 50, 40, 40}, static_cast<ShapeKind>(kind), 8, 2.0f, 0xFFFFD040,
                     0xC0306090);
    }
    int bar_y = 100;
    for (const BarKind kind : {BarKind::Filled, BarKind::Pill, BarKind::Line, BarKind::DashedLine}) {
        add(new BarShape)->Create(w, RectRecord{10, bar_y, 200, 14}, 0xB0FFFFFF, kind, 2.0f);
        bar_y += 18;
    }

    // Scroll bars: vertical at rest and hot, horizontal.
    add(new ScrollBar)->Create(w, RectRecord{500, 50, 12, 150}, 0, 300, 100);
    auto* hot = add(new ScrollBar);
    hot->Create(w, RectRecord{520, 50, 12, 150}, 0, 300, 300);
    // Only this vertical bar gets mouse-enter, so it is drawn hot.
    Send(*hot, kCodeMouseEnter);
    add(new ScrollBar)->Create(w, RectRecord{540, 50, 160, 12}, 0, 50, 25, 0, 0, ScrollOrientation::Horizontal);

    // Image buttons: normal, hover, pressed.
    const orvo::Bytes normal = orvo::test::SolidBmp(8, 8, 0xC04040);
    const orvo::Bytes hover = orvo::test::SolidBmp(8, 8, 0x40C040);
    // Each button gets the red normal picture and the green hover picture. States 0 to 2 give
    // normal, hover and pressed.
    for (int state = 0; state < 3; ++state) {
        auto* image = add(new ImageButton);
        image->Create(w, RectRecord{230 + state * 40, 100, 32, 32}, normal, hover);
        SetState(*image, state);
    }

    // Buttons: each style in normal, hover, pressed and disabled.
    const orvo::Bytes icon = orvo::test::SolidBmp(16, 16, 0x19B5F0);
    const orvo::Bytes icon2 = orvo::test::SolidBmp(16, 16, 0xF0B519);
    const ButtonStyle styles[] = {ButtonStyle::Flat,    ButtonStyle::Boxed,    ButtonStyle::GlassTile,
                                  ButtonStyle::ListRow, ButtonStyle::PageTab,  ButtonStyle::IconText,
                                  ButtonStyle::Icon,    ButtonStyle::MenuItem, ButtonStyle::MenuGreyed};
    int row_y = 180;
    for (const ButtonStyle style : styles) {
        // GlassTile rows are 60 px tall and the others 30. Each row starts height + 6 below the
        // previous one.
        const int height = style == ButtonStyle::GlassTile ? 60 : 30;
        for (int state = 0; state < 4; ++state) {
            ButtonOptions options;
            options.caption = Text(style == ButtonStyle::GlassTile ? "Tile" : "按钮 Button");
            options.style = style;
            options.corner_radius = style == ButtonStyle::Flat || style == ButtonStyle::GlassTile ? 8 : 0;
            options.first_image = icon;
            options.second_image = icon2;
            if (style == ButtonStyle::PageTab) options.fill_colour = 0;
            auto* button = add(new Button);
            button->Create(w, RectRecord{10 + state * 150, row_y, 140, height}, options);
            SetState(*button, state);
            if (style == ButtonStyle::Boxed && state == 3) blank.push_back(button);  // specified to draw nothing
        }
        // A selected tab, row and tile next to them.
        if (style == ButtonStyle::ListRow || style == ButtonStyle::PageTab || style == ButtonStyle::GlassTile) {
            ButtonOptions options;
            options.caption = Text("Selected");
            options.style = style;
            options.first_image = icon;
            options.second_image = icon2;
            auto* selected = add(new Button);
            selected->Create(w, RectRecord{610, row_y, 100, height}, options);
            selected->Value(1);
        }
        row_y += height + 6;
    }
    ButtonOptions separator;
    separator.style = ButtonStyle::MenuSeparator;
    add(new Button)->Create(w, RectRecord{10, row_y, 140, 5}, separator);

    // Repaints every control before the compose buffer is read.
    window.RepaintAll();
    const auto pixels = orvo::test::Composed(window);
    orvo::test::Look(pixels, "gallery");
    // Each widget except those in blank must have at least one pixel in its visible rectangle that
    // is more than 3 per channel away from kBackground. The loops stop at the first such pixel.
    for (const auto& control : controls) {
        if (std::find(blank.begin(), blank.end(), control.get()) != blank.end()) continue;
        const RectRecord r = control->GetVisibleRect();
        bool drawn = false;
        for (int y = r.top; y < r.top + r.height && !drawn; ++y) {
            for (int px = r.left; px < r.left + r.width && !drawn; ++px) {
                drawn = !orvo::test::Near(pixels.At(px, y), orvo::test::kBackground, 3);
            }
        }
        EXPECT_TRUE(drawn) << "control at " << r.left << "," << r.top;
    }
    // Destroys every widget while the window still exists, then handles the messages they leave
    // behind.
    controls.clear();
    orvo::testing::PumpMessages();
}

}  // namespace
