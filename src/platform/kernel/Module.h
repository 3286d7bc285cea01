#pragma once
// Run-time binding of shared objects by their Windows names ("\lib\bass.dll" -> lib/bass.so).
// Threads: any (dlopen and dlsym are thread-safe).

#include "platform/kernel/WinTypes.h"

using FARPROC = void (*)();

// A path with a folder is mapped through orvo::path::ToNativePath; a bare name is looked for in
// the program folder, then by the system loader. 0 on failure (GetLastError: ERROR_FILE_NOT_FOUND).
HMODULE LoadLibraryA(LPCSTR name);
// nullptr when the module is 0 (ERROR_INVALID_HANDLE) or lacks the name (ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

namespace orvo::kernel {
// GetProcAddress cast to the caller's function type.
template <typename Fn>
Fn GetProc(HMODULE module, LPCSTR name) {
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}
}  // namespace orvo::kernel
