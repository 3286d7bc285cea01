/*
 * Connects MainTrayMenu to the player. Its window closes along with the popup menus when it loses
 * focus. Its items open companion dialogs, end the program, move through the queue, toggle playing
 * and set the volume.
 */
#include "shell/TrayMenuWiring.h"

#include "common/CompanionLink.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "platform/win/User.h"
#include "shell/AppExit.h"
#include "shell/Menus.h"
#include "shell/Playback.h"
#include "views/TrayMenu.h"

void SetUpTrayMenu() {
    MainTrayMenu.Build();
    MainTrayMenu.SetWindowHandler(&OnTrayMenuClose);
    MainTrayMenu.SetControlHandler(&OnTrayMenuItem);
}

std::int32_t OnTrayMenuClose(HWND /*hwnd*/, UINT message, WPARAM /*wparam*/, LPARAM /*lparam*/, LRESULT* /*result*/) {
    // Only a focus loss acts here; the menu handles every other message as usual.
    if (message != WM_KILLFOCUS) return 0;
    MainTrayMenu.Hide();
    HideAllPopupMenus();
    return 0;
}

std::int32_t OnTrayMenuItem(HWND /*host*/, ObjectHandle sender, std::int32_t event, std::int32_t, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t) {
    // A null sender names no control and is ignored.
    if (sender == 0) return 0;
    if (AsViewEvent(event) == ViewEvent::Click) {
        if (sender == MainTrayMenu.GetItemHandle(TrayMenuItem::DesktopLyrics)) MainTrayMenu.Hide();
        if (sender == MainTrayMenu.GetItemHandle(TrayMenuItem::LockDesktopLyrics)) MainTrayMenu.Hide();
        if (sender == MainTrayMenu.GetItemHandle(TrayMenuItem::Settings)) {
            MainTrayMenu.Hide();
            SendCompanionCommand(CompanionCommand::OpenSettings);
        }
        if (sender == MainTrayMenu.GetItemHandle(TrayMenuItem::About)) {
            MainTrayMenu.Hide();
            SendCompanionCommand(CompanionCommand::OpenAbout);
        }
        if (sender == MainTrayMenu.GetItemHandle(TrayMenuItem::Exit)) ExitApplication();
        // Previous and Next act only while QueueSongPlays is true; PlayPause toggles in every
        // case.
        if (sender == MainTrayMenu.TransportHandle(TrayTransport::Previous) && QueueSongPlays()) PlayPrevious(true);
        if (sender == MainTrayMenu.TransportHandle(TrayTransport::PlayPause)) ToggleResume();
        if (sender == MainTrayMenu.TransportHandle(TrayTransport::Next) && QueueSongPlays()) PlayNext(true);
        if (sender == MainTrayMenu.TransportHandle(TrayTransport::Mute)) {
            ApplyVolume(0);
            // Mute sets the volume to 0 and moves the slider to match.
            MainTrayMenu.SetVolume(0);
        }
        if (sender == MainTrayMenu.VolumeSliderHandle()) {
            ApplyVolume(MainTrayMenu.GetVolume());
            // After the slider's value is applied, the slider is set to CurrentVolume, so it shows
            // the volume the audio actually took.
            MainTrayMenu.SetVolume(CurrentVolume);
        }
    }
    // ValueChanged applies the volume while the slider is moving, without waiting for a click.
    if (AsViewEvent(event) == ViewEvent::ValueChanged && sender == MainTrayMenu.VolumeSliderHandle())
        ApplyVolume(MainTrayMenu.GetVolume());
    return 0;
}
