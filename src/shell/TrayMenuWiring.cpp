#include "shell/TrayMenuWiring.h"

#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "platform/win/User.h"
#include "shell/AppExit.h"
#include "shell/Menus.h"
#include "shell/Playback.h"
#include "common/CompanionLink.h"
#include "views/TrayMenu.h"

namespace {

// Previous and next act only for a song of the play queue, after a first song.
bool QueueSongPlays() {
    return CurrentIndex != 0 && PlayerState.source == kSourcePlayQueue;
}

void ApplySliderVolume() {
    CurrentVolume = MainTrayMenu.GetVolume();
    MainAudioEngine.SetVolume(ChannelHandle, CurrentVolume);
}

}  // namespace

void SetUpTrayMenu() {
    MainTrayMenu.Build();
    MainTrayMenu.SetItemHandler(&OnTrayMenuClose);
    MainTrayMenu.SetControlHandler(&OnTrayMenuItem);
}

std::int32_t OnTrayMenuClose(HWND /*hwnd*/, UINT message, WPARAM /*wparam*/, LPARAM /*lparam*/, LRESULT* /*result*/) {
    if (message != WM_KILLFOCUS) return 0;
    MainTrayMenu.Hide();
    for (PopupMenu& menu : MainMenus) menu.HideAll();
    return 0;
}

std::int32_t OnTrayMenuItem(HWND /*host*/, ObjectHandle sender, std::int32_t event, std::int32_t, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t) {
    if (sender == 0) return 0;
    if (event == kEventClick) {
        if (sender == MainTrayMenu.GetItemHandle(1)) MainTrayMenu.Hide();  // "开启桌面歌词"
        if (sender == MainTrayMenu.GetItemHandle(2)) MainTrayMenu.Hide();  // "锁定桌面歌词"
        if (sender == MainTrayMenu.GetItemHandle(4)) {                     // "选项设置"
            MainTrayMenu.Hide();
            SendCompanionCommand(CompanionCommand::OpenSettings);
        }
        if (sender == MainTrayMenu.GetItemHandle(6)) {  // "关于软件"
            MainTrayMenu.Hide();
            SendCompanionCommand(CompanionCommand::OpenAbout);
        }
        if (sender == MainTrayMenu.GetItemHandle(7)) ExitApplication();  // "退出"
        if (sender == MainTrayMenu.GetControlHandle(1, 1) && QueueSongPlays()) PlayPrevious(true);
        if (sender == MainTrayMenu.GetControlHandle(2, 1)) {
            if (MainAudioEngine.IsActive(ChannelHandle) == BASS_ACTIVE_PAUSED) {
                SetPlayState(kStatePlaying, false);
            } else {
                SetPlayState(kStatePaused);
            }
        }
        if (sender == MainTrayMenu.GetControlHandle(3, 1) && QueueSongPlays()) PlayNext(true);
        if (sender == MainTrayMenu.GetControlHandle(4, 1)) {  // mute
            CurrentVolume = 0;
            MainAudioEngine.SetVolume(ChannelHandle, 0);
            MainTrayMenu.SetVolume(0);
        }
        if (sender == MainTrayMenu.GetControlHandle(0, 0)) {
            ApplySliderVolume();
            MainTrayMenu.SetVolume(CurrentVolume);
        }
    }
    if (event == kEventValueChanged && sender == MainTrayMenu.GetControlHandle(0, 0)) ApplySliderVolume();
    return 0;
}
