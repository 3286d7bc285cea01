// ImageButton and Button: the mouse states and what each style draws in them, probed in the
// buttons' own back buffers and on the screen.
#include <gtest/gtest.h>

#include "ControlsTestEnv.h"
#include "controls/Button.h"
#include "controls/ControlGeometry.h"
#include "controls/ImageButton.h"
#include "framework/ControlCode.h"
#include "framework/Drawing.h"
#include "framework/HandleOps.h"
#include "framework/WideChars.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

using orvo::test::kBackground;
using orvo::test::Near;
using orvo::test::SolidBmp;
using orvo::testing::Pixels;

namespace {

// The three colours differ in every channel so a probed pixel shows which state painted it.
// kSelected carries alpha 0x40.
constexpr ARGB kFill = 0xFF3060C0;
constexpr ARGB kHover = 0xFFE0A020;
constexpr ARGB kSelected = 0x40FFFFFF;

class ButtonTest : public orvo::test::HostWindowTest {
  protected:
    // Posts a mouse code straight to the control, with point (5, 5) packed, so the state changes
    // without real pointer input.
    static void Code(Control& control, std::int32_t code) {
        SendControlCode(control.GetHandle(), code, orvo::controls::PackPoint({5, 5}), 0);
    }
    static WideText Text(const char* utf8) { return orvo::text::WideTextFromUtf8(utf8); }
    // Gives every styled button the same known colours, so the probes can compare against kFill,
    // kHover and kSelected.
    ButtonOptions Options(ButtonStyle style, const char* caption = "") const {
        ButtonOptions options;
        options.caption = Text(caption);
        options.style = style;
        options.fill_colour = kFill;
        options.hover_colour = kHover;
        options.selected_colour = kSelected;
        return options;
    }
};

}  // namespace

// The button covers (10, 10) to (42, 42), so the screen probe at (26, 26) lies inside its picture.
// Pressed shows the normal red picture again, and releasing returns to hover green.
TEST_F(ButtonTest, ImageButtonShowsOnePicturePerMouseState) {
    const orvo::Bytes red = SolidBmp(8, 8, 0xFF0000);
    const orvo::Bytes green = SolidBmp(8, 8, 0x00FF00);
    ImageButton button;
    ASSERT_TRUE(button.Create(window.Handle(), RectRecord{10, 10, 32, 32}, red, green));
    // A second Create on a live button fails and leaves the first one in place.
    EXPECT_FALSE(button.Create(window.Handle(), RectRecord{10, 10, 32, 32}, red, green));
    EXPECT_TRUE(button.Focusable());
    EXPECT_EQ(button.ImageState(), ImageButtonState::Normal);
    const auto shown = [&] { return orvo::test::Presented(window).At(26, 26); };
    button.Refresh();
    EXPECT_TRUE(Near(shown(), 0xFFFF0000));
    struct Step {
        std::int32_t code;
        ImageButtonState state;
        ARGB colour;
    };
    for (const Step& step : {Step{kCodeMouseEnter, ImageButtonState::Hover, 0xFF00FF00},
                             Step{kCodeLeftDown, ImageButtonState::Pressed, 0xFFFF0000},
                             Step{kCodeLeftUp, ImageButtonState::Hover, 0xFF00FF00},
                             Step{kCodeMouseLeave, ImageButtonState::Normal, 0xFFFF0000}}) {
        Code(button, step.code);
        EXPECT_EQ(button.ImageState(), step.state);
        EXPECT_TRUE(Near(shown(), step.colour)) << "code " << step.code;
    }

    // New pictures: empty bytes keep the old one, and the pressed picture stays the first normal one.
    button.SetImages({}, SolidBmp(8, 8, 0x0000FF));
    Code(button, kCodeMouseEnter);
    EXPECT_TRUE(Near(shown(), 0xFF0000FF));
    // With a single argument only the normal picture changes, to white. The press below still
    // shows red, because the pressed picture keeps the first normal one.
    button.SetImages(SolidBmp(8, 8, 0xFFFFFF));
    Code(button, kCodeMouseLeave);
    EXPECT_TRUE(Near(shown(), 0xFFFFFFFF));
    Code(button, kCodeLeftDown);
    EXPECT_TRUE(Near(shown(), 0xFFFF0000));

    // Destroy drops the pictures and returns the state to None, not Normal.
    button.Destroy();
    EXPECT_EQ(button.ImageState(), ImageButtonState::None);
    EXPECT_FALSE(button.HasImages());
}

