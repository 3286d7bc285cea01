// The cover, background and lyrics-file lookups of the playing song, on the headless display with a
// window registered under the companion's class and title that counts what it is posted.

#include "shell/CoverLookup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/CompanionLink.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/CacheFiles.h"
#include "framework/DrawnPicture.h"
#include "framework/GdipBitmap.h"
#include "framework/GdipGraphics.h"
#include "framework/SkinResources.h"
#include "framework/SwapMarker.h"
#include "framework/Toolkit.h"
#include "framework/UiTaskQueue.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/PixelColours.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WaitUntil.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"
#include "shell/CoverImages.h"
#include "shell/ShellGlobals.h"
#include "views/DiscPanel.h"
#include "views/LyricsView.h"

namespace {

using orvo::testing::NearRgb;

constexpr std::string_view kPngFormatText = "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}";

// Collects the wparam of every CompanionCommandMessage the companion window receives, in arrival
// order. It is a function-local static, so it outlives each test's window. SetUp and the loop
// cases clear it, and Posts() pumps messages before reading it.
std::vector<std::uint64_t>& CompanionPosts() {
    static std::vector<std::uint64_t> posts;
    return posts;
}

// Window procedure of the class registered in SetUpTestSuite. It records the companion message and
// then hands every message, that one included, to DefWindowProcW, so creating and destroying the
// window work as usual.
LRESULT CompanionProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == CompanionCommandMessage) CompanionPosts().push_back(wparam);
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// One temp folder per process, named after the pid, serves as the program folder for the whole
// suite. Runs of the suite in parallel processes therefore never share cache files.
const std::string& ProgramFolder() {
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("orvo-cover-" + std::to_string(getpid()))).string();
    return folder;
}

// A PNG of width x height in one colour, or in four quadrant colours.
orvo::Bytes Picture(int width, int height, ARGB top_left, ARGB top_right, ARGB bottom_left, ARGB bottom_right) {
    // Each quadrant's origin is (i % 2, i / 2) halves of the size, and each is filled with size -
    // size / 2. For width 5, left covers x 0..2 and right x 2..4. Right is drawn later, so it owns
    // the shared middle column and odd sizes leave no gap.
    GdipBitmap bitmap;
    bitmap.FromScan0(width, height);
    GpGraphics* graphics = nullptr;
    GdipGetImageGraphicsContext(bitmap.Bitmap(), &graphics);
    const ARGB colours[4] = {top_left, top_right, bottom_left, bottom_right};
    for (int i = 0; i < 4; ++i) {
        GpSolidFill* brush = nullptr;
        GdipCreateSolidFill(colours[i], &brush);
        GdipFillRectangleI(graphics, brush, (i % 2) * width / 2, (i / 2) * height / 2, width - width / 2,
                           height - height / 2);
        GdipDeleteBrush(brush);
    }
    GdipDeleteGraphics(graphics);
    // The bitmap is encoded through the format text, the same lookup that
    // EncodersAreFoundByTheirFormatText exercises.
    return ImageToBytes(bitmap.Bitmap(), kPngFormatText);
}
// By default the picture is 120 square, smaller than the 400 x 300 window.
// ACoversPicturesAllComeFromOneDecodeAtTheSizeItIsDrawn relies on this when it expects a decode
// asked for at 120 x 120.
orvo::Bytes Solid(ARGB colour, int size = 120) {
    return Picture(size, size, colour, colour, colour, colour);
}
// A JPEG of width x height in one colour.
orvo::Bytes SolidJpeg(ARGB colour, int width, int height) {
    // The JPEG is made by decoding the PNG from Picture and re-encoding it. Lossy encoding can
    // shift the colour slightly, which kCoverTolerance absorbs.
    GdipBitmap bitmap;
    bitmap.FromStream(Picture(width, height, colour, colour, colour, colour));
    return ImageToBytes(bitmap.Bitmap(), kJpegFormatText);
}

