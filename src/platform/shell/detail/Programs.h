#pragma once
// Starting the desktop's helper programs (xdg-open, zenity) from an argument vector, never through
// a shell. Threads: any.

#include <string>
#include <vector>

namespace orvo::shell {

// The program's path on PATH, empty when it is not there.
std::string FindOnPath(const std::string& name);
// The environment of a program of another maker (orvo::kernel::StartingEnvironment) as posix_spawn
// takes it; the pointers point into `entries`, which the call fills.
std::vector<char*> SpawnEnvironment(std::vector<std::string>& entries);
// Starts the program and returns without waiting; a thread of its own reaps it. False when it could
// not be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args);

}  // namespace orvo::shell
