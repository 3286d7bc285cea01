// ShellExecuteA with a stand-in xdg-open first on PATH that writes down its arguments.

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/CodePage.h"
#include "platform/shell/ShellApi.h"
#include "tests/platform/shell/ShellTestEnv.h"

namespace {

using orvo::shelltest::Desktop;
using orvo::shelltest::ShellTest;
using orvo::shelltest::WaitForFile;

// Calls ShellExecuteA with no owner window, no directory and show command 1, and turns the
// returned HINSTANCE into an integer. By the usual ShellExecute rule a value above 32 means
// success; otherwise it is an SE_ERR_* or ERROR_* code.
intptr_t Open(const std::string& file, const char* verb = "open", const char* params = nullptr) {
    return reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, verb, file.c_str(), params, nullptr, 1));
}

class Opening : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        m_log = TempFolder() + "/xdg-args";
        AddProgram("xdg-open", "printf '%s\\n' \"$#:$1\" > " + m_log + ".tmp; mv " + m_log + ".tmp " + m_log + "\n");
    }
    // Removes the log after reading it, so the next Open in the same test cannot be answered by
    // the previous run's text.
    std::string Received() {
        const std::string text = WaitForFile(m_log);
        std::filesystem::remove(m_log);
        return text;
    }
    std::string m_log;
};

struct AddressCase {
    const char* given;  // UTF-8, converted to ANSI
    const char* received;
};

TEST_F(Opening, HttpAddressesAreOpenedAndEverythingElseRefused) {
    // The last case shows that a non-ASCII path reaches xdg-open percent-encoded as UTF-8 bytes,
    // so "歌" arrives as "%E6%AD%8C" while the scheme's case is kept as given.
    const AddressCase accepted[] = {
        {"http://example.com/", "1:http://example.com/"},
        {"HTTPS://example.com/a?b=c#d", "1:HTTPS://example.com/a?b=c#d"},
        {"https://example.com/歌", "1:https://example.com/%E6%AD%8C"},
    };
    for (const auto& c : accepted) {
        EXPECT_GT(Open(orvo::cp::Utf8ToAnsi(c.given)), 32) << c.given;
        EXPECT_EQ(Received(), std::string(c.received) + "\n");
    }
    const char* refused[] = {
        "javascript:alert(1)", "file:///etc/passwd", "ftp://host/x",  "http://", "https://exa mple.com",
        "https://a.com/\nx",   " http://a.com",      "-http://a.com", "",        "word",
        "/etc/passwd"};
    for (const char* r : refused) EXPECT_EQ(Open(r), SE_ERR_ACCESSDENIED) << r;
    // Only the "open" verb is handled, so a valid address with "print" gets SE_ERR_NOASSOC.
    EXPECT_EQ(Open("http://a.com", "print"), SE_ERR_NOASSOC);
    EXPECT_FALSE(std::filesystem::exists(m_log));
}

TEST_F(Opening, FoldersAndShowingAFileInItsFolder) {
    // The space and non-ASCII characters in the folder name check that the path reaches xdg-open
    // whole, as one argument in UTF-8.
    const std::string folder = TempFolder() + "/歌 曲";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/a b.mp3") << "x";
    EXPECT_GT(Open(orvo::cp::Utf8ToAnsi(folder)), 32);
    EXPECT_EQ(Received(), "1:" + folder + "\n");
    EXPECT_EQ(Open(orvo::cp::Utf8ToAnsi(folder + "/missing")), ERROR_FILE_NOT_FOUND);

    // The path is converted to the ANSI code page like the other arguments, and quoted because it
    // holds a space. The first call adds a leading space before the switch.
    const std::string select = "/select,\"" + orvo::cp::Utf8ToAnsi(folder + "/a b.mp3") + "\"";
    EXPECT_GT(Open("explorer.exe", nullptr, (" " + select).c_str()), 32);
    EXPECT_EQ(Received(), "1:" + folder + "\n") << "no file manager: the folder opens";

    ASSERT_TRUE(Desktop().StartFileManager());
    EXPECT_GT(Open("EXPLORER.EXE", nullptr, select.c_str()), 32);
    const auto shown = Desktop().ShowItems();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].size(), 1u);
    EXPECT_EQ(shown[0][0].rfind("file:///", 0), 0u);
    EXPECT_NE(shown[0][0].find("%E6%AD%8C%20%E6%9B%B2/a%20b.mp3"), std::string::npos) << shown[0][0];

    // A /select of a missing file gives ERROR_FILE_NOT_FOUND, and the other switch tried here, /e,
    // is refused with SE_ERR_ACCESSDENIED.
    EXPECT_EQ(Open("explorer.exe", nullptr, "/select,/no/such/file"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Open("explorer.exe", nullptr, "/e,/tmp"), SE_ERR_ACCESSDENIED);
}

