/*
 * Runs the system's open-files dialog and folder browser for the imports and turns their answers
 * into plain results: the raw zero-separated file list with any dialog error, or one folder path.
 */
#include "library/SongDialogs.h"

#include <vector>

#include "platform/kernel/Log.h"
#include "platform/shell/ComBase.h"
#include "platform/shell/CommDlg.h"
#include "platform/shell/ShellApi.h"
#include "platform/win/Input.h"

OpenDialogAnswer ShowOpenFilesDialog(HWND owner, const std::string& title, const std::string& filter,
                                     const std::string& initial_folder, std::size_t buffer_size) {
    // Two bytes past nMaxFile stay zero, so the list still ends in a double zero when the dialog
    // fills its whole buffer.
    std::vector<char> file(buffer_size + 2, '\0');
    std::vector<char> file_title(8192, '\0');
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(OPENFILENAMEA);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();  // its zero separators and final double zero are in the text
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer_size);
    ofn.lpstrFileTitle = file_title.data();
    ofn.nMaxFileTitle = static_cast<DWORD>(file_title.size());
    ofn.lpstrInitialDir = initial_folder.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
    OpenDialogAnswer answer;
    answer.chosen = GetOpenFileNameA(&ofn) != FALSE;
    if (!answer.chosen) {
        // Zero after a cancel; a nonzero code, such as a buffer too small for the selection, tells
        // a failure.
        answer.error = CommDlgExtendedError();
        return answer;
    }
    // Copies whole, zeros included, so the folder-then-names list survives for SplitChosenFiles.
    answer.file_buffer.assign(file.data(), buffer_size);
    return answer;
}

std::string ShowFolderBrowser(const std::string& title) {
    char display_name[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = GetActiveWindow();
    info.pszDisplayName = display_name;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_EDITBOX;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
    if (!chosen) return {};
    char path[MAX_PATH] = {};
    const BOOL ok = SHGetPathFromIDListA(chosen, path);
    // Freed whether or not a path came out of it.
    CoTaskMemFree(chosen);
    if (!ok) {
        OrvoLog("library", "the chosen folder has no path we can use");
        return {};
    }
    return path;
}
