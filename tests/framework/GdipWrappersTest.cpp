/*
 * Exercises the GDI+ wrappers: HGlobalStream, which holds bytes in a global-memory stream;
 * GdipBitmap, which decodes from such a stream or allocates a blank 32-bit bitmap; and
 * GdipGraphics, which draws into a GdipBitmap. The suite starts the shared toolkit once before its
 * first test, and PixelOf reads single pixels back through the testing helpers.
 */
#include <gtest/gtest.h>

#include "FrameworkTestEnv.h"
#include "TestImages.h"
#include "framework/GdipBitmap.h"
#include "framework/GdipGraphics.h"
#include "framework/HGlobalStream.h"
#include "platform/testing/GdiplusInspect.h"
#include "platform/testing/PixelReadback.h"

namespace {

class GdipWrappersTest : public ::testing::Test {
  protected:
    // gtest calls SetUpTestSuite once before the suite's first test; the call is also guarded to
    // run once per process.
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
};

ARGB PixelOf(const GdipBitmap& bitmap, int x, int y) {
    // A failed read leaves 0, so it shows up as a mismatch against any opaque colour.
    ARGB colour = 0;
    orvo::testing::ReadImagePixel(bitmap.Bitmap(), x, y, &colour);
    return colour;
}

}  // namespace

TEST_F(GdipWrappersTest, StreamHoldsACopyOfTheBytes) {
    const orvo::Bytes bytes = {1, 2, 3, 4, 5, 6};
    HGlobalStream stream;
    EXPECT_EQ(stream.Size(), 0u);
    // FromBytes returns the stream, so non-null means success.
    ASSERT_NE(stream.FromBytes(bytes), nullptr);
    EXPECT_EQ(stream.Size(), 6u);
    EXPECT_EQ(stream.Bytes(), bytes);
    EXPECT_NE(stream.HGlobal(), nullptr);

    // The optional second argument limits how many of the bytes are copied: here 4 of 6.
    ASSERT_NE(stream.FromBytes(bytes, 4), nullptr);
    EXPECT_EQ(stream.Bytes(), (orvo::Bytes{1, 2, 3, 4}));
    ASSERT_NE(stream.FromBytes(bytes, 100), nullptr) << "a size past the bytes is cut to them";
    EXPECT_EQ(stream.Bytes(), bytes);

    // The stream reads from position 0.
    BYTE read[6] = {};
    ULONG got = 0;
    ASSERT_EQ(stream.Stream()->Read(read, 6, &got), S_OK);
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(read[5], 6);

    // Release clears both the stream and the size, and the second call below must do nothing
    // harmful.
    stream.Release();
    EXPECT_EQ(stream.Stream(), nullptr);
    EXPECT_EQ(stream.Size(), 0u);
    stream.Release();
}

TEST_F(GdipWrappersTest, AttachTakesOverAGlobalStream) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 3);
    // Moveable global memory must be locked to get a pointer to its bytes.
    auto* bytes = static_cast<BYTE*>(GlobalLock(memory));
    bytes[0] = 7;
    bytes[1] = 8;
    bytes[2] = 9;
    GlobalUnlock(memory);
    IStream* raw = nullptr;
    // FALSE tells the stream not to free the memory when the stream is released.
    ASSERT_EQ(CreateStreamOnHGlobal(memory, FALSE, &raw), S_OK);
    HGlobalStream stream;
    // After Attach the wrapper reports the same global handle the stream was built on, and reads
    // its 3 bytes back.
    EXPECT_TRUE(stream.Attach(raw));
    EXPECT_EQ(stream.HGlobal(), memory);
    EXPECT_EQ(stream.Bytes(), (orvo::Bytes{7, 8, 9}));
}

