/*
 * Tests bitmap creation, decoding from memory streams, drawing with source rectangles, colour
 * matrices and mirroring, cloning, and turning an icon into a bitmap. TestPng builds a small image
 * with the codec and encodes it as PNG bytes. BytesToBitmap decodes those bytes and redraws them
 * into a new 32bppARGB bitmap. Most tests then draw that bitmap into a BackBuffer and sample
 * pixels, comparing with Diff against a small tolerance. Bitmap pixels are read and written only
 * through the testing helpers, never by locking bits here.
 */
#include <vector>

#include "platform/gdiplus/codec/ImageCodec.h"
#include "platform/testing/GdiplusInspect.h"
#include "tests/platform/gdiplus/GdiplusTestSupport.h"

namespace {

using orvo::gdiplus::test::BackBuffer;
using orvo::gdiplus::test::Channel;
using orvo::gdiplus::test::Diff;

// A 4x4 PNG: left half red, right half blue, the bottom row green at half alpha (premultiplied here).
std::vector<uint8_t> TestPng() {
    // Row(y)[x] takes premultiplied values, so the bottom row 0x80008000 is green at alpha 0x80
    // with green halved; read back as straight colour from a 32bppARGB bitmap it becomes about
    // 0x8000FF00.
    orvo::codec::Image image;
    image.Allocate(4, 4);
    image.has_alpha = true;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            image.Row(y)[x] = y == 3 ? 0x80008000u : (x < 2 ? 0xFFFF0000u : 0xFF0000FFu);
        }
    }
    std::vector<uint8_t> png;
    orvo::codec::EncodePng(image, &png);
    return png;
}

// BytesToBitmap as the toolkit does it: memory stream, decode, redraw into a fresh 32bppARGB bitmap.
GpBitmap* BytesToBitmap(const std::vector<uint8_t>& bytes, int width = 0, int height = 0) {
    // The stream is released right after decoding; from then on the decoded bitmap is reached only
    // through GDI+ calls.
    IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
    GpBitmap* decoded = nullptr;
    // The status is kept rather than returned early: the size query and the output bitmap are
    // still made when decoding fails, and only the draw is skipped.
    const GpStatus status = GdipCreateBitmapFromStream(stream, &decoded);
    stream->Release();
    UINT w = 0, h = 0;
    GdipGetImageWidth(decoded, &w);
    GdipGetImageHeight(decoded, &h);
    // A given size overrides the decoded one, so the picture is scaled to fit; BytesToBitmap(junk,
    // 120, 120) yields a 120x120 bitmap whatever was decoded.
    if (width) w = static_cast<UINT>(width);
    if (height) h = static_cast<UINT>(height);
    GpBitmap* out = nullptr;
    // A null scan0 with stride 0 makes a bitmap that owns zero-filled pixels. Zero sizes are
    // refused, so a failed decode with no size given returns nullptr.
    if (GdipCreateBitmapFromScan0(static_cast<INT>(w), static_cast<INT>(h), 0, PixelFormat32bppARGB, nullptr, &out) !=
        Ok) {
        GdipDisposeImage(decoded);
        return nullptr;
    }
    GpGraphics* g = nullptr;
    GdipGetImageGraphicsContext(out, &g);
    GdipSetInterpolationMode(g, InterpolationModeHighQualityBicubic);
    // Only a successful decode is drawn; otherwise the bitmap stays fully transparent.
    if (status == Ok) GdipDrawImageRect(g, decoded, 0, 0, static_cast<REAL>(w), static_cast<REAL>(h));
    GdipDeleteGraphics(g);
    GdipDisposeImage(decoded);
    return out;
}

TEST(GdiplusImage, Scan0BitmapsAreZeroFilledAndRefuseBadSizes) {
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(14, 16, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
    UINT w = 0, h = 0;
    PixelFormat format = 0;
    EXPECT_EQ(GdipGetImageWidth(bitmap, &w), Ok);
    EXPECT_EQ(GdipGetImageHeight(bitmap, &h), Ok);
    ASSERT_TRUE(orvo::testing::ReadImageFormat(bitmap, &format));
    EXPECT_EQ(w, 14u);
    EXPECT_EQ(h, 16u);
    EXPECT_EQ(format, PixelFormat32bppARGB);
    orvo::testing::Pixels px;
    ASSERT_TRUE(orvo::testing::ReadImagePixels(bitmap, &px));
    EXPECT_EQ(px.CountVisible(0, 0, 14, 16), 0);
    EXPECT_EQ(GdipDisposeImage(bitmap), Ok);
    // Zero and negative sizes are refused, and so is 60000 x 60000, whose 14.4e9 bytes at 4 per
    // pixel exceed a 32-bit count. The out pointer is preset to 1 to prove a refusal writes
    // nullptr.
    for (auto [bw, bh] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {60000, 60000}}) {
        bitmap = reinterpret_cast<GpBitmap*>(1);
        EXPECT_EQ(GdipCreateBitmapFromScan0(bw, bh, 0, PixelFormat32bppARGB, nullptr, &bitmap), InvalidParameter);
        EXPECT_EQ(bitmap, nullptr);
    }
    EXPECT_EQ(GdipGetImageWidth(nullptr, &w), InvalidParameter);
}