// With no hover picture the entered button still shows red, probed in its own back buffer at (16,
// 16).
TEST_F(ButtonTest, AnImageButtonWithoutAHoverPictureKeepsItsNormalOne) {
    ImageButton button;
    ASSERT_TRUE(button.Create(window.Handle(), RectRecord{10, 10, 32, 32}, SolidBmp(8, 8, 0xFF0000)));
    Code(button, kCodeMouseEnter);
    EXPECT_TRUE(Near(At(Buffer(button), 16, 16), 0xFFFF0000));
}

TEST_F(ButtonTest, CreateDefaultsAndTheAccentFont) {
    Button button;
    ASSERT_TRUE(button.Create(window.Handle(), RectRecord{10, 10, 100, 30}));
    // The defaults are pinned as exact ARGB values, since other controls are drawn in the same
    // colours.
    EXPECT_EQ(button.FillColour(), 0xFEE64C66u);
    EXPECT_EQ(button.SelectedColour(), 0x0AFFFFFFu);
    EXPECT_EQ(button.HoverColour(), 0xFEFBAF4Fu);
    EXPECT_EQ(button.Style(), ButtonStyle::Flat);
    EXPECT_EQ(button.CornerRadius(), 0);
    EXPECT_FALSE(button.HasFirstImage());
    EXPECT_TRUE(button.Focusable());
    EXPECT_EQ(button.SetFont().size, 12) << "the default text style";
    EXPECT_EQ(button.AccentTextStyle().flags, 544);
    EXPECT_EQ(button.AccentTextStyle().textColour, kButtonAccentColour);
    EXPECT_EQ(button.AccentTextStyle().secondColour, 0x96808080u);
    EXPECT_FALSE(button.Create(window.Handle(), RectRecord{10, 10, 100, 30}));

    EXPECT_EQ(button.SetFont(MakeTextStyle(64, std::nullopt, 20)).size, 20);
    // A 0 argument keeps the current colour, so only the hover colour changes.
    button.SetColours(0, 0xFF010203);
    EXPECT_EQ(button.FillColour(), 0xFEE64C66u) << "0 keeps the colour";
    EXPECT_EQ(button.HoverColour(), 0xFF010203u);
    EXPECT_EQ(button.Style(ButtonStyle::Flat), ButtonStyle::Flat) << "Flat only reads";
    EXPECT_EQ(button.Style(ButtonStyle::MenuItem), ButtonStyle::MenuItem);
    // Value with no argument reads the value, and with one it stores it and returns the new value.
    EXPECT_EQ(button.Value(), 0);
    EXPECT_EQ(button.Value(1), 1);
}

// The fill is probed at (90, 15), away from the centred caption. Corner radius 6 leaves pixel (0,
// 0) fully transparent.
TEST_F(ButtonTest, FlatButtonFillsByMouseStateAndGreysUnderADisabledParent) {
    Button parent_holder;
    Button button;
    ButtonOptions options = Options(ButtonStyle::Flat, "OK");
    options.corner_radius = 6;
    ASSERT_TRUE(button.Create(window.Handle(), RectRecord{10, 10, 100, 30}, options));
    const auto fill = [&] { return At(Buffer(button), 90, 15); };
    EXPECT_EQ(fill(), kFill);
    EXPECT_EQ(Buffer(button).Alpha(0, 0), 0) << "rounded";
    Code(button, kCodeMouseEnter);
    EXPECT_EQ(button.MouseState(), ButtonMouseState::Hover);
    EXPECT_EQ(fill(), kHover);
    Code(button, kCodeLeftDown);
    EXPECT_EQ(fill(), kFill) << "pressed shows the normal fill";
    Code(button, kCodeLeftUp);
    EXPECT_EQ(fill(), kHover);

    // parent_holder is only a parent for inner. Disabling it greys inner at 0x96808080 even while
    // the mouse is over inner.
    ASSERT_TRUE(parent_holder.Create(window.Handle(), RectRecord{150, 10, 200, 100}, Options(ButtonStyle::Flat)));
    Button inner;
    ASSERT_TRUE(inner.Create(parent_holder.GetHandle(), RectRecord{10, 10, 100, 30}, Options(ButtonStyle::Flat, "x")));
    parent_holder.Disabled(true);
    Code(inner, kCodeMouseEnter);
    EXPECT_EQ(At(Buffer(inner), 90, 15), 0x96808080u) << "grey whatever the mouse does";
}

