// RadioButton: a press toggles its own mark, the pointer shows the other colour, SetChecked sets the
// mark and the resting colour, and the drawing puts the ring, the white disc and the dot where they
// belong.
#include "controls/RadioButton.h"

#include <gtest/gtest.h>

#include "ControlsTestEnv.h"
#include "controls/ControlGeometry.h"
#include "framework/ControlCode.h"
#include "framework/HandleOps.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

using orvo::testing::Pixels;

namespace {

class RadioButtonTest : public orvo::test::HostWindowTest {
  protected:
    RadioButtonTest() : HostWindowTest(200, 120) {}

    // In a 150 x 50 button: the ring at (2, 25), the white disc at (5, 25), the dot at (9, 25).
    static std::uint32_t Ring(const Control& c) { return orvo::test::Straight(Buffer(c).At(2, 25)); }
    static std::uint32_t Inner(const Control& c) { return orvo::test::Straight(Buffer(c).At(5, 25)); }
    static std::uint32_t Dot(const Control& c) { return orvo::test::Straight(Buffer(c).At(9, 25)); }
};

TEST_F(RadioButtonTest, ColoursMarkAndPress) {
    RadioButton radio;
    ASSERT_TRUE(radio.Create(window.Handle(), RectRecord{10, 10, 150, 50}, "Option", MakeTextStyle(544)));
    EXPECT_EQ(radio.SetChecked(), 0);
    EXPECT_TRUE(orvo::test::Near(Ring(radio), kRadioUncheckedColour, 3));
    EXPECT_TRUE(orvo::test::Near(Inner(radio), 0xFFFFFFFF, 3));
    EXPECT_TRUE(orvo::test::Near(Dot(radio), 0xFFFFFFFF, 3)) << "no dot while unchecked";
    orvo::test::Look(Buffer(radio), "radio-unchecked");

    SendControlCode(radio.GetHandle(), kCodeMouseEnter, 0, 0);
    EXPECT_TRUE(orvo::test::Near(Ring(radio), kRadioCheckedColour, 3)) << "hover shows the other colour";
    SendControlCode(radio.GetHandle(), kCodeMouseLeave, 0, 0);
    EXPECT_TRUE(orvo::test::Near(Ring(radio), kRadioUncheckedColour, 3));

    // A press checks it and shows the hover colour of the new state; the release the resting one.
    const LPARAM point = orvo::controls::PackPoint({5, 25});
    SendControlCode(radio.GetHandle(), kCodeLeftDown, point, 0);
    EXPECT_EQ(radio.SetChecked(), 1);
    EXPECT_TRUE(orvo::test::Near(Ring(radio), kRadioUncheckedColour, 3));
    EXPECT_TRUE(orvo::test::Near(Dot(radio), kRadioUncheckedColour, 3));
    SendControlCode(radio.GetHandle(), kCodeLeftUp, point, 0);
    EXPECT_TRUE(orvo::test::Near(Ring(radio), kRadioCheckedColour, 3));
    EXPECT_TRUE(orvo::test::Near(Dot(radio), kRadioCheckedColour, 3));
    orvo::test::Look(Buffer(radio), "radio-checked");

    // A press on a checked button unchecks it.
    SendControlCode(radio.GetHandle(), kCodeLeftDown, point, 0);
    SendControlCode(radio.GetHandle(), kCodeLeftUp, point, 0);
    EXPECT_EQ(radio.SetChecked(), 0);
    EXPECT_TRUE(orvo::test::Near(Dot(radio), 0xFFFFFFFF, 3));
}

TEST_F(RadioButtonTest, SetCheckedWithAndWithoutAValueAndOwnColours) {
    RadioButton radio;
    constexpr ARGB kOff = 0xFF0000FF, kOn = 0xFF00FF00;
    ASSERT_TRUE(radio.Create(window.Handle(), RectRecord{10, 10, 150, 50}, "x", MakeTextStyle(544), 1, kOff, kOn));
    EXPECT_EQ(radio.SetChecked(), 1);
    EXPECT_TRUE(orvo::test::Near(Dot(radio), kOn, 3));
    SendControlCode(radio.GetHandle(), kCodeMouseEnter, 0, 0);
    EXPECT_TRUE(orvo::test::Near(Ring(radio), kOff, 3));
    EXPECT_EQ(radio.SetChecked(0), 0) << "a value sets the mark and the resting colour";
    EXPECT_TRUE(orvo::test::Near(Ring(radio), kOff, 3));
    EXPECT_TRUE(orvo::test::Near(Dot(radio), 0xFFFFFFFF, 3));
    EXPECT_EQ(radio.SetChecked(1), 1);
    EXPECT_TRUE(orvo::test::Near(Ring(radio), kOn, 3));
    radio.Destroy();
    EXPECT_EQ(radio.SetChecked(), 0) << "destroying clears the mark";
    EXPECT_FALSE(radio.Create(0, RectRecord{0, 0, 10, 10}, "x", MakeTextStyle())) << "no parent";
}

}  // namespace
