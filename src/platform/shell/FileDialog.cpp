// GetOpenFileNameA and SHBrowseForFolderA: answered by the testing hook's answerer, the desktop
// portal's file chooser, zenity, or else a message box saying what to install.
// Threads: the calling thread waits in a loop that keeps handling its messages; the portal's answer
// arrives on the bus thread and zenity's on a thread of its own, each handing it over through a
// shared Outcome (its own mutex) and a WM_NULL posted to the calling thread. s_mutex guards the
// answerer and the recorded requests.

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/ChildSignalDefaults.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/Threads.h"
#include "platform/shell/CommDlg.h"
#include "platform/shell/ShellApi.h"
#include "platform/shell/detail/BusText.h"
#include "platform/shell/detail/Programs.h"
#include "platform/shell/detail/SessionBus.h"
#include "platform/shell/detail/ShellHooks.h"
#include "platform/win/Message.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"

namespace orvo::shell {
namespace {

// lpstrFilter is read no further than this, so a filter list that lacks its closing empty text
// cannot run on.
constexpr size_t kMaxFilterBytes = 64 * 1024;
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";

// s_mutex guards s_answerer and s_requests; s_token_counter keeps each portal handle token unique
// within the process.
std::mutex s_mutex;
DialogAnswerer s_answerer;
std::vector<DialogRequest> s_requests;
std::atomic<uint32_t> s_token_counter{0};
// Per thread, because CommDlgExtendedError reports the calling thread's last error.
thread_local DWORD t_dialog_error = 0;

// How a way of answering ended.
enum class Result { Chosen, Cancelled, Unavailable };
// A default Answer is Unavailable with no paths, so `return {}` means this way could not answer
// and the chain moves on.
struct Answer {
    Result result = Result::Unavailable;
    std::vector<std::string> paths;  // UTF-8
};

// Handed from the bus thread or zenity's thread to the waiting caller.
struct Outcome {
    std::mutex mutex;
    bool done = false;
    Answer answer;
    DWORD thread = 0;
    // Only the first Finish counts; a later one, such as a portal leaving after its Response, is
    // dropped. The WM_NULL is posted outside the lock and wakes the caller's WaitMessage.
    void Finish(Answer a) {
        {
            std::lock_guard lock(mutex);
            if (done) return;
            done = true;
            answer = std::move(a);
        }
        PostThreadMessageW(thread, WM_NULL, 0, 0);
    }
    bool IsDone() {
        std::lock_guard lock(mutex);
        return done;
    }
};

// Handles the calling thread's messages until `outcome` is done. A WM_QUIT seen meanwhile is
// posted again afterwards, so the caller's loop still ends.
void WaitPumping(Outcome& outcome) {
    bool quit = false;
    int quit_code = 0;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A WM_QUIT taken off the queue here is held back instead of ending the wait, and it
            // is posted again at the end.
            if (msg.message == WM_QUIT) {
                quit = true;
                quit_code = static_cast<int>(msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // The check comes after draining and before WaitMessage, and Finish sets done before it
        // posts, so a wake-up cannot slip between the check and the wait.
        if (outcome.IsDone()) break;
        WaitMessage();
    }
    if (quit) PostQuitMessage(quit_code);
}

// ---- Local paths from file URIs

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "file:///x%20y" -> "/x y"; empty for another scheme, a malformed escape or an encoded zero.
std::string PathFromUri(const std::string& uri) {
    if (uri.rfind("file://", 0) != 0) return {};
    std::string rest = uri.substr(7);
    // substr(9) keeps the slash after "localhost".
    if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/') return {};
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            out += rest[i];
            continue;
        }
        // A '%' needs two more characters, so a trailing "%2" makes the whole path empty.
        if (i + 2 >= rest.size()) return {};
        const int hi = HexValue(rest[i + 1]);
        const int lo = HexValue(rest[i + 2]);
        if (hi < 0 || lo < 0) return {};
        // For example, "%41" gives 4 * 16 + 1 = 65.
        const char c = static_cast<char>(hi * 16 + lo);
        // A zero byte would cut the path short when it is later used as C text.
        if (c == 0) return {};
        out += c;
        i += 2;
    }
    return out;
}

std::vector<std::string> PathsFromUris(const std::vector<std::string>& uris) {
    std::vector<std::string> out;
    for (const auto& uri : uris) {
        std::string path = PathFromUri(uri);
        // URIs that are not local files are logged and left out; the others keep their order.
        if (path.empty()) {
            OrvoLog("shell", "file dialog: left out \"%s\" (not a local file)", ValidUtf8(uri).c_str());
            continue;
        }
        out.push_back(std::move(path));
    }
    return out;
}

// ---- The portal

// "*.mp3" -> "*.[mM][pP]3": the pattern matches whatever the letters' case, as on Windows.
std::string CaseFreeGlob(const std::string& pattern) {
    std::string out;
    for (char c : pattern) {
        const auto b = static_cast<unsigned char>(c);
        // Only ASCII letters get brackets; the bytes of multi-byte UTF-8 characters are copied as
        // they stand.
        if (std::isalpha(b) && b < 0x80) {
            out += '[';
            out += static_cast<char>(std::tolower(b));
            out += static_cast<char>(std::toupper(b));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::string> SplitPatterns(const std::string& patterns) {
    std::vector<std::string> out;
    size_t start = 0;
    // `<=` lets the piece after the last ';' be read; " *.mp3; *.wav;" gives "*.mp3" and "*.wav",
    // with spaces trimmed and empty pieces dropped.
    while (start <= patterns.size()) {
        // find gives npos past the last ';'; clamping it to size makes end + 1 exceed size and end
        // the loop.
        const size_t end = std::min(patterns.find(';', start), patterns.size());
        std::string one = patterns.substr(start, end - start);
        while (!one.empty() && one.front() == ' ') one.erase(one.begin());
        while (!one.empty() && one.back() == ' ') one.pop_back();
        if (!one.empty()) out.push_back(one);
        start = end + 1;
    }
    return out;
}

// Writes one (sa(us)) filter, its description followed by (0, glob) rules; in the portal's
// FileChooser interface, 0 marks a glob pattern rather than a MIME type.
void AppendFilter(DBusMessageIter* iter, const std::pair<std::string, std::string>& filter) {
    DBusMessageIter entry, rules, rule;
    dbus_message_iter_open_container(iter, DBUS_TYPE_STRUCT, nullptr, &entry);
    bus::AppendString(&entry, ValidUtf8(filter.first));
    dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "(us)", &rules);
    for (const auto& pattern : SplitPatterns(filter.second)) {
        dbus_message_iter_open_container(&rules, DBUS_TYPE_STRUCT, nullptr, &rule);
        bus::AppendUint32(&rule, 0);
        bus::AppendString(&rule, ValidUtf8(CaseFreeGlob(pattern)));
        dbus_message_iter_close_container(&rules, &rule);
    }
    dbus_message_iter_close_container(&entry, &rules);
    dbus_message_iter_close_container(iter, &entry);
}

// Reads the FileChooser interface's version property with a 2-second call; 0 stands for no portal
// or an unreadable reply, and AskPortal treats it as unavailable.
uint32_t FileChooserVersion(DBusConnection* connection) {
    DBusMessage* call = dbus_message_new_method_call(kPortal, kPortalPath, DBUS_INTERFACE_PROPERTIES, "Get");
    if (!call) return 0;
    const char* iface = kFileChooser;
    const char* name = "version";
    dbus_message_append_args(call, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusMessage* reply = bus::Call(connection, call, 2000, "file dialog: portal version");
    dbus_message_unref(call);
    if (!reply) return 0;
    uint32_t version = 0;
    DBusMessageIter iter, variant;
    if (dbus_message_iter_init(reply, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&iter, &variant);
        version = bus::ReadUint32(&variant);
    }
    dbus_message_unref(reply);
    return version;
}

// Reads Response(u, a{sv}) into an answer: 0 with "uris", 1 a cancel, anything else unavailable.
Answer ReadResponse(DBusMessage* message) {
    Answer answer;
    DBusMessageIter iter, dict, entry, variant, array;
    if (!dbus_message_iter_init(message, &iter)) return answer;
    const uint32_t response = bus::ReadUint32(&iter, 2);
    // Code 1 is the user's cancel; any other nonzero code leaves Unavailable, which sends the
    // chain on to zenity.
    if (response == 1) {
        answer.result = Result::Cancelled;
        return answer;
    }
    if (response != 0) return answer;
    std::vector<std::string> uris;
    if (dbus_message_iter_next(&iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
        dbus_message_iter_recurse(&iter, &dict);
        // Walks every entry of the results dictionary and collects only "uris", an array of
        // strings.
        while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
            dbus_message_iter_recurse(&dict, &entry);
            const std::string key = bus::ReadString(&entry);
            if (key == "uris" && dbus_message_iter_next(&entry) &&
                dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_VARIANT) {
                dbus_message_iter_recurse(&entry, &variant);
                if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_ARRAY) {
                    dbus_message_iter_recurse(&variant, &array);
                    while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRING) {
                        uris.push_back(bus::ReadString(&array));
                        dbus_message_iter_next(&array);
                    }
                }
            }
            dbus_message_iter_next(&dict);
        }
    }
    answer.paths = PathsFromUris(uris);
    // A success whose URIs are all non-local counts as a cancel, not as unavailable, so zenity is
    // not asked afterwards.
    answer.result = answer.paths.empty() ? Result::Cancelled : Result::Chosen;
    return answer;
}

Answer AskPortal(const DialogRequest& request) {
    BusConnection* bus = SessionBus();
    DBusConnection* connection = bus ? bus->Get() : nullptr;
    // Unavailable without a session bus or when no one owns the portal name.
    if (!connection || !bus::NameHasOwner(connection, kPortal)) return {};
    const uint32_t version = FileChooserVersion(connection);
    if (version == 0) return {};
    // The "directory" option needs version 3 or later; older portals leave folder choosing to
    // zenity.
    if (request.kind == DialogRequest::Kind::Folder && version < 3) return {};

    // The Request object path is built before the call from the unique bus name (":1.42" becomes
    // "1_42") and the handle token, so the handler and match rule are ready before a Response can
    // arrive.
    const std::string token = "orvo" + std::to_string(::getpid()) + "_" + std::to_string(++s_token_counter);
    std::string sender = bus->UniqueName();
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    std::replace(sender.begin(), sender.end(), '.', '_');
    const std::string request_path = std::string(kPortalPath) + "/request/" + sender + "/" + token;

    // Shared with the handler, which runs on the bus thread and may outlive this call.
    auto outcome = std::make_shared<Outcome>();
    outcome->thread = GetCurrentThreadId();
    const std::string portal_owner = bus::NameOwner(connection, kPortal);
    // The handler finishes on this request's Response, or with Unavailable when the portal loses
    // its owner or the bus disconnects; only the Response is reported as handled.
    const int key = bus->AddHandler([outcome, request_path, portal_owner](DBusConnection*, DBusMessage* message) {
        if (dbus_message_is_signal(message, "org.freedesktop.portal.Request", "Response")) {
            const char* path = dbus_message_get_path(message);
            if (path && request_path == path) {
                outcome->Finish(ReadResponse(message));
                return true;
            }
        } else if (dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
            const char* name = nullptr;
            const char* old_owner = nullptr;
            const char* new_owner = nullptr;
            if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old_owner,
                                      DBUS_TYPE_STRING, &new_owner, DBUS_TYPE_INVALID) &&
                std::strcmp(name, kPortal) == 0 && (!new_owner || !*new_owner)) {
                outcome->Finish({});  // the portal left while the dialog was up
            }
        } else if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
            outcome->Finish({});
        }
        return false;
    });
    const std::string response_rule =
        "type='signal',interface='org.freedesktop.portal.Request',member='Response',path='" + request_path + "'";
    const std::string owner_rule = std::string("type='signal',sender='") + DBUS_SERVICE_DBUS +
                                   "',member='NameOwnerChanged',arg0='" + kPortal + "'";
    DBusError error;
    dbus_error_init(&error);
    // Errors from adding the match rules are cleared and not acted on.
    dbus_bus_add_match(connection, response_rule.c_str(), &error);
    dbus_error_free(&error);
    dbus_bus_add_match(connection, owner_rule.c_str(), &error);
    dbus_error_free(&error);

    DBusMessage* call = dbus_message_new_method_call(kPortal, kPortalPath, kFileChooser, "OpenFile");
    DBusMessageIter iter, options, entry, variant, filters;
    dbus_message_iter_init_append(call, &iter);
    bus::AppendString(&iter, "");  // parent: the sdl backend does not name its native windows
    bus::AppendString(&iter, ValidUtf8(request.title));
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &options);
    // handle_token makes the portal use the request path built above.
    bus::OpenDictEntry(&options, &entry, &variant, "handle_token", "s");
    bus::AppendString(&variant, token);
    bus::CloseDictEntry(&options, &entry, &variant);
    bus::OpenDictEntry(&options, &entry, &variant, "modal", "b");
    bus::AppendBool(&variant, true);
    bus::CloseDictEntry(&options, &entry, &variant);
    bus::OpenDictEntry(&options, &entry, &variant, "multiple", "b");
    bus::AppendBool(&variant, request.multiple);
    bus::CloseDictEntry(&options, &entry, &variant);
    if (request.kind == DialogRequest::Kind::Folder) {
        bus::OpenDictEntry(&options, &entry, &variant, "directory", "b");
        bus::AppendBool(&variant, true);
        bus::CloseDictEntry(&options, &entry, &variant);
    }
    if (!request.filters.empty()) {
        bus::OpenDictEntry(&options, &entry, &variant, "filters", "a(sa(us))");
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &filters);
        for (const auto& f : request.filters) AppendFilter(&filters, f);
        dbus_message_iter_close_container(&variant, &filters);
        bus::CloseDictEntry(&options, &entry, &variant);
        bus::OpenDictEntry(&options, &entry, &variant, "current_filter", "(sa(us))");
        // filter_index is an index into filters; GetOpenFileNameA keeps it within range.
        AppendFilter(&variant, request.filters[static_cast<size_t>(request.filter_index)]);
        bus::CloseDictEntry(&options, &entry, &variant);
    }
    if (!request.initial_folder.empty()) {
        bus::OpenDictEntry(&options, &entry, &variant, "current_folder", "ay");
        DBusMessageIter bytes;
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "y", &bytes);
        const char* data = request.initial_folder.c_str();
        // The folder is sent as bytes, and the count includes the terminating zero.
        dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data,
                                             static_cast<int>(request.initial_folder.size() + 1));
        dbus_message_iter_close_container(&variant, &bytes);
        bus::CloseDictEntry(&options, &entry, &variant);
    }
    dbus_message_iter_close_container(&iter, &options);
    DBusMessage* reply = bus::Call(connection, call, 2000, "file dialog: portal OpenFile");
    dbus_message_unref(call);
    Answer answer;
    // The wait happens only after the portal accepted the call; an error reply or no reply leaves
    // the answer Unavailable.
    if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
        WaitPumping(*outcome);
        std::lock_guard lock(outcome->mutex);
        answer = outcome->answer;
    }
    if (reply) dbus_message_unref(reply);
    // The handler and both match rules are removed on every path, so a Response that arrives later
    // finds no handler.
    bus->RemoveHandler(key);
    dbus_bus_remove_match(connection, response_rule.c_str(), nullptr);
    dbus_bus_remove_match(connection, owner_rule.c_str(), nullptr);
    return answer;
}

