#include "shell/MainWindowHook.h"

#include "common/CompanionLink.h"
#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "controls/PopupMenu.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/SkinWindow.h"
#include "platform/kernel/Log.h"
#include "platform/win/User.h"
#include "shell/AppExit.h"
#include "shell/CoverLookup.h"
#include "shell/Menus.h"
#include "shell/Playback.h"
#include "shell/ShellGlobals.h"
#include "shell/Visualisation.h"
#include "views/LevelMeter.h"
#include "views/TrayMenu.h"

namespace {

// What a notification of the companion does; the code tells the level-meter style, the play mode
// and the visualisation are re-read from the settings file, which the companion wrote first.
void OnNotification(WPARAM code) {
    using orvo::settings::kPlayer;
    using orvo::settings::kPlayMode;
    using orvo::settings::kSetting;
    using orvo::settings::kSound;
    using orvo::settings::kSpeSet;
    if (code > 0xFFFFFFFFu) return;  // no code of the table once cut to 32 bits
    switch (static_cast<MainNotification>(code)) {
        case MainNotification::LyricsSaved:
            LoadLyricsFile(false);
            break;
        case MainNotification::PictureSaved:
            LoadCover(false);
            break;
        case MainNotification::LevelMeterStyle1:
            MainLevelMeter.SetMode(LevelMeterStyle::FiveDots);
            MainLevelMeter.SetStopped(false);
            break;
        case MainNotification::LevelMeterStyle2:
            MainLevelMeter.SetMode(LevelMeterStyle::TenBars);
            MainLevelMeter.SetStopped(false);
            break;
        case MainNotification::LevelMeterStyle3:
            MainLevelMeter.SetMode(LevelMeterStyle::TitleText);
            MainLevelMeter.SetStopped();
            break;
        case MainNotification::PlayModeWritten:
            PlayerState.mode = static_cast<PlayMode>(SettingToInt(ReadSetting(kPlayer, kPlayMode)));
            break;
        case MainNotification::VisualisationWritten:
            StartVisualPlugin(SettingToInt(ReadSetting(kSetting, kSpeSet)));
            break;
        case MainNotification::RestartAudio:
            // ChannelHandle keeps naming the freed channel: the library never reuses handles.
            if (ChannelHandle != 0) SetPlayState(PlayStateCode::Stopped);
            MainAudioEngine.Free();
            if (const std::int32_t device = SettingToInt(ReadSetting(kSetting, kSound));
                !MainAudioEngine.Init(device, 44100, 0, MainWindowHandle))
                OrvoLog("shell", "output device %d does not open: no sound until another is chosen", device);
            break;
    }
}

}  // namespace

std::int32_t OnMainWindowMessage(HWND, UINT message, WPARAM wparam, LPARAM lparam, LRESULT*) {
    switch (message) {
        case WM_DESTROY:
            ExitApplication();
        case kSettingsButtonMessage:
            MainMenuOf(MainMenu::Settings).PopupAt();
            return 1;
        case CompanionCommandMessage:
            // Also WM_MBUTTONDBLCLK's number: a middle double click's wParam is never a code.
            OnNotification(wparam);
            return 1;
        case TrayCallbackMessage:  // the tray icon's mouse message in lParam
            if (lparam == WM_LBUTTONDOWN) {
                ShowWindow(MainWindowHandle, SW_SHOW);
                SendMessageW(MainWindowHandle, WM_SYSCOMMAND, SC_RESTORE, 0);
                return 1;
            }
            if (lparam == WM_RBUTTONUP) {
                MainTrayMenu.ShowAtCursor();
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}
