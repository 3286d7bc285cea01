/*
 * Maps the Windows module calls onto dlopen, dlsym and dlclose; an HMODULE is the dlopen handle
 * itself. A name that contains a folder is translated as a path. A bare name is tried in the
 * program folder first and otherwise handed to the system loader's own search after the .dll/.exe
 * mapping. The loader's error text is not kept; callers see only the error codes set here.
 */
#include "platform/kernel/Module.h"

#include <dlfcn.h>

#include <string>
#include <sys/stat.h>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"

namespace {

bool IsFile(const std::string& native) {
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string text(name);
    std::string native;
    if (text.find_first_of("\\/") != std::string::npos) {
        native = orvo::path::ToNativePath(text);
    } else {
        native = orvo::path::ToNativePath(orvo::path::ProgramFolder() + "/" + text);
        // For example "bass.dll" with no such file in the program folder becomes "bass.so", which
        // dlopen, given no slash, looks up on its usual library search path.
        if (!IsFile(native)) {
            native = orvo::path::MapInstallName(orvo::cp::AnsiToUtf8(text));  // the system loader's search
        }
    }
    void* handle = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (!module || !name) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* symbol = ::dlsym(module, name);
    if (!symbol) SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) return FALSE;
    // dlclose only drops a reference; the object stays mapped while other handles to it remain
    // open.
    return ::dlclose(module) == 0 ? TRUE : FALSE;
}