// ---- zenity

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty DISPLAY or WAYLAND_DISPLAY counts as no display.
    return (x && *x) || (wayland && *wayland);
}

Answer AskZenity(const DialogRequest& request) {
    const std::string program = FindOnPath("zenity");
    if (program.empty() || !HasDisplay()) return {};
    std::vector<std::string> args = {"--file-selection", "--title=" + ValidUtf8(request.title)};
    if (request.kind == DialogRequest::Kind::Folder) {
        args.push_back("--directory");
    } else {
        if (request.multiple) {
            args.push_back("--multiple");
            // With "\n" as the separator, each chosen path comes back on its own line.
            args.push_back("--separator=\n");
        }
        std::vector<size_t> order;
        // zenity starts on the first --file-filter, so the chosen filter goes first and the rest
        // follow in order: three filters with index 1 give 1, 0, 2.
        if (!request.filters.empty()) order.push_back(static_cast<size_t>(request.filter_index));
        for (size_t i = 0; i < request.filters.size(); ++i) {
            if (i != static_cast<size_t>(request.filter_index)) order.push_back(i);
        }
        for (size_t i : order) {
            std::string patterns;
            for (const auto& p : SplitPatterns(request.filters[i].second))
                patterns += (patterns.empty() ? "" : " ") + p;
            args.push_back("--file-filter=" + ValidUtf8(request.filters[i].first) + " | " + ValidUtf8(patterns));
        }
    }
    // The trailing "/" makes the name be taken as a folder to open in.
    if (!request.initial_folder.empty()) args.push_back("--filename=" + request.initial_folder + "/");

    int fds[2];
    // Both pipe ends close on exec; only the stdout copy made by dup2 reaches zenity.
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries;
    std::vector<char*> environment = SpawnEnvironment(entries);
    pid_t pid = 0;
    const orvo::process::ChildSignalDefaults attributes;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, attributes.get(), argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return {};
    }
    auto outcome = std::make_shared<Outcome>();
    outcome->thread = GetCurrentThreadId();
    const bool multiple = request.multiple && request.kind == DialogRequest::Kind::OpenFile;
    // The detached thread owns the read end, reaps the child and finishes the shared outcome,
    // while the caller keeps pumping messages.
    std::thread([outcome, pid, fd = fds[0], multiple] {
        std::string output;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
        ::close(fd);
        int status = 0;
        ::waitpid(pid, &status, 0);
        Answer answer;
        // Exit code 1 is zenity's cancel and 0 a choice; any other code, or death by a signal,
        // leaves Unavailable.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code == 1) {
            answer.result = Result::Cancelled;
        } else if (code == 0) {
            while (!output.empty() && output.back() == '\n') output.pop_back();
            // Trailing line breaks are stripped first, so "a\nb\n" gives "a" and "b", and empty
            // output gives no lines.
            std::vector<std::string> lines;
            size_t start = 0;
            while (start <= output.size() && !output.empty()) {
                const size_t end = std::min(output.find('\n', start), output.size());
                lines.push_back(output.substr(start, end - start));
                start = end + 1;
            }
            if (!multiple && lines.size() > 1) {
                // One path that holds a line break cannot come back through zenity.
                OrvoLog("shell", "file dialog: a name with a line break cannot be opened");
                std::fprintf(stderr, "file dialog: a file name holding a line break cannot be opened\n");
                lines.clear();
            }
            // Every path the user chose goes to the caller, also one removed since: the caller reports
            // what it cannot use. A line that is no absolute path is no name the dialog chose.
            for (auto& line : lines) {
                if (!line.empty() && line[0] == '/') {
                    answer.paths.push_back(line);
                } else {
                    OrvoLog("shell", "file dialog: left out \"%s\" (no absolute path)", ValidUtf8(line).c_str());
                }
            }
            // A choice with no absolute path left counts as a cancel.
            answer.result = answer.paths.empty() ? Result::Cancelled : Result::Chosen;
        }
        outcome->Finish(std::move(answer));
    }).detach();
    WaitPumping(*outcome);
    std::lock_guard lock(outcome->mutex);
    return outcome->answer;
}