TEST_F(ButtonTest, BoxedButtonLooks) {
    Button button;
    ASSERT_TRUE(button.Create(window.Handle(), RectRecord{10, 10, 100, 30}, Options(ButtonStyle::Boxed, "WWWW")));
    Pixels pixels = Buffer(button);
    EXPECT_EQ(At(pixels, 95, 15), kFill);
    EXPECT_EQ(At(pixels, 0, 0), kFill) << "no border at rest";
    Code(button, kCodeMouseEnter);
    pixels = Buffer(button);
    EXPECT_EQ(At(pixels, 0, 15), 0xFFFFFFFFu) << "white border under the pointer";
    EXPECT_EQ(At(pixels, 99, 15), 0xFFFFFFFFu);
    Code(button, kCodeLeftDown);
    pixels = Buffer(button);
    EXPECT_EQ(At(pixels, 95, 15), 0xFFFFFFFFu) << "pressed: white";
    // The pressed face is white, so pixels whose red channel is below 128 are taken as text. More
    // than five are needed.
    int black = 0;
    for (int x = 0; x < 100; ++x) {
        for (int y = 0; y < 30; ++y) black += ((At(pixels, x, y) >> 16) & 0xFF) < 128 ? 1 : 0;
    }
    EXPECT_GT(black, 5) << "with black text";
    button.Disabled(true);
    // CountVisible over the whole 100 x 30 area finds no pixel at all once the boxed button is
    // disabled.
    EXPECT_EQ(Buffer(button).CountVisible(0, 0, 100, 30), 0) << "a disabled boxed button paints nothing";
}

TEST_F(ButtonTest, MenuRowStyles) {
    ButtonOptions item_options = Options(ButtonStyle::MenuItem, "Item");
    const orvo::Bytes icon = SolidBmp(20, 20, 0x00FF00);
    item_options.first_image = icon;
    Button item, separator, greyed;
    ASSERT_TRUE(item.Create(window.Handle(), RectRecord{10, 10, 150, 30}, item_options));
    ASSERT_TRUE(separator.Create(window.Handle(), RectRecord{10, 50, 150, 5}, Options(ButtonStyle::MenuSeparator)));
    ASSERT_TRUE(
        greyed.Create(window.Handle(), RectRecord{10, 60, 150, 30}, Options(ButtonStyle::MenuGreyed, "Greyed")));

    Pixels pixels = Buffer(item);
    EXPECT_EQ(At(pixels, 140, 2), kFill);
    // The 20 x 20 icon is drawn 16 x 16 from x 8 and centred in the 30-pixel height, so it covers
    // x 8..23 and y 7..22. The probes at (24, 15) and (16, 6) fall just outside it.
    EXPECT_EQ(At(pixels, 16, 15), 0xFF00FF00u) << "the icon, 16 x 16 at x 8, centred";
    EXPECT_EQ(At(pixels, 8, 7), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 23, 22), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 24, 15), kFill);
    EXPECT_EQ(At(pixels, 16, 6), kFill);
    Code(item, kCodeMouseEnter);
    EXPECT_EQ(At(Buffer(item), 140, 2), kHover);
    Code(item, kCodeLeftDown);
    EXPECT_EQ(Buffer(item).Alpha(140, 2), 0) << "pressed: no fill";
    item.Disabled(true);
    EXPECT_EQ(Buffer(item).Alpha(140, 2), 0);

    pixels = Buffer(separator);
    // The separator is a grey line from x 1 to x 147. Column 149 and row 3 stay transparent.
    EXPECT_EQ(At(pixels, 1, 1), 0xFF808080u);
    EXPECT_EQ(At(pixels, 147, 1), 0xFF808080u);
    EXPECT_EQ(pixels.Alpha(149, 1), 0);
    EXPECT_EQ(pixels.Alpha(50, 3), 0);

    Code(greyed, kCodeMouseEnter);
    pixels = Buffer(greyed);
    EXPECT_EQ(pixels.Alpha(140, 2), 0) << "no fill, no hover";
    // In the greyed style the text starts at x 34, so the icon column stays empty even under the
    // pointer.
    EXPECT_EQ(pixels.CountVisible(0, 0, 34, 30), 0) << "text from x 34";
    EXPECT_GT(pixels.CountVisible(34, 0, 150, 30), 0);

    // The menus switch a row between the item and greyed looks.
    item.Disabled(false);
    // Changing the style repaints at once: the greyed look leaves the first 34 columns empty even
    // though item has an icon.
    EXPECT_EQ(item.Style(ButtonStyle::MenuGreyed), ButtonStyle::MenuGreyed);
    EXPECT_EQ(Buffer(item).CountVisible(0, 0, 34, 30), 0);
}

