// Both installed programs started for real, headless, from a program folder laid out like dist/ and
// sharing this test's private runtime folder: the companion alone, beside a stand-in main window,
// and started by the main program, whose exit ends it whatever state it is in. The test plays the
// other program's part by looking windows up in the registry and posting to them.
// Every step waits for its condition with a bounded deadline; a hang fails the test.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../shell/StandInWindow.h"
#include "E2eSupport.h"
#include "common/CompanionLink.h"
#include "common/WindowSearch.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Ini.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"

namespace {

namespace fs = std::filesystem;
using orvo::e2e::Millis;
using orvo::e2e::WaitUntil;

constexpr Millis kDeadline(15000);

HWND CommandWindow() {
    return FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass);
}
HWND MainWindow() {
    return FindWindowByTitlePart(kMainWindowTitlePart, kMainWindowClass);
}

pid_t ProcessOf(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return static_cast<pid_t>(pid);
}

// Whether the runtime folder holds a window record or the socket of `pid` (records are named after
// the window handle, whose high 32 bits are the process number; a killed program leaves both behind,
// so a window it ever made would still be listed here).
bool HasWindowRecord(pid_t pid) {
    const std::string folder = orvo::test::PrivateRuntimeFolder() + "/orvo";
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%08x", static_cast<unsigned>(pid));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.rfind(prefix, 0) == 0 && name.ends_with(".win")) found = true;
        if (name == std::to_string(pid) + ".sock") found = true;
    }
    ::closedir(dir);
    return found;
}

class BothPrograms : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());  // this process only looks windows up and posts
        // A companion whose main program ended is handed to this process, which reaps it.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    void SetUp() override {
        ASSERT_TRUE(m_folder.Ok()) << m_folder.Error();
        ASSERT_TRUE(m_folder.Write("Bin/config/Setting.ini", "[Player]\r\nPlayMode=3\r\n[Setting]\r\nsound=0\r\n"));
    }
    void TearDown() override {
        // Whatever the test left running of the programs it started ends with it.
        if (m_companion > 0 && !orvo::e2e::ProcessEnded(m_companion)) {
            ::kill(m_companion, SIGKILL);
            WaitUntil([&] { return orvo::e2e::ProcessEnded(m_companion); }, kDeadline);
        }
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    orvo::e2e::Environment Headless() const {
        return orvo::e2e::Environment::Headless(m_folder).Set("XDG_RUNTIME_DIR", orvo::test::PrivateRuntimeFolder());
    }
    [[nodiscard]] bool Start(orvo::e2e::RunningProgram& program, const char* name, const std::string& stem) {
        return program.Start(m_folder.Path(name), {}, m_environment, m_folder.folder(), m_folder.root() / stem);
    }
    // The main program started with its companion, both windows registered; false on time-out.
    [[nodiscard]] bool StartBoth(orvo::e2e::RunningProgram& main) {
        if (!Start(main, "OrvoPlayer", "main")) return false;
        HWND companion = nullptr;
        if (!WaitUntil([&] { return MainWindow() && (companion = CommandWindow()); }, kDeadline)) return false;
        m_companion = ProcessOf(companion);
        // The command window belongs to the companion the main program started.
        const std::vector<pid_t> children = orvo::e2e::ChildProcesses(main.pid());
        return m_companion > 0 && std::find(children.begin(), children.end(), m_companion) != children.end();
    }
    // Writes a setting the way the companion's settings window does (one locked change of the file).
    bool WriteSetting(const char* section, const char* key, const char* value) const {
        const std::string path = orvo::cp::Utf8ToAnsi(m_folder.Path("Bin/config/Setting.ini").string());
        return WritePrivateProfileStringA(section, key, value, path.c_str()) != FALSE;
    }
    std::string Settings() const { return m_folder.Read("Bin/config/Setting.ini"); }

    orvo::e2e::ProgramFolder m_folder;
    orvo::e2e::Environment m_environment = Headless();  // of the programs started
    pid_t m_companion = -1;                             // the companion the main program started, once known
};

TEST_F(BothPrograms, TheCompanionAloneEndsWithoutAWindow) {
    orvo::e2e::RunningProgram companion;
    ASSERT_TRUE(Start(companion, "Player", "companion"));
    EXPECT_EQ(companion.WaitExit(kDeadline), 0) << companion.ErrorOutput();
    EXPECT_FALSE(HasWindowRecord(companion.pid()));
    EXPECT_EQ(CommandWindow(), nullptr);
}

