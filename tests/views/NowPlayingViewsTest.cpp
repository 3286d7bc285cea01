// The disc, the level meter and the spectrum view on the headless display and the manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AudioTestSupport.h"
#include "ViewsTestEnv.h"
#include "engine/AudioEngine.h"
#include "platform/gdiplus/MovedImage.h"
#include "platform/gdiplus/TurnedImage.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"
#include "views/DiscPanel.h"
#include "views/LevelMeter.h"
#include "views/SpectrumView.h"

namespace {

// A 24-bit BMP whose top-left quarter is red and the rest blue.
orvo::Bytes QuarterBmp(int size) {
    const int row = (size * 3 + 3) / 4 * 4;
    orvo::Bytes out;
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    put(54 + row * size, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(size, 4);
    put(size, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(row * size, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = size - 1; y >= 0; --y) {  // bottom-up rows
        for (int x = 0; x < size; ++x) put(x < size / 2 && y < size / 2 ? 0xFF0000 : 0x0000FF, 3);
        for (int pad = size * 3; pad < row; ++pad) out.push_back(0);
    }
    return out;
}

// A size x size BMP of noise: unrelated neighbours, so that every sample position shows. With
// `alpha`, a 32-bit one whose alpha mask carries translucent pixels of every level, a transparent band
// and a transparent corner; else 24-bit and opaque.
orvo::Bytes NoiseBmp(int size, bool alpha) {
    const int bytes_per_pixel = alpha ? 4 : 3;
    const int header = alpha ? 56 : 40;  // with alpha: the colour and alpha masks
    const int row = (size * bytes_per_pixel + 3) / 4 * 4;
    orvo::Bytes out;
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    put(14 + header + row * size, 4);
    put(0, 4);
    put(14 + header, 4);
    put(header, 4);
    put(size, 4);
    put(size, 4);
    put(1, 2);
    put(bytes_per_pixel * 8, 2);
    put(alpha ? 3 : 0, 4);  // bit fields
    put(row * size, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    if (alpha) {
        for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) put(mask, 4);
    }
    std::uint32_t state = alpha ? 0x9E3779B9u : 0x7F4A7C15u;
    for (int y = size - 1; y >= 0; --y) {  // bottom-up rows
        for (int x = 0; x < size; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            std::uint32_t a = (state >> 24) & 3 ? state >> 24 : 0xFF;
            if ((y > size / 3 && y < size / 2) || (x < size / 5 && y < size / 5)) a = 0;
            put(alpha ? (a << 24 | (state & 0xFFFFFF)) : state & 0xFFFFFF, bytes_per_pixel);
        }
        for (int pad = size * bytes_per_pixel; pad < row; ++pad) out.push_back(0);
    }
    return out;
}

// The premultiplied pixels of a bitmap.
std::vector<std::uint32_t> BitmapPixels(GpBitmap* bitmap) {
    orvo::testing::Pixels pixels;
    EXPECT_TRUE(orvo::testing::ReadImagePixels(bitmap, &pixels));
    return pixels.data;
}

bool Reddish(std::uint32_t c) {
    return ((c >> 16) & 0xFF) > 180 && (c & 0xFF) < 80;
}
bool Bluish(std::uint32_t c) {
    return (c & 0xFF) > 180 && ((c >> 16) & 0xFF) < 80;
}

class NowPlayingViewsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::test::StartViewsForTests();
        orvo::test::ProvideAudioLibrary();
        orvo::test::CreateHostWindow(m_window, 300, 240);
        ASSERT_TRUE(MainAudioEngine.Init(0));
    }
    void TearDown() override {
        m_window.Destroy();
        if (ChannelHandle) MainAudioEngine.FreeChannel(ChannelHandle);
        ChannelHandle = 0;
        MainAudioEngine.Free();
        orvo::testing::PumpMessages();
    }
    void PlaySine(int frequency = 440) {
        ChannelHandle = MainAudioEngine.Open(orvo::test::SineWav(20, frequency));
        ASSERT_NE(ChannelHandle, 0u);
        ASSERT_TRUE(MainAudioEngine.Play(ChannelHandle));
    }

    SkinWindow m_window;
};

TEST(LevelMeterLamps, LevelsLightLampsAndBars) {
    struct Case {
        std::int32_t style;
        std::int32_t level;
        std::int32_t lit;
    };
    const Case cases[] = {{1, 6399, 0}, {1, 6400, 1},  {1, 32768, 5}, {1, -1, 1},     {2, 3499, 0},
                          {2, 3500, 1}, {2, 32768, 9}, {2, -1, 1},    {4, 1234, 1234}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + "/" + std::to_string(c.level));
        EXPECT_EQ(LevelMeter::LitFor(static_cast<LevelMeterStyle>(c.style), c.level), c.lit);
    }
}

