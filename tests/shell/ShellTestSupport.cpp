#include "ShellTestSupport.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/Toolkit.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/WindowHooks.h"

namespace orvo::test {

namespace fs = std::filesystem;

// m_temp is declared before every other member, so the temporary folder already exists when these
// paths are built from it.
TestInstallation::TestInstallation(const std::string& folder_name) {
    m_folder = m_temp / folder_name;
    m_companion_log = m_temp / "companion.log";
    m_audio_log = m_temp / "audio.log";
    fs::create_directories(m_folder + "/lib");
    fs::create_directories(m_folder + "/Bin/res");
    {
        std::ofstream player(m_folder + "/Player");
        // Each run of the script appends two lines to companion.log, for example "args: 2" and
        // "cwd: /some/dir".
        player << "#!/bin/sh\necho \"args: $#\" >> \"" << m_companion_log << "\"\necho \"cwd: $(pwd)\" >> \""
               << m_companion_log << "\"\n";
    }
    ::chmod((m_folder + "/Player").c_str(), 0755);
    // These are links to the build's outputs rather than copies, while the skin below is copied.
    fs::create_symlink(ORVO_BINARY_DIR "/bin/lib/SQLibrary.so", m_folder + "/lib/SQLibrary.so");
    fs::create_symlink(FAKE_BASS_PATH, m_folder + "/lib/bass.so");
    fs::create_symlink(ORVO_BINARY_DIR "/bin/lib/bass_sfx.so", m_folder + "/lib/bass_sfx.so");
    fs::copy_file(ORVO_BINARY_DIR "/bin/Bin/res/index.skn", m_folder + "/Bin/res/index.skn");
    ::setenv("ORVO_FAKE_BASS_LOG", m_audio_log.c_str(), 1);
}

// A path that cannot be opened gives an empty string, because the stream's iterator starts at its
// end.
std::string TestInstallation::ReadNative(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TestInstallation::Read(const std::string& relative) const {
    return ReadNative(Path(relative));
}

bool TestInstallation::Exists(const std::string& relative) const {
    // The error_code overload makes a failed check read as false instead of throwing.
    std::error_code ignored;
    return fs::exists(Path(relative), ignored);
}

void TestInstallation::Remove(const std::string& relative) const {
    std::error_code ignored;
    fs::remove_all(Path(relative), ignored);
}

int RunInChild(const std::function<void()>& body, int seconds) {
    return WaitForChild(StartInChild(body), seconds);
}

pid_t StartInChild(const std::function<void()>& body) {
    // Stdio buffers are flushed before the fork so that text buffered in the parent is not copied
    // into the child and written twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(99);  // the body was to end the process itself
    }
    return pid;
}

// A failed fork (pid -1) gives -1, the same as a timeout.
int WaitForChild(pid_t pid, int seconds) {
    if (pid < 0) return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // waitpid with WNOHANG returns 0 while the child runs, so this polls every 5 ms until the
    // deadline.
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // The timed-out child was killed and then reaped, so it does not linger as a zombie.
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child that ran _exit(3) gives 3. One ended by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// setenv changes this process's environment, so the ORVO_STANDIN_ values reach every process it
// starts later.
void StartProgramInChild(const TestInstallation& installation, const std::string& standin_log, const std::string& log) {
    ::setenv("ORVO_STANDIN_LOG", standin_log.c_str(), 1);
    ::setenv("ORVO_STANDIN_CLASS", "windowsorvo.dll", 1);
    ::setenv("ORVO_STANDIN_TITLE", "peripheral", 1);
    orvo::testing::UseHeadlessDisplay();
    orvo::clock::UseReal();
    orvo::path::SetProgramFolder(installation.folder());
    ToolkitStartup();
    orvo::SetLogTarget(log);
}

}  // namespace orvo::test
