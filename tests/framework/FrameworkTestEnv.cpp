/*
 * Builds the shared framework test environment once per process. It makes a temporary program
 * folder that is removed at exit, writes into it a skin archive of solid caption pictures, points
 * the program folder at it and starts the toolkit.
 */
#include "FrameworkTestEnv.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "TestImages.h"
#include "framework/Toolkit.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/WindowHooks.h"

namespace orvo::test {

std::uint32_t CaptionColour(int row, int state) {
    // Red is row times 30 and green is state times 70, so row 1 state 1 gives 0xFF1E4640; rows 1
    // to 7 and states 1 to 3 keep each channel within one byte, at most 210.
    return 0xFF000000u | (static_cast<std::uint32_t>(row * 30) << 16) | (static_cast<std::uint32_t>(state * 70) << 8) |
           0x40u;
}

namespace {

// Removed when the test process ends.
struct OwnedFolder {
    std::string path;
    ~OwnedFolder() {
        // The error_code overload keeps a failed removal from throwing while static objects are
        // destroyed.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::string& TestProgramFolder() {
    // The function-local static makes the folder on the first call, and its destructor removes the
    // folder when the process ends.
    static const OwnedFolder folder{MakeTempFolder("framework")};
    return folder.path;
}

void StartToolkitForTests() {
    // The static bool initialised by a lambda runs the whole set-up only on the first call; C++
    // performs that initialisation once, even across threads.
    static const bool started = [] {
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseManual();
        static constexpr const char* kRows[7] = {"close", "Setting", "reduction", "min", nullptr, "reduction", "max"};
        std::vector<std::pair<std::string, orvo::Bytes>> files;
        for (int row = 1; row <= 7; ++row) {
            if (!kRows[row - 1]) continue;
            // Rows 3 and 6 share the name "reduction", so writing row 6 would add each of those
            // entries a second time. Row 5 has no name and is skipped above.
            if (row == 6) continue;  // the same entries as row 3
            for (int state = 1; state <= 3; ++state) {
                // Row 1 state 1, for example, gives "\win\02\skin_close_001.png" holding a 30 x 25
                // picture in 0xFF1E4640.
                files.emplace_back(
                    "\\win\\02\\skin_" + std::string(kRows[row - 1]) + "_00" + std::to_string(state) + ".png",
                    SolidPng(30, 25, CaptionColour(row, state)));
            }
        }
        files.emplace_back("\\win\\单选框_正常_正常", SolidPng(13, 13, 0xFF112233));
        WriteSkinArchive(TestProgramFolder(), files);
        // The archive is written and the program folder set before ToolkitStartup runs.
        orvo::path::SetProgramFolder(TestProgramFolder());
        ToolkitStartup();
        return true;
    }();
    (void)started;
}

}  // namespace orvo::test
