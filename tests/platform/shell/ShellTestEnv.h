#pragma once
// The shell services' tests: one stand-in desktop (a private session bus) for the test process,
// a headless window whose queue receives what the services post, and helpers for stand-in
// programs put first on PATH.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/WinTypes.h"
#include "platform/testing/ShellHooks.h"
#include "platform/testing/StandInDesktop.h"

namespace orvo::shelltest {

// The process's stand-in desktop (started by the test environment).
orvo::testing::StandInDesktop& Desktop();

struct Posted {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The posted messages in the window's queue now (removed).
    std::vector<Posted> TakePosted();
    // A folder of the test's own (removed at the end).
    std::string TempFolder();
    // Writes an executable script into the test's "bin" folder, which is put first on PATH.
    void AddProgram(const std::string& name, const std::string& script);
    // Ends the stand-in's notification server and waits (bounded) until the layer has heard of it: the
    // layer hears of a server's end and of a new one as two signals, with no server between them, so a
    // server started next is seen only once the end is. False when the layer did not hear in time.
    bool StopNotificationServer();

    HWND m_window = nullptr;
    std::string m_folder;
    std::string m_old_path;
};

// Waits (bounded) until the file exists and is not empty; its text then.
std::string WaitForFile(const std::string& path, int timeout_ms = 5000);

}  // namespace orvo::shelltest
