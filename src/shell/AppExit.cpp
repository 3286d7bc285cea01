#include "shell/AppExit.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Process.h"
#include "platform/win/User.h"
#include "shell/ShellGlobals.h"
#include "shell/TaskbarButton.h"
#include "shell/TrayIcon.h"
#include "common/CompanionLink.h"
#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "common/TerminateSelf.h"
#include "common/WindowSearch.h"

namespace {

// How long (real time, ms) the companion has to end after its exit command was posted.
constexpr DWORD kCompanionEndWaitMs = 3000;
// The last wait (real time) for settings changes kept while another process held the file.
constexpr std::chrono::milliseconds kKeptSettingsWait{1000};

// Posts the exit command to the companion's command window; false when there is none or the post
// failed (its queue full: stopped or hung).
bool PostExitToCompanion() {
    HWND companion = FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass);
    if (!companion) return false;
    if (PostMessageA(companion, WM_DESTROY, 0, 0)) return true;
    OrvoLog("exit", "the exit command did not reach the companion (error %u)", static_cast<unsigned>(GetLastError()));
    return false;
}

// The companion this process started must not outlive it (it would keep its lock and be taken for
// the next start's): one that is still there kCompanionEndWaitMs after its exit command, or that
// could not be given the command, is ended here.
void EndStartedCompanion(bool command_posted) {
    if (!CompanionProcess) return;
    if (WaitForSingleObject(CompanionProcess, command_posted ? kCompanionEndWaitMs : 0) == WAIT_OBJECT_0) return;
    const bool ended = TerminateProcess(CompanionProcess, 1) != FALSE;
    if (command_posted) {
        OrvoLog("exit", "the companion did not end within %u ms of its exit command: %s",
                static_cast<unsigned>(kCompanionEndWaitMs), ended ? "ended it" : "cannot end it");
    } else {
        OrvoLog("exit", "the companion could not be given its exit command: %s", ended ? "ended it" : "cannot end it");
    }
}

// The final stop: a playing channel is silenced, stopped and freed and the audio library freed (a
// paused or stopped one is left alone); the song database closed, the main window destroyed, the
// process ended with 0.
[[noreturn]] void FinalStop() {
    // A channel handle of 0 is never active: the library need not be bound to say so.
    if (ChannelHandle != 0 && MainAudioEngine.IsActive(ChannelHandle) == BASS_ACTIVE_PLAYING) {
        MainAudioEngine.SetVolume(ChannelHandle, 0);
        MainAudioEngine.Stop(ChannelHandle);
        MainAudioEngine.FreeChannel(ChannelHandle);
        MainAudioEngine.Free();
    }
    SongDatabase.Close();
    MainWindow.Destroy();
    TerminateSelf(0);
}

}  // namespace

void ExitApplication() {
    // The exit destroys the main window, whose WM_DESTROY leads here again: everything is saved by
    // then, so the inner call only ends the process.
    static bool s_exiting = false;
    if (s_exiting) TerminateSelf(0);
    s_exiting = true;
    MainTrayIcon.Delete();
    // What the user sees ends before anything is waited for (the settings file's lock, a companion
    // that does not end): the dock shows no progress and the window goes.
    MainTaskbarButton.SetProgressState(TBPF_NOPROGRESS);
    if (MainWindowHandle) ShowWindow(MainWindowHandle, SW_HIDE);
    const bool command_posted = PostExitToCompanion();
    using namespace orvo::settings;
    WriteSetting(kPlayer, kPlayMode, SettingFromInt(static_cast<std::int32_t>(PlayerState.mode)));
    WriteSetting(kPlayer, kVoice, SettingFromInt(CurrentVolume));
    WriteSetting(kPlayer, kVersion, TitleTexts[3]);
    WriteSetting(kSetting, kMui, SettingFromInt(PlayerState.mui));
    WriteSetting(kPlayer, kBkgColor, BkgColorText);
    WriteKeptSettings(kKeptSettingsWait);
    // After the settings: the companion ends meanwhile.
    EndStartedCompanion(command_posted);
    FinalStop();
}