TEST_F(GdipWrappersTest, BitmapFromStreamAndScan0) {
    GdipBitmap bitmap;
    const orvo::Bytes junk = {'j', 'u', 'n', 'k'};
    EXPECT_FALSE(bitmap.FromStream(junk));
    // GdipLastStatus holds the status of the failed decode.
    EXPECT_NE(GdipLastStatus, Ok);
    EXPECT_EQ(bitmap.Width(), 0u);
    EXPECT_FALSE(bitmap.Dispose()) << "nothing to dispose";

    ASSERT_TRUE(bitmap.FromStream(orvo::test::SolidPng(12, 7, 0xFF00FF00)));
    EXPECT_EQ(GdipLastStatus, Ok);
    EXPECT_EQ(bitmap.Width(), 12u);
    EXPECT_EQ(bitmap.Height(), 7u);
    // Handle and Bitmap give the same GDI+ pointer.
    EXPECT_EQ(bitmap.Handle(), bitmap.Bitmap());
    // A second decode replaces the first bitmap (disposed first, not left reading a freed stream).
    ASSERT_TRUE(bitmap.FromStream(orvo::test::SolidPng(3, 4, 0xFF0000FF)));
    EXPECT_EQ(bitmap.Width(), 3u);
    EXPECT_EQ(PixelOf(bitmap, 1, 1), 0xFF0000FFu);

    // FromScan0 replaces the decoded bitmap with a blank one of the given size, checked below to
    // be 32bpp ARGB.
    ASSERT_TRUE(bitmap.FromScan0(14, 16));
    EXPECT_EQ(bitmap.Width(), 14u);
    EXPECT_EQ(bitmap.Height(), 16u);
    PixelFormat format = 0;
    ASSERT_TRUE(orvo::testing::ReadImageFormat(bitmap.Bitmap(), &format));
    EXPECT_EQ(format, PixelFormat32bppARGB);
    EXPECT_TRUE(bitmap.Dispose());
    // A second Dispose finds nothing and reports false.
    EXPECT_FALSE(bitmap.Dispose());
    EXPECT_EQ(bitmap.Handle(), nullptr);
}

TEST_F(GdipWrappersTest, GraphicsDrawsTheWholeImageScaled) {
    GdipGraphics graphics;
    EXPECT_FALSE(graphics.Delete()) << "no graphics yet";

    GdipBitmap source;
    // A 4 x 2 image whose left two columns are red and right two are blue.
    ASSERT_TRUE(
        source.FromStream(orvo::test::MakePng(4, 2, [](int x, int) { return x < 2 ? 0xFFFF0000u : 0xFF0000FFu; })));
    GdipBitmap target;
    ASSERT_TRUE(target.FromScan0(40, 20));
    ASSERT_TRUE(graphics.FromImage(target));
    EXPECT_NE(graphics.Handle(), nullptr);
    EXPECT_TRUE(graphics.Clear(0xFF00FF00));
    // Nearest-neighbour sampling keeps the drawn colours exact, so the checks below can compare
    // for equality.
    EXPECT_TRUE(graphics.SetInterpolationMode(InterpolationModeNearestNeighbor));
    EXPECT_TRUE(graphics.SetSmoothingMode(SmoothingModeHighQuality));
    EXPECT_TRUE(graphics.SetCompositingQuality(CompositingQualityHighQuality));
    EXPECT_TRUE(graphics.SetPixelOffsetMode(PixelOffsetModeHalf));
    // The 4-column image stretched to 20 pixels wide gives each column 5 pixels: red over x 10..19
    // and blue over x 20..29.
    EXPECT_TRUE(graphics.DrawImageRectRect(source, 10, 0, 20, 20));

    EXPECT_EQ(PixelOf(target, 5, 10), 0xFF00FF00u) << "left of the drawn rectangle";
    EXPECT_EQ(PixelOf(target, 13, 10), 0xFFFF0000u) << "the image's left half over 10..20";
    EXPECT_EQ(PixelOf(target, 26, 10), 0xFF0000FFu) << "its right half over 20..30";
    EXPECT_EQ(PixelOf(target, 35, 10), 0xFF00FF00u);

    EXPECT_TRUE(graphics.Delete());
    // A second Delete finds no graphics and reports false.
    EXPECT_FALSE(graphics.Delete());
    EXPECT_EQ(graphics.Handle(), nullptr);
}
