#pragma once
// The system's dialogs as the imports use them, over the platform's shell services: the open dialog
// (GetOpenFileNameA, several files at once) and the folder browser (SHBrowseForFolderA with an edit
// box). They are the defaults of LibraryServices::dialogs; tests may bind their own.
// Threads: the UI thread (both are modal and handle its messages while they wait).

#include <cstddef>
#include <string>

#include "library/LibraryServices.h"

// GetOpenFileNameA with OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY, a file buffer of
// buffer_size bytes and a file-title buffer of 8192.
OpenDialogAnswer ShowOpenFilesDialog(HWND owner, const std::string& title, const std::string& filter,
                                     const std::string& initial_folder, std::size_t buffer_size);

// SHBrowseForFolderA owned by the active window, with an edit box; the folder's path, "" on cancel.
std::string ShowFolderBrowser(const std::string& title);