std::string AsText(const orvo::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Converts the ANSI-form path to the native one and creates missing parent folders, so cache
// folders such as Album need no setup. The ofstream truncates any existing file.
void WriteNative(const std::string& ansi_path, const std::string& bytes) {
    const std::string native = orvo::path::ToNativePath(ansi_path);
    std::filesystem::create_directories(std::filesystem::path(native).parent_path());
    std::ofstream(native, std::ios::binary) << bytes;
}

// Returns 0 when the bytes do not decode, so an undecodable image fails the NearRgb check against
// an opaque test colour instead of stopping here.
ARGB PixelOf(const orvo::Bytes& image, int x, int y) {
    GdipBitmap bitmap;
    if (!bitmap.FromStream(image)) return 0;
    ARGB colour = 0;
    orvo::testing::ReadImagePixel(bitmap.Bitmap(), x, y, &colour);
    return colour;
}

// How far a colour channel of the window's background may be off from the cover it is drawn from.
constexpr int kCoverTolerance = 40;

// All four colours are opaque, and each pair differs by far more than the tolerance in some
// channel. Red and yellow differ by 0xC0 in green, for example, so a match within 40 picks out
// exactly one of them.
constexpr ARGB kRed = 0xFFE02020;
constexpr ARGB kGreen = 0xFF20C020;
constexpr ARGB kBlue = 0xFF2020E0;
constexpr ARGB kYellow = 0xFFE0E020;

class CoverLookupTest : public ::testing::Test {
  protected:
    // Runs once per suite. It sets up the headless display and manual clock, then copies the skin
    // index into the temp folder. The program folder is set before ToolkitStartup. The companion
    // class is registered here, once, because registering the same class name twice fails.
    static void SetUpTestSuite() {
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseManual();
        const std::filesystem::path folder = ProgramFolder();
        std::filesystem::create_directories(folder / "Bin" / "res");
        std::filesystem::copy_file(ORVO_BINARY_DIR "/bin/Bin/res/index.skn", folder / "Bin" / "res" / "index.skn",
                                   std::filesystem::copy_options::overwrite_existing);
        orvo::path::SetProgramFolder(folder.string());
        ToolkitStartup();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = CompanionProc;
        wc.lpszClassName = u"windowsorvo.dll";
        RegisterClassExW(&wc);
    }
    // Errors are ignored so that a file left open does not fail the whole suite at teardown.
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(ProgramFolder(), ignored);
    }

    // The cache and music folders are emptied so a cover or lyrics file from an earlier test
    // cannot be found. Default.do is rewritten as solid red, the colour the tests expect when no
    // cover is found.
    void SetUp() override {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(ProgramFolder()) / "Album", ignored);
        std::filesystem::remove_all(std::filesystem::path(ProgramFolder()) / "Lrc", ignored);
        std::filesystem::remove_all(std::filesystem::path(ProgramFolder()) / "music", ignored);
        WriteNative(ProgramFolder() + "\\Bin\\res\\Default.do", AsText(Solid(kRed)));
        SkinWindowOptions options;
        options.rect = RectRecord{0, 0, 400, 300};
        options.style = 0;
        options.veil_off = true;
        options.caption_drag = false;
        ASSERT_TRUE(MainWindow.Create(options));
        MainWindow.Visible(true);
        MainWindowHandle = MainWindow.Hwnd();
        ASSERT_TRUE(
            MainDiscPanel.Create(MainWindow.Handle(), RectRecord{0, 0, 240, 220}, "Orvo player", DiscViewMode::Cover));
        ASSERT_TRUE(MainLyricsView.Create(MainWindow.Handle(), RectRecord{0, 220, 240, 80}, "hint"));
        // The companion window is created after the player windows. Messages are pumped and the
        // post record cleared, so nothing sent during creation counts toward a test.
        m_companion = CreateWindowExW(0, u"windowsorvo.dll", u"peripheral", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
        orvo::testing::PumpMessages();
        CompanionPosts().clear();
        // These globals are reset for every test. NowPlayingTexts[1] is the title, whose part
        // before " - " ("Band") is looked up first, and NowPlayingTexts[2] is the artist. With
        // index 0 and no channel, the panel's rating and kbps read 0.
        PlainBackground = false;
        PlayerState.source = PlaySource::SongList;
        CurrentIndex = 0;
        ChannelHandle = 0;
        NowPlayingTexts = {"", "Band - Song", "Artist"};
        PlayingSongPath.clear();
    }
    // Child views go before the main window, the reverse of creation. The pump lets destruction
    // messages finish before the next SetUp creates the windows again.
    void TearDown() override {
        DestroyWindow(m_companion);
        MainLyricsView.Destroy();
        MainDiscPanel.Destroy();
        MainWindow.Destroy();
        orvo::testing::PumpMessages();
    }

    // Stores the picture, swap-marked, in the picture cache under name. Bytes without the marker
    // are treated as missing, as AStoredFileThatShowsNothingCountsAsMissing shows.
    static void WriteCover(const std::string& name, const orvo::Bytes& picture) {
        WriteNative(CacheFilePath(ProgramFolder(), CacheKind::Picture, name),
                    AsText(orvo::skin::SwapMarkedBytes(picture)));
    }
    // The colour the window shows outside the disc, where only its background lies.
    ARGB Background() {
        // Pumping first finishes pending paints, so the readback shows the state after the lookup.
        orvo::testing::PumpMessages();
        const auto pixels = orvo::testing::PresentedPixels(MainWindow.Hwnd());
        return pixels.Straight(350, 250);
    }
    // The colour of the disc panel's middle, where the cover view shows the picture.
    ARGB PanelMiddle() {
        orvo::testing::PumpMessages();
        // (120, 110) is the middle of the 240 x 220 panel.
        return orvo::testing::PresentedPixels(MainWindow.Hwnd()).Straight(120, 110);
    }
    // Pumps so posted messages reach CompanionProc before the record is copied.
    std::vector<std::uint64_t> Posts() {
        orvo::testing::PumpMessages();
        return CompanionPosts();
    }

    HWND m_companion = nullptr;
};