TEST(GdiplusImage, StreamsDecodeByContentAndDrawScaled) {
    GpBitmap* bitmap = BytesToBitmap(TestPng());
    ASSERT_NE(bitmap, nullptr);
    ARGB c = 0;
    EXPECT_TRUE(orvo::testing::ReadImagePixel(bitmap, 0, 0, &c));
    EXPECT_LE(Diff(c, 0xFFFF0000u), 2);
    EXPECT_TRUE(orvo::testing::ReadImagePixel(bitmap, 0, 3, &c));
    EXPECT_LE(Diff(c, 0x8000FF00u), 3);  // straight colours from a 32bppARGB bitmap

    // Drawn stretched to 40x40: the left and right halves keep their colours away from the edges.
    BackBuffer buffer(40, 40);
    // Stretching 4x4 to 40x40 gives each source pixel a 10x10 block. (5,5) lies in red, (35,5)
    // lies in blue, and (20,37) lies in the half-alpha bottom band spanning rows 30 to 39.
    EXPECT_EQ(GdipDrawImageRectI(buffer.graphics, bitmap, 0, 0, 40, 40), Ok);
    EXPECT_LE(Diff(buffer.At(5, 5), 0xFFFF0000u), 2);
    EXPECT_LE(Diff(buffer.At(35, 5), 0xFF0000FFu), 2);
    // Shift 24 reads the alpha byte.
    EXPECT_NEAR(Channel(buffer.At(20, 37), 24), 0x80, 3);
    buffer.Look("gdiplus_scaled_image");

    // Undecodable bytes give no image.
    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    IStream* stream = SHCreateMemStream(junk.data(), static_cast<UINT>(junk.size()));
    GpBitmap* none = reinterpret_cast<GpBitmap*>(1);
    EXPECT_EQ(GdipCreateBitmapFromStream(stream, &none), UnknownImageFormat);
    EXPECT_EQ(none, nullptr);
    stream->Release();
    // An empty stream must fail, but no particular status is required.
    IStream* empty = SHCreateMemStream(nullptr, 0);
    EXPECT_NE(GdipCreateBitmapFromStream(empty, &none), Ok);
    empty->Release();
    EXPECT_EQ(GdipCreateBitmapFromStream(nullptr, &none), InvalidParameter);

    // With a size, undecodable bytes still give a blank bitmap of that size (as BytesToBitmap expects).
    GpBitmap* blank = BytesToBitmap(junk, 120, 120);
    UINT w = 0;
    EXPECT_EQ(GdipGetImageWidth(blank, &w), Ok);
    EXPECT_EQ(w, 120u);
    GdipDisposeImage(blank);
    GdipDisposeImage(bitmap);
}