TEST_F(NowPlayingViewsTest, LevelMeterFollowsThePlayingLevelAndClearsWhenStopped) {
    LevelMeter meter;
    ASSERT_TRUE(meter.Create(m_window.Handle(), RectRecord{0, 0, 110, 30}, LevelMeterStyle::FiveDots));
    PlaySine();
    meter.SetStopped(false);
    EXPECT_TRUE(meter.Running());
    orvo::testing::AdvanceAndPump(60);
    EXPECT_EQ(meter.Lit(), 2);  // a half-scale sine: 16384 / 6400
    // Lamp 1 orange and lamp 2 green at their centres; lamp 5 unlit shows the window through its ring.
    const auto pixels = orvo::test::Presented(m_window);
    EXPECT_TRUE(orvo::test::Near(orvo::test::Straight(pixels.At(11, 12)), MakeArgb(255, 255, 201, 51), 40));
    EXPECT_TRUE(orvo::test::Near(orvo::test::Straight(pixels.At(32, 12)), MakeArgb(255, 41, 207, 66), 40));
    EXPECT_TRUE(orvo::test::Near(orvo::test::Straight(pixels.At(92, 12)), orvo::test::kBackground, 10));
    orvo::test::Look(orvo::test::Presented(m_window), "level-meter");
    meter.SetMode(LevelMeterStyle::TenBars);  // ten bars: 16384 / 3500
    orvo::testing::AdvanceAndPump(60);
    EXPECT_EQ(meter.Lit(), 4);
    meter.SetMode(LevelMeterStyle::FiveDots);
    meter.SetStopped(true);
    EXPECT_EQ(meter.Lit(), 0);
    EXPECT_TRUE(orvo::test::Near(orvo::test::Straight(orvo::test::Presented(m_window).At(11, 12)),
                                 orvo::test::kBackground, 10));
    EXPECT_FALSE(meter.Running());

    meter.SetMode(LevelMeterStyle::TitleText);
    meter.SetStopped(false);  // the name style never reads the level
    EXPECT_FALSE(meter.Running());
}

TEST_F(NowPlayingViewsTest, SpectrumBarsReadTheirOwnFftValues) {
    SpectrumView spectrum;
    ASSERT_TRUE(spectrum.Create(m_window.Handle(), RectRecord{0, 100, 300, 100}));
    const auto layout = spectrum.LayoutFor(300);
    EXPECT_EQ(layout.count, 43);
    EXPECT_EQ(layout.bins, 5);
    EXPECT_EQ(spectrum.FirstBin(1, 43) + 1, 12);
    EXPECT_EQ(spectrum.FirstBin(43, 43) + 1, 306);

    // 861 Hz is the 21st FFT value (43 Hz apart at 44.1 kHz), which the second bar reads (19-23).
    PlaySine(861);
    EXPECT_FALSE(spectrum.Running());
    spectrum.SetStopped(false);
    EXPECT_TRUE(spectrum.Running());
    orvo::testing::AdvanceAndPump(90);
    const auto pixels = orvo::test::Presented(m_window);
    orvo::test::Look(pixels, "spectrum");
    const auto bar_top = [&pixels](int bar) {  // the topmost painted row of a bar's column
        for (int y = 1; y < 99; ++y) {
            if (!orvo::test::Near(orvo::test::Straight(pixels.At(7 * (bar - 1) + 3, 100 + y)), orvo::test::kBackground,
                                  6)) {
                return y;
            }
        }
        return 100;
    };
    EXPECT_LT(bar_top(2), 75);
    for (int bar = 1; bar <= 43; ++bar) {
        if (bar != 2) {
            EXPECT_GT(bar_top(bar), bar_top(2) + 20) << "bar " << bar;
        }
    }
    spectrum.SetStopped(true);
    EXPECT_FALSE(spectrum.Running());
    spectrum.SetMode(SpectrumMode::Wave);
    spectrum.SetStopped(false);
    orvo::testing::AdvanceAndPump(30);
    // Frames go on at 30 ms; the colour changes every 300 of them, each component 10-200.
    const ARGB before = spectrum.Colour();
    for (int i = 0; i < 300 && spectrum.Colour() == before; ++i) orvo::testing::AdvanceAndPump(30);
    const ARGB colour = spectrum.Colour();
    EXPECT_EQ(colour >> 24, 200u);
    for (int shift : {0, 8, 16}) {
        EXPECT_GE((colour >> shift) & 0xFF, 10u);
        EXPECT_LE((colour >> shift) & 0xFF, 200u);
    }
}

