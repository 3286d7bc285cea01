#include "shell/AppExit.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "common/CompanionLink.h"
#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "common/TerminateSelf.h"
#include "common/WindowSearch.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/UiTaskQueue.h"
#include "library/SongImport.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Process.h"
#include "platform/win/User.h"
#include "shell/CompanionStarter.h"
#include "shell/ShellGlobals.h"
#include "shell/TaskbarButton.h"
#include "shell/TrayIcon.h"

namespace {

// How long (real time, ms) the companion has to end after its exit command was posted.
constexpr DWORD kCompanionEndWaitMs = 3000;
// The last wait (real time) for settings changes kept while another process held the file.
constexpr std::chrono::milliseconds kKeptSettingsWait{1000};

// Posts the exit command to the companion's command window; the process number of the companion
// that was given it, 0 when there is no window or the post failed (its queue full: stopped or hung).
DWORD PostExitToCompanion() {
    HWND companion = FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass);
    if (!companion) return 0;
    DWORD process = 0;
    GetWindowThreadProcessId(companion, &process);
    if (PostMessageA(companion, WM_DESTROY, 0, 0)) return process;
    OrvoLog("exit", "the exit command did not reach the companion (error %u)", static_cast<unsigned>(GetLastError()));
    return 0;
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
    // A running import stops reading its files: a long length measured from a slow disk would keep the
    // disk (and the song database) busy while the exit waits for the companion.
    CancelSongImport();
    MainTrayIcon.Delete();
    // What the user sees ends before anything is waited for (the settings file's lock, a companion
    // that does not end): the dock shows no progress and the window goes.
    MainTaskbarButton.SetProgressState(TBPF_NOPROGRESS);
    if (MainWindowHandle) ShowWindow(MainWindowHandle, SW_HIDE);
    // A start made while this exit waits must not take the window for a running player (it would show
    // it and end): without its title no search finds it, and that start waits for this process to end.
    if (MainWindowHandle) SetWindowTextA(MainWindowHandle, "");
    const DWORD commanded = PostExitToCompanion();
    using namespace orvo::settings;
    WriteSetting(kPlayer, kPlayMode, SettingFromInt(static_cast<std::int32_t>(PlayerState.mode)));
    WriteSetting(kPlayer, kVoice, SettingFromInt(CurrentVolume));
    WriteSetting(kPlayer, kVersion, TitleTexts[3]);
    WriteSetting(kSetting, kMui, SettingFromInt(PlayerState.mui));
    WriteSetting(kPlayer, kBkgColor, BkgColorText);
    WriteKeptSettings(kKeptSettingsWait);
    // After the settings: the companion ends meanwhile. None this process started outlives it (it
    // would keep its lock and be taken for the next start's): one still starting, or that could not
    // be given the command, is ended at once, the one given it after kCompanionEndWaitMs.
    MainCompanionStarter.EndAll(commanded, kCompanionEndWaitMs);
    FinalStop();
}

void RequestExitApplication() {
    UiTaskQueue::Post([] { ExitApplication(); });
}
