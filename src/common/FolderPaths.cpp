/*
 * Thin wrappers that copy a string_view into a terminated string for the shell's directory test
 * and for the path maker.
 */
#include "common/FolderPaths.h"

#include <string>

#include "platform/kernel/Files.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"

bool IsDirectory(std::string_view path) {
    const std::string text(path);
    return PathIsDirectoryA(text.c_str()) == 16;
}

void MakeFolderPath(std::string_view path) {
    std::string text(path);
    // MakeSureDirectoryPathExists makes folders only up to the last backslash, so without this the
    // final folder would be skipped.
    if (text.empty() || text.back() != '\\') text.push_back('\\');
    if (!MakeSureDirectoryPathExists(text.c_str())) {
        OrvoLog("startup", "cannot make the folder %s (error %u)", orvo::path::ToNativePath(text).c_str(),
                static_cast<unsigned>(GetLastError()));
    }
}