TEST_F(BothPrograms, BesideAMainWindowTheCompanionServesOnceUntilDestroyed) {
    orvo::test::StandInWindow main;
    ASSERT_TRUE(main.Start({kMainWindowClass, "Orvo player", "", 0}));
    ASSERT_NE(main.WaitForWindow(), nullptr);
    orvo::e2e::RunningProgram companion;
    ASSERT_TRUE(Start(companion, "Player", "companion"));
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = CommandWindow()) != nullptr; }, kDeadline)) << companion.ErrorOutput();
    EXPECT_EQ(ProcessOf(window), companion.pid());
    EXPECT_FALSE(IsWindowVisible(window));

    // A second copy ends at once, without a window, while the first runs on.
    orvo::e2e::RunningProgram second;
    ASSERT_TRUE(Start(second, "Player", "second"));
    EXPECT_EQ(second.WaitExit(kDeadline), 0) << second.ErrorOutput();
    EXPECT_FALSE(HasWindowRecord(second.pid()));
    EXPECT_TRUE(companion.Running());

    // Codes without an action are consumed and leave it running: the about window, asked for after
    // them, still opens.
    for (WPARAM code : {200200u, 200207u, 0u}) EXPECT_TRUE(PostMessageA(window, CompanionCommandMessage, code, 0));
    ASSERT_TRUE(PostMessageA(window, CompanionCommandMessage, static_cast<WPARAM>(CompanionCommand::OpenAbout), 0));
    const std::string about = orvo::cp::Utf8ToAnsi("关于 player");
    EXPECT_TRUE(
        WaitUntil([&] { return FindWindowByTitlePart(about, "Orvo.WindowClass.Window") != nullptr; }, kDeadline));
    EXPECT_TRUE(companion.Running());

    ASSERT_TRUE(PostMessageA(window, WM_DESTROY, 0, 0));
    EXPECT_EQ(companion.WaitExit(kDeadline), 0);
    EXPECT_EQ(CommandWindow(), nullptr);
}

// The exit, whether its WM_DESTROY or a TERM (the session's end) brings it, saves the settings and
// ends the companion. A TERM takes the same path: it writes back the play mode it holds over the 5 the
// file got behind its back (a program the signal killed would leave the 5).
TEST_F(BothPrograms, TheMainProgramsExitEndsItsCompanionAfterTakingANotification) {
    struct Case {
        const char* name;
        bool by_term;      // else WM_DESTROY
        bool notified;     // the companion's notification follows the file's change
        const char* mode;  // in the file after the exit
    };
    for (const Case& c : {Case{"WM_DESTROY after the notification", false, true, "PlayMode=5\r\n"},
                          Case{"TERM", true, false, "PlayMode=3\r\n"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_folder.Write("Bin/config/Setting.ini", "[Player]\r\nPlayMode=3\r\n[Setting]\r\nsound=0\r\n"));
        orvo::e2e::RunningProgram main;
        ASSERT_TRUE(StartBoth(main)) << main.ErrorOutput();
        orvo::e2e::ExitWatch companion;
        ASSERT_TRUE(companion.Attach(m_companion));

        // Acting as the companion's settings window: the file first, then the notification.
        ASSERT_TRUE(WriteSetting("Player", "PlayMode", "5"));
        if (c.notified) {
            ASSERT_TRUE(PostMessageA(MainWindow(), CompanionCommandMessage,
                                     static_cast<WPARAM>(MainNotification::PlayModeWritten), 0));
        }
        if (c.by_term) {
            main.Signal(SIGTERM);
        } else {
            ASSERT_TRUE(PostMessageA(MainWindow(), WM_DESTROY, 0, 0));
        }
        EXPECT_EQ(main.WaitExit(kDeadline), 0) << main.ErrorOutput();
        EXPECT_EQ(companion.WaitExit(kDeadline), 0);
        EXPECT_NE(Settings().find(c.mode), std::string::npos) << Settings();
    }
}

TEST_F(BothPrograms, AKilledCompanionLeavesTheMainProgramAnswering) {
    orvo::e2e::RunningProgram main;
    ASSERT_TRUE(StartBoth(main)) << main.ErrorOutput();
    ::kill(m_companion, SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return orvo::e2e::ProcessEnded(m_companion); }, kDeadline));

    ASSERT_TRUE(WriteSetting("Player", "PlayMode", "4"));
    ASSERT_TRUE(
        PostMessageA(MainWindow(), CompanionCommandMessage, static_cast<WPARAM>(MainNotification::PlayModeWritten), 0));
    ASSERT_TRUE(PostMessageA(MainWindow(), WM_DESTROY, 0, 0));
    EXPECT_EQ(main.WaitExit(kDeadline), 0) << main.ErrorOutput();
    EXPECT_NE(Settings().find("PlayMode=4\r\n"), std::string::npos) << Settings();
}

