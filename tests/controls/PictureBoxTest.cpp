// PictureBox: the image stretched over the control, or cropped to the circle inside a 5-pixel
// margin with a ring on its edge only when a ring colour is given.
#include "controls/PictureBox.h"

#include <gtest/gtest.h>

#include "ControlsTestEnv.h"
#include "framework/SkinResources.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

namespace {

class PictureBoxTest : public orvo::test::HostWindowTest {
  protected:
    // The host window is 200 x 200, so the stretched control at x 0 and the circle at x 100 each
    // fit inside it at 100 x 100.
    PictureBoxTest() : HostWindowTest(200, 200) {}
    // Builds a size x size solid red BMP in memory, turns it into a bitmap through BytesToBitmap,
    // and casts it to the image type that Create and SetImage take.
    static GpImage* Red(int size) {
        const orvo::Bytes bmp = orvo::test::SolidBmp(size, size, 0xFF0000);
        return reinterpret_cast<GpImage*>(BytesToBitmap(bmp));
    }
};

TEST_F(PictureBoxTest, ShapesAndRing) {
    PictureBox stretched;
    ASSERT_TRUE(stretched.Create(window.Handle(), RectRecord{0, 0, 100, 100}, Red(4), std::nullopt, 0, 0));
    orvo::testing::Pixels pixels = Buffer(stretched);
    EXPECT_EQ(orvo::test::Straight(pixels.At(0, 0)), 0xFFFF0000u) << "a 4 x 4 image over the whole control";
    EXPECT_EQ(orvo::test::Straight(pixels.At(99, 99)), 0xFFFF0000u);
    // Create on a control that is still created returns false here.
    EXPECT_FALSE(stretched.Create(window.Handle(), RectRecord{0, 0, 10, 10}, Red(2), std::nullopt, 0, 0));

    PictureBox circle;
    ASSERT_TRUE(circle.Create(window.Handle(), RectRecord{100, 0, 100, 100}, Red(100), true, kPictureCircle, 0));
    pixels = Buffer(circle);
    orvo::test::Look(pixels, "picture-circle");
    // The circle sits inside a 5-pixel margin, so its radius is 45 around (50, 50). The point (2,
    // 2) is about 68 pixels from the centre, so it falls outside the circle.
    EXPECT_EQ(pixels.Alpha(2, 2), 0) << "a transparent corner";
    EXPECT_EQ(orvo::test::Straight(pixels.At(50, 50)), 0xFFFF0000u) << "the image inside the ellipse";
    // The point (50, 6) is one pixel inside the circle's top edge at y 5. With a ring colour of 0,
    // that edge still shows the image.
    EXPECT_EQ(orvo::test::Straight(pixels.At(50, 6)), 0xFFFF0000u) << "no ring without a ring colour";

    circle.Destroy();
    ASSERT_TRUE(
        circle.Create(window.Handle(), RectRecord{100, 0, 100, 100}, Red(100), true, kPictureCircle, 0xFF00FF00));
    pixels = Buffer(circle);
    // The point (50, 5) is the top of the circle, where the ring lies. The tolerance of 60 leaves
    // room for edge smoothing.
    EXPECT_TRUE(orvo::test::Near(orvo::test::Straight(pixels.At(50, 5)), 0xFF00FF00, 60)) << "the ring on the edge";
    EXPECT_EQ(orvo::test::Straight(pixels.At(50, 50)), 0xFFFF0000u) << "and not inside";
    // Removing the image leaves the inside of the circle fully transparent.
    circle.SetImage(nullptr, true);
    EXPECT_EQ(Buffer(circle).Alpha(50, 50), 0);
}

}  // namespace
