/*
 * Tests of the toolkit layer: colour packing, the defaults fixed at start-up, text styles, font
 * family lookup, skin images and files read from the archive, decoding bytes into GDI+ bitmaps
 * under a size bound, and the combo drop-down and message loop. ToolkitTest starts the toolkit
 * once for the suite, so its tests share global state. Tests that change a default or load another
 * skin put the test program's archive or value back before they end, so later tests still see the
 * test colours. Width, Height and PixelOf wrap GDI+ queries and answer 0 when the query fails.
 */
#include "framework/Toolkit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FrameworkTestEnv.h"
#include "TestImages.h"
#include "framework/Colour.h"
#include "framework/SkinResources.h"
#include "framework/TextStyle.h"
#include "framework/ToolkitDefaults.h"
#include "framework/WideChars.h"
#include "platform/gdiplus/codec/ImageCodec.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/CraftedPictures.h"
#include "platform/testing/GdiplusInspect.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

using orvo::text::WideTextFromUtf8;

namespace {

class ToolkitTest : public ::testing::Test {
  protected:
    // Runs once before the suite's first test, not before each test, so any change to the defaults
    // or to SkinResources carries over to later tests.
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
};

UINT Width(GpImage* image) {
    UINT w = 0;
    GdipGetImageWidth(image, &w);
    return w;
}
UINT Height(GpImage* image) {
    UINT h = 0;
    GdipGetImageHeight(image, &h);
    return h;
}

// Straight ARGB of one pixel of a GDI+ bitmap.
ARGB PixelOf(GpBitmap* bitmap, int x, int y) {
    // A failed read leaves 0, which looks the same as a fully transparent black pixel.
    ARGB colour = 0;
    orvo::testing::ReadImagePixel(bitmap, x, y, &colour);
    return colour;
}

}  // namespace

// Uses plain TEST because these helpers need no started toolkit. The input's low byte lands in the
// red position (0x123456 gives 0xFF563412), the alpha is 255 when left out, and MakeArgb keeps
// only the low eight bits of each part, so an alpha of 256 becomes 0.
TEST(ColourTest, ArgbColorAndMakeArgbPackTheLowBytes) {
    EXPECT_EQ(ArgbColor(0xFFFFFF, 10), 0x0AFFFFFFu);
    EXPECT_EQ(ArgbColor(0x123456), 0xFF563412u);
    EXPECT_EQ(ArgbColor(0xAB123456), ArgbColor(0x00123456)) << "the top byte is ignored";
    EXPECT_EQ(ArgbColor(0, 100), 0x64000000u);
    EXPECT_EQ(MakeArgb(254, 251, 175, 79), 0xFEFBAF4Fu);
    EXPECT_EQ(MakeArgb(256, 1, 2, 3), 0x00010203u);
    EXPECT_EQ(ColourAlpha(0xFEFBAF4F), 254);
    EXPECT_EQ(ColourRed(0xFEFBAF4F), 251);
    EXPECT_EQ(ColourGreen(0xFEFBAF4F), 175);
    EXPECT_EQ(ColourBlue(0xFEFBAF4F), 79);
}

TEST_F(ToolkitTest, StartUpFixesTheDefaults) {
    EXPECT_NE(UpdateRectMessageId, 0u);
    // Registering the same name again returns the id already taken, so equality shows that
    // start-up registered exactly this name.
    EXPECT_EQ(UpdateRectMessageId, RegisterWindowMessageA("Msg_WM_UPDATERECT"));
    EXPECT_NE(DefWindowProcPtr, nullptr);
    EXPECT_NE(AlphaBlendPtr, nullptr);
    EXPECT_NE(MoveMemoryPtr, nullptr);
    EXPECT_NE(GdiplusToken, 0u);
    // The first family is found through the layer's alias table.
    EXPECT_TRUE(DefaultFontFamily().Equals(WideTextFromUtf8("微软雅黑")));
    EXPECT_EQ(DefaultTextRenderingHint(), 3);
    EXPECT_EQ(DefaultFontSize(), 12);
    EXPECT_EQ(DefaultTextColour(), 0xFFFFFFFFu);
    EXPECT_EQ(DefaultSecondColour(), 0xFFFFFFFFu);
    EXPECT_EQ(DefaultWindowStyle(), 43);
    EXPECT_EQ(DefaultTextFlags(), 592);
}