TEST(DiscGeometry, RotatedBoundsHoldTheTurnedSquare) {
    const RotatedSize at45 = RotatedBounds(156, 156, 45);
    EXPECT_NEAR(at45.width, 219.2, 0.1);
    EXPECT_NEAR(at45.height, 219.2, 0.1);
    const RotatedSize at90 = RotatedBounds(156, 156, 90);
    EXPECT_NEAR(at90.width, 155, 0.01);
    EXPECT_NEAR(at90.height, 155, 0.01);
}

TEST_F(NowPlayingViewsTest, DiscTurnsOneDegreePerTickAndWrapsToOne) {
    DiscPanel panel;
    ASSERT_TRUE(panel.Create(m_window.Handle(), RectRecord{0, 0, 240, 220}, "Orvo player", DiscViewMode::Disc));
    EXPECT_TRUE(panel.Disc().Visible());
    panel.SetPlaying(true);
    EXPECT_TRUE(panel.Disc().Turning());
    EXPECT_TRUE(panel.Overlay().ArmPlaying());
    for (int i = 0; i < 360; ++i) orvo::testing::AdvanceAndPump(50);
    EXPECT_EQ(panel.Disc().Angle(), 360);
    orvo::testing::AdvanceAndPump(50);
    EXPECT_EQ(panel.Disc().Angle(), 1);
    orvo::test::Look(orvo::test::Presented(m_window), "disc-record");

    panel.SetPlaying();
    EXPECT_FALSE(panel.Disc().Turning());
    EXPECT_FALSE(panel.Overlay().ArmPlaying());
    panel.SetViewMode(DiscViewMode::Cover);
    EXPECT_FALSE(panel.Disc().Visible());
    // Switching back shows the disc standing while nothing plays.
    panel.SetViewMode(DiscViewMode::Disc);
    EXPECT_TRUE(panel.Disc().Visible());
    EXPECT_FALSE(panel.Disc().Turning());
}

TEST_F(NowPlayingViewsTest, TheDiscTurnsItsPictureClockwise) {
    DiscPanel panel;
    ASSERT_TRUE(panel.Create(m_window.Handle(), RectRecord{0, 0, 240, 220}, "Orvo player", DiscViewMode::Disc));
    panel.SetCover(QuarterBmp(156), "Artist", 0, 0);
    EXPECT_EQ(panel.Disc().RealPicture(), 1);
    panel.Disc().Refresh();
    // The disc sits at (43, 18); at angle 0 the red quarter is at the top left.
    auto pixel = [this](int x, int y) {
        return orvo::test::Straight(orvo::test::Presented(m_window).At(43 + x, 18 + y));
    };
    EXPECT_TRUE(Reddish(pixel(45, 50)));
    EXPECT_FALSE(Reddish(pixel(110, 50)));
    panel.SetPlaying(true);
    for (int i = 0; i < 90; ++i) orvo::testing::AdvanceAndPump(50);
    EXPECT_EQ(panel.Disc().Angle(), 90);
    EXPECT_TRUE(Reddish(pixel(110, 50)));
    EXPECT_FALSE(Reddish(pixel(45, 50)));
    EXPECT_TRUE(Bluish(pixel(45, 50)));
    EXPECT_TRUE(Bluish(pixel(110, 110)));
    // The picture is cut to the disc's circle: its corners show what lies under the disc.
    for (auto [x, y] : {std::pair{3, 3}, {152, 3}, {3, 152}, {152, 152}}) {
        EXPECT_FALSE(Reddish(pixel(x, y))) << x << "," << y;
        EXPECT_FALSE(Bluish(pixel(x, y))) << x << "," << y;
    }
    orvo::test::Look(orvo::test::Presented(m_window), "disc-turned");

    // Bytes that do not decode draw nothing for the panel's picture and do not stop the disc.
    panel.SetCover(orvo::Bytes{1, 2, 3}, "x", 4, 1);
    orvo::testing::AdvanceAndPump(50);
    EXPECT_EQ(panel.Disc().Angle(), 91);
}