TEST_F(BothPrograms, AStoppedCompanionWithAFullQueueDoesNotHoldTheMainProgramsExitAndEndsWithIt) {
    orvo::e2e::RunningProgram main;
    ASSERT_TRUE(StartBoth(main)) << main.ErrorOutput();
    HWND command_window = CommandWindow();
    ::kill(m_companion, SIGSTOP);
    ASSERT_TRUE(WaitUntil([&] { return orvo::e2e::ProcessState(m_companion) == 'T'; }, kDeadline));

    // Its socket queue filled by the test's own posts, until one fails at once.
    bool full = false;
    for (int post = 0; post < 10000 && !full; ++post) {
        if (!PostMessageA(command_window, CompanionCommandMessage, 0, 0))
            full = GetLastError() == ERROR_NOT_ENOUGH_QUOTA;
    }
    ASSERT_TRUE(full);

    ASSERT_TRUE(PostMessageA(MainWindow(), WM_DESTROY, 0, 0));
    EXPECT_EQ(main.WaitExit(kDeadline), 0) << main.ErrorOutput();
    // The main program ended the companion it started, which could not take its exit command.
    EXPECT_TRUE(WaitUntil([&] { return orvo::e2e::ProcessEnded(m_companion); }, kDeadline));
}

TEST_F(BothPrograms, ANormalExitLeavesNoRecordOrSocketOfEitherProgram) {
    orvo::e2e::RunningProgram main;
    ASSERT_TRUE(StartBoth(main)) << main.ErrorOutput();
    orvo::e2e::ExitWatch companion;
    ASSERT_TRUE(companion.Attach(m_companion));
    ASSERT_TRUE(HasWindowRecord(main.pid()));
    ASSERT_TRUE(HasWindowRecord(m_companion));

    ASSERT_TRUE(PostMessageA(MainWindow(), WM_DESTROY, 0, 0));
    EXPECT_EQ(main.WaitExit(kDeadline), 0) << main.ErrorOutput();
    EXPECT_EQ(companion.WaitExit(kDeadline), 0);
    EXPECT_FALSE(HasWindowRecord(main.pid()));
    EXPECT_FALSE(HasWindowRecord(m_companion));
}

// A cleaner of temporary folders removes the runtime folder under the running programs: a second
// start still finds the first one's instance lock and, finding no window of it, waits for it (a
// minute, then a box) rather than starting a second player or companion.
TEST_F(BothPrograms, ARemovedRuntimeFolderLetsNoSecondInstanceStart) {
    orvo::e2e::RunningProgram main;
    ASSERT_TRUE(StartBoth(main)) << main.ErrorOutput();
    // The programs may add a file while the folder is being removed, as they may under a real
    // cleaner: remove until it is gone.
    const fs::path runtime = orvo::test::PrivateRuntimeFolder() + "/orvo";
    ASSERT_TRUE(orvo::e2e::WaitUntil(
        [&] {
            std::error_code error;
            fs::remove_all(runtime, error);
            return !fs::exists(runtime);
        },
        kDeadline));
    const fs::path log = m_folder.root() / "second.log";
    m_environment.Set("ORVO_LOG", log.string());
    orvo::e2e::RunningProgram second;
    ASSERT_TRUE(Start(second, "OrvoPlayer", "second"));
    EXPECT_TRUE(orvo::e2e::WaitUntil(
        [&] { return orvo::e2e::ReadWholeFile(log).find("runs without a main window") != std::string::npos; },
        kDeadline))
        << orvo::e2e::ReadWholeFile(log) << second.ErrorOutput();
    EXPECT_FALSE(orvo::e2e::ProcessEnded(second.pid()));
    // A companion the second instance had started would have come to this process when it ended.
    for (pid_t child : orvo::e2e::ChildProcesses(::getpid())) {
        EXPECT_FALSE(orvo::e2e::ProcessName(child) == "Player" && !orvo::e2e::ProcessEnded(child))
            << "a second companion";
    }
    EXPECT_FALSE(orvo::e2e::ProcessEnded(main.pid()));
    EXPECT_FALSE(orvo::e2e::ProcessEnded(m_companion));
    second.Signal(SIGKILL);
    main.Signal(SIGKILL);
}

// A runtime folder others may write to is made private by the first program that uses it, which
// says so once in its log; both programs then share their windows through it.
TEST_F(BothPrograms, AWideOpenRuntimeFolderIsMadePrivateAndTheLinkWorks) {
    const std::string folder = orvo::test::PrivateRuntimeFolder() + "/orvo";
    (void)MainWindow();  // this process has taken the folder before it is opened up
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const fs::path log = m_folder.root() / "main.log";
    m_environment.Set("ORVO_LOG", log.string());
    orvo::e2e::RunningProgram main;
    ASSERT_TRUE(StartBoth(main)) << main.ErrorOutput();
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    const std::string text = orvo::e2e::ReadWholeFile(log);
    const std::string line = "the runtime folder " + folder + " had mode 777; set to 700";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line)) << "said once: " << text;
    ASSERT_TRUE(PostMessageA(MainWindow(), WM_DESTROY, 0, 0));
    EXPECT_EQ(main.WaitExit(kDeadline), 0) << main.ErrorOutput();
}

}  // namespace