// The whole chain; Unavailable only when no way answered (the message box has been shown).
Answer AskUser(const DialogRequest& request) {
    // Every request is recorded. The answerer is copied under the lock and called outside it, so
    // it can itself call SetDialogAnswerer or DialogRequests.
    DialogAnswerer answerer;
    {
        std::lock_guard lock(s_mutex);
        s_requests.push_back(request);
        answerer = s_answerer;
    }
    if (answerer) {
        const DialogAnswer a = answerer(request);
        Answer answer;
        answer.result = a.cancelled ? Result::Cancelled : Result::Chosen;
        answer.paths = a.paths;
        // An answerer that returns no paths counts as a cancel even if it did not say so.
        if (answer.paths.empty()) answer.result = Result::Cancelled;
        return answer;
    }
    // Each way returns Unavailable to pass the request on; a cancel from any way ends the chain.
    if (Answer a = AskPortal(request); a.result != Result::Unavailable) return a;
    if (Answer a = AskZenity(request); a.result != Result::Unavailable) return a;
    const char* text = "没有可用的文件选择对话框：请安装 xdg-desktop-portal 及其桌面后端，或 zenity。";
    std::fprintf(stderr, "%s\n", text);
    // After the message box, Unavailable goes back, and GetOpenFileNameA turns it into
    // CDERR_INITIALIZATION.
    MessageBoxA(request.owner, orvo::cp::Utf8ToAnsi(text).c_str(), orvo::cp::Utf8ToAnsi("错误").c_str(),
                MB_OK | MB_ICONERROR);
    return {};
}