// The session bus was turned off for this run (its daemon was slow at the start): the browser gets the
// bus the program was started with all the same, and nothing of the program's own bookkeeping.
TEST_F(Opening, TheBrowserGetsTheSessionBusTheProgramWasStartedWith) {
    AddProgram("xdg-open", "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS|${ORVO_SESSION_BUS_AT_START-none}\" > " + m_log +
                               ".tmp; mv " + m_log + ".tmp " + m_log + "\n");
    // Sets up what a run with the bus turned off would have: the current address is "disabled:"
    // and the start address is kept in ORVO_SESSION_BUS_AT_START. Both are put back right after
    // the call, before any expectation can fail.
    const std::string address = Desktop().Address();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    ::setenv("ORVO_SESSION_BUS_AT_START", address.c_str(), 1);
    const intptr_t opened = Open("https://example.com/");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    ::unsetenv("ORVO_SESSION_BUS_AT_START");
    EXPECT_GT(opened, 32);
    // The child sees the saved address as its bus and no ORVO_SESSION_BUS_AT_START at all.
    EXPECT_EQ(Received(), address + "|none\n");
}

// The programs block TERM in every thread for the one thread that takes it: a browser opened from
// them starts with nothing blocked, so a TERM still ends it.
TEST_F(Opening, TheBrowserStartsWithNoSignalBlocked) {
    // Not a shell script: the shell unblocks every signal at its start.
    AddProgram("xdg-open", "");
    {
        // Overwrites the sh script that AddProgram wrote, and keeps its executable bit and its
        // PATH entry. The Python program copies the SigBlk line of its own status file, again
        // through a rename.
        std::ofstream program(TempFolder() + "/bin/xdg-open", std::ios::trunc);
        program << "#!/usr/bin/env python3\n"
                   "import os\n"
                   "line = [l for l in open('/proc/self/status') if l.startswith('SigBlk:')][0]\n"
                   "open('" +
                       m_log +
                       ".tmp', 'w').write(line)\n"
                       "os.rename('" +
                       m_log + ".tmp', '" + m_log + "')\n";
    }
    // Blocks SIGTERM in this thread only around Open and restores the old mask afterwards. The
    // child's mask must still be all zeros, so the launch must not pass on the mask of the thread
    // that called it.
    sigset_t term;
    sigset_t before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &before), 0);
    const intptr_t opened = Open("https://example.com/");
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_GT(opened, 32);
    // An interpreter's start takes seconds on a loaded machine.
    EXPECT_EQ(WaitForFile(m_log, 60000), "SigBlk:\t0000000000000000\n");
}

TEST_F(Opening, NoXdgOpenAndTheRecordingSwitch) {
    // With recording on, the accepted address is recorded as the xdg-open command line and the
    // refused one as a record with an empty command. The check that no log exists shows that
    // nothing was actually run.
    orvo::testing::RecordShellExecute(true);
    EXPECT_GT(Open("https://example.com/"), 32);
    EXPECT_EQ(Open("file:///etc/passwd"), SE_ERR_ACCESSDENIED);
    const auto records = orvo::testing::ShellExecuteRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].command, (std::vector<std::string>{"xdg-open", "https://example.com/"}));
    EXPECT_TRUE(records[1].command.empty());
    orvo::testing::RecordShellExecute(false);
    EXPECT_FALSE(std::filesystem::exists(m_log));

    ::setenv("PATH", "/nonexistent", 1);
    ::testing::internal::CaptureStderr();
    // PATH now points nowhere, so xdg-open cannot be found. Open gives SE_ERR_NOASSOC and writes a
    // message naming xdg-utils to stderr, and ShellTest::TearDown restores PATH.
    EXPECT_EQ(Open("https://example.com/"), SE_ERR_NOASSOC);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("xdg-utils"), std::string::npos);
}

}  // namespace
