#include "tests/platform/shell/ShellTestEnv.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/kernel/Clock.h"
#include "platform/testing/WaitUntil.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace orvo::shelltest {
namespace {

// Created by the environment's SetUp and deleted in its TearDown, so Desktop() may only be used
// while tests run.
orvo::testing::StandInDesktop* s_desktop = nullptr;

class DesktopEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        s_desktop = new orvo::testing::StandInDesktop();
        ASSERT_TRUE(s_desktop->Start()) << "dbus-daemon did not start";
    }
    void TearDown() override {
        orvo::testing::ResetShellServices();
        delete s_desktop;
        s_desktop = nullptr;
    }
};

// Registering during static initialisation makes gtest run this environment around all tests
// without main naming it, and gtest takes ownership of the object.
[[maybe_unused]] ::testing::Environment* const s_env = ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

// Any window procedure is enough: the tests read the queue through PeekMessageW and never dispatch
// messages.
LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

orvo::testing::StandInDesktop& Desktop() {
    return *s_desktop;
}

void ShellTest::SetUp() {
    ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
    orvo::clock::UseManual(1000);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"ShellTest.Window";
    // From the second test on, the class already exists, so this registration fails; its result is
    // ignored and CreateWindowExW uses the class registered first.
    RegisterClassExW(&wc);
    m_window = CreateWindowExW(0, u"ShellTest.Window", u"shell test", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
    Desktop().Reset();
    orvo::testing::ResetShellServices();
    // Drains whatever an earlier test left in the queue, so the test's own TakePosted calls see
    // only its messages.
    TakePosted();
    const char* path = std::getenv("PATH");
    // The PATH at the test's start. AddProgram prepends to it and TearDown puts it back; an unset
    // PATH is saved as an empty string.
    m_old_path = path ? path : "";
}

void ShellTest::TearDown() {
    orvo::testing::ResetShellServices();
    // Runs before the desktop reset, so the layer has heard of the server's end before the next
    // test starts a new one.
    EXPECT_TRUE(StopNotificationServer());
    Desktop().Reset();
    if (m_window) DestroyWindow(m_window);
    ::setenv("PATH", m_old_path.c_str(), 1);
    if (!m_folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
}

bool ShellTest::StopNotificationServer() {
    // Read before the stop, because afterwards the owner is expected to differ from this value.
    const std::optional<std::string> known = orvo::testing::NotificationServerOwner();
    Desktop().StopNotifications();
    // Nothing was known to serve notifications, so there is no end to wait for, and the call
    // counts as success.
    if (!known || known->empty()) return true;
    return orvo::testing::WaitUntil([&] { return orvo::testing::NotificationServerOwner() != known; });
}

std::vector<Posted> ShellTest::TakePosted() {
    std::vector<Posted> out;
    MSG msg;
    while (PeekMessageW(&msg, m_window, 0, 0, PM_REMOVE)) {
        // Only messages at or above WM_USER are kept, which leaves out the system messages the
        // window receives.
        if (msg.message >= WM_USER) out.push_back({msg.message, msg.wParam, msg.lParam});
    }
    return out;
}

std::string ShellTest::TempFolder() {
    // Created on first use, once per test. mkdtemp replaces the XXXXXX in the buffer itself, so
    // the buffer then holds the created name.
    if (m_folder.empty()) {
        char folder[] = "/tmp/orvo-shell-XXXXXX";
        m_folder = ::mkdtemp(folder) ? folder : "/tmp";
    }
    return m_folder;
}

// Each call prepends the one bin folder to the saved PATH rather than to the current one, so
// repeated calls do not stack copies. A second program with the same name overwrites the first.
void ShellTest::AddProgram(const std::string& name, const std::string& script) {
    const std::string bin = TempFolder() + "/bin";
    std::filesystem::create_directories(bin);
    const std::string path = bin + "/" + name;
    {
        std::ofstream out(path);
        out << "#!/bin/sh\n" << script;
    }
    ::chmod(path.c_str(), 0755);
    ::setenv("PATH", (bin + ":" + m_old_path).c_str(), 1);
}

std::string WaitForFile(const std::string& path, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        if (!text.str().empty() || std::chrono::steady_clock::now() > end) return text.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace orvo::shelltest
