#pragma once
// An installation of the test's own for the start-up and exit tests: a program folder in a fresh
// temporary folder with a stand-in companion program, the SQLite library, the recording audio
// stand-in and the default skin; and a way to run code that ends its process in a child process,
// started there as the program with a stand-in companion.

#include <sys/types.h>

#include <functional>
#include <string>

#include "../platform/kernel/TempFolder.h"

namespace orvo::test {

class TestInstallation {
  public:
    // `folder_name` is the program folder's name inside the temporary folder (blanks and Chinese
    // characters allowed).
    explicit TestInstallation(const std::string& folder_name = "Orvo Player");

    const std::string& folder() const { return m_folder; }  // native = ANSI here only for ASCII names
    std::string Path(const std::string& relative) const { return m_folder + "/" + relative; }
    std::string Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    void Remove(const std::string& relative) const;
    // Lines the stand-in companion wrote ("args: ..." and "cwd: ...") and the audio stand-in's calls.
    std::string CompanionLog() const { return ReadNative(m_companion_log); }
    std::string AudioLog() const { return ReadNative(m_audio_log); }
    const std::string& audio_log_path() const { return m_audio_log; }
    const orvo::testing::TempFolder& temp() const { return m_temp; }

    static std::string ReadNative(const std::string& path);

  private:
    orvo::testing::TempFolder m_temp;
    std::string m_folder;
    std::string m_companion_log;
    std::string m_audio_log;
};

// Runs body in a forked child (which is expected to end its own process) with the headless display
// and the real clock; the exit code, 128 + signal, or -1 when it did not end within `seconds`.
int RunInChild(const std::function<void()>& body, int seconds = 20);
// The same in two steps, for a test that acts while the child runs: the child's process id, then
// its exit code as RunInChild gives it (a child still there after `seconds` is killed).
pid_t StartInChild(const std::function<void()>& body);
int WaitForChild(pid_t pid, int seconds = 20);

// The start of such a child's body: the stand-in window ("peripheral" of class "windowsorvo.dll",
// recording into `standin_log`) named as what the companion program started makes, the headless
// display, the real clock, the toolkit started in the installation's folder and the diagnostics log
// written to `log`.
void StartProgramInChild(const TestInstallation& installation, const std::string& standin_log, const std::string& log);

}  // namespace orvo::test
