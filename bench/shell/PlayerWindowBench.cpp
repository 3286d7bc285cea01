// Targets, each measured next to its floor in the same run, on an Xvfb of the benchmark's own with a
// program folder laid out like dist/ (the programs copied, a library of 20 groups of 50 songs):
// - start to the first painted main window: from starting OrvoPlayer to the main window's first
//   present (the display backend's present trace), at most 6x a bare SDL program showing a
//   borderless 1000 x 600 window at the same place (bare_window_anchor). Ten alternating runs of each
//   after one warm-up; medians.
// - CPU while playing with the window visible: OrvoPlayer playing a 60-second MP3 from "所有歌曲"
//   (started by real X input), its title wider than the title label so that the marquee runs; user
//   and system time over 20 s after a 2 s settle, at most 2x the audio library alone playing the same
//   file (bare_playback_anchor). Both on SDL's disk audio driver writing to /dev/null.
// - CPU while playing with the window out of sight: the same, the window minimised by its caption
//   button (real X input) or hidden as another program hides it (ShowWindow with SW_HIDE through the
//   window link, the way a second start shows it), at most 1.2x the audio library alone; afterwards
//   the window is brought back as the tray icon's click does (SW_SHOW, then SC_RESTORE).
// - memory after start: the resident set of OrvoPlayer and of its companion 3 s after the player
//   started, in a program folder of its own with an empty library, at most 60 MB and 20 MB, next to
//   the bare SDL window's 3 s after it started; and the player's in a folder whose library holds
//   50,000 songs (20 groups of 2,500, made as the 20 x 50 one but each row naming a file of its
//   own), at most 30 MB above the empty library's. Three alternating runs of each after one warm-up; medians.
// - CPU with the window visible and nothing playing: user and system time of OrvoPlayer and of its
//   companion over 30 s after a 5 s settle, at most 0.1 point of one core above the bare SDL window
//   shown beside them and measured over the same span; with each program's wake-ups per second by
//   thread. Once with nothing played since the start, once with a song paused (by real input) 13 s
//   before the span. Run under dbus-run-session so that the tray and the bus are those of a desktop
//   session.
// The figures are reported (counters and a summary after the table); nothing here fails a build.
// Needs Xvfb and ffmpeg (skipped without). ORVO_KEEP_E2E=1 keeps the folder, traces and outputs;
// ORVO_LOOK_DIR=<folder> keeps screenshots of the played list.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "E2eSupport.h"
#include "common/CompanionLink.h"
#include "common/WindowSearch.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/SqliteDatabase.h"
#include "platform/display/Backend.h"
#include "platform/kernel/CodePage.h"
#include "platform/win/User.h"

namespace {

namespace fs = std::filesystem;
using orvo::e2e::Environment;
using orvo::e2e::Millis;
using orvo::e2e::ProgramFolder;
using orvo::e2e::RunningProgram;
using orvo::e2e::ScreenWindow;
using orvo::e2e::WaitUntil;
using orvo::e2e::XScreen;

constexpr int kGroups = 20;
constexpr int kSongsPerGroup = 50;
constexpr int kStartRuns = 10;
constexpr double kStartGoal = 6.0;
constexpr double kCpuGoal = 2.0;
constexpr double kOutOfSightCpuGoal = 1.2;
constexpr auto kSettle = std::chrono::seconds(2);
constexpr auto kMeasured = std::chrono::seconds(20);
constexpr char kDatabaseKey[] = "bench-key";
constexpr char kBareWindowClass[] = "bare.window";
// The main window's title before a song plays, and its size.
constexpr char kIdleTitle[] = "Orvo player";
constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 600;
// Where the input goes, in window coordinates: the "所有歌曲" tab and the song list's first row.
constexpr int kAllSongsTabX = 100, kAllSongsTabY = 170;
constexpr int kFirstRowX = 320, kFirstRowY = 238;
constexpr int kPlayButtonX = 123, kPlayButtonY = 570;
// The caption's minimise button: the third 30 x 25 button from the right edge (close, settings, minimise).
constexpr int kMinimiseButtonX = kWindowWidth - 75, kMinimiseButtonY = 12;
// Far wider than the 250-pixel title label at 13 points, so that the marquee scrolls.
constexpr char kSongTitle[] = "一首标题远比标题栏宽得多的测试歌曲，好让跑马灯一直滚动下去";

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path OwnFolder() {
    std::error_code failed;
    return fs::read_symlink("/proc/self/exe", failed).parent_path();
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// --- The kernel's process statistics ------------------------------------------------------------------

struct ProcessStat {
    char state = '?';
    pid_t parent = 0;
    long long cpu_ticks = 0;  // user + system, in clock ticks
};

// The fields after the command name of /proc/<...>/stat; nullopt when the process is gone.
std::optional<ProcessStat> ReadStat(const fs::path& stat_file) {
    const std::string text = ReadWhole(stat_file);
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
    // state(3) ppid(4) ... utime(14) stime(15), counted from the command name's end.
    if (values.size() < 13) return std::nullopt;
    ProcessStat stat;
    stat.state = values[0][0];
    stat.parent = static_cast<pid_t>(std::strtol(values[1].c_str(), nullptr, 10));
    stat.cpu_ticks = std::strtoll(values[11].c_str(), nullptr, 10) + std::strtoll(values[12].c_str(), nullptr, 10);
    return stat;
}

bool Alive(pid_t pid) {
    const std::optional<ProcessStat> stat = ReadStat("/proc/" + std::to_string(pid) + "/stat");
    return stat && stat->state != 'Z' && stat->state != 'X';
}

// The processes `parent` started (the companion, for the player).
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    if (!proc) return children;
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid <= 0) continue;
        const std::optional<ProcessStat> stat = ReadStat("/proc/" + std::to_string(pid) + "/stat");
        if (stat && stat->parent == parent) children.push_back(pid);
    }
    ::closedir(proc);
    return children;
}

struct ThreadTicks {
    std::string name;
    long long ticks = 0;
};

// Each thread's CPU ticks by thread id.
std::map<pid_t, ThreadTicks> ThreadsOf(pid_t pid) {
    std::map<pid_t, ThreadTicks> threads;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code failed;
    for (const fs::directory_entry& task : fs::directory_iterator(tasks, failed)) {
        const std::optional<ProcessStat> stat = ReadStat(task.path() / "stat");
        if (!stat) continue;
        std::string name = ReadWhole(task.path() / "comm");
        while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
        threads[static_cast<pid_t>(std::atol(task.path().filename().c_str()))] = {name, stat->cpu_ticks};
    }
    return threads;
}

