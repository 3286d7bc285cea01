// ShellExecuteA: only the user's browser (http and https addresses) and file manager (existing
// folders, a file shown in its folder) are ever started.
// Threads: any; s_mutex guards the recording switch and the records.

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/shell/ShellApi.h"
#include "platform/shell/detail/BusText.h"
#include "platform/shell/detail/Programs.h"
#include "platform/shell/detail/SessionBus.h"
#include "platform/shell/detail/ShellHooks.h"

namespace orvo::shell {
namespace {

constexpr intptr_t kStarted = 42;
constexpr size_t kMaxAddressBytes = 2048;

std::mutex s_mutex;
bool s_recording = false;
std::vector<ShellExecuteRecord> s_records;

// The address as xdg-open gets it (UTF-8, bytes from 0x80 percent-encoded); empty when refused.
std::string CheckedAddress(std::string_view ansi) {
    // An empty address, or one longer than 2048 bytes, is refused before any scheme check.
    if (ansi.empty() || ansi.size() > kMaxAddressBytes) return {};
    size_t scheme_end;
    if (orvo::cp::StartsWithIgnoringAsciiCase(ansi, "http://")) {
        scheme_end = 7;
    } else if (orvo::cp::StartsWithIgnoringAsciiCase(ansi, "https://")) {
        scheme_end = 8;
    } else {
        return {};
    }
    for (char c : ansi) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return {};
    }
    if (scheme_end >= ansi.size()) return {};
    const char first = ansi[scheme_end];
    if (first == '/' || first == '?' || first == '#' || first == '@' || first == ':') return {};
    const std::string utf8 = ValidUtf8(orvo::cp::AnsiToUtf8(ansi));
    std::string out;
    static const char* kHex = "0123456789ABCDEF";
    // Only bytes from 0x80 up are encoded, so an é (UTF-8 C3 A9) becomes "%C3%A9" while ASCII
    // punctuation passes through unchanged.
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

bool IsFolder(const std::string& native) {
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& native) {
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0;
}

std::string FileUri(const std::string& native) {
    std::string out = "file://";
    static const char* kHex = "0123456789ABCDEF";
    for (char c : native) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

// Strips spaces and tabs only, at both ends; other whitespace stays.
std::string Trim(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    return std::string(text.substr(a, b - a));
}

// The desktop's file manager shows the item (2 s bound); false when none answers.
bool ShowItemInFileManager(const std::string& native) {
    BusConnection* bus = SessionBus();
    if (!bus || !bus->Get()) return false;
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
    if (!call) return false;
    DBusMessageIter iter, uris;
    dbus_message_iter_init_append(call, &iter);
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "s", &uris);
    bus::AppendString(&uris, ValidUtf8(FileUri(native)));
    dbus_message_iter_close_container(&iter, &uris);
    bus::AppendString(&iter, "");
    DBusMessage* reply = bus::Call(bus->Get(), call, 2000, "shell: FileManager1.ShowItems");
    dbus_message_unref(call);
    if (!reply) return false;
    // An error reply counts as no file manager, which sends the caller to its xdg-open fallback.
    const bool ok = dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
    dbus_message_unref(reply);
    return ok;
}

// command[0] is the program name, found on PATH, and the rest are its arguments; the whole vector
// is stored in the record before anything runs.
intptr_t Open(std::vector<std::string> command, ShellExecuteRecord& record) {
    record.command = command;
    {
        std::lock_guard lock(s_mutex);
        // While recording, nothing is started and the launch is reported as successful.
        if (s_recording) return kStarted;
    }
    const std::string program = FindOnPath(command.front());
    if (program.empty()) {
        std::fprintf(stderr, "xdg-open is not installed: it comes with the xdg-utils package\n");
        return SE_ERR_NOASSOC;
    }
    // The name is dropped because the resolved program path replaces it.
    command.erase(command.begin());
    if (!StartDetached(program, command)) {
        OrvoLog("shell", "ShellExecuteA: could not start %s", program.c_str());
        return SE_ERR_NOASSOC;
    }
    return kStarted;
}

intptr_t Execute(ShellExecuteRecord& record) {
    const std::string& verb = record.verb;
    const std::string& file = record.file;
    // An empty verb counts as "open"; any verb other than open or explore is refused.
    const bool open = verb.empty() || orvo::cp::EqualsIgnoringAsciiCase(verb, "open");
    const bool explore = orvo::cp::EqualsIgnoringAsciiCase(verb, "explore");
    if (!open && !explore) return SE_ERR_NOASSOC;

    if (orvo::cp::EqualsIgnoringAsciiCase(file, "explorer.exe") ||
        orvo::cp::EqualsIgnoringAsciiCase(file, "explorer")) {
        std::string params = Trim(record.parameters);
        // Only the "/select,<path>" form is accepted; bare "explorer" or other switches are
        // refused.
        if (!orvo::cp::StartsWithIgnoringAsciiCase(params, "/select,")) {
            OrvoLog("shell", "ShellExecuteA: explorer form refused");
            return SE_ERR_ACCESSDENIED;
        }
        std::string path = Trim(std::string_view(params).substr(8));
        if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
        if (path.empty()) return SE_ERR_ACCESSDENIED;
        const std::string native = orvo::path::ToNativePath(path);
        if (!Exists(native)) return ERROR_FILE_NOT_FOUND;
        {
            std::lock_guard lock(s_mutex);
            if (s_recording) {
                // Recording stores the bus call that would be made, without touching the bus.
                record.command = {"org.freedesktop.FileManager1.ShowItems", FileUri(native)};
                return kStarted;
            }
        }
        if (ShowItemInFileManager(native)) {
            record.command = {"org.freedesktop.FileManager1.ShowItems", FileUri(native)};
            return kStarted;
        }
        std::string folder = native;
        const size_t slash = folder.find_last_of('/');
        // Parent folder for the xdg-open fallback: "/home/u/a.txt" gives "/home/u", "/a.txt" gives
        // "/", and a name without a slash gives ".".
        folder = slash == 0 ? "/" : slash == std::string::npos ? "." : folder.substr(0, slash);
        return Open({"xdg-open", folder}, record);
    }

    if (const std::string address = CheckedAddress(file); !address.empty()) {
        // Web addresses can only be opened; "explore" on one is refused.
        if (explore) return SE_ERR_NOASSOC;
        return Open({"xdg-open", address}, record);
    }
    // A folder: an absolute path ("/x" or "C:\x"-free Linux form) that exists as a folder.
    const bool looks_like_path = !file.empty() && (file[0] == '/' || file[0] == '\\');
    if (looks_like_path) {
        const std::string native = orvo::path::ToNativePath(file);
        if (IsFolder(native)) return Open({"xdg-open", native}, record);
        // A file that exists but is not a folder is never opened; it falls through to the refusal.
        if (!Exists(native)) return ERROR_FILE_NOT_FOUND;
    }
    OrvoLog("shell", "ShellExecuteA: refused to open \"%s\"", ValidUtf8(orvo::cp::AnsiToUtf8(file)).c_str());
    return SE_ERR_ACCESSDENIED;
}

}  // namespace

// Both switching on and switching off clear the earlier records.
void RecordShellExecute(bool on) {
    std::lock_guard lock(s_mutex);
    s_recording = on;
    s_records.clear();
}

// Returns a copy taken under the lock, so callers can read it while calls continue.
std::vector<ShellExecuteRecord> ShellExecuteRecords() {
    std::lock_guard lock(s_mutex);
    return s_records;
}

}  // namespace orvo::shell

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT) {
    orvo::shell::ShellExecuteRecord record;
    // Null arguments become empty strings; an empty verb then means "open".
    record.verb = verb ? verb : "";
    record.file = file ? file : "";
    record.parameters = parameters ? parameters : "";
    record.directory = directory ? directory : "";
    record.result = orvo::shell::Execute(record);
    // Failed calls keep no command, so a record's command lists only what was started or would
    // have been.
    if (record.result <= 32) record.command.clear();
    {
        std::lock_guard lock(orvo::shell::s_mutex);
        // The recording switch is read again here, so a call that overlaps RecordShellExecute is
        // kept only if recording is still on.
        if (orvo::shell::s_recording) orvo::shell::s_records.push_back(record);
    }
    return reinterpret_cast<HINSTANCE>(record.result);
}