// The picture shows only at rest. The glass alpha grows with the level, 64 at level 1: hover 64 ×
// 0.5 = 32, pressed 64 × 0.75 = 48, and selected 64.
TEST_F(ButtonTest, GlassTileShowsItsPictureOnlyInThePlainState) {
    ButtonOptions options = Options(ButtonStyle::GlassTile, "Tile");
    const orvo::Bytes picture = SolidBmp(10, 10, 0xFF00FF);
    options.first_image = picture;
    options.corner_radius = 4;
    Button tile;
    ASSERT_TRUE(tile.Create(window.Handle(), RectRecord{10, 10, 80, 80}, options));
    EXPECT_EQ(At(Buffer(tile), 40, 20), 0xFFFF00FFu);
    Code(tile, kCodeMouseEnter);
    Pixels pixels = Buffer(tile);
    EXPECT_NE(At(pixels, 40, 20), 0xFFFF00FFu);
    EXPECT_NEAR(pixels.Alpha(40, 20), 32, 2) << "the glass at level 0.5: white at alpha 32";
    Code(tile, kCodeLeftDown);
    EXPECT_NEAR(Buffer(tile).Alpha(40, 20), 48, 2) << "level 0.75";
    Code(tile, kCodeLeftUp);
    Code(tile, kCodeMouseLeave);
    tile.Value(1);
    EXPECT_NEAR(Buffer(tile).Alpha(40, 20), 64, 2) << "selected: level 1";
}

TEST_F(ButtonTest, ListRowAndPageTab) {
    const orvo::Bytes first = SolidBmp(6, 6, 0xFF0000);
    const orvo::Bytes second = SolidBmp(6, 6, 0x00FF00);
    ButtonOptions row_options = Options(ButtonStyle::ListRow, "Row");
    row_options.first_image = first;
    Button row;
    ASSERT_TRUE(row.Create(window.Handle(), RectRecord{10, 10, 150, 30}, row_options));
    // With width 150 the 6 x 6 image starts at (138, 5), so (140, 7) lies inside it.
    EXPECT_EQ(At(Buffer(row), 140, 7), 0xFFFF0000u) << "the image at (w - 12, 5)";
    row.Value(1);
    Pixels pixels = Buffer(row);
    // The bar covers x 2..6, so columns 1 and 7 must not have the accent colour.
    EXPECT_EQ(At(pixels, 4, 15), kButtonAccentColour) << "the accent bar from x 2, 5 wide";
    EXPECT_NE(At(pixels, 1, 15), kButtonAccentColour);
    EXPECT_NE(At(pixels, 7, 15), kButtonAccentColour);
    EXPECT_EQ(At(pixels, 140, 7), orvo::test::Straight(0x40404040)) << "selected colour, no image";

    ButtonOptions tab_options = Options(ButtonStyle::PageTab, "Tab");
    tab_options.first_image = first;
    tab_options.second_image = second;
    Button tab, bare_tab;
    ASSERT_TRUE(tab.Create(window.Handle(), RectRecord{10, 50, 150, 30}, tab_options));
    // The first image starts at (30, 4), so (32, 6) lies inside its 6 x 6 square.
    EXPECT_EQ(At(Buffer(tab), 32, 6), 0xFFFF0000u) << "the first image at (30, 4)";
    EXPECT_EQ(At(Buffer(tab), 100, 2), kFill);
    Code(tab, kCodeMouseEnter);
    EXPECT_EQ(At(Buffer(tab), 100, 2), kHover);
    tab.Value(1);
    pixels = Buffer(tab);
    EXPECT_EQ(At(pixels, 2, 15), kButtonAccentColour);
    EXPECT_EQ(At(pixels, 32, 6), 0xFF00FF00u) << "the second image when selected";

    ButtonOptions bare = Options(ButtonStyle::PageTab, "Bare");
    bare.first_image = first;
    ASSERT_TRUE(bare_tab.Create(window.Handle(), RectRecord{10, 90, 150, 30}, bare));
    bare_tab.Value(1);
    EXPECT_NE(At(Buffer(bare_tab), 32, 6), 0xFFFF0000u) << "no second image: no icon when selected";

    // For Button, empty first bytes remove the first image, whereas ImageButton keeps its old
    // picture on empty bytes. The second image is kept.
    tab.SetImages({});
    EXPECT_FALSE(tab.HasFirstImage()) << "empty first bytes remove the first image";
    EXPECT_TRUE(tab.HasSecondImage());
}