TEST(GdiplusImage, SourceRectanglesAttributesAndMirroring) {
    GpBitmap* bitmap = BytesToBitmap(TestPng());
    BackBuffer buffer(20, 10);
    // The right half of the image (blue) into a 10x10 square at natural pixel size x 5.
    EXPECT_EQ(
        GdipDrawImageRectRectI(buffer.graphics, bitmap, 0, 0, 10, 10, 2, 0, 2, 2, UnitPixel, nullptr, nullptr, nullptr),
        Ok);
    EXPECT_LE(Diff(buffer.At(5, 5), 0xFF0000FFu), 2);
    // Zero sizes draw nothing.
    EXPECT_EQ(
        GdipDrawImageRectRectI(buffer.graphics, bitmap, 10, 0, 0, 10, 0, 0, 4, 4, UnitPixel, nullptr, nullptr, nullptr),
        Ok);
    EXPECT_EQ(buffer.At(12, 5), 0u);

    // Alpha scale 0.5 through a colour matrix; scale 0 draws nothing.
    GpImageAttributes* attrs = nullptr;
    ASSERT_EQ(GdipCreateImageAttributes(&attrs), Ok);
    // This is an identity 5x5 matrix except m[3][3], which scales alpha. Red at alpha 0xFF lands
    // at alpha about 128 and, premultiplied over transparent, red about 128.
    ColorMatrix m{};
    for (int i = 0; i < 5; ++i) m.m[i][i] = 1;
    m.m[3][3] = 0.5f;
    EXPECT_EQ(
        GdipSetImageAttributesColorMatrix(attrs, ColorAdjustTypeDefault, TRUE, &m, nullptr, ColorMatrixFlagsDefault),
        Ok);
    EXPECT_EQ(
        GdipDrawImageRectRect(buffer.graphics, bitmap, 10, 0, 10, 10, 0, 0, 2, 2, UnitPixel, attrs, nullptr, nullptr),
        Ok);
    EXPECT_NEAR(Channel(buffer.At(15, 5), 24), 128, 2);
    EXPECT_NEAR(Channel(buffer.At(15, 5), 16), 128, 2);
    // An alpha scale of 0 makes every drawn pixel invisible, so the untouched buffer must count no
    // visible pixels.
    m.m[3][3] = 0;
    GdipSetImageAttributesColorMatrix(attrs, ColorAdjustTypeDefault, TRUE, &m, nullptr, ColorMatrixFlagsDefault);
    BackBuffer untouched(4, 4);
    EXPECT_EQ(
        GdipDrawImageRectRect(untouched.graphics, bitmap, 0, 0, 4, 4, 0, 0, 4, 4, UnitPixel, attrs, nullptr, nullptr),
        Ok);
    EXPECT_EQ(untouched.Read().CountVisible(0, 0, 4, 4), 0);
    // A general matrix (swap red and blue) goes pixel by pixel.
    ColorMatrix swap{};
    // A row is the input channel and a column the output, so m[0][2] sends red into blue. The red
    // top-left pixel therefore lands blue.
    swap.m[0][2] = swap.m[1][1] = swap.m[2][0] = swap.m[3][3] = swap.m[4][4] = 1;
    GdipSetImageAttributesColorMatrix(attrs, ColorAdjustTypeDefault, TRUE, &swap, nullptr, ColorMatrixFlagsDefault);
    BackBuffer swapped(4, 4);
    GdipDrawImageRectRect(swapped.graphics, bitmap, 0, 0, 4, 4, 0, 0, 4, 4, UnitPixel, attrs, nullptr, nullptr);
    EXPECT_LE(Diff(swapped.At(0, 0), 0xFF0000FFu), 2);
    GdipDisposeImageAttributes(attrs);

    // A negative destination width mirrors: the red half lands on the right.
    BackBuffer mirrored(8, 4);
    // Destination x 8 with width -8 runs right to left, so source column 0 (red) ends at x 7.
    EXPECT_EQ(GdipDrawImageRectRectI(mirrored.graphics, bitmap, 8, 0, -8, 4, 0, 0, 4, 4, UnitPixel, nullptr, nullptr,
                                     nullptr),
              Ok);
    EXPECT_LE(Diff(mirrored.At(7, 0), 0xFFFF0000u), 2);
    EXPECT_LE(Diff(mirrored.At(0, 0), 0xFF0000FFu), 2);
    EXPECT_EQ(GdipDrawImageI(buffer.graphics, nullptr, 0, 0), InvalidParameter);
    GdipDisposeImage(bitmap);
}

TEST(GdiplusImage, ClonesAndIcons) {
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(3, 2, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
    orvo::testing::Pixels px{3, 2, std::vector<uint32_t>(6, 0)};
    // The helper takes premultiplied pixels, so this becomes straight 0x80FF0000 when read back.
    px.data[0] = 0x80800000u;  // half-alpha red, premultiplied
    ASSERT_TRUE(orvo::testing::WriteImagePixels(bitmap, px));

    GpImage* clone = nullptr;
    ASSERT_EQ(GdipCloneImage(bitmap, &clone), Ok);
    GpGraphics* painter = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(bitmap, &painter), Ok);
    // Clearing the original after cloning must leave the clone's pixel as it was.
    EXPECT_EQ(GdipGraphicsClear(painter, 0), Ok);
    GdipDeleteGraphics(painter);
    ARGB c = 0;
    EXPECT_TRUE(orvo::testing::ReadImagePixel(clone, 0, 0, &c));
    EXPECT_EQ(c, 0x80FF0000u);  // the clone owns its own pixels

    // A 1x1 32-bit icon image of half-alpha red (doubled height, then an empty AND mask row).
    std::vector<uint8_t> dib = {40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0};
    dib.resize(40, 0);
    for (uint8_t b : {0x00, 0x00, 0xFF, 0x80}) dib.push_back(b);
    dib.resize(dib.size() + 4, 0);
    HICON icon = CreateIconFromResource(dib.data(), static_cast<DWORD>(dib.size()), TRUE, 0x00030000);
    ASSERT_NE(icon, nullptr);
    GpBitmap* back = nullptr;
    // The icon is read back as straight colour, compared with a tolerance of 2.
    ASSERT_EQ(GdipCreateBitmapFromHICON(icon, &back), Ok);
    EXPECT_TRUE(orvo::testing::ReadImagePixel(back, 0, 0, &c));
    EXPECT_LE(Diff(c, 0x80FF0000u), 2);
    DestroyIcon(icon);
    GdipDisposeImage(back);
    GdipDisposeImage(clone);
    GdipDisposeImage(bitmap);
}

}  // namespace
