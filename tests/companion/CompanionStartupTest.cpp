// The companion's command window: the dispatch of every 521 code through the action table, the
// messages it leaves alone, and its start order (in child processes, where it ends the process).

#include "companion/CompanionStartup.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../shell/ShellTestSupport.h"
#include "../shell/StandInWindow.h"
#include "common/CompanionLink.h"
#include "common/WindowSearch.h"
#include "framework/Toolkit.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace {

using orvo::test::RunInChild;
using orvo::test::StandInWindow;

// Binds each companion action to a recorder, so every dispatch shows up as one entry in m_calls.
class CompanionDispatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CompanionActions& actions = GetCompanionActions();
        actions.OpenSearchWindow = [this](int32_t kind) { m_calls.push_back("search " + std::to_string(kind)); };
        actions.OpenAboutWindow = [this] { m_calls.push_back("about"); };
        actions.OpenSettingsWindow = [this] { m_calls.push_back("settings"); };
        actions.OpenThemeWindow = [this] { m_calls.push_back("theme"); };
    }
    // Empties the table so later tests start with every action unbound.
    void TearDown() override { GetCompanionActions() = {}; }
    std::vector<std::string> m_calls;
};

TEST_F(CompanionDispatchTest, EveryCommandRunsItsOneActionAndIsConsumed) {
    struct Case {
        WPARAM code;
        const char* action;  // nullptr: none
    };
    // Only 200201 to 200206 have actions, and their neighbours do nothing. The last case shows
    // that the code is compared on the whole WPARAM, so bits above 32 stop 200203 from matching.
    const Case cases[] = {
        {200201, "search 3"}, {200202, "search 2"}, {200203, "about"},      {200204, "search 1"},
        {200205, "settings"}, {200206, "theme"},    {200200, nullptr},      {200207, nullptr},
        {0, nullptr},         {200199, nullptr},    {0xFFFFFFFFu, nullptr}, {(WPARAM{1} << 32) + 200203, nullptr},
    };
    for (const Case& c : cases) {
        m_calls.clear();
        LRESULT result = 77;
        // Every command message is consumed (it returns 1), whatever its code; lParam plays no
        // part.
        EXPECT_EQ(OnIpcMessage(nullptr, CompanionCommandMessage, c.code, 12345, &result), 1) << c.code;
        // The result is preset to 77 to prove it is left untouched.
        EXPECT_EQ(result, 77) << "the result word is never written";
        if (c.action) {
            EXPECT_EQ(m_calls, std::vector<std::string>{c.action}) << c.code;
        } else {
            EXPECT_TRUE(m_calls.empty()) << c.code;
        }
    }
}

TEST_F(CompanionDispatchTest, OtherMessagesAreLeftToTheWindowAndEmptyEntriesDoNothing) {
    // Other messages, including the next message number, return 0 and run no action even with a
    // valid code.
    for (UINT message : {WM_PAINT, WM_TIMER, WM_CLOSE, WM_USER + 5, CompanionCommandMessage + 1}) {
        LRESULT result = 5;
        EXPECT_EQ(OnIpcMessage(nullptr, message, 200203, 0, &result), 0) << message;
        EXPECT_EQ(result, 5);
    }
    EXPECT_TRUE(m_calls.empty());
    GetCompanionActions() = {};
    // With an empty table and a null result pointer the command is still consumed and nothing is
    // called.
    EXPECT_EQ(OnIpcMessage(nullptr, CompanionCommandMessage, 200205, 0, nullptr), 1);
}

TEST(CompanionStart, WithoutTheMainWindowItEndsWithoutAWindow) {
    // CompanionStartup is expected to end the process itself with code 0; if it returned, the
    // child would exit with 3.
    const int code = RunInChild([] {
        orvo::testing::UseHeadlessDisplay();
        ToolkitStartup();
        CompanionStartup();
        ::_exit(3);
    });
    EXPECT_EQ(code, 0);
    // Without the main window, no companion window is left behind.
    EXPECT_EQ(FindWindowByTitlePart("peripheral", "windowsorvo.dll"), nullptr);
}

TEST(CompanionStart, BesideTheMainWindowItServesUntilDestroyAndOnlyOnce) {
    ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
    orvo::clock::UseReal();
    StandInWindow main;
    // A test window with the main window's class and title lets the companion find it.
    ASSERT_TRUE(main.Start({"windowsorvo.win", "Song - ORVO PLAYER", "", 0}));
    ASSERT_NE(main.WaitForWindow(), nullptr);
    // Flushes buffered output before fork, so the child does not write it a second time.
    std::fflush(nullptr);
    const pid_t companion = ::fork();
    if (companion == 0) {
        ToolkitStartup();
        CompanionStartup();
        ::_exit(3);
    }
    HWND window = nullptr;
    // The companion's window appears but stays hidden.
    ASSERT_TRUE(
        orvo::testing::WaitUntil([&] { return (window = FindWindowByTitlePart("peripheral", "windowsorvo.dll")); }));
    EXPECT_FALSE(IsWindowVisible(window));
    // A second companion ends at once and makes no window.
    EXPECT_EQ(RunInChild([] {
                  ToolkitStartup();
                  CompanionStartup();
                  ::_exit(3);
              }),
              0);
    // Codes without an action leave it running.
    for (WPARAM code : {200200, 200207, 0}) EXPECT_TRUE(PostMessageA(window, CompanionCommandMessage, code, 0));
    // Destroying the window ends the companion process with status 0.
    EXPECT_TRUE(PostMessageA(window, WM_DESTROY, 0, 0));
    int status = 0;
    ASSERT_TRUE(orvo::testing::WaitUntil([&] { return ::waitpid(companion, &status, WNOHANG) == companion; }));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
