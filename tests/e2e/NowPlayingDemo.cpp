// The now-playing views and the equaliser window of the default skin, for the end-to-end screenshot
// test: a gallery window "Orvo 正在播放" holding the level meter in its three styles, the spectrum
// view as bars and as a waveform, the disc panel in cover mode and in record mode, the badge strip,
// the volume control and the recommendation panel, while a song plays on the audio library's silent
// output; and the equaliser window with its switch on and a few sliders moved, which runs the
// program's message loop until the lifetime has passed. Run from a program folder laid out like
// dist/ (its settings file is written there).
//
//   nowplaying_demo SONG-FILE LIFETIME-MS

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "common/Settings.h"
#include "controls/BarShape.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/SkinWindow.h"
#include "framework/Toolkit.h"
#include "framework/WideChars.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"
#include "shell/EqualizerWindow.h"
#include "views/BadgeStrip.h"
#include "views/DiscPanel.h"
#include "views/LevelMeter.h"
#include "views/RecommendPanel.h"
#include "views/SpectrumView.h"
#include "views/VolumeControl.h"

namespace {

using orvo::cp::Utf8ToAnsi;

UINT_PTR s_quit_timer = 0;

void OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    if (id == s_quit_timer) PostQuitMessage(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: nowplaying_demo SONG-FILE LIFETIME-MS\n");
        return 2;
    }
    ToolkitStartup();
    TitleTexts[2] = "Orvo player";
    if (!MainAudioEngine.Init(0)) std::fprintf(stderr, "nowplaying_demo: no silent output\n");
    ChannelHandle = MainAudioEngine.Open(argv[1]);
    if (ChannelHandle == 0 || !MainAudioEngine.Play(ChannelHandle)) {
        std::fprintf(stderr, "nowplaying_demo: %s does not play\n", argv[1]);
    }

    static SkinWindow window;
    SkinWindowOptions options;
    options.rect = RectRecord{20, 20, 800, 460};
    options.style = 0;
    options.background_colour = ArgbColor(0x4A2E1E);
    options.veil_off = true;
    options.title_text = orvo::text::WideTextFromUtf8("Orvo 正在播放");
    if (!window.Create(options)) {
        std::fprintf(stderr, "nowplaying_demo: the window could not be made\n");
        return 1;
    }
    window.Visible(true);
    const ObjectHandle parent = window.Handle();

    // Left column: the meter in its three styles, the spectrum as bars and as a waveform.
    static LevelMeter meters[3];
    for (int style = 1; style <= 3; ++style) {
        meters[style - 1].Create(parent, RectRecord{20, 40 + 40 * (style - 1), 110, 30},
                                 static_cast<LevelMeterStyle>(style));
        meters[style - 1].SetStopped(false);
    }
    static SpectrumView bars, wave;
    bars.Create(parent, RectRecord{150, 40, 300, 100});
    bars.SetStopped(false);
    wave.Create(parent, RectRecord{470, 40, 400, 100});
    wave.SetMode(SpectrumMode::Wave);
    wave.SetStopped(false);

    // The disc panels, each on a panel of its own as on the main window (the disc and its overlay sit
    // beside the panel on that parent): cover mode (the test hovers it), record mode playing.
    static BarShape cover_shape, record_shape;
    cover_shape.Create(parent, RectRecord{20, 180, 240, 220}, ArgbColor(0xFFFFFF, 30), BarKind::Filled);
    record_shape.Create(parent, RectRecord{280, 180, 240, 220}, ArgbColor(0xFFFFFF, 30), BarKind::Filled);
    static DiscPanel cover, record;
    cover.Create(cover_shape.GetHandle(), RectRecord{0, 0, 240, 220}, TitleTexts[2], DiscViewMode::Cover);
    cover.SetCover({}, Utf8ToAnsi("示例歌手"), 5, 320);
    record.Create(record_shape.GetHandle(), RectRecord{0, 0, 240, 220}, TitleTexts[2], DiscViewMode::Disc);
    record.SetCover({}, Utf8ToAnsi("示例歌手"), 4, 192);
    record.SetPlaying(true);

    // The status controls: the badge strip shown with captions, the volume control, the
    // recommendation panel.
    static BadgeStrip badges;
    badges.Create(parent, RectRecord{540, 180, 180, 20});
    badges.SetCaptions("320", "MP3", "12c");
    badges.Visible(true);
    static VolumeControl volume;
    volume.Create(parent, RectRecord{740, 180, 40, 160}, 60);
    static RecommendPanel recommend;
    recommend.Create(parent, RectRecord{480, 360, 300, 90});
    recommend.SetSongName(Utf8ToAnsi("示例歌曲"));
    recommend.SetPlaying(true);
    recommend.SetCount(3);
    window.RepaintAll();

    // The equaliser: switch on, a few sliders away from the middle.
    std::error_code made;
    std::filesystem::create_directories(
        std::filesystem::path(orvo::cp::AnsiToUtf8(orvo::path::ProgramFolder())) / "Bin" / "config", made);
    WriteDefaultEqSettings();
    WriteSetting("EQconfig", "OFF", Utf8ToAnsi("真"));
    for (const auto& [key, value] :
         {std::pair{"EQ2", "5"}, {"EQ6", "22"}, {"EQ11", "0"}, {"EQ14", "28"}, {"RQ3", "8"}, {"RQ6", "20"}}) {
        WriteSetting("EQconfig", key, value);
    }
    LoadEqualizerPositions();

    s_quit_timer = SetTimer(nullptr, 0, static_cast<UINT>(std::atoi(argv[2])), &OnTimer);
    ShowEqualizerWindow(20, 520);  // runs the message loop
    std::_Exit(0);
}