TEST_F(ToolkitTest, MakeTextStyleTakesAbsentFieldsFromTheDefaults) {
    // Only the flags are given, so the family, size and both colours must come from the current
    // defaults.
    const TextStyle style = MakeTextStyle(544);
    EXPECT_EQ(style.flags, 544);
    EXPECT_TRUE(style.fontFamily.Equals(WideTextFromUtf8("微软雅黑")));
    EXPECT_EQ(style.size, 12);
    EXPECT_EQ(style.textColour, 0xFFFFFFFFu);
    EXPECT_EQ(style.secondColour, 0xFFFFFFFFu);

    const TextStyle given = MakeTextStyle(64, WideTextFromUtf8("宋体"), 20, 0xFF000000, 0x80FF0000);
    EXPECT_EQ(orvo::text::WideChars(given.fontFamily), u"宋体");
    EXPECT_EQ(given.size, 20);
    EXPECT_EQ(given.textColour, 0xFF000000u);
    EXPECT_EQ(given.secondColour, 0x80FF0000u);

    // This changes the global default that MakeTextStyle reads, so the size is set back to 12
    // afterwards for the tests that follow.
    EXPECT_EQ(DefaultFontSize(14), 14) << "a setter answers the new value";
    EXPECT_EQ(MakeTextStyle().size, 14);
    DefaultFontSize(12);
}

TEST_F(ToolkitTest, FontFamilyLookUp) {
    EXPECT_TRUE(FontFamilyInstalled(WideTextFromUtf8("宋体")));
    EXPECT_FALSE(FontFamilyInstalled(WideTextFromUtf8("No Such Family 1234")));
    // An unknown family gives nullptr rather than a substitute; a family that is found belongs to
    // the caller, hence the GdipDeleteFontFamily.
    EXPECT_EQ(CreateFontFamily(WideTextFromUtf8("No Such Family 1234")), nullptr);
    GpFontFamily* family = CreateFontFamily(WideTextFromUtf8("微软雅黑"));
    ASSERT_NE(family, nullptr);
    GdipDeleteFontFamily(family);
}

TEST_F(ToolkitTest, CaptionImagesComeFromTheArchive) {
    // Row 5 is left out here and checked to be empty further down.
    for (int row : {1, 2, 3, 4, 6, 7}) {
        for (int state = 1; state <= 3; ++state) {
            GpBitmap* image = SkinResources.CaptionImage(row, state);
            ASSERT_NE(image, nullptr) << row << "," << state;
            // The test archive holds 30 x 25 solid pictures, and CaptionColour gives each row and
            // state its own colour, so one pixel shows which picture was loaded.
            EXPECT_EQ(Width(image), 30u);
            EXPECT_EQ(Height(image), 25u);
            // Row 6 shows the restore pictures of row 3.
            EXPECT_EQ(PixelOf(image, 5, 5), orvo::test::CaptionColour(row == 6 ? 3 : row, state));
        }
    }
    for (int state = 1; state <= 3; ++state) {
        EXPECT_EQ(SkinResources.CaptionImage(5, state), nullptr);
        // Row 6 has the same pixels as row 3 but must be a separate bitmap, so the pointers
        // differ.
        EXPECT_NE(SkinResources.CaptionImage(3, state), SkinResources.CaptionImage(6, state))
            << "rows 3 and 6 are bitmaps of their own";
    }
    EXPECT_NE(SkinResources.RadioImage(1, 1), nullptr);
    EXPECT_EQ(SkinResources.RadioImage(1, 2), nullptr) << "entries missing from the archive stay 0";
    EXPECT_EQ(SkinResources.CheckBoxImage(1, 1), nullptr);
    // Rows outside 1 to 7 give nullptr instead of reading past the table.
    EXPECT_EQ(SkinResources.CaptionImage(0, 1), nullptr);
    EXPECT_EQ(SkinResources.CaptionImage(8, 1), nullptr);
}

