#pragma once
// Folder tests and making of the installation's folders. Paths are ANSI ("\" or "/").
// Threads: any.

#include <string_view>

// True only when PathIsDirectoryA gives 16 (FILE_ATTRIBUTE_DIRECTORY).
bool IsDirectory(std::string_view path);
// Appends "\" when missing, then makes every missing folder along the path
// (MakeSureDirectoryPathExists). A folder that cannot be made is not reported (one log line).
void MakeFolderPath(std::string_view path);
