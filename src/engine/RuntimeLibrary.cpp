/*
 * Loads each outside library at most once under s_mutex, caching the module under the name it was
 * asked for, and resolves named functions from it. A failed load or lookup shows an error box
 * whose text MissingFunctionText builds, then ends the process. The ORVO_BASS macros call
 * LibraryFunction once per call site and keep the pointer.
 */
#include "engine/RuntimeLibrary.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/Process.h"
#include "platform/win/MessageBox.h"

namespace orvo::engine {

namespace {

std::mutex s_mutex;
std::map<std::string, HMODULE> s_modules;  // by library file; loaded once, never freed

HMODULE Load(const std::string& library_file) {
    std::lock_guard lock(s_mutex);
    if (auto it = s_modules.find(library_file); it != s_modules.end()) return it->second;
    // library_file starts with a separator, so this gives the program folder followed by, for
    // example, "\lib\bass.dll".
    HMODULE module = LoadLibraryA((orvo::path::ProgramFolder() + library_file).c_str());
    if (!module) {
        // The system's search path: the bare file name.
        const size_t slash = library_file.find_last_of("\\/");
        module = LoadLibraryA(library_file.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    }
    // Only a successful load is cached, so a library that failed is tried again on the next
    // lookup.
    if (module) s_modules.emplace(library_file, module);
    return module;
}

[[noreturn]] void Missing(const char* library_file, const char* function) {
    MessageBoxA(nullptr, MissingFunctionText(library_file, function).c_str(), orvo::cp::Utf8ToAnsi("错误").c_str(),
                MB_OK | MB_ICONERROR);
    // The process ends here, which is why the function is marked noreturn and LibraryFunction
    // never returns null.
    ExitProcess(1);
}

}  // namespace

std::string MissingFunctionText(const char* library_file, const char* function) {
    return orvo::cp::Utf8ToAnsi("无法定位程序输入点 ") + function + orvo::cp::Utf8ToAnsi(" 于动态链接库 ") +
           library_file + orvo::cp::Utf8ToAnsi(" 上。");
}

FARPROC LibraryFunction(const char* library_file, const char* function) {
    HMODULE module = Load(library_file);
    FARPROC proc = module ? GetProcAddress(module, function) : nullptr;
    if (!proc) Missing(library_file, function);
    return proc;
}

}  // namespace orvo::engine
