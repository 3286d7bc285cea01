#pragma once
// errno -> Windows error codes for the file functions (kernel-internal). Threads: any.

#include <string>

#include "platform/kernel/WinTypes.h"

namespace orvo::file {

DWORD ErrorFromErrno(int err);
// Sets GetLastError from errno after a call on native_path failed; ENOENT becomes
// ERROR_FILE_NOT_FOUND when the parent folder exists and ERROR_PATH_NOT_FOUND when it does not.
void SetErrorFromErrno(int err, const std::string& native_path);

}  // namespace orvo::file
