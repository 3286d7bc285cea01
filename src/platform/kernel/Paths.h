#pragma once
// Windows-style paths over the Linux file system. System code builds paths as program folder +
// "\Bin\config\Setting.ini" in the ANSI code page; every file function of the layer turns such a
// text into a native UTF-8 path through ToNativePath. Threads: any (the program-folder override is
// set once, before other threads start).

#include <string>
#include <string_view>

namespace orvo::path {

// The folder of the running executable in the ANSI code page, without a trailing separator.
std::string ProgramFolder();
// Tests point the program folder elsewhere; an empty text restores the executable's folder.
void SetProgramFolder(std::string_view ansi_folder);

// ANSI path ("\" or "/" separators) -> native UTF-8 path. Each component that does not exist as
// written is matched without regard to ASCII case; when the whole name still does not exist, an
// installation name ending in ".dll" or ".exe" is mapped by MapInstallName. Components that exist
// in no form are kept as written (a file about to be created).
std::string ToNativePath(std::string_view ansi_path);

// The one mapping of Windows installation file names: "x.dll" -> "x.so", "x.exe" -> "x"
// (extensions matched without regard to case); other names unchanged.
std::string MapInstallName(std::string_view name);

// Native UTF-8 path -> ANSI text with "/" separators (for names found on disk).
std::string FromNativePath(std::string_view native_path);

}  // namespace orvo::path