TEST_F(ToolkitTest, TheDefaultSkinHasEveryCaptionPicture) {
    const std::string built = std::string(ORVO_BINARY_DIR) + "/bin/Bin/res/index.skn";
    ASSERT_TRUE(std::filesystem::exists(built)) << "the default skin is built with the project";
    // The built skin replaces the test archive, so the last line reloads the test program's
    // archive for the tests that follow.
    LoadBuiltinSkinImages(orvo::path::FromNativePath(built));
    for (int row : {1, 2, 3, 4, 6, 7}) {
        for (int state = 1; state <= 3; ++state) {
            GpBitmap* image = SkinResources.CaptionImage(row, state);
            ASSERT_NE(image, nullptr) << row << "," << state;
            EXPECT_GT(Width(image), 0u);
        }
    }
    EXPECT_EQ(SkinResources.CaptionImage(5, 1), nullptr);
    LoadBuiltinSkinImages(orvo::test::TestProgramFolder() + "\\Bin\\res\\index.skn");
}

TEST_F(ToolkitTest, AMissingArchiveLeavesTheImagesEmpty) {
    // The archive is copied so it can be put back, and cleared so that a failed load cannot leave
    // earlier images or files in place.
    SkinArchive kept = SkinResources.archive;
    SkinResources.archive = SkinArchive();
    LoadBuiltinSkinImages(orvo::test::TestProgramFolder() + "\\no-such-folder\\index.skn");
    for (int row = 1; row <= 7; ++row) {
        for (int state = 1; state <= 3; ++state) EXPECT_EQ(SkinResources.CaptionImage(row, state), nullptr);
    }
    EXPECT_EQ(SkinResources.ScrollBarImage(1, 1, 1), nullptr);
    // GetSkinFile reads the same archive, so with it cleared even a known name gives empty bytes.
    EXPECT_TRUE(GetSkinFile("\\win\\02\\skin_close_001.png").empty());
    SkinResources.archive = kept;
    LoadBuiltinSkinImages(orvo::test::TestProgramFolder() + "\\Bin\\res\\index.skn");
}

TEST_F(ToolkitTest, GetSkinFileUsesExactlyOneCriterion) {
    const orvo::Bytes close = GetSkinFile("\\win\\02\\skin_close_001.png");
    ASSERT_FALSE(close.empty());
    // Byte-for-byte equality with a fresh SolidPng shows the record comes back exactly as written
    // by WriteSkinArchive.
    EXPECT_EQ(close, orvo::test::SolidPng(30, 25, orvo::test::CaptionColour(1, 1)));
    // Index 1 picks the first record, so indexes start at 1.
    EXPECT_EQ(GetSkinFile("", 1), close) << "the first record";
    EXPECT_TRUE(GetSkinFile("").empty());
    EXPECT_TRUE(GetSkinFile("\\win\\02\\no_such.png").empty());
    EXPECT_TRUE(GetSkinFile("\\win\\02\\no_such.png", 1).empty()) << "the name wins over the index";
    EXPECT_TRUE(GetSkinFile("", 0, 77).empty()) << "no record has key a 77";
    // Names inside the archive are in the ANSI code page, so the UTF-8 literal is converted before
    // the lookup.
    EXPECT_EQ(GetSkinFile(orvo::cp::Utf8ToAnsi("\\win\\单选框_正常_正常")), orvo::test::SolidPng(13, 13, 0xFF112233));
}

