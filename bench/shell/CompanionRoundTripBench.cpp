// For the record: a command and its answer between two processes (this one holds the main window,
// a peer process the companion's command window, whose hook answers by looking the main window up
// by class and title part and posting to it, as PostMainNotification does), next to a bare 40-byte
// datagram ping-pong between the same two processes. 30 top-level windows are registered, 28 of
// them extra windows of the peer, so one of the two look-ups reads the records of another program's
// many windows, as the companion's look-up of the main program's window does. Beside them, that
// look-up alone and a bare listing of the registry (open the folder, read each record once).
// Run: build/bin/link_roundtrip_bench (the peer is this program started again with --peer).

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/CompanionLink.h"
#include "common/WindowSearch.h"
#include "platform/kernel/Clock.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

extern char** environ;

namespace {

constexpr size_t kDatagramBytes = 40;
constexpr char kPeerSocketVariable[] = "ORVO_BENCH_PEER_SOCKET";

// ---- the peer (the companion's end) ----

LRESULT PeerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == CompanionCommandMessage) {
        PostMainNotification(static_cast<MainNotification>(wparam));
        return 0;
    }
    if (message == WM_DESTROY) ::_exit(0);
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

int RunPeer() {
    const char* socket_text = std::getenv(kPeerSocketVariable);
    if (!socket_text) return 2;
    const int socket = std::atoi(socket_text);
    // The bare ping-pong: every datagram goes straight back.
    std::thread([socket] {
        char buffer[kDatagramBytes];
        while (true) {
            const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0) ::_exit(0);  // the bench ended
            if (::send(socket, buffer, static_cast<size_t>(got), 0) < 0) ::_exit(0);
        }
    }).detach();
    orvo::testing::UseHeadlessDisplay();
    orvo::clock::UseReal();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = u"windowsorvo.dll";
    if (!RegisterClassExW(&wc)) return 3;
    wc.lpszClassName = u"Bench.Other";
    if (!RegisterClassExW(&wc)) return 3;
    for (int i = 0; i < 28; ++i) {
        CreateWindowExW(0, u"Bench.Other", u"other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    if (!CreateWindowExW(0, u"windowsorvo.dll", u"peripheral", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                         nullptr)) {
        return 4;
    }
    ::alarm(600);  // a peer whose bench died does not linger
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

// ---- the bench (the main program's end) ----

std::atomic<int> s_answers{0};
std::string s_folder;
int s_socket = -1;
pid_t s_peer = -1;

LRESULT MainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == CompanionCommandMessage) {
        s_answers.fetch_add(1);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void EndPeer() {
    if (s_peer <= 0) return;
    if (HWND peer = FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass))
        PostMessageA(peer, WM_DESTROY, 0, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(s_peer, nullptr, WNOHANG) != s_peer) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(s_peer, SIGKILL);
            ::waitpid(s_peer, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    s_peer = -1;
}

// The main window here, the command window and 28 other windows in the peer: 30 registered.
bool SetUp() {
    std::string pattern = "/tmp/orvo-bench-rt-XXXXXX";
    if (!::mkdtemp(pattern.data())) return false;
    ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    orvo::testing::UseHeadlessDisplay();
    orvo::clock::UseReal();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = u"windowsorvo.win";
    RegisterClassExW(&wc);
    CreateWindowExW(0, u"windowsorvo.win", u"Band - Song - Orvo player", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                    nullptr, nullptr);

    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_DGRAM, 0, sockets) != 0) return false;
    s_socket = sockets[0];
    ::fcntl(s_socket, F_SETFD, FD_CLOEXEC);  // only the peer's end is inherited
    std::string variable = std::string(kPeerSocketVariable) + "=" + std::to_string(sockets[1]);
    std::vector<char*> env;
    for (char** entry = environ; *entry; ++entry) env.push_back(*entry);
    env.push_back(variable.data());
    env.push_back(nullptr);
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string peer_flag = "--peer";
    char* argv[] = {program.data(), peer_flag.data(), nullptr};
    const int spawned = ::posix_spawn(&s_peer, program.c_str(), nullptr, nullptr, argv, env.data());
    ::close(sockets[1]);
    if (spawned != 0) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    s_folder = pattern + "/orvo";
    // Ready once all 29 of the peer's windows are registered (the command window is made last).
    while (!FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void BM_CommandAndAnswer(benchmark::State& state) {
    for (auto _ : state) {
        const int before = s_answers.load();
        SendCompanionCommand(CompanionCommand::OpenAbout);
        MSG message;
        while (s_answers.load() == before && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    }
}
BENCHMARK(BM_CommandAndAnswer)->UseRealTime();

void BM_BareDatagramPingPong(benchmark::State& state) {
    char buffer[kDatagramBytes] = {};
    for (auto _ : state) {
        if (::send(s_socket, buffer, sizeof buffer, 0) != static_cast<ssize_t>(sizeof buffer) ||
            ::recv(s_socket, buffer, sizeof buffer, 0) != static_cast<ssize_t>(sizeof buffer)) {
            state.SkipWithError("the ping-pong failed");
            break;
        }
    }
}
BENCHMARK(BM_BareDatagramPingPong)->UseRealTime();

// The look-up of the command window alone: the records of the peer's 29 windows are read.
void BM_LookUpAcrossProcesses(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass));
}
BENCHMARK(BM_LookUpAcrossProcesses)->UseRealTime();

void BM_BareRegistryListing(benchmark::State& state) {
    char buffer[4096];
    for (auto _ : state) {
        DIR* dir = ::opendir(s_folder.c_str());
        size_t bytes = 0;
        while (dirent* entry = dir ? ::readdir(dir) : nullptr) {
            const std::string name = entry->d_name;
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".win") != 0) continue;
            const int fd = ::open((s_folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            bytes += n > 0 ? static_cast<size_t>(n) : 0;
            ::close(fd);
        }
        if (dir) ::closedir(dir);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_BareRegistryListing)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--peer") == 0) return RunPeer();
    if (!SetUp()) {
        std::fprintf(stderr, "the peer did not start\n");
        EndPeer();
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EndPeer();
    return 0;
}