long long ProcessTicks(pid_t pid) {
    const std::optional<ProcessStat> stat = ReadStat("/proc/" + std::to_string(pid) + "/stat");
    return stat ? stat->cpu_ticks : 0;
}

double TicksToPercent(long long ticks, double seconds) {
    return 100.0 * static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
}

// --- The display backend's present trace --------------------------------------------------------------

struct Present {
    long long ns = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::string class_name;
    long long Pixels() const { return static_cast<long long>(right - left) * (bottom - top); }
};

std::vector<Present> ReadTrace(const fs::path& path) {
    std::vector<Present> presents;
    std::istringstream lines(ReadWhole(path));
    for (std::string text; std::getline(lines, text);) {
        std::istringstream fields(text);
        Present present;
        if (!(fields >> present.ns >> present.left >> present.top >> present.right >> present.bottom)) continue;
        std::getline(fields >> std::ws, present.class_name);
        presents.push_back(present);
    }
    return presents;
}

// The first present of `class_name` at or after `since`, in ns; -1 when there is none.
long long FirstPresent(const fs::path& trace, const std::string& class_name, long long since) {
    for (const Present& present : ReadTrace(trace)) {
        if (present.class_name == class_name && present.ns >= since) return present.ns;
    }
    return -1;
}

// --- The scene: the screen, the program folder and its library ----------------------------------------

struct Scene {
    XScreen screen;
    ProgramFolder folder;
    fs::path song;
    int window_left = -1;  // where the main window shows (found by the first start)
    int window_top = -1;
    int runs = 0;  // numbers the output files
};

bool MakeSong(const fs::path& path) {
    // A 60-second stereo sine as a 192 kbit/s MP3: decoding it is the audio library's whole work.
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=60 -ac 2 -ar 44100 "
        "-c:a libmp3lame -b:a 192k '" +
        path.string() + "' </dev/null";
    return std::system(command.c_str()) == 0 && fs::file_size(path) > 0;
}

// A library of 20 groups of `songs_per_group` songs (five albums each), made with the music library's
// own table functions in a database keyed as the program opens it, in `folder`. Every row points at
// the one song file, or, with `own_paths`, at a file of its own in a folder per singer as a real
// library's rows do (files that are never played, so never made).
bool MakeLibrary(const Scene& scene, const ProgramFolder& folder, int songs_per_group, bool own_paths,
                 std::string* error) {
    const fs::path made = folder.root() / "data_music.db";
    const std::string sqlite = (orvo::e2e::BuiltProgramFolder() / "lib/SQLibrary.dll").string();
    if (!SongDatabase.Open(made.string(), true, kDatabaseKey, true, true, sqlite)) {
        *error = "cannot make the song database";
        return false;
    }
    const auto A = [](const std::string& utf8) { return orvo::cp::Utf8ToAnsi(utf8); };
    bool ok = SongDatabase.Begin();
    int id = 0;
    for (int group = 1; group <= kGroups && ok; ++group) {
        const std::string table = GroupTableName(A("分组 " + std::to_string(group)), kGroupNameKey);
        ok = CreateGroupTable(table, *error);
        const std::string insert = "insert into " + orvo::library::QuoteIdentifier(table) +
                                   " values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)";
        for (int song = 1; song <= songs_per_group && ok; ++song) {
            const std::string title = A(std::string(kSongTitle) + " " + std::to_string(++id));
            const std::string path = own_paths ? (scene.song.parent_path() / ("歌手 " + std::to_string(group)) /
                                                  (std::string(kSongTitle) + " " + std::to_string(id) + ".mp3"))
                                                     .string()
                                               : scene.song.string();
            ok = SongDatabase.ExecWithParams(
                insert,
                {std::to_string(song), title, "01:00", A(path), title, song % 3 ? "0" : "5", "0",
                 A("歌手 " + std::to_string(group)), "0", "0",
                 A("专辑 " + std::to_string(group) + "-" + std::to_string(song % 5)), "0", "", "2024", A("流行")},
                error);
        }
    }
    ok = ok && SongDatabase.Commit();
    SongDatabase.Close();
    if (!ok) {
        if (error->empty()) *error = "cannot write the song database";
        return false;
    }
    const fs::path target = folder.Path("Bin/List/data_music.db");
    std::error_code failed;
    fs::create_directories(target.parent_path(), failed);
    fs::copy_file(made, target, fs::copy_options::overwrite_existing, failed);
    if (failed) *error = "cannot copy the song database: " + failed.message();
    return !failed;
}

std::string& SceneError() {
    static std::string error;
    return error;
}

// Made on first use and gone when the program ends (the folder and Xvfb with it); nullptr (with
// SceneError) when something this needs is missing.
Scene* TheScene() {
    static std::unique_ptr<Scene> scene;
    static const bool ready = [] {
        scene = std::make_unique<Scene>();
        if (!scene->screen.Start(1280, 1024)) {
            SceneError() = "Xvfb is not available";
            return false;
        }
        if (!scene->folder.Ok()) {
            SceneError() = scene->folder.Error();
            return false;
        }
        scene->song = scene->folder.root() / "song.mp3";
        if (!MakeSong(scene->song)) {
            SceneError() = "ffmpeg cannot make the MP3";
            return false;
        }
        return MakeLibrary(*scene, scene->folder, kSongsPerGroup, false, &SceneError());
    }();
    return ready ? scene.get() : nullptr;
}

fs::path OutputStem(Scene& scene, const std::string& what) {
    return scene.folder.root() / (what + "-" + std::to_string(++scene.runs));
}

Environment RunEnvironment(const ProgramFolder& folder, const Scene& scene, const fs::path& trace) {
    Environment env = Environment::OnScreen(folder, scene.screen.Display());
    env.Set("ORVO_DB_KEY", kDatabaseKey)
        .Set(orvo::display::kPresentTraceVariable, trace.string())
        .Set("SDL_AUDIODRIVER", "disk")
        .Set("SDL_DISKAUDIOFILE", "/dev/null");
    return env;
}

Environment RunEnvironment(const Scene& scene, const fs::path& trace) {
    return RunEnvironment(scene.folder, scene, trace);
}

std::optional<ScreenWindow> MainWindowOnScreen(const Scene& scene) {
    for (const ScreenWindow& window : scene.screen.Windows()) {
        if (window.title.find(kIdleTitle) != std::string::npos && window.width == kWindowWidth) return window;
    }
    return std::nullopt;
}

