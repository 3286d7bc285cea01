// The equaliser window on the headless display with the real audio library's silent output: the
// positions stored and read back, the effects the sliders set on the playing channel, the switch and
// reset, the window's own message loop, and what a band slider does to the sound.

#include "shell/EqualizerWindow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/audio/AudioFiles.h"
#include "StandInWindow.h"
#include "common/Settings.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "engine/RuntimeLibrary.h"
#include "framework/Toolkit.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Ini.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/SineWav.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace {

const std::string& ProgramFolder() {
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("orvo-eq-" + std::to_string(getpid()))).string();
    return folder;
}

std::string SineWav() {
    const std::string path = ProgramFolder() + "/sine.wav";
    if (!std::filesystem::exists(path)) {
        EXPECT_TRUE(orvo::testing::WriteSineWav(path, 10, 1000.0, 8000.0)) << path;
    }
    return path;
}

std::string Gbk(const char* utf8) {
    return orvo::cp::Utf8ToAnsi(utf8);
}

class EqualizerWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseManual();
        const std::filesystem::path folder = ProgramFolder();
        std::filesystem::create_directories(folder / "Bin" / "res");
        std::filesystem::create_directories(folder / "Bin" / "config");
        std::filesystem::copy_file(ORVO_BINARY_DIR "/bin/Bin/res/index.skn", folder / "Bin" / "res" / "index.skn",
                                   std::filesystem::copy_options::overwrite_existing);
        std::error_code ignored;
        std::filesystem::create_directory_symlink(ORVO_BINARY_DIR "/bin/lib", folder / "lib", ignored);
        orvo::path::SetProgramFolder(folder.string());
        ToolkitStartup();
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(ProgramFolder(), ignored);
    }
    void SetUp() override {
        std::filesystem::remove(ProgramFolder() + "/Bin/config/Setting.ini");
        WriteDefaultEqSettings();
        WriteSetting("Player", "Voice", "77");
        LoadEqualizerPositions();
        ReverbParams = {};
        ASSERT_TRUE(MainAudioEngine.Init(0));
        ChannelHandle = MainAudioEngine.Open(SineWav());
        ASSERT_NE(ChannelHandle, 0u);
        ASSERT_TRUE(MainAudioEngine.Play(ChannelHandle));
    }
    void TearDown() override {
        if (EqWindow.Hwnd()) EqWindow.Destroy();
        orvo::testing::PumpMessages();
        MainAudioEngine.FreeChannel(ChannelHandle);
        ChannelHandle = 0;
        MainAudioEngine.Free();
    }
    // Opens the window; the posted quit ends its message loop once the queue is handled.
    static void Open() {
        PostQuitMessage(0);
        ShowEqualizerWindow(10, 10);
    }
    static float BandGain(int band) {
        const DWORD handle = MainAudioEngine.Effects(ChannelHandle).EqHandles[static_cast<std::size_t>(band - 1)];
        BASS_DX8_PARAMEQ params{};
        if (!ORVO_BASS(BASS_FXGetParameters)(handle, &params)) return -1000;
        return params.fGain;
    }
    void Click(const Control& control) {
        const RectRecord r = control.GetHostRect();
        orvo::testing::AdvanceAndPump(1000);
        orvo::testing::Click(EqWindow.Hwnd(), r.left + r.width / 2, r.top + r.height / 2);
        orvo::testing::PumpMessages();
        for (int step = 0; step < 100; ++step) orvo::testing::AdvanceAndPump(10);  // the switch's slide, tick by tick
    }
    // Grabs the slider's knob and drags it up, a few pixels a move, to the track's top.
    static void DragToTop(const Slider& slider) {
        const RectRecord r = slider.GetHostRect();
        const int x = r.left + static_cast<int>(slider.ThumbRect().x + slider.ThumbRect().width / 2);
        int y = r.top + static_cast<int>(slider.ThumbRect().y + slider.ThumbRect().height / 2);
        orvo::testing::MouseMove(EqWindow.Hwnd(), x, y);
        orvo::testing::MouseDown(EqWindow.Hwnd(), x, y);
        orvo::testing::PumpMessages();
        for (; y > r.top + 1; y -= 2) {
            orvo::testing::MouseMove(EqWindow.Hwnd(), x, y);
            orvo::testing::PumpMessages();
        }
        orvo::testing::MouseUp(EqWindow.Hwnd(), x, y);
        orvo::testing::PumpMessages();
    }
    // The right channel's output level as the level meter reads it (dBFS): the median over 20 of
    // its 30 ms frames, after 300 ms for the filters to settle.
    static double OutputLevelDb() {
        orvo::testing::AdvanceAndPump(300);
        std::vector<std::int32_t> levels;
        for (int i = 0; i < 20; ++i) {
            orvo::testing::AdvanceAndPump(30);
            levels.push_back(MainAudioEngine.GetLevel(ChannelHandle).high);
        }
        std::nth_element(levels.begin(), levels.begin() + 10, levels.end());
        return 20.0 * std::log10(std::max(levels[10], 1) / 32768.0);
    }
};

