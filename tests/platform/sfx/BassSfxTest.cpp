// The visualisation library: plug-ins made from their files draw a channel's picture into a memory DC.

#include "platform/sfx/BassSfx.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "../audio/AudioFiles.h"
#include "../audio/NullOutputTest.h"
#include "platform/audio/Bass.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Clock.h"
#include "tests/platform/gdi/GdiTestCanvas.h"

namespace {

const std::string kLib = std::string(ORVO_BINARY_DIR) + "/bin/lib";
constexpr int kWidth = 160;
constexpr int kHeight = 100;

class BassSfx : public orvo::testing::NullOutputTest {
  protected:
    void SetUp() override {
        NullOutputTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(BASS_SFX_Init(nullptr, nullptr));
        m_canvas = std::make_unique<orvo::gdi::test::Canvas>(kWidth, kHeight, orvo::gdi::test::Rows::TopDown);
        ASSERT_NE(m_canvas->bitmap, nullptr);
        m_dc = m_canvas->dc;
        m_pixels = m_canvas->bits;
    }
    void TearDown() override {
        m_canvas.reset();
        BASS_SFX_Free();
        NullOutputTest::TearDown();
    }

    // Distinct colours in the picture: a plain fill has one.
    size_t Colours() const { return std::set<uint32_t>(m_pixels, m_pixels + kWidth * kHeight).size(); }

    std::unique_ptr<orvo::gdi::test::Canvas> m_canvas;
    HDC m_dc = nullptr;
    uint32_t* m_pixels = nullptr;
};

TEST_F(BassSfx, EachPluginDrawsTheChannel) {
    const std::string path = orvo::testing::SoundFile("wav", "0.6*sin(2*PI*300*t)+0.3*sin(2*PI*2500*t)", 2.0);
    const HSTREAM channel = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    BASS_ChannelPlay(channel, TRUE);
    orvo::clock::Advance(300);
    // The audio library follows this program's manual clock.
    EXPECT_EQ(BASS_ChannelGetPosition(channel, BASS_POS_BYTE), 13230u * 4);
    for (const char* name : {"RazorBlade", "WaveOnBall", "X3DAudio"}) {
        SCOPED_TRACE(name);
        // The program's own way of naming them: "\lib\X.dll" under its folder.
        const std::string file = kLib + "\\" + name + ".dll";
        const HSFX plugin = BASS_SFX_PluginCreate(file.c_str(), nullptr, kWidth, kHeight, 0);
        ASSERT_NE(plugin, 0u);
        EXPECT_FALSE(BASS_SFX_PluginRender(plugin, channel, m_dc));  // not started
        ASSERT_TRUE(BASS_SFX_PluginStart(plugin));
        std::fill(m_pixels, m_pixels + kWidth * kHeight, 0u);
        ASSERT_TRUE(BASS_SFX_PluginRender(plugin, channel, m_dc));
        EXPECT_GT(Colours(), 20u);
        EXPECT_EQ(m_pixels[0] >> 24, 0xFFu);  // an opaque picture
        // The idle picture (no channel) is plainer than the playing one.
        const size_t playing = Colours();
        for (int i = 0; i < 40; ++i) BASS_SFX_PluginRender(plugin, 0, m_dc);
        EXPECT_LT(Colours(), playing);
        EXPECT_TRUE(BASS_SFX_PluginFree(plugin));
        EXPECT_FALSE(BASS_SFX_PluginRender(plugin, channel, m_dc));
    }
}

TEST_F(BassSfx, OnlyOurPluginFilesMakePlugins) {
    EXPECT_EQ(BASS_SFX_PluginCreate((kLib + "/Missing.dll").c_str(), nullptr, kWidth, kHeight, 0), 0u);
    EXPECT_EQ(BASS_SFX_PluginCreate((kLib + "/bass.dll").c_str(), nullptr, kWidth, kHeight, 0), 0u);
    EXPECT_EQ(BASS_SFX_PluginCreate(nullptr, nullptr, kWidth, kHeight, 0), 0u);
    EXPECT_EQ(BASS_SFX_PluginCreate((kLib + "/RazorBlade.dll").c_str(), nullptr, 0, kHeight, 0), 0u);
    EXPECT_FALSE(BASS_SFX_PluginStart(0));
    EXPECT_FALSE(BASS_SFX_PluginRender(0, 0, m_dc));
    const HSFX plugin = BASS_SFX_PluginCreate((kLib + "/razorblade.DLL").c_str(), nullptr, kWidth, kHeight, 0);
    ASSERT_NE(plugin, 0u);  // names match without regard to case, as on Windows
    BASS_SFX_PluginStart(plugin);
    EXPECT_FALSE(BASS_SFX_PluginRender(plugin, 0, nullptr));  // no DC
    // A picture larger than the DC is cut to it.
    const HSFX wide = BASS_SFX_PluginCreate((kLib + "/WaveOnBall.dll").c_str(), nullptr, 760, 517, 0);
    BASS_SFX_PluginStart(wide);
    EXPECT_TRUE(BASS_SFX_PluginRender(wide, 0, m_dc));
}

}  // namespace
