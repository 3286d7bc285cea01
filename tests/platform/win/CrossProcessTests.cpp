// Windows of two processes: this test starts its own executable again as the peer (the test
// CrossProcess.Peer, which runs only with ORVO_WIN_PEER set).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "WinTestSupport.h"
#include "platform/kernel/CodePage.h"

extern char** environ;

namespace orvo::wintest {
namespace {

using namespace orvo::testing;

constexpr UINT kCommand = 521;  // the programs' message between them
constexpr UINT kReply = 522;
const char* const kShared = "Orvo.Test.SharedMessage";

// Added to the peer's title by the peer: a line break and Chinese text travel in the record too.
std::string RenamedSuffix() {
    return orvo::cp::Utf8ToAnsi(" renamed\n第二行");
}

HWND WaitForWindow(const char* title) {
    for (int i = 0; i < 500; ++i) {
        if (HWND h = FindWindowA(nullptr, title)) return h;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

// Waits (real time, at most a few seconds) for a message posted to this thread's windows.
bool WaitForMessage(UINT message, MSG* out) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == message) {
                *out = m;
                return true;
            }
            DispatchMessageW(&m);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(CrossProcess, Peer) {
    const char* title = std::getenv("ORVO_WIN_PEER");
    const char* parent_title = std::getenv("ORVO_WIN_PARENT");
    if (!title || !parent_title) GTEST_SKIP() << "runs as the peer of CrossProcess.PostedMessagesReachTheOtherProgram";
    ASSERT_TRUE(UseHeadlessDisplay());
    RegisterTestClasses();
    RegisterWindowMessageA("Orvo.Test.OnlyInThePeer");  // the shared number must not depend on order
    HWND hwnd = CreateWindowExW(0, u"Test.Plain", orvo::cp::AnsiToWide(title).c_str(), WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    MSG m;
    ASSERT_TRUE(WaitForMessage(kCommand, &m));
    EXPECT_EQ(m.hwnd, hwnd);
    SetWindowTextA(hwnd, (std::string(title) + RenamedSuffix()).c_str());
    HWND parent = FindWindowA("Test.Plain", parent_title);
    ASSERT_NE(parent, nullptr);
    EXPECT_TRUE(PostMessageA(parent, kReply, m.wParam + m.lParam, RegisterWindowMessageA(kShared)));
    // A second instance shows the first one's window.
    ASSERT_TRUE(WaitForMessage(kCommand + 2, &m));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    PostMessageA(parent, kReply + 2, IsWindowVisible(hwnd), 0);
    // The main program ends its companion by posting WM_DESTROY to its window.
    ASSERT_TRUE(WaitForMessage(WM_DESTROY, &m));
    DestroyWindow(hwnd);
}

TEST(CrossProcess, PostedMessagesReachTheOtherProgram) {
    ASSERT_TRUE(UseHeadlessDisplay());
    orvo::clock::UseReal();
    RegisterTestClasses();
    const std::string tag = std::to_string(::getpid());
    const std::string parent_title = "Orvo test parent " + tag;
    const std::string peer_title = "Orvo test peer " + tag;
    HWND self = CreateWindowExW(0, u"Test.Plain", orvo::cp::AnsiToWide(parent_title).c_str(), WS_POPUP, 0, 0, 10, 10,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(self, nullptr);
    const UINT shared = RegisterWindowMessageA(kShared);

    const std::string filter = "--gtest_filter=CrossProcess.Peer";
    std::vector<std::string> env_text = {"ORVO_WIN_PEER=" + peer_title, "ORVO_WIN_PARENT=" + parent_title};
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    std::vector<char*> argv = {exe.data(), const_cast<char*>(filter.c_str()), nullptr};
    pid_t child = 0;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&child, exe.c_str(), &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    ASSERT_EQ(spawned, 0);

    HWND peer = WaitForWindow(peer_title.c_str());
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(IsWindow(peer));
    DWORD pid = 0;
    GetWindowThreadProcessId(peer, &pid);
    EXPECT_EQ(pid, static_cast<DWORD>(child));
    char text[64];
    EXPECT_EQ(GetWindowTextA(peer, text, sizeof text), static_cast<int>(peer_title.size()));
    EXPECT_FALSE(PostMessageA(peer, WM_SETTEXT, 0, 0));  // pointers do not travel

    ASSERT_TRUE(PostMessageA(peer, kCommand, 30, 12));
    MSG reply;
    ASSERT_TRUE(WaitForMessage(kReply, &reply));
    EXPECT_EQ(reply.hwnd, self);
    EXPECT_EQ(reply.wParam, 42u);
    EXPECT_EQ(static_cast<UINT>(reply.lParam), shared);
    // Titles are read when FindWindow is called.
    EXPECT_EQ(FindWindowA(nullptr, peer_title.c_str()), nullptr);
    const std::string renamed = peer_title + RenamedSuffix();
    EXPECT_EQ(FindWindowA("test.plain", renamed.c_str()), peer);
    EXPECT_EQ(GetWindowTextLengthA(peer), static_cast<int>(renamed.size()));
    EXPECT_EQ(GetWindowTextA(peer, text, sizeof text), static_cast<int>(renamed.size()));
    EXPECT_EQ(std::string(text), renamed);

    ShowWindow(peer, SW_SHOW);  // carried out over there, before the post that follows
    ASSERT_TRUE(PostMessageA(peer, kCommand + 2, 0, 0));
    ASSERT_TRUE(WaitForMessage(kReply + 2, &reply));
    EXPECT_EQ(reply.wParam, 1u);

    ASSERT_TRUE(PostMessageA(peer, WM_DESTROY, 0, 0));
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(IsWindow(peer));
    EXPECT_FALSE(PostMessageA(peer, kCommand, 0, 0));
    DestroyWindow(self);
}

}  // namespace
}  // namespace orvo::wintest
