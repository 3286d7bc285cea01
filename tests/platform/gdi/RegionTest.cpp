/*
 * Combines rectangular and rounded regions with CombineRgn and checks the region type it returns,
 * the bounding box from ReadRegionBox, and single points through RegionContains or a per-pixel
 * mask from GetRegionMask. Invalid modes and null or deleted handles must give ERROR or failure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/DcPixels.h"
#include "platform/gdi/Gdi.h"
#include "platform/testing/GdiInspect.h"

namespace {

using orvo::testing::ReadRegionBox;
using orvo::testing::RegionContains;

TEST(Region, UnionDifferenceAndBox) {
    HRGN acc = CreateRectRgn(0, 0, 0, 0);
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(20, 5, 30, 15);
    // The empty accumulator joined with a is one rectangle, SIMPLEREGION; adding the disjoint b
    // then makes it COMPLEXREGION.
    EXPECT_EQ(CombineRgn(acc, acc, a, RGN_OR), SIMPLEREGION);
    EXPECT_EQ(CombineRgn(acc, acc, b, RGN_OR), COMPLEXREGION);
    RECT box{};
    ASSERT_TRUE(ReadRegionBox(acc, &box));
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 15);
    EXPECT_TRUE(RegionContains(acc, 9, 9));
    EXPECT_FALSE(RegionContains(acc, 10, 9));  // right and bottom are exclusive
    EXPECT_TRUE(RegionContains(acc, 25, 14));
    // Taking a away leaves only b, a single rectangle again.
    EXPECT_EQ(CombineRgn(acc, acc, a, RGN_DIFF), SIMPLEREGION);
    EXPECT_FALSE(RegionContains(acc, 5, 5));
    // a and b do not overlap, so their intersection is empty and the box collapses to right 0.
    EXPECT_EQ(CombineRgn(acc, a, b, RGN_AND), NULLREGION);
    ASSERT_TRUE(ReadRegionBox(acc, &box));
    EXPECT_EQ(box.right, 0);
    EXPECT_EQ(CombineRgn(acc, a, b, 9), ERROR);
    EXPECT_EQ(CombineRgn(acc, a, nullptr, RGN_OR), ERROR);
    for (HRGN r : {acc, a, b}) EXPECT_TRUE(DeleteObject(r));
    EXPECT_EQ(CombineRgn(acc, a, b, RGN_OR), ERROR);  // deleted handles
}

TEST(Region, RoundedRegionStopsShortAndCutsCorners) {
    const int w = 40, h = 30;
    HRGN r = CreateRoundRectRgn(0, 0, w, h, 10, 10);
    ASSERT_NE(r, nullptr);
    // RGN_COPY onto itself leaves the region as it is and only reports its type.
    EXPECT_EQ(CombineRgn(r, r, nullptr, RGN_COPY), COMPLEXREGION);
    RECT box{};
    ASSERT_TRUE(ReadRegionBox(r, &box));
    // The box ends one short of the size asked for: right 39 and bottom 29 for 40 by 30.
    EXPECT_EQ(box.right, w - 1);
    EXPECT_EQ(box.bottom, h - 1);
    std::vector<uint8_t> mask;
    ASSERT_TRUE(orvo::gdi::GetRegionMask(r, w, h, &mask));
    auto in = [&](int x, int y) { return mask[static_cast<size_t>(y * w + x)] != 0; };
    EXPECT_FALSE(in(0, 0));
    EXPECT_FALSE(in(w - 2, 0));
    EXPECT_FALSE(in(0, h - 2));
    EXPECT_TRUE(in(w / 2, 0));
    EXPECT_TRUE(in(0, h / 2));
    EXPECT_TRUE(in(w - 2, h / 2));
    // The last column, x = 39, lies outside, as the box showed.
    EXPECT_FALSE(in(w - 1, h / 2));
    EXPECT_TRUE(in(5, 5));
    EXPECT_TRUE(DeleteObject(r));
    EXPECT_FALSE(orvo::gdi::GetRegionMask(r, w, h, &mask));
}

}  // namespace