// The disc keeps its picture's square and the bitmap it turns it into from frame to frame: every frame
// has the pixels of drawing it with new bitmaps (as for a picture that is not the disc's own), over
// angles, sizes, a cover and the logo, a cover changed between frames, and the first frame after the
// window was hidden and shown again.
TEST_F(NowPlayingViewsTest, TheDiscsKeptBitmapsGiveThePixelsOfNewOnes) {
    SpinningDisc disc;
    ASSERT_TRUE(disc.Create(m_window.Handle(), RectRecord{10, 10, 156, 156}, {}, true));
    const auto pixels_of = [](const BackBuffer& buffer) {
        orvo::testing::Pixels pixels;
        EXPECT_TRUE(orvo::testing::ReadDcPixels(buffer.dc, &pixels));
        return pixels;
    };
    struct Case {
        int width;
        int height;
        bool cover;
    };
    const int angles[] = {0, 1, 45, 90, 90, 179, 270, 359, 360};
    for (const Case& c : {Case{156, 156, true}, Case{156, 156, false}, Case{120, 100, true}, Case{156, 156, true}}) {
        disc.SetBounds(10, 10, c.width, c.height);
        GpBitmap* picture = disc.SetCover(c.cover ? QuarterBmp(156) : orvo::Bytes{});
        ASSERT_NE(picture, nullptr);
        GpImage* copy = nullptr;
        ASSERT_EQ(GdipCloneImage(picture, &copy), Ok);
        for (const int angle : angles) {
            const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                     (c.cover ? " cover" : " logo") + ", angle " + std::to_string(angle);
            BackBuffer kept = CreateBackBuffer(c.width, c.height);
            BackBuffer fresh = CreateBackBuffer(c.width, c.height);
            disc.Paint(kept.graphics, angle, picture);
            disc.Paint(fresh.graphics, angle, copy);
            const orvo::testing::Pixels drawn = pixels_of(kept);
            EXPECT_EQ(drawn.data, pixels_of(fresh).data) << what;
            EXPECT_GT(drawn.CountVisible(0, 0, c.width, c.height), c.width * c.height / 2) << what;
        }
        GdipDisposeImage(copy);
    }

    disc.SetStopped(false);
    for (int i = 0; i < 3; ++i) orvo::testing::AdvanceAndPump(SpinningDisc::kTimerMs);
    m_window.Visible(false);
    for (int i = 0; i < 3; ++i) orvo::testing::AdvanceAndPump(SpinningDisc::kTimerMs);
    m_window.Visible(true);
    orvo::testing::PumpMessages();
    orvo::testing::AdvanceAndPump(SpinningDisc::kTimerMs);
    const orvo::testing::Pixels shown = orvo::test::Presented(m_window);
    disc.Refresh();
    EXPECT_EQ(orvo::test::Presented(m_window).data, shown.data) << "shown again";
    orvo::test::Look(shown, "disc-kept-bitmaps");
}