// "Band - Song" yields "Band", whose blue cover wins over the artist's green, while the caption
// still shows the artist. Each lookup finds some cover, so none asks the companion.
TEST_F(CoverLookupTest, TheTitlesFirstPartIsLookedForBeforeTheArtist) {
    WriteCover("Band", Solid(kBlue));
    WriteCover("Artist", Solid(kGreen));
    LoadCover(true);
    EXPECT_TRUE(NearRgb(Background(), kBlue, kCoverTolerance));
    EXPECT_EQ(MainDiscPanel.Caption(), "Artist");

    // Without a " - " part that has a file, the lookup falls back to the artist.
    NowPlayingTexts[1] = "No Match";
    LoadCover(true);
    EXPECT_TRUE(NearRgb(Background(), kGreen, kCoverTolerance));

    NowPlayingTexts[1] = "";  // an empty title has no parts: straight to the artist
    WriteCover("", Solid(kYellow));
    LoadCover(true);
    EXPECT_TRUE(NearRgb(Background(), kGreen, kCoverTolerance));
    EXPECT_TRUE(Posts().empty());
}

// A lookup that is not a song's start shows the default without asking. The start posts 200201
// exactly once.
TEST_F(CoverLookupTest, WithoutAPictureTheDefaultShowsAndTheCompanionIsAskedOnce) {
    LoadCover(false);
    EXPECT_TRUE(NearRgb(Background(), kRed, kCoverTolerance));
    EXPECT_TRUE(Posts().empty());
    LoadCover(true);
    EXPECT_EQ(Posts(), (std::vector<std::uint64_t>{200201}));
    EXPECT_EQ(MainDiscPanel.Caption(), "Artist");
    EXPECT_EQ(MainDiscPanel.Rating(), 0);  // no row 0 in the song list
    EXPECT_EQ(MainDiscPanel.Kbps(), 0);    // no channel
}