// Disables the owner while the dialog is up.
Answer AskModal(const DialogRequest& request) {
    // Only a live, enabled owner is disabled, so an owner that was already disabled stays so; it
    // is re-enabled only if it still exists.
    const bool disable = request.owner && IsWindow(request.owner) && IsWindowEnabled(request.owner);
    if (disable) EnableWindow(request.owner, FALSE);
    Answer answer = AskUser(request);
    if (disable && IsWindow(request.owner)) EnableWindow(request.owner, TRUE);
    return answer;
}

std::string AnsiToUtf8Text(LPCSTR text) {
    return text ? ValidUtf8(orvo::cp::AnsiToUtf8(text)) : std::string();
}

// "/a/b/c.mp3" -> "/a/b"
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // A bare name gives "."; "/x" gives "/".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The nearest folder that holds every path (ends without "/", "/" for the root).
std::string CommonFolder(const std::vector<std::string>& paths) {
    // Starts at the first path's folder and climbs until every path begins with it plus "/":
    // "/a/b/x" and "/a/c/y" give "/a/b" and then "/a".
    std::string common = FolderOf(paths.front());
    for (const auto& p : paths) {
        while (common != "/" && !(p.rfind(common + "/", 0) == 0)) common = FolderOf(common);
    }
    return common;
}

}  // namespace

