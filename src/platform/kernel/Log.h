#pragma once
// The diagnostics log: one line per event that would otherwise pass without a word (outside input
// that could not be read, a platform call that failed where the user only sees "nothing happened").
// Off by default. ORVO_LOG=1 writes to standard error, ORVO_LOG=<path> appends to that file; read
// once, at the first call. Each line holds the local time (ms), the kernel thread id, the area and
// the message: "2026-12-14 13:20:36.512 [4711] skin: index.skn: record 12 longer than the file".
// Threads: any; one mutex serialises the lines. Never pass secrets (the database key) to it.

#include <string>

namespace orvo {

// True when the log is on (so callers can skip building an expensive message).
bool LogEnabled();

// printf-style; the area is a short lower-case word ("skin", "settings", "db", "tags", "audio").
// The log is UTF-8 throughout: pass paths as orvo::path::ToNativePath gives them and other texts
// in the ANSI code page through orvo::cp::AnsiToUtf8; nothing converts them here.
void OrvoLog(const char* area, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Tests: send the lines to a file from now on ("" turns the log off again), whatever ORVO_LOG says.
void SetLogTarget(const std::string& path);

}  // namespace orvo

using orvo::OrvoLog;