// The platform paints turned pictures, and the texture that fills the disc's circle, in passes of its
// own: at every angle the disc reaches, its turned square and its whole painted picture are those of
// Cairo's composites, for a photo, a picture with transparency and the logo.
TEST_F(NowPlayingViewsTest, TheDiscsTurnedPicturesGiveThePixelsOfCairosComposite) {
    SpinningDisc disc;
    ASSERT_TRUE(disc.Create(m_window.Handle(), RectRecord{10, 10, 156, 156}, {}, true));
    struct Picture {
        const char* what;
        orvo::Bytes bytes;  // empty: the logo
    };
    const Picture pictures[] = {
        {"a photo", NoiseBmp(156, false)}, {"a picture with transparency", NoiseBmp(156, true)}, {"the logo", {}}};
    const auto both_ways = [](const std::function<std::vector<std::uint32_t>()>& draw) {
        orvo::gdiplus::UseOwnTurnedImages(false);
        orvo::gdiplus::UseOwnMovedImages(false);
        std::vector<std::uint32_t> cairo = draw();
        orvo::gdiplus::UseOwnTurnedImages(true);
        orvo::gdiplus::UseOwnMovedImages(true);
        return std::pair{draw(), std::move(cairo)};
    };
    for (const Picture& p : pictures) {
        GpBitmap* picture = disc.SetCover(p.bytes);
        ASSERT_NE(picture, nullptr) << p.what;
        // The square the disc turns: the picture drawn into a premultiplied bitmap of the disc's size.
        GpBitmap* square = nullptr;
        ASSERT_EQ(GdipCreateBitmapFromScan0(156, 156, 0, PixelFormat32bppPARGB, nullptr, &square), Ok);
        GpGraphics* square_graphics = nullptr;
        ASSERT_EQ(GdipGetImageGraphicsContext(square, &square_graphics), Ok);
        GdipSetSmoothingMode(square_graphics, SmoothingModeAntiAlias);
        GdipDrawImageRectRectI(square_graphics, picture, 0, 0, 156, 156, 0, 0, 156, 156, UnitPixel, nullptr, nullptr,
                               nullptr);
        GdipDeleteGraphics(square_graphics);
        const std::vector<std::uint32_t> square_pixels = BitmapPixels(square);
        const auto with_alpha = [&](std::uint32_t low, std::uint32_t high) {
            return std::count_if(square_pixels.begin(), square_pixels.end(),
                                 [&](std::uint32_t c) { return c >> 24 >= low && c >> 24 <= high; });
        };
        if (&p == &pictures[1]) {
            EXPECT_GT(with_alpha(0, 0), 1000) << "transparent pixels";
            EXPECT_GT(with_alpha(1, 254), 1000) << "translucent pixels";
        }
        GpBitmap* turned = nullptr;
        ASSERT_EQ(GdipCreateBitmapFromScan0(156, 156, 0, PixelFormat32bppPARGB, nullptr, &turned), Ok);
        int differing = 0;
        for (int angle = 1; angle <= 360 && differing < 5; ++angle) {
            const auto [own, cairo] = both_ways([&] {
                DrawRotatedImage(turned, static_cast<float>(angle), RotatedSize{156, 156}, std::nullopt, square);
                return BitmapPixels(turned);
            });
            if (own != cairo) ++differing;
            EXPECT_TRUE(own == cairo) << p.what << ", the square turned by " << angle;
        }
        for (const int angle : {1, 2, 45, 89, 90, 91, 180, 226, 270, 359, 360}) {
            const auto [own, cairo] = both_ways([&] {
                BackBuffer buffer = CreateBackBuffer(156, 156);
                disc.Paint(buffer.graphics, angle, picture);
                orvo::testing::Pixels pixels;
                EXPECT_TRUE(orvo::testing::ReadDcPixels(buffer.dc, &pixels));
                return pixels.data;
            });
            EXPECT_TRUE(own == cairo) << p.what << ", the disc painted at " << angle;
        }
        GdipDisposeImage(turned);
        GdipDisposeImage(square);
    }
}

TEST_F(NowPlayingViewsTest, DiscCoverKeepsItsCaptionRatingAndQuality) {
    DiscPanel panel;
    ASSERT_TRUE(panel.Create(m_window.Handle(), RectRecord{0, 0, 240, 220}, "Orvo player", DiscViewMode::Cover));
    panel.SetCover({}, "Artist", 5, 320);
    EXPECT_EQ(panel.Caption(), "Artist");
    EXPECT_EQ(panel.Overlay().Caption(), "Artist");
    EXPECT_EQ(panel.Rating(), 5);
    EXPECT_EQ(panel.Kbps(), 320);
    EXPECT_EQ(panel.Disc().RealPicture(), 0);  // empty bytes: the default record, no gloss

    // The overlay's hover square is strict: its edge is outside.
    panel.Overlay().OnMouseMove(PointRecord{40, 70});
    EXPECT_EQ(panel.Overlay().Hover(), 0);
    panel.Overlay().OnMouseMove(PointRecord{41, 70});
    EXPECT_EQ(panel.Overlay().Hover(), 1);
    panel.OnMouseEnter();
    orvo::test::Look(orvo::test::Presented(m_window), "disc-cover-hover");
}

}  // namespace