void SetDialogAnswerer(DialogAnswerer answerer) {
    std::lock_guard lock(s_mutex);
    // From now on the answerer takes every request in place of the portal and zenity, unless it
    // tests false.
    s_answerer = std::move(answerer);
}

std::vector<DialogRequest> DialogRequests() {
    std::lock_guard lock(s_mutex);
    return s_requests;
}

void ClearDialogRequests() {
    std::lock_guard lock(s_mutex);
    s_requests.clear();
}

// Exposed to the folder browser below.
Answer AskModalForFolder(const DialogRequest& request);
Answer AskModalForFolder(const DialogRequest& request) {
    return AskModal(request);
}

}  // namespace orvo::shell

using namespace orvo::shell;

DWORD CommDlgExtendedError() {
    return orvo::shell::t_dialog_error;
}

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) {
    // Reset first, so a success or a cancel reports 0.
    t_dialog_error = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
        t_dialog_error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        t_dialog_error = CDERR_INITIALIZATION;
        return FALSE;
    }
    DialogRequest request;
    request.kind = DialogRequest::Kind::OpenFile;
    request.owner = ofn->hwndOwner;
    request.title = AnsiToUtf8Text(ofn->lpstrTitle);
    if (request.title.empty()) request.title = "打开";
    request.multiple = (ofn->Flags & OFN_ALLOWMULTISELECT) != 0;
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
        request.initial_folder = orvo::path::ToNativePath(ofn->lpstrInitialDir);
    }
    if (const char* p = ofn->lpstrFilter) {
        // Pairs of zero-terminated texts up to an empty one, read no further than 64 KiB.
        size_t used = 0;
        auto next = [&](std::string& out) {
            // strnlen is bounded by what remains of the 64 KiB, and a text that reaches the limit
            // ends parsing.
            const size_t len = ::strnlen(p + used, kMaxFilterBytes - used);
            if (used + len >= kMaxFilterBytes) return false;
            out.assign(p + used, len);
            used += len + 1;
            return true;
        };
        std::string description, patterns;
        // Stops at the empty description that ends the list, or at a text left unfinished; a pair
        // is kept only when both texts were read, so "Audio\0*.mp3;*.wav\0\0" gives one filter.
        while (used < kMaxFilterBytes && next(description) && !description.empty() && next(patterns)) {
            request.filters.emplace_back(AnsiToUtf8Text(description.c_str()), AnsiToUtf8Text(patterns.c_str()));
        }
    }
    if (!request.filters.empty()) {
        const DWORD index = ofn->nFilterIndex;
        // nFilterIndex counts from 1; 0 or past the end picks the first filter. With three
        // filters, index 2 gives filter_index 1.
        request.filter_index = index == 0 || index > request.filters.size() ? 0 : static_cast<int>(index - 1);
    }

    const Answer answer = AskModal(request);
    if (answer.result == Result::Unavailable) {
        t_dialog_error = CDERR_INITIALIZATION;
        return FALSE;
    }
    // A cancel leaves t_dialog_error at 0.
    if (answer.result == Result::Cancelled || answer.paths.empty()) return FALSE;

    // The answer in the ANSI code page, as Windows writes it.
    std::string block;
    WORD file_offset = 0;
    WORD extension = 0;
    std::string first_name;
    if (answer.paths.size() == 1) {
        block = orvo::path::FromNativePath(answer.paths[0]);
        first_name = orvo::path::FromNativePath(NameOf(answer.paths[0]));
        // nFileOffset is the full path's length minus the name's, which places it at the name.
        file_offset = static_cast<WORD>(std::min<size_t>(block.size() - first_name.size(), 0xFFFF));
        block.push_back('\0');
        // Under multiple selection a single path gets a second zero, ending the list as such
        // callers read it.
        if (request.multiple) block.push_back('\0');
    } else {
        const std::string folder = CommonFolder(answer.paths);
        block = orvo::path::FromNativePath(folder);
        block.push_back('\0');
        // nFileOffset points just past the folder's zero, at the first name.
        file_offset = static_cast<WORD>(std::min<size_t>(block.size(), 0xFFFF));
        for (const auto& p : answer.paths) {
            // Names are relative to the common folder, so they may include subfolders.
            const std::string rest = p.substr(folder == "/" ? 1 : folder.size() + 1);
            const std::string name = orvo::path::FromNativePath(rest);
            if (first_name.empty()) first_name = name;
            block += name;
            block.push_back('\0');
        }
        block.push_back('\0');
    }
    const size_t dot = first_name.find_last_of('.');
    const size_t slash = first_name.find_last_of('/');
    // nFileExtension points past the first name's last dot, if that dot follows its last '/':
    // offset 10 with "b.mp3" gives 10 + 1 + 1 = 12.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        extension = static_cast<WORD>(std::min<size_t>(file_offset + dot + 1, 0xFFFF));
    }
    // The block's size includes all its zeros.
    if (block.size() > ofn->nMaxFile) {
        t_dialog_error = FNERR_BUFFERTOOSMALL;
        if (ofn->nMaxFile >= 2) {
            const auto needed = static_cast<WORD>(std::min<size_t>(block.size(), 0xFFFF));
            // The size needed, capped at 0xFFFF, goes low byte first into the first two bytes.
            ofn->lpstrFile[0] = static_cast<char>(needed & 0xFF);
            ofn->lpstrFile[1] = static_cast<char>(needed >> 8);
        }
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, block.data(), block.size());
    ofn->nFileOffset = file_offset;
    ofn->nFileExtension = extension;
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        // Cut to nMaxFileTitle - 1 bytes, leaving room for the zero.
        const std::string title = CutAnsi(first_name, ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
    }
    return TRUE;
}