// A 10 x 10 icon centred in 60 x 20 covers x 25..34 and y 5..14, so columns 24 and 35 stay
// transparent.
TEST_F(ButtonTest, IconButtonsCentreTheirIconOnTheWidth) {
    ButtonOptions options = Options(ButtonStyle::Icon);
    const orvo::Bytes normal = SolidBmp(10, 10, 0xFF0000);
    const orvo::Bytes hover = SolidBmp(10, 10, 0x00FF00);
    options.first_image = normal;
    options.second_image = hover;
    options.slide_direction = IconSlide::Horizontal;
    Button icon;
    ASSERT_TRUE(icon.Create(window.Handle(), RectRecord{10, 10, 60, 20}, options));
    Pixels pixels = Buffer(icon);
    EXPECT_EQ(At(pixels, 25, 5), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 34, 14), 0xFFFF0000u);
    EXPECT_EQ(pixels.Alpha(24, 10), 0);
    EXPECT_EQ(pixels.Alpha(35, 10), 0);
    Code(icon, kCodeMouseEnter);
    EXPECT_EQ(At(Buffer(icon), 30, 10), 0xFF00FF00u);
    Code(icon, kCodeLeftDown);
    EXPECT_EQ(At(Buffer(icon), 30, 10), 0xFF00FF00u) << "pressed keeps the hover image";

    ButtonOptions text_options = Options(ButtonStyle::IconText, "Queue");
    text_options.first_image = normal;
    Button icon_text;
    ASSERT_TRUE(icon_text.Create(window.Handle(), RectRecord{10, 40, 100, 20}, text_options));
    // The IconText image starts at (1, 0), so (5, 5) lies inside it.
    EXPECT_EQ(At(Buffer(icon_text), 5, 5), 0xFFFF0000u) << "the image at (1, 0)";
}

TEST_F(ButtonTest, TransitionSlidesTheIconAndLeavesNoClip) {
    ButtonOptions options = Options(ButtonStyle::Icon);
    const orvo::Bytes normal = SolidBmp(10, 10, 0xFF0000);
    const orvo::Bytes hover = SolidBmp(10, 10, 0x00FF00);
    options.first_image = normal;
    options.second_image = hover;
    options.slide_direction = IconSlide::Horizontal;
    Button icon;
    ASSERT_TRUE(icon.Create(window.Handle(), RectRecord{10, 10, 60, 20}, options));
    Code(icon, kCodeMouseEnter);  // normal -> hover: the new image comes in from the left
    // Halfway through the slide both images show: the incoming green at x 26 and the outgoing red
    // at x 33.
    icon.OnTransition(icon.GetGraphics(), 128);
    Pixels pixels = Buffer(icon);
    EXPECT_EQ(At(pixels, 26, 10), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 33, 10), 0xFFFF0000u);
    icon.Paint();
    EXPECT_EQ(Buffer(icon).Alpha(2, 2), 0);
    // Filling the whole buffer reaches the corner at (2, 2), which shows that no clip from the
    // transition remains.
    FillSolidRect(icon.GetGraphics(), 0xFF0000FF, 0, 0, 60, 20);
    EXPECT_EQ(At(Buffer(icon), 2, 2), 0xFF0000FFu) << "the clip is gone";
}
