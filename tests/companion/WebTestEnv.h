#pragma once
// Shared set-up of the companion's web tests: the headless display, a temporary program folder with
// "\Album", "\Lrc" and a settings file whose [Services] point at the stand-in server, the UI task
// queue attached to this thread, and a stand-in main window (class "windowsorvo.win", title
// "Orvo player") that records the notifications it receives; the fixture of the suites that share one
// stand-in server.
// Threads: the test's own (the UI thread); workers post to it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "StandinServer.h"
#include "platform/kernel/WinTypes.h"

namespace orvo::test {

// Starts the headless display and the program folder once per process; returns the folder (ANSI).
const std::string& WebProgramFolder();
// Writes [Services] LyricsIndex, ArtistPicture and LyricsSite (each "" leaves the key empty).
void WriteServiceSettings(const std::string& index, const std::string& picture, const std::string& site);
// Deletes every file in "\Album" and "\Lrc" (the folders stay, writable).
void EmptyCacheFolders();
// The file's bytes, or "<missing>".
std::string FileBytes(const std::string& ansi_path);

// A fixture whose test suite shares one stand-in server, started once the program folder is made and
// reset before each test.
class StandinServerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static StandinServer* server_;
};

// The stand-in main window, made on this thread; destroyed with the object.
class MainWindowRecorder {
  public:
    MainWindowRecorder();
    ~MainWindowRecorder();
    // The 521 codes received so far, in order (pumping this thread's messages first).
    std::vector<WPARAM> Codes();

  private:
    HWND window_ = nullptr;
};

// The diagnostics log written to a file of its own while the object lives.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // The lines that hold every one of the parts.
    std::vector<std::string> LinesWith(const std::vector<std::string>& parts) const;

  private:
    std::string path_;
};

// Pumps this thread's messages until done() or a deadline of several seconds; false on time-out.
template <typename Pred>
bool PumpUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(15));
void PumpMessagesOnce();

template <typename Pred>
bool PumpUntil(Pred done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        PumpMessagesOnce();
    }
    return true;
}

}  // namespace orvo::test
