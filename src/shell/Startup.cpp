#include "shell/Startup.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "common/CompanionLink.h"
#include "common/FolderPaths.h"
#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "common/TerminateSelf.h"
#include "common/WindowSearch.h"
#include "engine/PlaybackState.h"
#include "framework/SkinResources.h"
#include "framework/Toolkit.h"
#include "framework/UiTaskQueue.h"
#include "library/SongDatabase.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/RuntimeFolder.h"
#include "platform/kernel/Threads.h"
#include "platform/win/User.h"
#include "shell/AppExit.h"
#include "shell/CompanionStarter.h"
#include "shell/GroupLoading.h"
#include "shell/MainWindow.h"
#include "shell/Playback.h"
#include "shell/ShellGlobals.h"
#include "shell/SongDatabaseProblem.h"
#include "shell/StartupWiring.h"
#include "shell/TaskbarButton.h"
#include "shell/TrayIcon.h"

namespace {

constexpr char kInstanceSemaphore[] = "tempwinorvo";
// A second start waits this long (ms, real time) for the running instance: for its main window while
// it is still starting, or for its end while it exits (its window gone: the exit writes the settings
// and gives the companion 3 s, longer when the disk is slow). It looks every kRunningInstanceStepMs,
// and asks who holds the instance names every kHolderLookSteps looks.
constexpr auto kRunningInstanceWait = std::chrono::milliseconds(60000);
constexpr DWORD kRunningInstanceStepMs = 100;
constexpr int kHolderLookSteps = 10;
// How long (ms, real time) the start-up gives the companion to make its window.
constexpr DWORD kCompanionIdleWaitMs = 1000;

struct RequiredFile {
    const char* name;
    const char* message;  // UTF-8
};
constexpr std::array<RequiredFile, 3> kRequiredFiles = {{
    {"\\Player.exe", "无法加载PlayeR.exe文件，本程序依赖它才能运行，请尝试重新安装！"},
    {"\\lib\\SQLibrary.dll", "无法加载SQLibrary.dll，本程序依赖它才能运行，请尝试重新安装！"},
    {"\\BIN\\res\\index.skn", "无法加载index.skn皮肤文件，本程序依赖它才能运行，请尝试重新安装！"},
}};
constexpr char kDamagedSkinMessage[] = "index.skn皮肤文件已损坏，本程序依赖它才能运行，请尝试重新安装！";
constexpr char kSongDatabaseMessage[] = "无法打开歌曲数据库文件，本程序依赖它才能运行！";
constexpr char kMainWindowMessage[] = "无法创建主窗口，本程序依赖它才能运行！";
constexpr char kNamesHeldMessage[] = "另一个程序占用了本程序的单实例标识，本程序无法启动。请关闭该程序后再试！";
constexpr char kInstanceStuckMessage[] =
    "本程序已在运行，但一分钟内既没有显示窗口也没有退出，本次启动已取消。请稍后再试！";
constexpr std::array<const char*, 7> kInstallationFolders = {"\\BIN",         "\\Lrc",       "\\Album",   "\\My Music",
                                                             "\\BIN\\config", "\\BIN\\List", "\\BIN\\res"};

std::string ErrorCaption() {
    return orvo::cp::Utf8ToAnsi("错误!");
}

enum class RunningInstance {
    kShown,     // its main window was found
    kEnded,     // it ended (it was exiting): this start holds the instance count now
    kNoPlayer,  // a process that runs another program holds the instance names
    kUnseen,    // neither within kRunningInstanceWait
};

// The file name of a program path ("/opt/Orvo/OrvoPlayer" gives "OrvoPlayer").
std::string ProgramName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Whether the process runs a player: a program of our own name, from any installation, an updated
// file too. A process that cannot be looked at is taken for one (it is waited for, within the bound).
bool RunsAPlayer(DWORD pid, std::string& program) {
    const std::optional<std::string> own = orvo::process::ProgramPathOf(static_cast<DWORD>(::getpid()));
    const std::optional<std::string> theirs = orvo::process::ProgramPathOf(pid);
    if (!own || !theirs) return true;
    program = *theirs;
    return ProgramName(*own) == ProgramName(*theirs);
}

// Waits for the running instance's main window (it may still be starting) or for the instance count
// (an exiting instance's window has given up its title, so no search finds it), whichever comes first;
// a holder of the instance names that runs no player is not waited for. `holder` and `program` name
// it (0 and empty when unknown).
RunningInstance AwaitRunningInstance(HANDLE instance, HWND& window, DWORD& holder, std::string& program) {
    const auto end = std::chrono::steady_clock::now() + kRunningInstanceWait;
    bool ending_logged = false;
    for (int step = 0;; ++step) {
        window = FindWindowByTitlePart(kMainWindowTitlePart, kMainWindowClass);
        if (window) return RunningInstance::kShown;
        if (step % kHolderLookSteps == 0) {
            if (const std::optional<DWORD> pid = orvo::kernel::NamedSemaphoreHolder(instance)) {
                holder = *pid;
                if (!RunsAPlayer(holder, program)) return RunningInstance::kNoPlayer;
            }
        }
        if (WaitForSingleObject(instance, kRunningInstanceStepMs) == WAIT_OBJECT_0) return RunningInstance::kEnded;
        if (std::chrono::steady_clock::now() >= end) return RunningInstance::kUnseen;
        if (!ending_logged) {
            ending_logged = true;
            OrvoLog("startup",
                    "another instance (process %u) runs without a main window (starting or ending): waiting up to "
                    "%lld ms for it",
                    static_cast<unsigned>(holder), static_cast<long long>(kRunningInstanceWait.count()));
        }
    }
}

void BringRunningInstanceForward(HWND window) {
    ShowWindow(window, SW_SHOW);
    if (HWND again = FindWindowByTitlePart(kMainWindowTitlePart, kMainWindowClass)) {
        SendMessageW(again, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
}

// Why a lock was not had: another process kept it past the bound (UTF-8).
std::string HeldTooLong() {
    return "它被另一个进程占用超过 " + std::to_string(orvo::kernel::kRuntimeLockBound.count() / 1000) + " 秒。";
}

// Why the runtime folder or its lock file cannot be used, in the user's words (UTF-8).
std::string DescribeRuntimeProblem(const orvo::kernel::RuntimeProblem& problem) {
    using orvo::kernel::RuntimeFault;
    const std::string error = problem.ErrorText();
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", problem.mode);
    switch (problem.fault) {
        case RuntimeFault::kOwnedByAnotherUser:
            return "它属于另一个用户（用户号 " + std::to_string(problem.owner) + "）。";
        case RuntimeFault::kNotAFolder:
            return "它不是文件夹。";
        case RuntimeFault::kCannotMake:
            return "无法创建它：" + error;
        case RuntimeFault::kModeNotSet:
            return std::string("它的权限是 ") + mode + "，无法改为 700：" + error;
        case RuntimeFault::kLockUnusable:
            return "无法使用它：" + error;
        case RuntimeFault::kLockHeld:
            return HeldTooLong();
        case RuntimeFault::kNone:
            break;
    }
    return "错误 " + std::to_string(GetLastError());
}

// The box of a start that cannot go on: the message, then the file it is about and why, when known
// (UTF-8, the file native).
void ShowStartFailure(const char* message, const std::string& native = {}, const std::string& why = {}) {
    std::string text = message;
    for (const std::string* line : {&native, &why}) {
        if (!line->empty()) text += "\n" + *line;
    }
    MessageBoxA(nullptr, orvo::cp::Utf8ToAnsi(text).c_str(), ErrorCaption().c_str(), MB_OK);
}

// The box of a start-up lock that cannot be had: what failed, the path tried and why (UTF-8).
void ShowLockFailure(const std::string& what, const std::string& where, const std::string& why) {
    const std::string text = orvo::cp::Utf8ToAnsi(what + "\n" + where + "\n" + why);
    MessageBoxA(nullptr, text.c_str(), ErrorCaption().c_str(), MB_OK);
}

void ReportLockFailure() {
    const orvo::kernel::RuntimeProblem& problem = orvo::kernel::LastRuntimeProblem();
    const std::string where = problem.path.empty() ? std::string("(none)") : problem.path;
    const std::string why = DescribeRuntimeProblem(problem);
    OrvoLog("startup", "the single-instance lock cannot be made: %s: %s", where.c_str(), why.c_str());
    ShowLockFailure("无法完成单实例检查：运行时文件夹不可用。", where, why);
}

// The settings file stayed locked by another process (a stuck writer) past the bound.
void ReportSettingsLockHeld() {
    const std::string where = orvo::path::ToNativePath(SettingsFilePath());
    OrvoLog("startup", "the settings file %s stayed locked by another process for more than %lld ms", where.c_str(),
            static_cast<long long>(orvo::kernel::kRuntimeLockBound.count()));
    ShowLockFailure("无法完成启动：设置文件不可用。", where, HeldTooLong());
}

}  // namespace

bool CheckInstallation() {
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = nullptr;
    security.bInheritHandle = TRUE;
    // Held for the life of the process; the kernel gives the count back when it ends.
    HANDLE instance = CreateSemaphoreA(&security, 1, 1, kInstanceSemaphore);
    if (!instance) {
        ReportLockFailure();
        return false;
    }
    if (WaitForSingleObject(instance, 0) != WAIT_OBJECT_0) {
        HWND running = nullptr;
        DWORD holder = 0;
        std::string program;
        switch (AwaitRunningInstance(instance, running, holder, program)) {
            case RunningInstance::kShown:
                BringRunningInstanceForward(running);
                return false;
            case RunningInstance::kEnded:
                OrvoLog("startup", "the running instance ended while this start waited for it: this one goes on");
                break;
            case RunningInstance::kNoPlayer:
                OrvoLog("startup", "the instance names are held by process %u, which runs %s and is no player",
                        static_cast<unsigned>(holder), program.c_str());
                ShowStartFailure(kNamesHeldMessage, program, "进程号 " + std::to_string(holder));
                return false;
            case RunningInstance::kUnseen:
                OrvoLog("startup", "another instance runs, but neither its main window nor its end came within %lld ms",
                        static_cast<long long>(kRunningInstanceWait.count()));
                ShowStartFailure(kInstanceStuckMessage);
                return false;
        }
    }
    return CheckRequiredFilesAndFolders();
}

bool CheckRequiredFilesAndFolders() {
    const std::string folder = orvo::path::ProgramFolder();
    for (const RequiredFile& file : kRequiredFiles) {
        const std::string path = folder + file.name;
        if (PathFileExistsA(path.c_str())) continue;
        // The name this installation has for it (a missing "x.dll" is "x.so" here).
        std::string native = orvo::path::ToNativePath(path);
        const size_t name_at = native.rfind('/') + 1;
        native = native.substr(0, name_at) + orvo::path::MapInstallName(native.substr(name_at));
        OrvoLog("startup", "the installation lacks %s", native.c_str());
        ShowStartFailure(file.message, native);
        return false;
    }
    // The toolkit's start-up has read the archive and logged what is wrong with it.
    if (SkinResources.archiveState == SkinArchiveState::kDamaged) {
        ShowStartFailure(kDamagedSkinMessage, orvo::path::ToNativePath(SkinArchivePath()));
        return false;
    }
    for (const char* name : kInstallationFolders) {
        const std::string path = folder + name;
        if (!IsDirectory(path)) MakeFolderPath(path + "\\");
    }
    return true;
}

void AppStartup() {
    if (!PathFileExistsA(SettingsFilePath().c_str())) {
        // The folder first, or a fresh installation would lose its defaults.
        MakeFolderPath(orvo::path::ProgramFolder() + "\\Bin\\config\\");
    }
    // A file that lacks keys (cut short, or written by hand) would read them as empty: volume 0.
    if (!CompleteDefaultSettings()) {
        ReportSettingsLockHeld();
        TerminateSelf(0);
    }
    if (!CheckInstallation()) TerminateSelf(0);
    // Nothing has started yet; the box has said why.
    if (!LaunchPlayer()) TerminateSelf(0);
    RunMessageLoop();
    ExitApplication();
}

namespace {

// The main window's settings, its background file and the window with its controls. False when
// the window is not made.
bool MakeMainWindow() {
    using namespace orvo::settings;
    BkgColorText = ReadSetting(kPlayer, kBkgColor);
    // A volume outside 0-100 is taken as the nearer end.
    CurrentVolume = std::clamp(SettingToInt(ReadSetting(kPlayer, kVoice)), 0, 100);
    PlayerState.mode = static_cast<PlayMode>(SettingToInt(ReadSetting(kPlayer, kPlayMode)));
    PlayerState.mui = SettingToInt(ReadSetting(kSetting, kMui));
    const std::string background = MainBackgroundPath();
    if (!PathFileExistsA(background.c_str())) {
        const orvo::Bytes bytes = GetSkinFile("\\skn\\by.jpg");
        if (!orvo::file::WriteWholeFile(background,
                                        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
            OrvoLog("startup", "cannot write %s (error %u)", orvo::path::ToNativePath(background).c_str(),
                    static_cast<unsigned>(GetLastError()));
        }
    }
    return CreateMainWindowControls();
}

}  // namespace

bool BuildMainWindow() {
    TitleTexts[1] = " - Orvo player";
    TitleTexts[2] = "Orvo player";
    TitleTexts[3] = "4.0";
    // Opening the keyed song database is mostly the key's derivation (tens of milliseconds); the
    // window and its controls, which never read the database, are made meanwhile on this thread and
    // shown once the database is open.
    orvo::library::SongDatabaseOpening database;
    std::thread opening([&database] { database = orvo::library::OpenSongDatabase(); });
    const bool window_made = MakeMainWindow();
    opening.join();
    // Every group, list and import reads or writes it: the program does not run without it, and an
    // empty library in its place would look like a lost one. The open has logged why. The window,
    // if made, is never shown and ends with the process; the file is not touched.
    if (!database.opened || database.fault != orvo::library::SongDatabaseFault::kNone) {
        ShowStartFailure(kSongDatabaseMessage, orvo::path::ToNativePath(orvo::library::SongDatabasePath()),
                         SongDatabaseProblemText(database));
        return false;
    }
    // A control that was not made has its log line and the rest of the window works; a missing
    // window leaves the program nothing to show.
    if (!window_made) {
        ShowStartFailure(kMainWindowMessage);
        return false;
    }
    ShowMainWindow();
    return true;
}

namespace {

// A command that found no companion (it did not start, its lock was held, it ended, or it is still
// starting): the one starter waits for the copy that is starting, or starts one, on a worker. One
// that found it waits behind the commands still waiting there.
bool HandleCompanionCommand(CompanionCommand code, bool window_found) {
    if (window_found) return MainCompanionStarter.JoinWait(code);
    MainCompanionStarter.Deliver(code);
    return true;
}

}  // namespace

bool StartCompanion() {
    return MainCompanionStarter.Start(kCompanionIdleWaitMs);
}

bool LaunchPlayer() {
    // Workers hand their results to this thread from now on.
    if (!UiTaskQueue::IsUiThread() && !UiTaskQueue::Attach()) OrvoLog("startup", "no UI task queue");
    if (!BuildMainWindow()) return false;
    GroupLoadThread = StartThread(LoadGroupsThread, nullptr);
    InitAudio();
    MainTrayIcon.Add(MainWindowHandle, GetSkinFile("\\icons\\icon_32.ico"), TitleTexts[2]);
    MainTaskbarButton.Init(MainWindowHandle);
    SetCompanionCommandHandler(HandleCompanionCommand);
    StartCompanion();
    return true;
}