// Closes the player as its user would (after its companion has started, so that the exit reaches
// it), then ends whatever of the two is still running after a few seconds.
void EndPlayer(const Scene& scene, RunningProgram& player) {
    std::vector<pid_t> companions;
    WaitUntil([&] { return !(companions = ChildrenOf(player.pid())).empty(); }, Millis(5000), Millis(50));
    if (const std::optional<ScreenWindow> window = MainWindowOnScreen(scene)) scene.screen.CloseWindow(*window);
    if (player.WaitExit(Millis(10000)) < 0) {
        std::fprintf(stderr, "player_window_bench: the player did not end after its close; killed\n");
        player.Signal(SIGKILL);
        (void)player.WaitExit(Millis(5000));
    }
    for (const pid_t companion : companions) {
        if (!WaitUntil([&] { return !Alive(companion); }, Millis(5000), Millis(50))) ::kill(companion, SIGKILL);
    }
}

// --- Start to the first painted main window -----------------------------------------------------------

// Milliseconds from starting the player to its main window's first present; nullopt on failure.
std::optional<double> StartPlayerOnce(Scene& scene) {
    const fs::path stem = OutputStem(scene, "start");
    const fs::path trace = stem.string() + ".trace";
    RunningProgram player;
    const long long started = MonotonicNs();
    if (!player.Start(scene.folder.Path("OrvoPlayer"), {}, RunEnvironment(scene, trace), scene.folder.folder(), stem))
        return std::nullopt;
    long long painted = -1;
    WaitUntil([&] { return (painted = FirstPresent(trace, kMainWindowClass, started)) >= 0; }, Millis(20000),
              Millis(20));
    if (painted >= 0 && scene.window_left < 0) {
        if (const std::optional<ScreenWindow> window = MainWindowOnScreen(scene)) {
            scene.window_left = window->left;
            scene.window_top = window->top;
        }
    }
    EndPlayer(scene, player);
    if (painted < 0) return std::nullopt;
    return static_cast<double>(painted - started) / 1e6;
}

std::optional<double> StartBareWindowOnce(Scene& scene) {
    const fs::path stem = OutputStem(scene, "bare-window");
    const fs::path trace = stem.string() + ".trace";
    RunningProgram bare;
    const long long started = MonotonicNs();
    if (!bare.Start(OwnFolder() / "bare_window_anchor",
                    {std::to_string(scene.window_left), std::to_string(scene.window_top), trace.string()},
                    RunEnvironment(scene, trace), scene.folder.root(), stem)) {
        return std::nullopt;
    }
    if (bare.WaitExit(Millis(10000)) != 0) return std::nullopt;
    const long long painted = FirstPresent(trace, kBareWindowClass, started);
    if (painted < 0) return std::nullopt;
    return static_cast<double>(painted - started) / 1e6;
}

struct StartFigures {
    bool measured = false;
    double player_ms = 0;
    double bare_ms = 0;
    std::vector<double> player_runs;
    std::vector<double> bare_runs;
};
StartFigures s_start;