TEST(EqualizerRecords, ReverbSlidersGiveRecordsTheLibraryAccepts) {
    struct Case {
        EffectSliderNumber k;
        std::int32_t v, echo;
        float mix, time;
    };
    using enum EffectSliderNumber;
    const Case cases[] = {
        {Reverb, 0, 0, -6.43f, 0.001f}, {Reverb, 1, 0, -7.04f, 500},     {Reverb, 6, 0, -10.89f, 3000},
        {Reverb, 7, 0, -11.89f, 3000},  {Reverb, 14, 0, -27.68f, 3000},  {Reverb, 15, 0, -96, 3000},
        {Reverb, 30, 0, -96, 3000},     {Echo, 0, 0, -6.43f, 0.001f},    {Echo, 1, 0, -7.04f, 3000},
        {Delay, 0, 0, 0, 0.001f},       {Delay, 5, 12, 0, 12},           {Delay, 6, 30, -1.01f, 30},
        {Delay, 10, 0, -6.43f, 0.001f}, {Delay, 14, 0, -19.74f, 0.001f}, {Delay, 16, 0, -96, 0.001f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(EffectNumber(c.k)) + " at " + std::to_string(c.v));
        const BASS_DX8_REVERB record = ReverbRecordFor(c.k, c.v, c.echo);
        EXPECT_NEAR(record.fReverbMix, c.mix, 0.01);
        EXPECT_NEAR(record.fReverbTime, c.time, 1e-4);
        EXPECT_EQ(record.fInGain, 0.0f);
        EXPECT_EQ(record.fHighFreqRTRatio, 0.001f);
    }
}

TEST(EqualizerRecords, SpeedSliderFactors) {
    EXPECT_FLOAT_EQ(SpeedFactorFor(0), 1.5f);
    EXPECT_NEAR(SpeedFactorFor(14), 1.0333f, 1e-4);
    EXPECT_EQ(SpeedFactorFor(15), 0.0f);
    EXPECT_NEAR(SpeedFactorFor(16), 0.9677f, 1e-4);
    EXPECT_NEAR(SpeedFactorFor(30), 1 / 1.5f, 1e-6);
}

