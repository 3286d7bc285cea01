/*
 * Makes SIGTERM a request to end in order. The calling thread blocks TERM, so threads started
 * after it inherit the block. A detached thread waits for the signal, runs the request once, then
 * waits up to kOrderlyEndBound for a second TERM. Either way, that thread then ends the process
 * with code 143. If blocking TERM or starting the thread fails, TERM keeps its default effect.
 */
#include "platform/kernel/TerminationSignal.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/kernel/Log.h"
#include "platform/kernel/Process.h"

namespace orvo::process {

namespace {

constexpr int kTerminatedCode = 128 + SIGTERM;

// The signal's thread: the first TERM runs the request, then the process has kOrderlyEndBound.
void TakeTermination(sigset_t term, void (*request)()) {
    siginfo_t info{};
    // Interruptions retry. Any other error returns without ending the process.
    while (::sigwaitinfo(&term, &info) < 0) {
        if (errno != EINTR) {
            OrvoLog("process", "cannot wait for TERM (errno %d): it is no longer taken in order", errno);
            return;
        }
    }
    OrvoLog("process", "TERM from process %d: the program ends in order", static_cast<int>(info.si_pid));
    request();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kOrderlyEndBound);
    // Splits the bound into whole seconds and the remaining nanoseconds: 15000 ms gives 15 s and 0
    // ns.
    timespec bound{static_cast<time_t>(seconds.count()),
                   static_cast<long>(std::chrono::nanoseconds(kOrderlyEndBound - seconds).count())};
    int again;
    do {
        again = ::sigtimedwait(&term, &info, &bound);
    } while (again < 0 && errno == EINTR);
    // A timeout makes sigtimedwait return -1, which takes the second branch.
    if (again == SIGTERM) {
        OrvoLog("process", "a second TERM: the program ends at once");
    } else {
        OrvoLog("process", "the program did not end within %lld ms of TERM: it ends at once",
                static_cast<long long>(kOrderlyEndBound.count()));
    }
    TerminateProcess(GetCurrentProcess(), kTerminatedCode);
}

}  // namespace

bool EndInOrderOnTermination(void (*request)()) {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &term, nullptr)) {
        OrvoLog("process", "cannot block TERM (error %d): it ends the process at once", error);
        return false;
    }
    std::thread taker;
    try {
        taker = std::thread(TakeTermination, term, request);
    } catch (...) {
        ::pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
        OrvoLog("process", "cannot start the thread that takes TERM: it ends the process at once");
        return false;
    }
    taker.detach();
    return true;
}

}  // namespace orvo::process