void BM_StartToFirstPaintedMainWindow(benchmark::State& state) {
    Scene* scene = TheScene();
    if (!scene) {
        state.SkipWithError(SceneError().c_str());
        return;
    }
    for (auto _ : state) {
        // The warm-up: the first start also writes the settings and the background, and finds where
        // the window shows, which the bare window copies.
        if (!StartPlayerOnce(*scene) || scene->window_left < 0 || !StartBareWindowOnce(*scene)) {
            state.SkipWithError("the warm-up start failed (see the .err files with ORVO_KEEP_E2E=1)");
            break;
        }
        for (int run = 0; run < kStartRuns; ++run) {
            const std::optional<double> player = StartPlayerOnce(*scene);
            const std::optional<double> bare = StartBareWindowOnce(*scene);
            if (player) s_start.player_runs.push_back(*player);
            if (bare) s_start.bare_runs.push_back(*bare);
        }
        if (s_start.player_runs.empty() || s_start.bare_runs.empty()) {
            state.SkipWithError("no start was measured");
            break;
        }
        s_start.player_ms = Median(s_start.player_runs);
        s_start.bare_ms = Median(s_start.bare_runs);
        s_start.measured = true;
        state.SetIterationTime(s_start.player_ms / 1000.0);
    }
    if (!s_start.measured) return;
    state.counters["player_ms"] = s_start.player_ms;
    state.counters["bare_window_ms"] = s_start.bare_ms;
    state.counters["ratio"] = s_start.player_ms / s_start.bare_ms;
    state.counters["goal_ratio"] = kStartGoal;
}
BENCHMARK(BM_StartToFirstPaintedMainWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- CPU while playing, the window visible or out of sight ---------------------------------------------

// How the main window is kept while the CPU time is measured.
enum class Sight { kVisible, kMinimised, kHidden };

const char* SightName(Sight sight) {
    switch (sight) {
        case Sight::kVisible:
            return "visible";
        case Sight::kMinimised:
            return "minimised";
        case Sight::kHidden:
            return "hidden";
    }
    return "";
}

struct CpuSample {
    long long process_ticks = 0;
    std::map<pid_t, ThreadTicks> threads;
    long long companion_ticks = 0;
    long long ns = 0;
};

CpuSample Sample(pid_t pid, const std::vector<pid_t>& companions) {
    CpuSample sample;
    sample.ns = MonotonicNs();
    sample.process_ticks = ProcessTicks(pid);
    sample.threads = ThreadsOf(pid);
    for (const pid_t companion : companions) sample.companion_ticks += ProcessTicks(companion);
    return sample;
}

struct CpuFigures {
    bool measured = false;
    double player_percent = 0;
    double bare_percent = 0;
    double companion_percent = 0;
    std::vector<std::pair<std::string, double>> threads;  // by name, highest first
    double presents_per_second = 0;
    double pixels_per_present = 0;
    int whole_window_presents = 0;
    // A bare program presenting as often and as much as the player did (window visible only; < 0 when
    // not measured).
    double present_floor_percent = -1;
};
CpuFigures s_visible_cpu;
CpuFigures s_minimised_cpu;
CpuFigures s_hidden_cpu;

CpuFigures& FiguresOf(Sight sight) {
    switch (sight) {
        case Sight::kMinimised:
            return s_minimised_cpu;
        case Sight::kHidden:
            return s_hidden_cpu;
        case Sight::kVisible:
            break;
    }
    return s_visible_cpu;
}

// The player's main window through the window link (the bench's runtime folder is the scene's); null
// when it is not found.
HWND MainWindowByLink(const Scene& scene) {
    static const bool pointed = ::setenv("XDG_RUNTIME_DIR", scene.folder.runtime().c_str(), 1) == 0;
    return pointed ? FindWindowByTitlePart(kIdleTitle, kMainWindowClass) : nullptr;
}

// Puts the playing main window out of sight as `sight` says; false when it cannot be.
bool PutOutOfSight(const Scene& scene, const ScreenWindow& window, Sight sight) {
    switch (sight) {
        case Sight::kVisible:
            return true;
        case Sight::kMinimised:
            scene.screen.MoveTo(window.left + kMinimiseButtonX, window.top + kMinimiseButtonY);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            scene.screen.Click(window.left + kMinimiseButtonX, window.top + kMinimiseButtonY);
            return true;
        case Sight::kHidden: {
            const HWND main = MainWindowByLink(scene);
            if (!main) return false;
            ShowWindow(main, SW_HIDE);
            return WaitUntil([&] { return !MainWindowOnScreen(scene).has_value(); }, Millis(5000));
        }
    }
    return false;
}

// Brings the window back as a click on the tray icon does, and keeps a screenshot of it.
void BringBack(const Scene& scene, Sight sight) {
    if (sight == Sight::kVisible) return;
    if (const HWND main = MainWindowByLink(scene)) {
        ShowWindow(main, SW_SHOW);
        SendMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    WaitUntil([&] { return MainWindowOnScreen(scene).has_value(); }, Millis(5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    scene.screen.SaveScreenshot(std::string("player-window-bench-shown-again-after-") + SightName(sight));
}

// The companion's settle and the start-up load, then the user's clicks on "所有歌曲" and the list's
// first row; false when the window's title does not show the song within 10 s.
bool PlayFirstSong(Scene& scene, const ScreenWindow& window) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    scene.screen.Click(window.left + kAllSongsTabX, window.top + kAllSongsTabY);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    scene.screen.SaveScreenshot("player-window-bench-list");
    scene.screen.DoubleClick(window.left + kFirstRowX, window.top + kFirstRowY);
    return WaitUntil(
        [&] {
            for (const ScreenWindow& shown : scene.screen.Windows()) {
                if (shown.id == window.id) return shown.title.find(kSongTitle) != std::string::npos;
            }
            return false;
        },
        Millis(10000), Millis(50));
}

// The player's share of one core while it plays with its window kept as `sight` says; false when the
// song did not start.
bool MeasurePlayer(Scene& scene, Sight sight, std::string* error) {
    CpuFigures& figures = FiguresOf(sight);
    const fs::path stem = OutputStem(scene, std::string("playing-") + SightName(sight));
    const fs::path trace = stem.string() + ".trace";
    RunningProgram player;
    const long long started = MonotonicNs();
    if (!player.Start(scene.folder.Path("OrvoPlayer"), {}, RunEnvironment(scene, trace), scene.folder.folder(), stem)) {
        *error = "the player did not start";
        return false;
    }
    std::optional<ScreenWindow> window;
    WaitUntil(
        [&] {
            return FirstPresent(trace, kMainWindowClass, started) >= 0 &&
                   (window = MainWindowOnScreen(scene)).has_value();
        },
        Millis(20000), Millis(50));
    std::vector<pid_t> companions;
    WaitUntil([&] { return !(companions = ChildrenOf(player.pid())).empty(); }, Millis(5000), Millis(50));
    if (!window) {
        *error = "the main window did not show";
        EndPlayer(scene, player);
        return false;
    }
    if (!PlayFirstSong(scene, *window)) {
        scene.screen.SaveScreenshot("player-window-bench-not-playing", scene.folder.root() / "not-playing.png");
        *error = "the song did not start from the list";
        EndPlayer(scene, player);
        return false;
    }
    if (!PutOutOfSight(scene, *window, sight)) {
        *error = std::string("the main window could not be ") + SightName(sight);
        EndPlayer(scene, player);
        return false;
    }
    std::this_thread::sleep_for(kSettle);
    const CpuSample before = Sample(player.pid(), companions);
    std::this_thread::sleep_for(kMeasured);
    const CpuSample after = Sample(player.pid(), companions);
    if (sight == Sight::kVisible) scene.screen.SaveScreenshot("player-window-bench-playing");
    BringBack(scene, sight);
    EndPlayer(scene, player);

    const double seconds = static_cast<double>(after.ns - before.ns) / 1e9;
    figures.player_percent = TicksToPercent(after.process_ticks - before.process_ticks, seconds);
    figures.companion_percent = TicksToPercent(after.companion_ticks - before.companion_ticks, seconds);
    std::map<std::string, long long> by_name;
    for (const auto& [tid, thread] : after.threads) {
        const auto earlier = before.threads.find(tid);
        by_name[thread.name] += thread.ticks - (earlier == before.threads.end() ? 0 : earlier->second.ticks);
    }
    figures.threads.clear();
    for (const auto& [name, ticks] : by_name) figures.threads.emplace_back(name, TicksToPercent(ticks, seconds));
    std::sort(figures.threads.begin(), figures.threads.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    long long presents = 0, pixels = 0;
    for (const Present& present : ReadTrace(trace)) {
        if (present.class_name != kMainWindowClass || present.ns < before.ns || present.ns > after.ns) continue;
        ++presents;
        pixels += present.Pixels();
        if (present.Pixels() >= static_cast<long long>(kWindowWidth) * kWindowHeight * 9 / 10)
            ++figures.whole_window_presents;
    }
    figures.presents_per_second = static_cast<double>(presents) / seconds;
    figures.pixels_per_present = presents ? static_cast<double>(pixels) / static_cast<double>(presents) : 0;
    return true;
}

// An anchor program's CPU time (share of one core) over the measured span after the settle; the
// program is killed then.
double CpuAfterSettle(RunningProgram& program) {
    std::this_thread::sleep_for(kSettle);
    const CpuSample before = Sample(program.pid(), {});
    std::this_thread::sleep_for(kMeasured);
    const CpuSample after = Sample(program.pid(), {});
    program.Signal(SIGKILL);
    (void)program.WaitExit(Millis(5000));
    return TicksToPercent(after.process_ticks - before.process_ticks, static_cast<double>(after.ns - before.ns) / 1e9);
}

// The audio library alone playing the same file, measured the same way.
bool MeasureBarePlayback(Scene& scene, CpuFigures& figures, std::string* error) {
    const fs::path stem = OutputStem(scene, "bare-playback");
    RunningProgram bare;
    const int seconds = static_cast<int>((kSettle + kMeasured).count()) + 10;
    if (!bare.Start(OwnFolder() / "bare_playback_anchor",
                    {scene.folder.folder().string(), scene.song.string(), std::to_string(seconds)},
                    RunEnvironment(scene, stem.string() + ".trace"), scene.folder.root(), stem)) {
        *error = "the bare playback did not start";
        return false;
    }
    if (!WaitUntil([&] { return ReadWhole(stem.string() + ".out").find("playing") != std::string::npos; },
                   Millis(10000))) {
        *error = "the bare playback did not play: " + bare.ErrorOutput();
        return false;
    }
    figures.bare_percent = CpuAfterSettle(bare);
    return true;
}

// The floor under the presents: a bare Xlib program that draws nothing and presents as often and as
// much as the player just did, measured the same way. Leaves the figure unset when it cannot run.
void MeasureBarePresents(Scene& scene, CpuFigures& figures) {
    const fs::path program = OwnFolder() / "bare_present_anchor";
    if (!fs::exists(program) || figures.presents_per_second <= 0) return;
    const fs::path stem = OutputStem(scene, "bare-presents");
    RunningProgram bare;
    const int seconds = static_cast<int>((kSettle + kMeasured).count()) + 10;
    if (!bare.Start(program,
                    {std::to_string(figures.presents_per_second), std::to_string(figures.pixels_per_present),
                     std::to_string(seconds)},
                    RunEnvironment(scene, stem.string() + ".trace"), scene.folder.root(), stem) ||
        !WaitUntil([&] { return ReadWhole(stem.string() + ".out").find("presenting") != std::string::npos; },
                   Millis(10000))) {
        std::fprintf(stderr, "the bare presents did not run: %s\n", bare.ErrorOutput().c_str());
        bare.Signal(SIGKILL);
        (void)bare.WaitExit(Millis(5000));
        return;
    }
    figures.present_floor_percent = CpuAfterSettle(bare);
}

void MeasureCpuWhilePlaying(benchmark::State& state, Sight sight, double goal) {
    Scene* scene = TheScene();
    if (!scene) {
        state.SkipWithError(SceneError().c_str());
        return;
    }
    CpuFigures& figures = FiguresOf(sight);
    for (auto _ : state) {
        std::string error;
        if (!MeasurePlayer(*scene, sight, &error) || !MeasureBarePlayback(*scene, figures, &error)) {
            SceneError() = error;
            state.SkipWithError(SceneError().c_str());
            break;
        }
        if (sight == Sight::kVisible) MeasureBarePresents(*scene, figures);
        figures.measured = true;
        state.SetIterationTime(static_cast<double>(kMeasured.count()));
    }
    if (!figures.measured) return;
    state.counters["player_cpu_%"] = figures.player_percent;
    state.counters["bare_playback_cpu_%"] = figures.bare_percent;
    state.counters["ratio"] = figures.bare_percent > 0 ? figures.player_percent / figures.bare_percent : 0;
    state.counters["goal_ratio"] = goal;
    state.counters["presents_per_s"] = figures.presents_per_second;
    if (figures.present_floor_percent >= 0) state.counters["bare_presents_cpu_%"] = figures.present_floor_percent;
}

void BM_CpuWhilePlayingWithTheWindowVisible(benchmark::State& state) {
    MeasureCpuWhilePlaying(state, Sight::kVisible, kCpuGoal);
}
BENCHMARK(BM_CpuWhilePlayingWithTheWindowVisible)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_CpuWhilePlayingWithTheWindowMinimised(benchmark::State& state) {
    MeasureCpuWhilePlaying(state, Sight::kMinimised, kOutOfSightCpuGoal);
}
BENCHMARK(BM_CpuWhilePlayingWithTheWindowMinimised)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_CpuWhilePlayingWithTheWindowHidden(benchmark::State& state) {
    MeasureCpuWhilePlaying(state, Sight::kHidden, kOutOfSightCpuGoal);
}
BENCHMARK(BM_CpuWhilePlayingWithTheWindowHidden)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// --- Memory after start with an empty library -----------------------------------------------------------

constexpr int kMemoryRuns = 3;
constexpr double kPlayerMemoryGoalMb = 60;
constexpr double kCompanionMemoryGoalMb = 20;
constexpr int kLargeLibrarySongs = 50000;
constexpr double kLargeLibraryGoalMb = 30;  // added to the player's resident set by the large library
// When the resident sets are read, counted from each program's start.
constexpr auto kMemorySettle = std::chrono::seconds(3);

// A field of /proc/<pid>/smaps_rollup ("Rss", "Anonymous") in MB; nullopt when the process is gone.
std::optional<double> RollupMb(pid_t pid, const std::string& field) {
    std::istringstream lines(ReadWhole("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
    }
    return std::nullopt;
}

struct ResidentSet {
    double rss_mb = 0;
    double anonymous_mb = 0;  // the heap and private maps; the rest is mostly shared libraries and fonts
};

std::optional<ResidentSet> ResidentSetOf(pid_t pid) {
    const std::optional<double> rss = RollupMb(pid, "Rss");
    const std::optional<double> anonymous = RollupMb(pid, "Anonymous");
    if (!rss || !anonymous) return std::nullopt;
    return ResidentSet{*rss, *anonymous};
}

void SleepUntil(long long ns) {
    const long long left = ns - MonotonicNs();
    if (left > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(left));
}

// The folder with no library, made on first use; nullptr when it cannot be made.
ProgramFolder* EmptyLibraryFolder() {
    static ProgramFolder folder;
    return folder.Ok() ? &folder : nullptr;
}

// The folder with the library of 50,000 songs, made on first use (its time is reported); nullptr
// (with the reason in `error`) when it cannot be made.
ProgramFolder* LargeLibraryFolder(const Scene& scene, double* made_s, std::string* error) {
    static ProgramFolder folder;
    static std::string failed;
    static double seconds = 0;
    static const bool ready = [&] {
        if (!folder.Ok()) {
            failed = folder.Error();
            return false;
        }
        const long long started = MonotonicNs();
        const bool ok = MakeLibrary(scene, folder, kLargeLibrarySongs / kGroups, true, &failed);
        seconds = static_cast<double>(MonotonicNs() - started) / 1e9;
        return ok;
    }();
    *made_s = seconds;
    *error = failed;
    return ready ? &folder : nullptr;
}

struct PlayerMemory {
    ResidentSet player;
    ResidentSet companion;
};

std::optional<PlayerMemory> PlayerMemoryOnce(Scene& scene, const ProgramFolder& folder) {
    const fs::path stem = OutputStem(scene, "memory");
    const fs::path trace = stem.string() + ".trace";
    RunningProgram player;
    const long long started = MonotonicNs();
    if (!player.Start(folder.Path("OrvoPlayer"), {}, RunEnvironment(folder, scene, trace), folder.folder(), stem))
        return std::nullopt;
    WaitUntil([&] { return FirstPresent(trace, kMainWindowClass, started) >= 0; }, Millis(20000), Millis(20));
    std::vector<pid_t> companions;
    WaitUntil([&] { return !(companions = ChildrenOf(player.pid())).empty(); }, Millis(5000), Millis(50));
    SleepUntil(started + std::chrono::duration_cast<std::chrono::nanoseconds>(kMemorySettle).count());
    const std::optional<ResidentSet> shown = ResidentSetOf(player.pid());
    const std::optional<ResidentSet> companion = companions.empty() ? std::nullopt : ResidentSetOf(companions.front());
    EndPlayer(scene, player);
    if (!shown || !companion) return std::nullopt;
    return PlayerMemory{*shown, *companion};
}

std::optional<ResidentSet> BareWindowMemoryOnce(Scene& scene) {
    const fs::path stem = OutputStem(scene, "bare-memory");
    const fs::path trace = stem.string() + ".trace";
    const auto hold = std::chrono::duration_cast<Millis>(kMemorySettle) + Millis(5000);
    RunningProgram bare;
    const long long started = MonotonicNs();
    if (!bare.Start(OwnFolder() / "bare_window_anchor",
                    {std::to_string(std::max(scene.window_left, 0)), std::to_string(std::max(scene.window_top, 0)),
                     trace.string(), std::to_string(hold.count())},
                    RunEnvironment(scene, trace), scene.folder.root(), stem)) {
        return std::nullopt;
    }
    WaitUntil([&] { return FirstPresent(trace, kBareWindowClass, started) >= 0; }, Millis(10000), Millis(20));
    SleepUntil(started + std::chrono::duration_cast<std::chrono::nanoseconds>(kMemorySettle).count());
    const std::optional<ResidentSet> shown = ResidentSetOf(bare.pid());
    bare.Signal(SIGKILL);
    (void)bare.WaitExit(Millis(5000));
    return shown;
}

struct MemoryFigures {
    bool measured = false;
    std::vector<PlayerMemory> player_runs;
    std::vector<PlayerMemory> large_library_runs;
    std::vector<ResidentSet> bare_runs;
    double large_library_made_s = 0;
};
MemoryFigures s_memory;

template <typename Run>
double MedianOf(const std::vector<Run>& runs, double (*pick)(const Run&)) {
    std::vector<double> values;
    for (const Run& run : runs) values.push_back(pick(run));
    return Median(values);
}

double PlayerRss(const PlayerMemory& run) {
    return run.player.rss_mb;
}
double PlayerAnonymous(const PlayerMemory& run) {
    return run.player.anonymous_mb;
}
double CompanionRss(const PlayerMemory& run) {
    return run.companion.rss_mb;
}
double CompanionAnonymous(const PlayerMemory& run) {
    return run.companion.anonymous_mb;
}
double BareRss(const ResidentSet& run) {
    return run.rss_mb;
}
double BareAnonymous(const ResidentSet& run) {
    return run.anonymous_mb;
}

void BM_MemoryAfterStartWithAnEmptyLibrary(benchmark::State& state) {
    Scene* scene = TheScene();
    ProgramFolder* folder = scene ? EmptyLibraryFolder() : nullptr;
    if (!folder) {
        state.SkipWithError(scene ? "cannot make the empty program folder" : SceneError().c_str());
        return;
    }
    std::string large_error;
    ProgramFolder* large_folder = LargeLibraryFolder(*scene, &s_memory.large_library_made_s, &large_error);
    if (!large_folder) {
        state.SkipWithError(("cannot make the library of 50,000 songs: " + large_error).c_str());
        return;
    }
    for (auto _ : state) {
        // The warm-ups: the first start writes the settings and the background.
        if (!PlayerMemoryOnce(*scene, *folder) || !PlayerMemoryOnce(*scene, *large_folder)) {
            state.SkipWithError("the warm-up start failed (see the .err files with ORVO_KEEP_E2E=1)");
            break;
        }
        for (int run = 0; run < kMemoryRuns; ++run) {
            if (const std::optional<PlayerMemory> player = PlayerMemoryOnce(*scene, *folder))
                s_memory.player_runs.push_back(*player);
            if (const std::optional<PlayerMemory> player = PlayerMemoryOnce(*scene, *large_folder))
                s_memory.large_library_runs.push_back(*player);
            if (const std::optional<ResidentSet> bare = BareWindowMemoryOnce(*scene))
                s_memory.bare_runs.push_back(*bare);
        }
        if (s_memory.player_runs.empty() || s_memory.large_library_runs.empty() || s_memory.bare_runs.empty()) {
            state.SkipWithError("no resident set was measured");
            break;
        }
        s_memory.measured = true;
        state.SetIterationTime(static_cast<double>(kMemorySettle.count()));
    }
    if (!s_memory.measured) return;
    state.counters["player_rss_mb"] = MedianOf(s_memory.player_runs, &PlayerRss);
    state.counters["companion_rss_mb"] = MedianOf(s_memory.player_runs, &CompanionRss);
    state.counters["bare_window_rss_mb"] = MedianOf(s_memory.bare_runs, &BareRss);
    state.counters["player_goal_mb"] = kPlayerMemoryGoalMb;
    state.counters["companion_goal_mb"] = kCompanionMemoryGoalMb;
    const double large = MedianOf(s_memory.large_library_runs, &PlayerRss);
    state.counters["player_50k_rss_mb"] = large;
    state.counters["added_by_50k_mb"] = large - MedianOf(s_memory.player_runs, &PlayerRss);
    state.counters["added_by_50k_goal_mb"] = kLargeLibraryGoalMb;
}
BENCHMARK(BM_MemoryAfterStartWithAnEmptyLibrary)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// --- CPU with the window visible and nothing playing ---------------------------------------------------

constexpr double kIdleGoalPoints = 0.1;
// From the main window's first present (the companion's start, the library's load) to the span.
constexpr auto kIdleSettle = std::chrono::seconds(5);
// Long, since one clock tick (10 ms) is 0.033 points of one core over 30 s.
constexpr auto kIdleMeasured = std::chrono::seconds(30);
// After a pause: also past the sound output's rest after its last sound (10 s).
constexpr auto kPausedSettle = std::chrono::seconds(13);

enum class Idle { NeverPlayed, Paused };

struct ThreadWakes {
    std::string name;
    long long switches = 0;  // voluntary and involuntary context switches: each follows a wake-up
};

// Each thread's context switches by thread id.
std::map<pid_t, ThreadWakes> WakesOf(pid_t pid) {
    std::map<pid_t, ThreadWakes> threads;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code failed;
    for (const fs::directory_entry& task : fs::directory_iterator(tasks, failed)) {
        ThreadWakes& thread = threads[static_cast<pid_t>(std::atol(task.path().filename().c_str()))];
        std::istringstream lines(ReadWhole(task.path() / "status"));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Name:", 0) == 0) {
                std::istringstream(line.substr(5)) >> thread.name;
            } else if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                       line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                thread.switches += std::strtoll(line.c_str() + line.find(':') + 1, nullptr, 10);
            }
        }
    }
    return threads;
}

struct IdleSample {
    long long ticks = 0;
    std::map<pid_t, ThreadWakes> threads;
};

IdleSample IdleSampleOf(const std::vector<pid_t>& pids) {
    IdleSample sample;
    for (const pid_t pid : pids) {
        sample.ticks += ProcessTicks(pid);
        sample.threads.merge(WakesOf(pid));
    }
    return sample;
}

struct IdleShare {
    double percent = 0;                                   // of one core
    double wakes = 0;                                     // per second, threads alive at both ends
    std::vector<std::pair<std::string, double>> threads;  // wakes per second by thread name, most first
};

IdleShare IdleShareOf(const IdleSample& before, const IdleSample& after, double seconds) {
    IdleShare share;
    share.percent = TicksToPercent(after.ticks - before.ticks, seconds);
    std::map<std::string, long long> by_name;
    for (const auto& [tid, thread] : after.threads) {
        const auto earlier = before.threads.find(tid);
        if (earlier != before.threads.end()) by_name[thread.name] += thread.switches - earlier->second.switches;
    }
    for (const auto& [name, switches] : by_name) {
        share.wakes += static_cast<double>(switches) / seconds;
        if (switches > 0) share.threads.emplace_back(name, static_cast<double>(switches) / seconds);
    }
    std::sort(share.threads.begin(), share.threads.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    return share;
}

struct IdleFigures {
    bool measured = false;
    IdleShare player;
    IdleShare companion;
    IdleShare bare;
};
IdleFigures s_idle;
IdleFigures s_paused;

// Plays the list's first song by real input, then pauses it with the play button after 2 s of play;
// false when it did not play.
bool PlayAndPause(Scene& scene) {
    const std::optional<ScreenWindow> window = MainWindowOnScreen(scene);
    if (!window || !PlayFirstSong(scene, *window)) return false;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    scene.screen.Click(window->left + kPlayButtonX, window->top + kPlayButtonY);
    return true;
}

// The player shown with nothing playing (never, or paused) and, started beside it and measured over
// the same span, the bare SDL window; false when either did not show.
bool MeasureIdle(Scene& scene, Idle idle, std::string* error) {
    IdleFigures& figures = idle == Idle::Paused ? s_paused : s_idle;
    // The bare window first, so that the player's, shown after it, lies above it whole.
    const fs::path bare_stem = OutputStem(scene, "idle-bare");
    const fs::path bare_trace = bare_stem.string() + ".trace";
    const auto hold = std::chrono::duration_cast<Millis>(kPausedSettle + kIdleMeasured) + Millis(60000);
    RunningProgram bare;
    const long long bare_started = MonotonicNs();
    if (!bare.Start(OwnFolder() / "bare_window_anchor", {"0", "0", bare_trace.string(), std::to_string(hold.count())},
                    RunEnvironment(scene, bare_trace), scene.folder.root(), bare_stem) ||
        !WaitUntil([&] { return FirstPresent(bare_trace, kBareWindowClass, bare_started) >= 0; }, Millis(10000))) {
        *error = "the bare window did not show";
        return false;
    }
    const fs::path stem = OutputStem(scene, "idle");
    const fs::path trace = stem.string() + ".trace";
    RunningProgram player;
    const long long started = MonotonicNs();
    if (!player.Start(scene.folder.Path("OrvoPlayer"), {}, RunEnvironment(scene, trace), scene.folder.folder(), stem)) {
        *error = "the player did not start";
        return false;
    }
    if (!WaitUntil([&] { return FirstPresent(trace, kMainWindowClass, started) >= 0; }, Millis(20000), Millis(50))) {
        *error = "the main window did not show";
        EndPlayer(scene, player);
        return false;
    }
    std::vector<pid_t> companions;
    WaitUntil([&] { return !(companions = ChildrenOf(player.pid())).empty(); }, Millis(5000), Millis(50));
    if (idle == Idle::Paused && !PlayAndPause(scene)) {
        *error = "the song did not start from the list";
        EndPlayer(scene, player);
        return false;
    }
    std::this_thread::sleep_for(idle == Idle::Paused ? kPausedSettle : kIdleSettle);
    const long long before_ns = MonotonicNs();
    const IdleSample player_before = IdleSampleOf({player.pid()});
    const IdleSample companion_before = IdleSampleOf(companions);
    const IdleSample bare_before = IdleSampleOf({bare.pid()});
    std::this_thread::sleep_for(kIdleMeasured);
    const IdleSample player_after = IdleSampleOf({player.pid()});
    const IdleSample companion_after = IdleSampleOf(companions);
    const IdleSample bare_after = IdleSampleOf({bare.pid()});
    const double seconds = static_cast<double>(MonotonicNs() - before_ns) / 1e9;
    scene.screen.SaveScreenshot(idle == Idle::Paused ? "player-window-bench-paused" : "player-window-bench-idle");
    bare.Signal(SIGKILL);
    (void)bare.WaitExit(Millis(5000));
    EndPlayer(scene, player);

    figures.player = IdleShareOf(player_before, player_after, seconds);
    figures.companion = IdleShareOf(companion_before, companion_after, seconds);
    figures.bare = IdleShareOf(bare_before, bare_after, seconds);
    return true;
}

void RunIdle(benchmark::State& state, Idle idle) {
    IdleFigures& figures = idle == Idle::Paused ? s_paused : s_idle;
    Scene* scene = TheScene();
    if (!scene) {
        state.SkipWithError(SceneError().c_str());
        return;
    }
    for (auto _ : state) {
        std::string error;
        if (!MeasureIdle(*scene, idle, &error)) {
            SceneError() = error;
            state.SkipWithError(SceneError().c_str());
            break;
        }
        figures.measured = true;
        state.SetIterationTime(static_cast<double>(kIdleMeasured.count()));
    }
    if (!figures.measured) return;
    state.counters["player_cpu_%"] = figures.player.percent;
    state.counters["companion_cpu_%"] = figures.companion.percent;
    state.counters["bare_window_cpu_%"] = figures.bare.percent;
    state.counters["over_bare_points"] = figures.player.percent - figures.bare.percent;
    state.counters["goal_points"] = kIdleGoalPoints;
    state.counters["player_wakes_per_s"] = figures.player.wakes;
}

void BM_CpuIdleWithTheWindowVisible(benchmark::State& state) {
    RunIdle(state, Idle::NeverPlayed);
}
BENCHMARK(BM_CpuIdleWithTheWindowVisible)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_CpuIdleWithTheWindowVisibleAfterAPause(benchmark::State& state) {
    RunIdle(state, Idle::Paused);
}
BENCHMARK(BM_CpuIdleWithTheWindowVisibleAfterAPause)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void PrintIdleFigures(const char* what, const IdleFigures& figures, std::chrono::seconds settle) {
    if (!figures.measured) return;
    const auto over = [&](const IdleShare& share) { return share.percent - figures.bare.percent; };
    std::printf(
        "\nCPU idle with the window visible, %s, %lld s after a %lld s settle (share of one core; the bare "
        "SDL window shown beside it over the same span): player %.2f%% (%+.2f points, goal at most +%.1f)%s, "
        "companion %.2f%% (%+.2f points)%s, bare window %.2f%%\n",
        what, static_cast<long long>(kIdleMeasured.count()), static_cast<long long>(settle.count()),
        figures.player.percent, over(figures.player), kIdleGoalPoints,
        over(figures.player) <= kIdleGoalPoints ? "" : " OVER", figures.companion.percent, over(figures.companion),
        over(figures.companion) <= kIdleGoalPoints ? "" : " OVER", figures.bare.percent);
    const auto print_wakes = [](const char* who, const IdleShare& share) {
        std::printf("  %s wake-ups: %.1f per s;", who, share.wakes);
        for (const auto& [name, wakes] : share.threads) std::printf(" %s %.1f", name.c_str(), wakes);
        std::printf("\n");
    };
    print_wakes("player", figures.player);
    print_wakes("companion", figures.companion);
    print_wakes("bare window", figures.bare);
}

void PrintIdleSummary() {
    PrintIdleFigures("nothing played yet", s_idle, kIdleSettle);
    PrintIdleFigures("a song paused", s_paused, kPausedSettle);
}

void PrintSummary() {
    if (s_start.measured) {
        const double ratio = s_start.player_ms / s_start.bare_ms;
        std::printf(
            "\nStart to the first painted main window (median of %zu / %zu runs): player %.1f ms, bare window "
            "%.1f ms: %.2fx (goal at most %.0fx)%s\n",
            s_start.player_runs.size(), s_start.bare_runs.size(), s_start.player_ms, s_start.bare_ms, ratio, kStartGoal,
            ratio <= kStartGoal ? "" : " OVER");
        std::printf("  player runs ms:");
        for (const double ms : s_start.player_runs) std::printf(" %.1f", ms);
        std::printf("\n  bare runs ms:  ");
        for (const double ms : s_start.bare_runs) std::printf(" %.1f", ms);
        std::printf("\n");
    }
    for (const Sight sight : {Sight::kVisible, Sight::kMinimised, Sight::kHidden}) {
        const CpuFigures& figures = FiguresOf(sight);
        if (!figures.measured) continue;
        const double goal = sight == Sight::kVisible ? kCpuGoal : kOutOfSightCpuGoal;
        const double ratio = figures.bare_percent > 0 ? figures.player_percent / figures.bare_percent : 0;
        std::printf(
            "\nCPU while playing with the window %s, %lld s after a %lld s settle (share of one core): player "
            "%.1f%%, bare playback %.1f%%: %.2fx (goal at most %.1fx)%s; the companion %.1f%%\n",
            SightName(sight), static_cast<long long>(kMeasured.count()), static_cast<long long>(kSettle.count()),
            figures.player_percent, figures.bare_percent, ratio, goal, ratio <= goal ? "" : " OVER",
            figures.companion_percent);
        std::printf("  main window presents: %.1f per s, %.0f pixels each on average, %d of the whole window\n",
                    figures.presents_per_second, figures.pixels_per_present, figures.whole_window_presents);
        if (figures.present_floor_percent >= 0 && figures.bare_percent > 0) {
            std::printf(
                "  the floor under them: a bare program presenting as often and as much, drawing nothing, "
                "%.1f%%; with bare playback %.1f%% + %.1f%%: %.2fx\n",
                figures.present_floor_percent, figures.bare_percent, figures.present_floor_percent,
                (figures.bare_percent + figures.present_floor_percent) / figures.bare_percent);
        }
        std::printf("  the player's threads:");
        for (const auto& [name, percent] : figures.threads) {
            if (percent > 0) std::printf(" %s %.1f%%", name.c_str(), percent);
        }
        std::printf("\n");
    }
    if (s_memory.measured) {
        const double player = MedianOf(s_memory.player_runs, &PlayerRss);
        const double companion = MedianOf(s_memory.player_runs, &CompanionRss);
        std::printf(
            "\nResident set %lld s after start, empty library (median of %zu / %zu runs; anonymous part in "
            "brackets): player %.1f MB (%.1f), goal at most %.0f MB%s; companion %.1f MB (%.1f), goal at most "
            "%.0f MB%s; bare SDL window %.1f MB (%.1f)\n",
            static_cast<long long>(kMemorySettle.count()), s_memory.player_runs.size(), s_memory.bare_runs.size(),
            player, MedianOf(s_memory.player_runs, &PlayerAnonymous), kPlayerMemoryGoalMb,
            player <= kPlayerMemoryGoalMb ? "" : " OVER", companion,
            MedianOf(s_memory.player_runs, &CompanionAnonymous), kCompanionMemoryGoalMb,
            companion <= kCompanionMemoryGoalMb ? "" : " OVER", MedianOf(s_memory.bare_runs, &BareRss),
            MedianOf(s_memory.bare_runs, &BareAnonymous));
        const double large = MedianOf(s_memory.large_library_runs, &PlayerRss);
        std::printf(
            "  with a library of %d songs (median of %zu runs; made in %.1f s): player %.1f MB (%.1f), %.1f MB "
            "above the empty library's, goal at most %.0f MB%s; companion %.1f MB\n",
            kLargeLibrarySongs, s_memory.large_library_runs.size(), s_memory.large_library_made_s, large,
            MedianOf(s_memory.large_library_runs, &PlayerAnonymous), large - player, kLargeLibraryGoalMb,
            large - player <= kLargeLibraryGoalMb ? "" : " OVER", MedianOf(s_memory.large_library_runs, &CompanionRss));
    }
    PrintIdleSummary();
    if (!SceneError().empty()) std::printf("\nNot measured: %s\n", SceneError().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