// Both cases leave the title's file unusable: a plain PNG lacking the marker, and marked bytes
// that are no picture. Each case empties Album and clears the posts, so nothing carries over
// between cases.
TEST_F(CoverLookupTest, AStoredFileThatShowsNothingCountsAsMissing) {
    struct Case {
        const char* name;
        std::string bytes;  // the title's file "Band"
    };
    const Case cases[] = {
        {"no marker: does not unswap", AsText(Solid(kBlue))},
        {"unswaps, but is no picture", AsText(orvo::skin::SwapMarkedBytes(orvo::Bytes{'<', 'h', 't', 'm', 'l', '>'}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompanionPosts().clear();
        std::filesystem::remove_all(std::filesystem::path(ProgramFolder()) / "Album");
        WriteNative(CacheFilePath(ProgramFolder(), CacheKind::Picture, "Band"), c.bytes);
        // The artist's file is the next one looked for.
        WriteCover("Artist", Solid(kGreen));
        // Yellow is set first so a lookup that left the background untouched would show yellow,
        // not green or red.
        MainWindow.SetBackgroundImage(Solid(kYellow));
        LoadCover(true);
        EXPECT_TRUE(NearRgb(Background(), kGreen, kCoverTolerance));
        EXPECT_TRUE(Posts().empty());
        // Without it the default shows, and only a song's start asks the companion again.
        std::filesystem::remove(orvo::path::ToNativePath(CacheFilePath(ProgramFolder(), CacheKind::Picture, "Artist")));
        MainWindow.SetBackgroundImage(Solid(kYellow));
        LoadCover(false);
        EXPECT_TRUE(NearRgb(Background(), kRed, kCoverTolerance));
        EXPECT_TRUE(Posts().empty());
        LoadCover(true);
        EXPECT_EQ(Posts(), (std::vector<std::uint64_t>{200201}));
    }
}

TEST_F(CoverLookupTest, APictureUnderCheckIsReadOnlyAfterTheCompanionsNotice) {
    // The companion's in-check file for "Artist" holds a valid blue picture. The log line below
    // shows it lies in Album as ".Artist.orvo.checking".
    WriteNative(PictureUnderCheckPath(ProgramFolder(), "Artist"), AsText(orvo::skin::SwapMarkedBytes(Solid(kBlue))));
    // A song's start does not take it for a stored picture (a companion may have ended during its check).
    MainWindow.SetBackgroundImage(Solid(kYellow));
    LoadCover(true);
    EXPECT_TRUE(NearRgb(Background(), kRed, kCoverTolerance));
    EXPECT_EQ(Posts(), (std::vector<std::uint64_t>{200201}));
    // The lookup after the notice decodes it beside the check.
    LoadCover(false);
    EXPECT_TRUE(NearRgb(Background(), kBlue, kCoverTolerance));
    // A stored picture comes first.
    WriteCover("Artist", Solid(kGreen));
    LoadCover(false);
    EXPECT_TRUE(NearRgb(Background(), kGreen, kCoverTolerance));
    EXPECT_EQ(Posts().size(), 1u);
    // One under check that holds no picture is passed over with a line naming that file.
    std::filesystem::remove(orvo::path::ToNativePath(CacheFilePath(ProgramFolder(), CacheKind::Picture, "Artist")));
    WriteNative(PictureUnderCheckPath(ProgramFolder(), "Artist"), "no picture");
    // The log target is pointed at a file just for this lookup and reset to "" before the file is
    // read.
    const std::string log = orvo::path::ToNativePath(ProgramFolder()) + "/cover.log";
    orvo::SetLogTarget(log);
    LoadCover(false);
    orvo::SetLogTarget("");
    std::ifstream in(log);
    const std::string lines((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(lines.find("/Album/.Artist.orvo.checking holds no picture"), std::string::npos) << lines;
    std::filesystem::remove(log);
}

// With PlainBackground set, neither a matching Band cover nor changed texts replace the yellow
// background.
TEST_F(CoverLookupTest, APlainBackgroundIsLeftAlone) {
    WriteCover("Band", Solid(kBlue));
    MainWindow.SetBackgroundImage(Solid(kYellow));
    PlainBackground = true;
    LoadCover(true);
    EXPECT_TRUE(NearRgb(Background(), kYellow, kCoverTolerance));
    NowPlayingTexts[1] = "x";
    NowPlayingTexts[2] = "y";
    LoadCover(true);
    EXPECT_TRUE(NearRgb(Background(), kYellow, kCoverTolerance));
}

TEST_F(CoverLookupTest, TagTextsStayInsideTheCacheFolders) {
    // The title's first part climbs out of Album toward the skin folder. The artist holds a slash
    // that WriteCover turns into AC_DC.orvo, as the ASSERT checks. Blue shows the lookup used the
    // artist's file inside Album.
    NowPlayingTexts[1] = "../../Bin/res/Default";
    NowPlayingTexts[2] = "AC/DC";
    WriteCover("AC/DC", Solid(kBlue));
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(ProgramFolder()) / "Album" / "AC_DC.orvo"));
    LoadCover(false);
    EXPECT_TRUE(NearRgb(Background(), kBlue, kCoverTolerance));
}

TEST_F(CoverLookupTest, LyricsBesideTheSongWinOverTheLyricsFolder) {
    // The folder name x.y holds a dot. If the extension were cut at the last dot of the whole
    // path, the lyrics file would become music/x.lrc, which holds "wrong".
    const std::string music = ProgramFolder() + "/music/x.y";
    PlayingSongPath = music + "/song";
    NowPlayingTexts[1] = "Song";
    WriteNative(CacheFilePath(ProgramFolder(), CacheKind::Lyrics, "Song"), "[00:01]folder\n");
    WriteNative(music + "/song.lrc", "[00:01]beside\n");
    WriteNative(ProgramFolder() + "/music/x.lrc", "[00:01]wrong\n");
    LoadLyricsFile(true);
    ASSERT_EQ(MainLyricsView.Lines().size(), 1u);
    EXPECT_EQ(MainLyricsView.Lines()[0].text, "beside");

    std::filesystem::remove(orvo::path::ToNativePath(music + "/song.lrc"));
    LoadLyricsFile(true);
    ASSERT_EQ(MainLyricsView.Lines().size(), 1u);
    EXPECT_EQ(MainLyricsView.Lines()[0].text, "folder");

    // For a URL song path the lookup does not look beside the song and uses the lyrics folder.
    // Lyrics are found every time, so no post is sent.
    PlayingSongPath = "http://host/Song.lrc";
    LoadLyricsFile(true);
    ASSERT_EQ(MainLyricsView.Lines().size(), 1u);
    EXPECT_EQ(MainLyricsView.Lines()[0].text, "folder");
    EXPECT_TRUE(Posts().empty());
}

// The lyrics companion value 200202 is posted only by a song's start, and only while nothing is
// found.
TEST_F(CoverLookupTest, MissingLyricsAreAskedForOnlyByTheStartOfASong) {
    NowPlayingTexts[1] = "Nothing";
    LoadLyricsFile(false);
    EXPECT_TRUE(Posts().empty());
    LoadLyricsFile(true);
    EXPECT_EQ(Posts(), (std::vector<std::uint64_t>{200202}));
    // A source other than the list and the queue finds nothing.
    WriteNative(CacheFilePath(ProgramFolder(), CacheKind::Lyrics, "Nothing"), "[00:01]x\n");
    // Source 2 is neither SongList nor the queue. Although "Nothing" now has a file, no lines
    // load, and the song's start posts again.
    PlayerState.source = static_cast<PlaySource>(2);
    CompanionPosts().clear();
    LoadLyricsFile(true);
    EXPECT_TRUE(MainLyricsView.Lines().empty());
    EXPECT_EQ(Posts(), (std::vector<std::uint64_t>{200202}));
}

TEST_F(CoverLookupTest, BlurredBackgroundKeepsTheSizeAndSpreadsTheTopRows) {
    // The four quadrants are red, green, blue and yellow. The lower quadrants are blue and yellow,
    // so red and green found at y 400 show the top rows spread downward.
    const orvo::Bytes picture = Picture(480, 480, kRed, kGreen, kBlue, kYellow);
    const orvo::Bytes jpeg = MakeBlurredBackground(picture);
    ASSERT_GE(jpeg.size(), 4u);
    // 0xFF 0xD8 opens every JPEG stream, so the result is JPEG whatever the input was.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    GdipBitmap decoded;
    ASSERT_TRUE(decoded.FromStream(jpeg));
    EXPECT_EQ(decoded.Width(), 480u);
    EXPECT_EQ(decoded.Height(), 480u);
    // Only the top rows of the 9 x 8 bitmap reach into the picture: the lower left is red, the right
    // green.
    EXPECT_TRUE(NearRgb(PixelOf(jpeg, 60, 400), kRed, 60));
    EXPECT_TRUE(NearRgb(PixelOf(jpeg, 460, 400), kGreen, 60));

    // At 40 x 40 the lower quadrants keep their own blue and yellow, so the spreading of top rows
    // shows only in larger pictures. Bytes that decode to nothing give empty output.
    const orvo::Bytes tiny = MakeBlurredBackground(Picture(40, 40, kRed, kGreen, kBlue, kYellow));
    EXPECT_TRUE(NearRgb(PixelOf(tiny, 5, 35), kBlue, 60));
    EXPECT_TRUE(NearRgb(PixelOf(tiny, 35, 35), kYellow, 60));
    EXPECT_TRUE(MakeBlurredBackground(orvo::Bytes{1, 2, 3}).empty());
}

TEST_F(CoverLookupTest, EncodersAreFoundByTheirFormatText) {
    // Copies the JPEG format identifier's 16 raw bytes into an array, the form GuidToText takes.
    const std::array<std::uint8_t, 16> jpeg_format = [] {
        std::array<std::uint8_t, 16> bytes{};
        std::memcpy(bytes.data(), &ImageFormatJPEG, bytes.size());
        return bytes;
    }();
    const orvo::Bytes text = GuidToText(jpeg_format);
    // The text is 38 UTF-16 units, 76 bytes, plus a two-byte terminator: 78 bytes.
    ASSERT_EQ(text.size(), 78u);
    std::u16string wide(reinterpret_cast<const char16_t*>(text.data()), 38);
    EXPECT_EQ(wide, u"{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}");
    EXPECT_EQ(text[76], 0);
    EXPECT_EQ(text[77], 0);

    std::vector<ImageEncoderRecord> records;
    EXPECT_GE(ListImageEncoders(records), 3);
    EXPECT_TRUE(EncoderClsidByMime(kJpegFormatText).has_value());
    EXPECT_FALSE(EncoderClsidByMime("{00000000-0000-0000-0000-000000000000}").has_value());
    GdipBitmap bitmap;
    bitmap.FromScan0(4, 4);
    EXPECT_TRUE(ImageToBytes(bitmap.Bitmap(), "{00000000-0000-0000-0000-000000000000}").empty());
}

// The window's blurred background and the disc's pictures all come from one decode of the picture,
// made for the size the window draws it at (the window's, the largest; a picture smaller than that at
// its own): a decoder that answers green for blue bytes leaves them all green; the real one decodes a
// photo of the window's shape at a quarter.
TEST_F(CoverLookupTest, ACoversPicturesAllComeFromOneDecodeAtTheSizeItIsDrawn) {
    WriteCover("Band", Solid(kBlue));
    std::vector<std::pair<int, int>> asked;
    SetCoverPictureDecoderForTesting([&asked](std::span<const std::uint8_t>, std::int32_t width, std::int32_t height) {
        asked.emplace_back(width, height);
        DrawnPicture picture;
        picture.bitmap.reset(BytesToBitmap(Solid(kGreen, 200)));
        picture.natural_width = 800;
        picture.natural_height = 800;
        return picture;
    });
    LoadCover(true);
    SetCoverPictureDecoderForTesting({});
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{120, 120}}));
    EXPECT_TRUE(NearRgb(Background(), kGreen, kCoverTolerance));
    EXPECT_TRUE(NearRgb(PanelMiddle(), kGreen, kCoverTolerance));
    EXPECT_EQ(MainDiscPanel.Disc().RealPicture(), 1);
    MainDiscPanel.SetViewMode(DiscViewMode::Disc);
    orvo::testing::PumpMessages();
    // The record's middle, under its gloss.
    const ARGB record = orvo::testing::PresentedPixels(MainWindow.Hwnd()).Straight(43 + 78, 18 + 60);
    EXPECT_GT((record >> 8) & 0xFF, ((record >> 16) & 0xFF) + 60);
    EXPECT_GT((record >> 8) & 0xFF, (record & 0xFF) + 60);
    MainDiscPanel.SetViewMode(DiscViewMode::Cover);

    // 2400 x 1800 has the window's 4:3 shape at six times its width. One real decode produces 600
    // x 450, a quarter, while the natural size stays 2400 x 1800.
    WriteCover("Band", SolidJpeg(kBlue, 2400, 1800));
    int decodes = 0;
    std::pair<UINT, UINT> decoded_size;
    std::pair<int, int> natural_size;
    SetCoverPictureDecoderForTesting([&](std::span<const std::uint8_t> bytes, std::int32_t width, std::int32_t height) {
        ++decodes;
        DrawnPicture picture = DecodePictureForSize(bytes, width, height);
        GdipGetImageWidth(picture.bitmap.get(), &decoded_size.first);
        GdipGetImageHeight(picture.bitmap.get(), &decoded_size.second);
        natural_size = {picture.natural_width, picture.natural_height};
        return picture;
    });
    LoadCover(true);
    SetCoverPictureDecoderForTesting({});
    EXPECT_EQ(decodes, 1);
    EXPECT_EQ(decoded_size, (std::pair<UINT, UINT>{600, 450}));
    EXPECT_EQ(natural_size, (std::pair<int, int>{2400, 1800}));
    EXPECT_TRUE(NearRgb(Background(), kBlue, kCoverTolerance));
    EXPECT_TRUE(NearRgb(PanelMiddle(), kBlue, kCoverTolerance));
}

