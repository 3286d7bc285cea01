/*
 * Checks the COM stream layer and the image codecs that use it. Memory streams from
 * SHCreateMemStream and HGLOBAL streams from CreateStreamOnHGlobal are read, written, seeked,
 * queried and released. Bitmaps are then encoded into an HGLOBAL stream and decoded back. GuidText
 * and EncoderFor find an encoder CLSID by matching each codec's FormatID text, and StringFromGUID2
 * is held to the same braced upper-case form and its buffer-length rule.
 */
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/CodePage.h"
#include "platform/testing/GdiplusInspect.h"
#include "tests/platform/gdiplus/GdiplusTestSupport.h"

namespace {

using orvo::gdiplus::test::Diff;
using orvo::gdiplus::test::Fill;

TEST(Streams, MemoryStreamsCopyTheirBytesAndReadSeekStat) {
    BYTE bytes[] = {1, 2, 3, 4, 5};
    IStream* s = SHCreateMemStream(bytes, sizeof(bytes));
    ASSERT_NE(s, nullptr);
    bytes[0] = 9;  // the stream holds a copy
    BYTE buf[8] = {};
    ULONG read = 0;
    EXPECT_EQ(s->Read(buf, 2, &read), S_OK);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(buf[0], 1);
    // After 2 of the 5 bytes have been read, asking for 8 returns the remaining 3 and S_FALSE.
    EXPECT_EQ(s->Read(buf, 8, &read), S_FALSE);  // fewer than asked: the end
    EXPECT_EQ(read, 3u);
    LARGE_INTEGER move{};
    move.QuadPart = -2;
    ULARGE_INTEGER pos{};
    // Seeking -2 from the end at 5 lands on position 3.
    EXPECT_EQ(s->Seek(move, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 3u);
    move.QuadPart = -10;
    // Moving -10 from 3 would give -7, so the seek is refused. The write below shows the position
    // stayed at 3.
    EXPECT_EQ(s->Seek(move, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
    STATSTG stat{};
    EXPECT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 5u);
    const BYTE more[] = {7, 7, 7, 7};
    ULONG written = 0;
    EXPECT_EQ(s->Write(more, 4, &written), S_OK);  // writing past the end grows the stream
    s->Stat(&stat, STATFLAG_NONAME);
    // The write of 4 bytes starts at position 3 and ends at 7; a different position would have
    // given a different size.
    EXPECT_EQ(stat.cbSize.QuadPart, 7u);
    // The count starts at 1 after creation. The last Release returns 0 and frees the stream, so s
    // is not used again.
    EXPECT_EQ(s->AddRef(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->Release(), 0u);

    HGLOBAL block = nullptr;
    IStream* plain = SHCreateMemStream(nullptr, 0);
    // A stream from SHCreateMemStream has no HGLOBAL to give back.
    EXPECT_EQ(GetHGlobalFromStream(plain, &block), E_INVALIDARG);
    plain->Release();
}

TEST(Streams, GlobalMemoryStreamsKeepTheirBlock) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
    std::memcpy(GlobalLock(block), "abcd", 4);
    GlobalUnlock(block);
    IStream* s = nullptr;
    // FALSE means releasing the stream leaves the block to the caller.
    ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &s), S_OK);
    char buf[4] = {};
    ULONG read = 0;
    EXPECT_EQ(s->Read(buf, 4, &read), S_OK);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    // After the full read the position is 4, so the write appends. A null written-count pointer is
    // accepted.
    EXPECT_EQ(s->Write("ef", 2, nullptr), S_OK);
    HGLOBAL from = nullptr;
    // The size and contents are read through the handle the stream reports.
    EXPECT_EQ(GetHGlobalFromStream(s, &from), S_OK);
    EXPECT_EQ(GlobalSize(from), 6u);
    EXPECT_EQ(std::string(static_cast<char*>(GlobalLock(from)), 6), "abcdef");
    GlobalUnlock(from);
    s->Release();
    EXPECT_EQ(GlobalSize(from), 6u);  // not deleted on release
    // The test frees the block itself, because the stream did not; GlobalFree returns null on
    // success.
    EXPECT_EQ(GlobalFree(from), nullptr);
}

// The encoder CLSID of a format, found the way the shell does: by the format GUID's text.
std::string GuidText(const GUID& g) {
    // 38 characters plus the terminator fit in 40.
    char text[40];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

bool EncoderFor(const std::string& format_text, CLSID* clsid, std::string* mime) {
    UINT count = 0, size = 0;
    // The first call gives the number of encoders and the total byte size of their descriptions.
    if (GdipGetImageEncodersSize(&count, &size) != Ok) return false;
    // The buffer is sized in bytes, not entries, because GDI+ places the strings the
    // ImageCodecInfo entries point to after the array in the same buffer.
    std::vector<uint8_t> buffer(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if (GdipGetImageEncoders(count, size, codecs) != Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        // The first codec whose format text matches wins. With no match, clsid and mime are left
        // untouched and the function returns false.
        if (GuidText(codecs[i].FormatID) == format_text) {
            *clsid = codecs[i].Clsid;
            *mime = orvo::cp::WideToUtf8(codecs[i].MimeType);
            return true;
        }
    }
    return false;
}

TEST(Streams, PngAndJpegRoundTripThroughStreams) {
    GpBitmap* bitmap = nullptr;
    // A stride of 0 and a null scan0 let GDI+ allocate the pixels.
    ASSERT_EQ(GdipCreateBitmapFromScan0(16, 16, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
    GpGraphics* g = nullptr;
    GdipGetImageGraphicsContext(bitmap, &g);
    // The top half is opaque and the bottom half has alpha 0x80.
    Fill(g, 0xFFC03020u, 0, 0, 16, 8);
    Fill(g, 0x802040A0u, 0, 8, 16, 8);
    GdipDeleteGraphics(g);

    CLSID png{}, jpeg{};
    std::string mime;
    ASSERT_TRUE(EncoderFor("{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}", &png, &mime));
    EXPECT_EQ(mime, "image/png");
    ASSERT_TRUE(EncoderFor("{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}", &jpeg, &mime));
    EXPECT_EQ(mime, "image/jpeg");
    EXPECT_FALSE(EncoderFor("{00000000-0000-0000-0000-000000000000}", &jpeg, &mime));
    ASSERT_TRUE(EncoderFor("{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}", &jpeg, &mime));

    for (bool lossy : {false, true}) {
        IStream* out = nullptr;
        // With a null HGLOBAL and TRUE, the stream allocates its own block and frees it on
        // release.
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &out), S_OK);
        ASSERT_EQ(GdipSaveImageToStream(bitmap, out, lossy ? &jpeg : &png, nullptr), Ok);
        LARGE_INTEGER zero{};
        // Saving leaves the position at the end, and decoding must start at 0.
        out->Seek(zero, STREAM_SEEK_SET, nullptr);
        GpBitmap* back = nullptr;
        ASSERT_EQ(GdipCreateBitmapFromStream(out, &back), Ok);
        out->Release();
        GUID raw{};
        PixelFormat format = 0;
        ASSERT_TRUE(orvo::testing::ReadImageFormat(back, &format, &raw));
        EXPECT_TRUE(raw == (lossy ? ImageFormatJPEG : ImageFormatPNG));
        ARGB c = 0;
        orvo::testing::ReadImagePixel(back, 4, 2, &c);
        // JPEG is lossy, so a tolerance of 10 is allowed; the opaque half must come back exact
        // through PNG.
        EXPECT_LE(Diff(c, 0xFFC03020u), lossy ? 10 : 0);
        orvo::testing::ReadImagePixel(back, 4, 12, &c);
        // JPEG carries no alpha channel, so the translucent half is checked only after the PNG
        // round trip.
        if (!lossy) {
            EXPECT_LE(Diff(c, 0x802040A0u), 2);
        }
        GdipDisposeImage(back);
    }

    const CLSID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    IStream* sink = SHCreateMemStream(nullptr, 0);
    // A CLSID that no encoder has makes saving fail.
    EXPECT_NE(GdipSaveImageToStream(bitmap, sink, &unknown, nullptr), Ok);
    sink->Release();
    GdipDisposeImage(bitmap);
}

TEST(StreamTest, StringFromGuid2WritesTheBracedUpperCaseForm) {
    WCHAR buffer[40];
    // The sentinel 0x55 fills the buffer so that any write past the terminator shows.
    std::fill(std::begin(buffer), std::end(buffer), WCHAR{0x55});
    // 38 characters plus the terminator make 39, and the returned count includes the terminator.
    ASSERT_EQ(StringFromGUID2(ImageFormatJPEG, buffer, 39), 39);
    EXPECT_EQ(std::u16string(buffer), u"{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}");
    EXPECT_EQ(buffer[39], WCHAR{0x55});  // nothing past the terminator

    std::fill(std::begin(buffer), std::end(buffer), WCHAR{0x55});
    // 38 is one short of the 39 needed, so the call returns 0 and leaves even buffer[0] unwritten.
    EXPECT_EQ(StringFromGUID2(IID_IStream, buffer, 38), 0);
    EXPECT_EQ(buffer[0], WCHAR{0x55});
    ASSERT_EQ(StringFromGUID2(IID_IStream, buffer, 40), 39);
    EXPECT_EQ(std::u16string(buffer), u"{0000000C-0000-0000-C000-000000000046}");
}

}  // namespace