TEST_F(ToolkitTest, BytesToBitmapMakesAFreshArgbBitmap) {
    // The left half is opaque red and the right half is blue at half alpha.
    const orvo::Bytes png = orvo::test::MakePng(40, 20, [](int x, int) { return x < 20 ? 0xFFFF0000u : 0x800000FFu; });

    GpBitmap* natural = BytesToBitmap(png);
    ASSERT_NE(natural, nullptr);
    EXPECT_EQ(Width(natural), 40u);
    EXPECT_EQ(Height(natural), 20u);
    PixelFormat format = 0;
    ASSERT_TRUE(orvo::testing::ReadImageFormat(natural, &format));
    EXPECT_EQ(format, 0x26200Au);
    EXPECT_EQ(PixelOf(natural, 5, 10), 0xFFFF0000u);
    // Only the alpha byte is compared, since 0x80 shows that straight alpha was kept.
    EXPECT_EQ(PixelOf(natural, 35, 10) >> 24, 0x80u) << "alpha kept, not premultiplied";
    GdipDisposeImage(natural);

    // Stretching 40 x 20 to 120 x 120 moves the colour edge to x = 60, so the samples at 10 and
    // 110 stay clear of any blending at the edge.
    GpBitmap* scaled = BytesToBitmap(png, 120, 120);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(Width(scaled), 120u);
    EXPECT_EQ(Height(scaled), 120u);
    ASSERT_TRUE(orvo::testing::ReadImageFormat(scaled, &format));
    EXPECT_EQ(format, 0x26200Au);
    EXPECT_EQ(PixelOf(scaled, 10, 60), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(scaled, 110, 60) & 0xFFFFFF, 0x0000FFu);
    GdipDisposeImage(scaled);

    const orvo::Bytes junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    EXPECT_EQ(BytesToBitmap(junk), nullptr);
    EXPECT_EQ(BytesToBitmap({}), nullptr);
    // A width without a height is treated like no size at all, so undecodable bytes still give
    // nullptr.
    EXPECT_EQ(BytesToBitmap(junk, 150), nullptr) << "one size alone gives no bitmap";
    // With both sizes given, bytes that cannot be decoded give a transparent bitmap of that size
    // instead of nullptr.
    GpBitmap* blank = BytesToBitmap({}, 100, 100);
    ASSERT_NE(blank, nullptr) << "undecodable bytes with a size give a blank bitmap";
    EXPECT_EQ(Width(blank), 100u);
    EXPECT_EQ(PixelOf(blank, 50, 50), 0u);
    GdipDisposeImage(blank);
}

