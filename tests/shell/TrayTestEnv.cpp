/*
 * Sets up the tray and taskbar tests once per process: the headless display, a manual clock, a
 * temporary program folder holding the built skin and a link to the audio library under lib, and
 * the started toolkit. Windows made by CreateRecordingWindow append what they receive to one
 * shared list, and TakeReceived pumps the queue and hands that list over. SetRecordingWindowIcon
 * sets what those windows answer to WM_GETICON. The folder name carries the process id, so
 * concurrent test processes never share it, and it is removed at exit.
 */
#include "TrayTestEnv.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "framework/Toolkit.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace orvo::test {
namespace {

std::vector<Received> s_received;
HICON s_small_icon = nullptr;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Only messages from WM_USER up, and WM_COMMAND, are kept, so ordinary window traffic does not
    // show up in what the tests compare.
    if (msg >= WM_USER || msg == WM_COMMAND) s_received.push_back({msg, wp, lp});
    if (msg == WM_GETICON) return reinterpret_cast<LRESULT>(s_small_icon);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

std::string ProgramFolder() {
    return (std::filesystem::temp_directory_path() / ("orvo-tray-" + std::to_string(getpid()))).string();
}

}  // namespace

void StartTrayTests() {
    // The lambda runs on the first call only, so later calls neither copy the skin again nor
    // register a second exit handler.
    static const bool started = [] {
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseManual();
        const std::filesystem::path folder = ProgramFolder();
        std::filesystem::create_directories(folder / "Bin" / "res");
        std::filesystem::copy_file(ORVO_BINARY_DIR "/bin/Bin/res/index.skn", folder / "Bin" / "res" / "index.skn",
                                   std::filesystem::copy_options::overwrite_existing);
        // The recording stand-in of the audio library, for the volume actions of the tray menu.
        std::filesystem::create_directories(folder / "lib");
        std::error_code exists;
        // Errors go into the error code instead of throwing, so an existing link does not stop the
        // set-up.
        std::filesystem::create_symlink(FAKE_BASS_PATH, folder / "lib" / "bass.so", exists);
        orvo::path::SetProgramFolder(folder.string());
        ToolkitStartup();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ProgramFolder(), ignored);
        });
        return true;
    }();
    (void)started;
}

orvo::testing::StandInDesktop& TrayDesktop() {
    static orvo::testing::StandInDesktop desktop;
    // The result of the first Start is kept, so a desktop that failed to start is not retried and
    // every later call aborts.
    static const bool started = desktop.Start();
    if (!started) std::abort();
    return desktop;
}

HWND CreateRecordingWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"TrayTest.Window";
    RegisterClassExW(&wc);
    // Each new window starts with an empty record and drops whatever an earlier window left
    // behind.
    s_received.clear();
    return CreateWindowExW(0, u"TrayTest.Window", u"tray test", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                           nullptr);
}

void SetRecordingWindowIcon(HICON small_icon) {
    s_small_icon = small_icon;
}

std::vector<Received> TakeReceived() {
    orvo::testing::PumpMessages();
    std::vector<Received> out;
    // The swap leaves the shared list empty, so each recorded message is returned by one call
    // only.
    out.swap(s_received);
    return out;
}

std::string TrayItemName() {
    return "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
}

}  // namespace orvo::test
