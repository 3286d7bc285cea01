#pragma once
// Processes with the Windows names: starting a program of the installation without waiting for it,
// ending this process at once, and the process handles to wait on. Named single-instance
// semaphores are in platform/kernel/Semaphore.h (included here, as the callers use both).
// Threads: any. Each started program has a reaper thread that collects its exit code.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/Handles.h"
#include "platform/kernel/Semaphore.h"
#include "platform/kernel/WinTypes.h"

#define STILL_ACTIVE 259u
#define NORMAL_PRIORITY_CLASS 0x20u
#define CREATE_NO_WINDOW 0x08000000u
#define STARTF_USESHOWWINDOW 0x1u

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts a program and returns at once. The program is `application` when given, else the start of
// `command_line`: a quoted path, or (unquoted) the shortest run of words up to a space that names
// an executable, as Windows tries "C:\Program", then "C:\Program Files\x"... A name without a
// folder is looked for in the program folder, the current folder and $PATH; ".exe" names map to
// ours (orvo::path::MapInstallName). The arguments after the program are split by the Windows
// rules (quotes, backslashes before quotes) and passed as UTF-8. `current_directory` is ANSI.
// Start-up information, flags and inheritance are accepted and ignored (the new program shares our
// standard streams and inherits none of our files). `environment`, when given, is an ANSI block
// of "name=value\0" entries ended by one more zero. On success *info has two handles to the
// process (hThread waits for it too) that the caller closes; FALSE with ERROR_FILE_NOT_FOUND when
// there is no such program, ERROR_ACCESS_DENIED when it is not executable.
BOOL CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES process_security,
                    LPSECURITY_ATTRIBUTES thread_security, BOOL inherit_handles, DWORD flags, LPVOID environment,
                    LPCSTR current_directory, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION info);
// 0 once the started program has registered a top-level window (its messages can then reach it)
// or has ended; WAIT_TIMEOUT after timeout_ms (real time); WAIT_FAILED for a handle that is no
// process started here.
DWORD WaitForInputIdle(HANDLE process, DWORD timeout_ms);
// STILL_ACTIVE while it runs; then its exit code (the code given to TerminateProcess when it was
// killed, 128 + the signal for other signals).
BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code);
// For the current process (GetCurrentProcess()) this is _exit(exit_code) after the actions of
// orvo::process::AtOwnEnd: no destructors, no flushing, other threads stopped, as Windows ends a
// process. Another process is killed (SIGKILL).
BOOL TerminateProcess(HANDLE process, UINT exit_code);
// Runs the actions of orvo::process::AtOwnEnd, flushes the C streams and ends the process at once
// with the code. Static destructors do not
// run: other threads still run, as Windows kills them before the process detaches its libraries.
[[noreturn]] void ExitProcess(UINT exit_code);
// The pseudo-handle (-1) that stands for the current process.
HANDLE GetCurrentProcess();

namespace orvo::process {

// The signal that ended a program started here (SIGKILL for one TerminateProcess ended); 0 while it
// runs, when it exited by itself (its exit code then is its own), or for a handle that is no process.
int EndingSignal(HANDLE process);

// Runs `action` once when this process ends itself: TerminateProcess of itself, ExitProcess, exit()
// or a return from main; never when a signal kills it. Actions run in the reverse order of their
// adding, on the ending thread, with other threads still running; they must not wait for a lock
// another thread may hold. At most 8 actions per process (later ones are ignored and logged).
void AtOwnEnd(void (*action)());

// The native path of the program the process runs (/proc/<pid>/exe), as it was started even when
// the file was removed or replaced since; nullopt when the process is gone or not ours to read.
std::optional<std::string> ProgramPathOf(DWORD pid);

// Windows command-line splitting (what a Windows program's argv would be), bytes kept as given.
std::vector<std::string> SplitCommandLine(std::string_view command_line);
// Native path of the executable an ANSI program name names (see CreateProcessA), or nullopt.
std::optional<std::string> FindProgram(std::string_view ansi_name);
// Shell-style "run this file": starts the program `file` names (as FindProgram) with the
// parameters split by the Windows rules, in `folder` when given. false with ERROR_FILE_NOT_FOUND
// when it names no program; opening documents and web addresses is the shell layer's business.
bool RunFile(LPCSTR file, LPCSTR parameters, LPCSTR folder);

}  // namespace orvo::process