// A picture far taller or wider than the window it is stretched over is decoded with as many pixels as
// the window (400 x 300) shows, in its own shape, not at its stored size on its shorter side: a JPEG at
// the nearest eighth above that, a PNG by the largest whole factor that keeps it so.
TEST_F(CoverLookupTest, ATallOrWidePictureIsDecodedAtThePixelsItIsDrawnWith) {
    // The window shows 400 x 300, or 120000 pixels. A tall 400 x 3200 JPEG at 2/8 gives 100 x 800
    // = 80000, too few, so it uses 3/8 = 150 x 1200. The PNG divided by 3 and rounded up gives 134
    // x 1067, about 143000 pixels. Divided by 4 it gives 100 x 800, below the window's count.
    struct Case {
        const char* name;
        orvo::Bytes picture;
        std::pair<UINT, UINT> decoded;
    };
    const Case cases[] = {
        {"tall jpeg", SolidJpeg(kBlue, 400, 3200), {150, 1200}},
        {"wide jpeg", SolidJpeg(kBlue, 3200, 400), {1200, 150}},
        {"tall png", Picture(400, 3200, kBlue, kBlue, kBlue, kBlue), {134, 1067}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCover("Band", c.picture);
        std::pair<UINT, UINT> decoded;
        SetCoverPictureDecoderForTesting(
            [&](std::span<const std::uint8_t> bytes, std::int32_t width, std::int32_t height) {
                DrawnPicture picture = DecodePictureForSize(bytes, width, height);
                GdipGetImageWidth(picture.bitmap.get(), &decoded.first);
                GdipGetImageHeight(picture.bitmap.get(), &decoded.second);
                return picture;
            });
        LoadCover(true);
        SetCoverPictureDecoderForTesting({});
        EXPECT_EQ(decoded, c.decoded);
        EXPECT_TRUE(NearRgb(Background(), kBlue, kCoverTolerance));
        EXPECT_TRUE(NearRgb(PanelMiddle(), kBlue, kCoverTolerance));
    }
}

// One cover preparation runs at a time, on the preparing thread; a lookup asked for while one runs
// waits, and a later one takes its place before it starts: of three lookups in a row the first and
// the third are prepared, and the third is shown.
TEST_F(CoverLookupTest, OnePreparationRunsAtATimeAndALookupNoLongerWantedNeverStarts) {
    // Attaching the UI task queue lets results from the preparing thread run on this thread
    // through RunPending.
    ASSERT_TRUE(UiTaskQueue::Attach());
    WriteCover("First", Solid(kRed));
    WriteCover("Second", Solid(kGreen));
    WriteCover("Third", Solid(kBlue));
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        int running = 0;
        int most_running = 0;
        std::vector<ARGB> decoded;
    };
    // The decoder blocks at the gate and records how many decodes run at once and the colour each
    // produces. It is held in a shared_ptr captured by the decoder, so it lives as long as any
    // copy of that decoder does.
    const auto gate = std::make_shared<Gate>();
    SetCoverPictureDecoderForTesting(
        [gate](std::span<const std::uint8_t> bytes, std::int32_t width, std::int32_t height) {
            {
                std::unique_lock lock(gate->mutex);
                gate->most_running = std::max(gate->most_running, ++gate->running);
                // The 20-second bound keeps a broken scheduler from hanging the test forever.
                gate->opened.wait_for(lock, std::chrono::seconds(20), [&] { return gate->open; });
            }
            DrawnPicture picture = DecodePictureForSize(bytes, width, height);
            ARGB colour = 0;
            orvo::testing::ReadImagePixel(picture.bitmap.get(), 1, 1, &colour);
            std::lock_guard lock(gate->mutex);
            gate->decoded.push_back(colour);
            --gate->running;
            return picture;
        });
    // Reads gate fields under the mutex because the preparing thread writes them.
    const auto count = [&gate](auto member) {
        std::lock_guard lock(gate->mutex);
        return member(*gate);
    };
    NowPlayingTexts[1] = "First - Song";
    LoadCover(false);
    // The first preparation has started and is held at the gate. Second and Third are therefore
    // requested while it runs, and Third replaces Second before it starts.
    ASSERT_TRUE(orvo::testing::WaitUntil([&] { return count([](Gate& g) { return g.running; }) == 1; }));
    NowPlayingTexts[1] = "Second - Song";
    LoadCover(false);
    NowPlayingTexts[1] = "Third - Song";
    LoadCover(false);
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    // Pending UI tasks run on each poll until two decodes are finished and the window shows the
    // third cover.
    EXPECT_TRUE(orvo::testing::WaitUntil([&] {
        UiTaskQueue::RunPending();
        return count([](Gate& g) { return g.decoded.size(); }) == 2 && NearRgb(Background(), kBlue, kCoverTolerance);
    }));
    SetCoverPictureDecoderForTesting({});
    std::lock_guard lock(gate->mutex);
    ASSERT_EQ(gate->decoded.size(), 2u);
    EXPECT_TRUE(NearRgb(gate->decoded[0], kRed, kCoverTolerance));
    EXPECT_TRUE(NearRgb(gate->decoded[1], kBlue, kCoverTolerance));
    // Red then blue, and never more than one decode at a time: Second was never prepared.
    EXPECT_EQ(gate->most_running, 1);
    UiTaskQueue::Detach();
}

}  // namespace