// ---- The folder browser

namespace {

constexpr uint32_t kItemListMagic = 0x4F52564Fu;  // "ORVO"

// The item list SHBrowseForFolderA hands out: the magic word followed by the zero-terminated path.
struct FolderItem {
    uint32_t magic;
    char path[1];  // UTF-8 native path, zero-terminated
};

// A null list, or one not starting with the magic word, gives null.
const FolderItem* AsItem(PCIDLIST_ABSOLUTE list) {
    const auto* item = reinterpret_cast<const FolderItem*>(list);
    return item && item->magic == kItemListMagic ? item : nullptr;
}

}  // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA info) {
    if (!info) return nullptr;
    DialogRequest request;
    request.kind = DialogRequest::Kind::Folder;
    request.owner = info->hwndOwner;
    request.title = AnsiToUtf8Text(info->lpszTitle);
    const Answer answer = orvo::shell::AskModalForFolder(request);
    // A cancel or an unavailable dialog gives null.
    if (answer.result != Result::Chosen || answer.paths.empty()) return nullptr;
    const std::string& path = answer.paths.front();
    // The one char in FolderItem holds the terminating zero. Task memory, freed with
    // CoTaskMemFree.
    auto* item = static_cast<FolderItem*>(CoTaskMemAlloc(sizeof(FolderItem) + path.size()));
    if (!item) return nullptr;
    item->magic = kItemListMagic;
    std::memcpy(item->path, path.c_str(), path.size() + 1);
    if (info->pszDisplayName) {
        // The display name is cut to MAX_PATH - 1 bytes plus its zero.
        const std::string name = CutAnsi(orvo::path::FromNativePath(NameOf(path)), MAX_PATH - 1);
        std::memcpy(info->pszDisplayName, name.c_str(), name.size() + 1);
    }
    return reinterpret_cast<PIDLIST_ABSOLUTE>(item);
}

BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE list, LPSTR path) {
    const FolderItem* item = AsItem(list);
    if (!item || !path) return FALSE;
    const std::string ansi = orvo::path::FromNativePath(item->path);
    // The path with its zero must fit in MAX_PATH bytes; a longer one leaves an empty text and
    // FALSE.
    if (ansi.size() >= MAX_PATH) {
        std::fprintf(stderr, "folder path too long (260 bytes or more): %s\n", item->path);
        OrvoLog("shell", "SHGetPathFromIDListA: path too long: %s", item->path);
        path[0] = 0;
        return FALSE;
    }
    std::memcpy(path, ansi.c_str(), ansi.size() + 1);
    return TRUE;
}