TEST_F(EqualizerWindowTest, HandEditedPositionsAreClampedOrTheMiddle) {
    struct Case {
        const char* text;
        std::int32_t position;
    };
    const Case cases[] = {{"0", 0},    {"07", 7}, {"30", 30}, {"45", 30},  {"-3", 0},
                          {"abc", 15}, {"", 15},  {" 5", 5},  {"１２", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteSetting("EQconfig", "EQ4", Gbk(c.text));
        EXPECT_EQ(ReadEqualizerPosition("EQ4"), c.position);
    }
    EXPECT_EQ(ReadEqualizerPosition("EQ99"), 15);
}

TEST_F(EqualizerWindowTest, DefaultPositionsGiveFlatBandsAtASongStart) {
    ApplyEqualizer();
    ApplyEqualizer();  // again: one set of effects
    for (int band = 1; band <= 15; ++band) EXPECT_EQ(BandGain(band), 0.0f) << band;
}

TEST_F(EqualizerWindowTest, SwitchSlidersResetAndTheStoredPositions) {
    Open();
    ASSERT_NE(EqWindow.Hwnd(), nullptr);
    const HWND first = EqWindow.Hwnd();
    ShowEqualizerWindow(10, 10);  // returns at once while the window exists
    EXPECT_EQ(EqWindow.Hwnd(), first);
    EXPECT_TRUE(BandSliders[1].Disabled());  // "OFF" reads "假"
    orvo::testing::AdvanceAndPump(60);
    orvo::testing::SaveForLooking(orvo::testing::PresentedPixels(EqWindow.Hwnd()), "shell-equalizer-first");

    Click(EqSwitch);
    EXPECT_EQ(EqSwitch.SetState(), 1);
    EXPECT_EQ(ReadSetting("EQconfig", "OFF"), Gbk("真"));
    EXPECT_FALSE(BandSliders[1].Disabled());

    // Bands: position 0 boosts by 15 dB, 30 cuts by 15, 15 is flat.
    const std::pair<std::int32_t, std::int32_t> bands[] = {{0, 15}, {30, -15}, {15, 0}};
    for (auto [position, gain] : bands) {
        BandSliders[11].VerticalValue(position);
        ApplyEqBand(11);
        EXPECT_EQ(BandGain(11), static_cast<float>(gain));
        EXPECT_EQ(BandValueLabels[11].GetTextAnsi(), std::to_string(gain));
        EXPECT_EQ(ReadSetting("EQconfig", "EQ11"), std::to_string(position));
        EXPECT_EQ(StoredBandValues[11], position);
    }

    // Speed at position 0: 1.5 times the rate saved when the effects were attached.
    const float saved = static_cast<float>(MainAudioEngine.Effects(ChannelHandle).SavedRate);
    EffectSliderOf(EffectSliderNumber::Speed).VerticalValue(0);
    ApplyEqSlider(EffectSliderNumber::Speed);
    EXPECT_NEAR(MainAudioEngine.GetFrequency(ChannelHandle), saved * 1.5f, 1.0f);
    EXPECT_EQ(EffectValueLabelOf(EffectSliderNumber::Speed).GetTextAnsi(), "15");

    // The reverb the library holds is the clamped record.
    EffectSliderOf(EffectSliderNumber::Reverb).VerticalValue(1);
    ApplyEqSlider(EffectSliderNumber::Reverb);
    const BASS_DX8_REVERB held = MainAudioEngine.GetReverbParameters(ChannelHandle);
    EXPECT_NEAR(held.fReverbMix, -7.04f, 0.01);
    EXPECT_NEAR(held.fReverbTime, 500.0f, 1e-3);

    // Off: the effects go and the rate comes back; reset while off changes nothing.
    Click(EqSwitch);
    EXPECT_EQ(ReadSetting("EQconfig", "OFF"), Gbk("假"));
    EXPECT_TRUE(BandSliders[1].Disabled());
    EXPECT_NEAR(MainAudioEngine.GetFrequency(ChannelHandle), saved, 1.0f);
    Click(EqResetButton());
    EXPECT_EQ(ReadSetting("EQconfig", "RQ6"), "0");

    // On again, then reset: every key back to "15".
    Click(EqSwitch);
    Click(EqResetButton());
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(ReadSetting("EQconfig", "RQ" + std::to_string(k)), "15") << k;
    for (int i = 1; i <= 15; ++i) EXPECT_EQ(ReadSetting("EQconfig", "EQ" + std::to_string(i)), "15") << i;
    EXPECT_EQ(ReadSetting("Player", "Voice"), "77");  // other keys untouched

    // Closing destroys the window; the next opening builds it again with the stored positions.
    BandSliders[3].VerticalValue(4);
    ApplyEqBand(3);
    EqWindow.Destroy();
    orvo::testing::PumpMessages();
    EXPECT_EQ(EqWindow.Hwnd(), nullptr);
    LoadEqualizerPositions();
    Open();
    ASSERT_NE(EqWindow.Hwnd(), nullptr);
    EXPECT_EQ(BandSliders[3].VerticalValue(), 4);
    EXPECT_EQ(BandValueLabels[3].GetTextAnsi(), "11");
    orvo::testing::AdvanceAndPump(60);
    orvo::testing::SaveForLooking(orvo::testing::PresentedPixels(EqWindow.Hwnd()), "shell-equalizer");
}

// Another program holds the settings file's lock: the switch and a band answer at once (the
// holder still holds it when they have), reads see the new values, and when it lets go the changes
// land in order beside the key it added.
TEST_F(EqualizerWindowTest, ClicksWhileAnotherProgramHoldsTheSettingsAnswerAndTheirChangesLand) {
    Open();
    ASSERT_NE(EqWindow.Hwnd(), nullptr);
    const std::string path = ProgramFolder() + "/Bin/config/Setting.ini";
    std::atomic<bool> held = false, answered = false, held_at_answer = false;
    std::thread holder([&] {
        const orvo::kernel::UniqueFd file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        if (::flock(file.get(), LOCK_EX) != 0) return;
        held = true;
        orvo::testing::WaitUntil([&] { return answered.load(); }, std::chrono::seconds(20));
        held_at_answer = answered.load();
        ::lseek(file.get(), 0, SEEK_END);
        const std::string theirs = "[Other]\r\nmine=kept\r\n";
        EXPECT_EQ(::write(file.get(), theirs.data(), theirs.size()), static_cast<ssize_t>(theirs.size()));
    });
    ASSERT_TRUE(orvo::testing::WaitUntil([&] { return held.load(); }));
    Click(EqSwitch);
    BandSliders[11].VerticalValue(0);
    ApplyEqBand(11);
    Click(EqSwitch);
    answered = true;
    holder.join();
    EXPECT_TRUE(held_at_answer) << "the clicks waited for the held lock";
    EXPECT_EQ(EqSwitch.SetState(), 0);
    EXPECT_EQ(ReadSetting("EQconfig", "OFF"), Gbk("假"));
    EXPECT_EQ(ReadSetting("EQconfig", "EQ11"), "0");
    EXPECT_TRUE(WriteKeptSettings(std::chrono::seconds(20)));
    char on_disk[16];
    GetPrivateProfileStringA("EQconfig", "EQ11", "", on_disk, sizeof on_disk, path.c_str());
    EXPECT_STREQ(on_disk, "0");
    GetPrivateProfileStringA("EQconfig", "OFF", "", on_disk, sizeof on_disk, path.c_str());
    EXPECT_EQ(on_disk, Gbk("假")) << "the last change is the one on disk";
    EXPECT_EQ(ReadSetting("Other", "mine"), "kept");
}

TEST_F(EqualizerWindowTest, TheThousandHertzBandRaisesItsSineByFifteenDecibels) {
    // -30 dBFS sines; the "1K" band (11) dragged to the top boosts its own frequency by 15 dB and
    // leaves one more than three octaves below nearly alone.
    struct Case {
        int frequency;
        double gain_db;
    };
    const Case cases[] = {{1000, 15.0}, {100, 0.0}};
    Open();
    ASSERT_NE(EqWindow.Hwnd(), nullptr);
    Click(EqSwitch);
    ASSERT_EQ(EqSwitch.SetState(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frequency) + " Hz");
        const std::string sine = orvo::testing::SineFile("wav", 20.0, c.frequency, std::pow(10.0, -30.0 / 20.0));
        ASSERT_FALSE(sine.empty()) << "ffmpeg made no sine";
        // The sine starts as a song does with the switch on; reset flattens every slider.
        MainAudioEngine.FreeChannel(ChannelHandle);
        ChannelHandle = MainAudioEngine.Open(sine);
        ASSERT_NE(ChannelHandle, 0u);
        ASSERT_TRUE(MainAudioEngine.Play(ChannelHandle));
        ApplyEqualizer();
        Click(EqResetButton());
        ASSERT_EQ(BandGain(11), 0.0f);
        const double flat = OutputLevelDb();
        EXPECT_NEAR(flat, -30.0, 1.0);

        DragToTop(BandSliders[11]);
        EXPECT_EQ(BandSliders[11].VerticalValue(), 0);
        EXPECT_EQ(BandGain(11), 15.0f);
        EXPECT_EQ(BandValueLabels[11].GetTextAnsi(), "15");
        EXPECT_EQ(ReadSetting("EQconfig", "EQ11"), "0");
        const double boosted = OutputLevelDb();
        EXPECT_NEAR(boosted - flat, c.gain_db, 1.0) << "flat " << flat << " dBFS, boosted " << boosted << " dBFS";
    }
    orvo::testing::SaveForLooking(orvo::testing::PresentedPixels(EqWindow.Hwnd()), "shell-equalizer-1k-boost");
}

}  // namespace
