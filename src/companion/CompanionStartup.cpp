#include "companion/CompanionStartup.h"

#include <chrono>

#include "common/CompanionLink.h"
#include "common/Settings.h"
#include "common/SettingsWriteFailure.h"
#include "common/TerminateSelf.h"
#include "common/WindowSearch.h"
#include "companion/SettingsWindow.h"
#include "framework/Toolkit.h"
#include "framework/UiTaskQueue.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/RuntimeFolder.h"
#include "platform/win/User.h"

SkinWindow CommandWindow;

namespace {

constexpr char kCompanionSemaphore[] = "tempaerst";
// Tool window (no taskbar button), no caption buttons, not centred.
constexpr std::int32_t kCommandWindowStyle = kWindowToolWindow;

}  // namespace

CompanionActions& GetCompanionActions() {
    static CompanionActions actions;
    return actions;
}

bool AcquireCompanionInstance() {
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = nullptr;
    security.bInheritHandle = TRUE;
    // Never closed or released: the kernel gives the count back when the process ends.
    HANDLE instance = CreateSemaphoreA(&security, 1, 1, kCompanionSemaphore);
    if (!instance) {
        const orvo::kernel::RuntimeProblem& problem = orvo::kernel::LastRuntimeProblem();
        OrvoLog("startup", "the companion's single-instance lock cannot be made in %s (fault %d%s%s)",
                problem.path.c_str(), static_cast<int>(problem.fault), problem.error ? ", " : "",
                problem.ErrorText().c_str());
        return false;
    }
    return WaitForSingleObject(instance, 0) == WAIT_OBJECT_0;
}

void RequireMainWindow() {
    if (!FindWindowByTitlePart(kMainWindowTitlePart, kMainWindowClass)) TerminateSelf(0);
}

void CreateIpcWindow() {
    if (CommandWindow.Hwnd()) return;
    SkinWindowOptions options;
    options.title_text = NewWideText(kCommandWindowTitle);
    options.style = kCommandWindowStyle;
    options.caption_drag = false;
    options.class_name = NewWideText(kCommandWindowClass);
    // Created hidden; nothing ever shows it. Without it every command would be lost while the
    // companion holds its lock, so it says so and ends (the main program's next command starts it
    // again, or tells the user).
    if (!CommandWindow.Create(options)) {
        OrvoLog("startup", "the companion's command window cannot be made; the companion ends");
        TerminateSelf(1);
    }
    CommandWindow.SetHandlers(std::nullopt, OnIpcMessage, std::nullopt);
    // Fetch threads hand their results to this thread.
    (void)UiTaskQueue::Attach();
    // A settings change of the companion's windows that cannot be written is told once, in a box of
    // this thread (the tray icon is the main program's). The settings window made the change (no other
    // window of the companion writes the file): the box is its own, above it until answered; with the
    // window closed meanwhile it has no owner.
    SetSettingsWriteFailureNotice([](const SettingsWriteFailure& failure) {
        UiTaskQueue::Post([failure] {
            HWND owner = SettingsWindow.Hwnd();
            if (owner && !IsWindow(owner)) owner = nullptr;
            MessageBoxA(owner, orvo::cp::Utf8ToAnsi(SettingsWriteFailureText(failure)).c_str(),
                        orvo::cp::Utf8ToAnsi(SettingsWriteFailureTitle()).c_str(), MB_OK);
        });
    });
    RunMessageLoop();
}

void CompanionStartup() {
    if (!AcquireCompanionInstance()) TerminateSelf(0);
    RequireMainWindow();
    CreateIpcWindow();
}

void EndCompanion() {
    // One short last wait (the main program gives this process 3 s to end after its exit command);
    // nothing else is saved or waited for.
    WriteKeptSettings(std::chrono::milliseconds(1000));
    TerminateSelf(0);
}

void RequestCompanionEnd() {
    UiTaskQueue::Post([] { EndCompanion(); });
}

std::int32_t OnIpcMessage(HWND, UINT message, WPARAM wparam, LPARAM, LRESULT*) {
    if (message == WM_DESTROY) EndCompanion();
    if (message != CompanionCommandMessage) return 0;
    // Codes are 32-bit: a wider wParam names no code (and must not match one once cut).
    if (wparam > 0xFFFFFFFFu) return 1;
    const CompanionActions& actions = GetCompanionActions();
    auto run = [](const auto& action, auto... arguments) {
        if (action) action(arguments...);
    };
    switch (static_cast<CompanionCommand>(wparam)) {
        case CompanionCommand::FetchArtistPicture:
            run(actions.OpenSearchWindow, 3);
            break;
        case CompanionCommand::FetchLyrics:
            run(actions.OpenSearchWindow, 2);
            break;
        case CompanionCommand::OpenAbout:
            run(actions.OpenAboutWindow);
            break;
        case CompanionCommand::OpenLyricsSearch:
            run(actions.OpenSearchWindow, 1);
            break;
        case CompanionCommand::OpenSettings:
            run(actions.OpenSettingsWindow);
            break;
        case CompanionCommand::OpenTheme:
            run(actions.OpenThemeWindow);
            break;
    }
    return 1;
}
