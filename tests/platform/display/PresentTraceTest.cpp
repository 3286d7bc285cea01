// The present trace reaches its file in whole lines at the moments its readers rely on: a window's
// first present, a present a second or more after the last write, an explicit write and the
// process's own end.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/display/Backend.h"
#include "platform/display/PresentTrace.h"
#include "platform/kernel/Process.h"

namespace {

using orvo::display::PresentTrace;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PresentTraceTest, LinesReachTheFileAtAFirstPresentASecondLaterAndWhenWritten) {
    const std::string path = "/tmp/orvo-present-trace-policy-" + std::to_string(::getpid()) + ".txt";
    std::remove(path.c_str());
    PresentTrace trace(path.c_str());
    ASSERT_TRUE(trace.Open());
    constexpr long long kSecond = 1'000'000'000;
    struct Step {
        const char* what;
        long long ns;
        bool first_present;
        bool write;        // Write() after the present
        const char* file;  // the whole file after the step
    };
    const Step steps[] = {
        {"a window's first present", 5 * kSecond, true, false, "5000000000 0 0 10 20 Main\n"},
        {"a present soon after: held", 5 * kSecond + 10, false, false, "5000000000 0 0 10 20 Main\n"},
        {"another window's first present: all", 5 * kSecond + 20, true, false,
         "5000000000 0 0 10 20 Main\n5000000010 0 0 10 20 Main\n5000000020 0 0 10 20 Main\n"},
        {"held again", 5 * kSecond + 30, false, false,
         "5000000000 0 0 10 20 Main\n5000000010 0 0 10 20 Main\n5000000020 0 0 10 20 Main\n"},
        {"a second after the last write", 6 * kSecond + 20, false, false,
         "5000000000 0 0 10 20 Main\n5000000010 0 0 10 20 Main\n5000000020 0 0 10 20 Main\n"
         "5000000030 0 0 10 20 Main\n6000000020 0 0 10 20 Main\n"},
        {"held, then written", 6 * kSecond + 30, false, true,
         "5000000000 0 0 10 20 Main\n5000000010 0 0 10 20 Main\n5000000020 0 0 10 20 Main\n"
         "5000000030 0 0 10 20 Main\n6000000020 0 0 10 20 Main\n6000000030 0 0 10 20 Main\n"},
    };
    for (const Step& step : steps) {
        trace.Add(step.ns, 0, 0, 10, 20, "Main", step.first_present);
        if (step.write) trace.Write();
        EXPECT_EQ(ReadFile(path), step.file) << step.what;
    }
    std::remove(path.c_str());
}

// The benchmark counts a player's presents after it ended: what it held is written at its end.
TEST(PresentTraceTest, AProcessEndingItselfWritesTheLinesItHeld) {
    // The process's trace, which the child inherits when this process opened it already.
    const char* named = std::getenv(orvo::display::kPresentTraceVariable);
    const std::string path =
        named && *named ? named : "/tmp/orvo-present-trace-end-" + std::to_string(::getpid()) + ".txt";
    if (PresentTrace* opened = PresentTrace::OfProcess()) opened->Write();  // nothing held for the child to repeat
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv(orvo::display::kPresentTraceVariable, path.c_str(), 1);
        PresentTrace* trace = PresentTrace::OfProcess();
        if (!trace) ::_exit(2);
        trace->Add(7'000'000'000LL, 1, 2, 3, 4, "Ending", true);
        trace->Add(7'000'000'001LL, 1, 2, 3, 4, "Ending", false);  // held until the end
        TerminateProcess(GetCurrentProcess(), 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("7000000000 1 2 3 4 Ending\n7000000001 1 2 3 4 Ending\n"), std::string::npos) << text;
    if (!(named && *named)) std::remove(path.c_str());
}

}  // namespace
