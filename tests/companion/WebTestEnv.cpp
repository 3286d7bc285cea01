/*
 * Builds one process-wide web test environment and the helpers that use it. WebProgramFolder makes
 * the headless display and a temporary program folder named by process id, with Album, Lrc and
 * Bin/config inside. It then starts the toolkit and attaches the UI task queue. The other helpers
 * call WebProgramFolder first, so set-up always precedes use, and the folder is deleted at static
 * destruction. MainWindowRecorder collects the wParam of message 521 in a mutex-guarded list that
 * Codes reads after pumping. LogCapture redirects the log to its own file while it lives, and
 * StandinServerTest shares one started server across a suite, reset before each test.
 */
#include "WebTestEnv.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "framework/Toolkit.h"
#include "framework/UiTaskQueue.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"

namespace orvo::test {
namespace {

std::mutex g_codes_mutex;
std::vector<WPARAM> g_codes;  // guarded by g_codes_mutex

// Message 521 is recorded and answered with 0 without reaching DefWindowProcW. Every other message
// gets the default handling.
LRESULT RecorderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == 521) {
        std::lock_guard lock(g_codes_mutex);
        g_codes.push_back(wp);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// The destructor runs at static destruction. It first gives the owner full rights on Lrc so
// remove_all can enter it, and it swallows errors through error_code so teardown never throws.
struct OwnedFolder {
    std::string path;
    ~OwnedFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path + "/Lrc", std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::string& WebProgramFolder() {
    // The function-local static makes the lambda run once per process, even when first reached
    // from several tests.
    static const OwnedFolder folder = [] {
        orvo::testing::UseHeadlessDisplay();
        const auto path = std::filesystem::temp_directory_path() / ("orvo-web-" + std::to_string(::getpid()));
        // A folder left at the same path is wiped, so every run starts empty.
        std::filesystem::remove_all(path);
        for (const char* sub : {"Album", "Lrc", "Bin/config"}) std::filesystem::create_directories(path / sub);
        orvo::path::SetProgramFolder(path.string());
        ToolkitStartup();
        (void)UiTaskQueue::Attach();
        return OwnedFolder{path.string()};
    }();
    return folder.path;
}

void WriteServiceSettings(const std::string& index, const std::string& picture, const std::string& site) {
    // trunc replaces the whole file on each call, and binary mode keeps the CRLF line ends byte
    // for byte.
    std::ofstream ini(WebProgramFolder() + "/Bin/config/Setting.ini", std::ios::binary | std::ios::trunc);
    ini << "[Player]\r\npath=\r\n[Services]\r\nLyricsIndex=" << index << "\r\nArtistPicture=" << picture
        << "\r\nLyricsSite=" << site << "\r\n";
}

void EmptyCacheFolders() {
    for (const char* sub : {"/Album", "/Lrc"}) {
        const std::string folder = WebProgramFolder() + sub;
        std::error_code ignored;
        // Permissions are restored before listing so the entries can be reached. Unlike the
        // destructor, a failed removal here throws and fails the test.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
        for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
    }
}

std::string FileBytes(const std::string& ansi_path) {
    const std::optional<std::string> bytes = orvo::file::ReadWholeFile(ansi_path);
    return bytes ? *bytes : std::string("<missing>");
}

MainWindowRecorder::MainWindowRecorder() {
    WebProgramFolder();
    // The class is registered once per process, because a second registration under the same name
    // would fail.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = RecorderProc;
        wc.lpszClassName = u"windowsorvo.win";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    {
        // Clearing here keeps codes recorded for an earlier recorder out of this one's list.
        std::lock_guard lock(g_codes_mutex);
        g_codes.clear();
    }
    window_ =
        CreateWindowExW(0, u"windowsorvo.win", u"Orvo player", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

MainWindowRecorder::~MainWindowRecorder() {
    if (window_ != nullptr) DestroyWindow(window_);
}

std::vector<WPARAM> MainWindowRecorder::Codes() {
    // Pumping first dispatches notifications already posted to this thread, so they show up in the
    // returned copy.
    PumpMessagesOnce();
    std::lock_guard lock(g_codes_mutex);
    return g_codes;
}

LogCapture::LogCapture() : path_(WebProgramFolder() + "/diagnostics.log") {
    // Removing the old file leaves LinesWith only the lines written during this capture.
    std::filesystem::remove(path_);
    orvo::SetLogTarget(path_);
}

LogCapture::~LogCapture() {
    orvo::SetLogTarget("");
}

std::vector<std::string> LogCapture::LinesWith(const std::vector<std::string>& parts) const {
    std::vector<std::string> found;
    std::ifstream log(path_);
    for (std::string line; std::getline(log, line);) {
        bool all = true;
        // A line is kept only when every part occurs in it, so an empty parts list returns every
        // line.
        for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
        if (all) found.push_back(line);
    }
    return found;
}

StandinServer* StandinServerTest::server_ = nullptr;

void StandinServerTest::SetUpTestSuite() {
    WebProgramFolder();
    server_ = new StandinServer();
    ASSERT_TRUE(server_->Start());
}

void StandinServerTest::TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
}

void StandinServerTest::SetUp() {
    ASSERT_TRUE(server_->Reset());
}

void PumpMessagesOnce() {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The short sleep keeps PumpUntil's loop from spinning at full speed between empty queues.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace orvo::test
