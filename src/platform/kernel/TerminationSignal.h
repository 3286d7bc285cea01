#pragma once
// A TERM signal (the session's end, or a kill without a signal number) as a request to end in order,
// for a program whose end writes what it holds: the signal is blocked in every thread and taken by a
// thread of its own, which runs the program's request once. When the process has not ended
// kOrderlyEndBound after it (its UI thread hung), or a second TERM comes, that thread ends the
// process itself with one log line and exit code 143 (128 + TERM), as the signal would have.
// Threads: EndInOrderOnTermination on the main thread before any other thread starts (threads take
// the blocked signal over from the thread that starts them; programs started keep none of it). The
// request runs on the signal's thread and only hands the end to the program's own thread.

#include <chrono>

namespace orvo::process {

// Real time from the request to the process's own end after it.
inline constexpr std::chrono::milliseconds kOrderlyEndBound{15000};

// False (one log line) when the signal's thread cannot run: a TERM then ends the process at once.
bool EndInOrderOnTermination(void (*request)());

}  // namespace orvo::process
