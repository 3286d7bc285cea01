#include "shell/AppExit.h"

#include <cstdlib>
#include <string>

#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/Clock.h"
#include "platform/win/User.h"
#include "shell/ShellGlobals.h"
#include "shell/TrayIcon.h"
#include "shell/common/CompanionLink.h"
#include "shell/common/Settings.h"
#include "shell/common/SettingsTable.h"
#include "shell/common/TerminateSelf.h"
#include "shell/common/WindowSearch.h"

namespace {

constexpr int kFadeSteps = 20;
constexpr DWORD kFadeStepMs = 10;

bool s_fading = false;

void PumpPendingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Waits `ms` on the kernel clock (the manual clock advances with Sleep) while handling messages.
void WaitPumping(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
        PumpPendingMessages();
        if (GetTickCount64() >= end) return;
        Sleep(1);
    }
}

[[noreturn]] void FinalStop() {
    // A channel handle of 0 is never active: the library need not be bound to say so.
    if (ChannelHandle != 0 && MainAudioEngine.IsActive(ChannelHandle) == 1) {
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
    if (HWND companion = FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass)) {
        PostMessageA(companion, WM_DESTROY, 0, 0);
    }
    using namespace orvo::settings;
    WriteSetting(kPlayer, kPlayMode, SettingFromInt(PlayerState[2]));
    WriteSetting(kPlayer, kVoice, SettingFromInt(CurrentVolume));
    WriteSetting(kPlayer, kVersion, TitleTexts[3]);
    WriteSetting(kSetting, kMui, SettingFromInt(PlayerState[3]));
    WriteSetting(kPlayer, kBkgColor, BkgColorText);
    FinalStop();
}

void StopPlayback(int32_t mode) {
    if (mode == 1) FinalStop();
    if (mode != 2 || s_fading) return;
    s_fading = true;
    for (int step = 1; step <= kFadeSteps; ++step) {
        PumpPendingMessages();
        WaitPumping(kFadeStepMs);
        const double volume = CurrentVolume - (CurrentVolume / 20.0) * step;
        MainAudioEngine.SetVolume(ChannelHandle, static_cast<int>(volume));
    }
    s_fading = false;
}

bool FadeRunning() {
    return s_fading;
}