// Pictures whose header claims more than 8192 pixels a side or 16 M pixels are refused by the decoder
// from the header, each with one log line; the bound's own edge still decodes.
TEST_F(ToolkitTest, BytesToBitmapRefusesPicturesBeyondTheBoundFromTheirHeader) {
    // A 64-byte GIF whose screen is 2599 x 11777 (122 MB of pixels) around a 1 x 1 frame.
    const orvo::Bytes gif = {
        'G',  'I', 'F', '8',  '9',  'a',  0x27, 0x0A, 0x01, 0x2E, 0x80, 0,    0,  // screen, palette
        0,    0,   0,   0xFF, 0xFF, 0xFF,                                         // two colours
        0x2C, 0,   0,   0,    0,    1,    0,    1,    0,    0,    0x02, 0x02, 0x44, 0x01, 0, 0x3B};
    // A GIF with a zero screen whose first frame, after an extension, reaches 9000 x 1.
    const orvo::Bytes gif_frame = {'G',  'I',  'F',  '8',  '9',  'a', 0, 0, 0, 0, 0x80, 0,    0,    0,    0, 0,
                                   0xFF, 0xFF, 0xFF, 0x21, 0xF9, 4,   0, 0, 0, 0, 0,  // graphic control
                                   0x2C, 0x28, 0x23, 0,    0,    0,   0, 1, 0, 0, 0x02, 0x02, 0x44, 0x01, 0, 0x3B};
    // JPEG: a frame header claiming 65500 x 65500 (over the bound even at an eighth), behind a stray byte.
    const orvo::testing::PictureBytes jpeg_bytes = orvo::testing::JpegClaiming(65500, 65500, true);
    const orvo::Bytes jpeg(jpeg_bytes.begin(), jpeg_bytes.end());
    // BMP: 5000 x 4000 rows top-down (20 M pixels).
    orvo::Bytes bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[14] = 40;
    bmp[18] = 5000 & 0xFF, bmp[19] = 5000 >> 8;
    // A negative height marks rows stored top-down; its two's complement is written least
    // significant byte first.
    const std::int32_t top_down = -4000;
    for (int i = 0; i < 4; ++i)
        bmp[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(top_down) >> (8 * i));
    bmp[26] = 1, bmp[28] = 24;
    struct Case {
        const char* what;
        orvo::Bytes bytes;
        const char* claim;  // in the log line; nullptr: decodes
    };
    const auto white = [](int, int) { return 0xFFFFFFFFu; };
    // The two PNG cases frame the side bound: one pixel wider is refused, while exactly
    // kMaxPictureSide wide still decodes.
    const Case cases[] = {
        {"GIF screen", gif, "2599 x 11777"},
        {"GIF first frame", gif_frame, "9000 x 1"},
        {"JPEG frame", jpeg, "65500 x 65500"},
        {"BMP", bmp, "5000 x 4000"},
        {"PNG a pixel wider", orvo::test::MakePng(orvo::codec::kMaxPictureSide + 1, 1, white), "8193 x 1"},
        {"PNG at the side's bound", orvo::test::MakePng(orvo::codec::kMaxPictureSide, 2, white), nullptr},
    };
    const std::string log = orvo::test::MakeTempFolder("picture-bound") + "/log.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is deleted before each case so the lines read back come only from this case's
        // two calls, and the target is cleared before reading.
        std::filesystem::remove(log);
        orvo::SetLogTarget(log);
        GpBitmap* natural = BytesToBitmap(c.bytes);
        // A cover size is given, so even refused bytes must give a 105-pixel-wide bitmap.
        GpBitmap* cover = BytesToBitmap(c.bytes, 105, 97);
        orvo::SetLogTarget("");
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(Width(cover), 105u);
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        if (c.claim) {
            EXPECT_EQ(natural, nullptr);
            EXPECT_EQ(PixelOf(cover, 50, 50), 0u) << "a blank cover";
            // Both the natural call and the cover call refuse the picture, and each refusal writes
            // one line.
            ASSERT_EQ(lines.size(), 2u) << "one line for each refusal";
            EXPECT_NE(lines[0].find(c.claim), std::string::npos) << lines[0];
        } else {
            ASSERT_NE(natural, nullptr);
            EXPECT_EQ(Width(natural), static_cast<UINT>(orvo::codec::kMaxPictureSide));
            EXPECT_EQ(PixelOf(cover, 50, 50), 0xFFFFFFFFu);
            EXPECT_TRUE(lines.empty());
        }
        if (natural) GdipDisposeImage(natural);
        GdipDisposeImage(cover);
    }
}

TEST_F(ToolkitTest, ComboDropDownHidesOnFocusLossAndNeverCloses) {
    // A popup of the toolkit's combo class, created without a parent so that it can be shown and
    // closed on its own.
    HWND combo =
        CreateWindowExW(0, kComboBoxClassName, u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    ShowWindow(combo, SW_SHOW);
    // WM_CLOSE is answered with 0 and the window survives, while losing focus only hides it, so
    // DestroyWindow is still needed.
    EXPECT_EQ(SendMessageW(combo, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(combo));
    SendMessageW(combo, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(IsWindowVisible(combo));
    DestroyWindow(combo);
}

TEST_F(ToolkitTest, RunMessageLoopEndsOnQuit) {
    // The quit message is posted before the loop starts, so RunMessageLoop finds WM_QUIT at once;
    // the test passes simply by returning instead of hanging.
    PostQuitMessage(0);
    RunMessageLoop();
    SUCCEED();
}
