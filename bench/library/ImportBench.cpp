// The folder scan over 5,000 tagged files (mp3, ogg, flac, wma, m4a and the rest the tag corpus
// makes, copied under numbered names into 50 folders of 100) from the page cache, next to its anchor:
// ReadTags over the same paths as the import calls it. The scan runs from its start (the known paths
// read from the database, the walk, tags, name rules, duplicate tests) until the rows are committed
// into an empty group and their references added, with the length service answering a fixed 180 s;
// goal: under 1.5 times the anchor. For information: the same scan with the real AudioEngine on
// device 0, the bare length probe, the UI thread's write step alone, and a second scan of the same
// folder (every file a duplicate).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/AudioEngine.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/LibraryServices.h"
#include "library/ScanDialog.h"
#include "library/SongFolderWalk.h"
#include "library/SongImport.h"
#include "library/tags/ReadTags.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"

namespace {

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 100;

// Holds the test files and the song database for every benchmark in this file. The constructor
// runs the tag corpus script, copies its songs into numbered folders and opens the database. On
// any failure it returns early and leaves ansi_paths empty, which Ready turns into a skipped
// benchmark.
struct Corpus {
    std::filesystem::path folder;
    std::string top;  // code page text of the scanned folder
    std::vector<std::string> ansi_paths;

    Corpus() {
        // The process id in the folder name keeps two runs at the same time from sharing or
        // deleting each other's files.
        folder = std::filesystem::temp_directory_path() / ("orvo-import-bench-" + std::to_string(::getpid()));
        const std::filesystem::path templates = folder / "templates";
        const std::string command =
            "/usr/bin/python3 '" ORVO_SOURCE_DIR "/tests/library/tags/make_tag_files.py' '" + templates.string() + "'";
        // A failing or missing script leaves the corpus empty rather than stopping the program.
        if (std::system(command.c_str()) != 0) return;
        std::vector<std::filesystem::path> sources;
        for (const auto& entry : std::filesystem::directory_iterator(templates)) {
            // Only files whose names match a song mask become templates, so the script's other
            // output is never copied.
            if (SongMaskIndex(entry.path().filename().string()) >= 0) sources.push_back(entry.path());
        }
        if (sources.empty()) return;
        const std::filesystem::path songs = folder / "songs";
        for (int f = 0; f < kFolders; ++f) {
            const std::filesystem::path sub = songs / ("folder" + std::to_string(f));
            std::filesystem::create_directories(sub);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const std::filesystem::path& from =
                    sources[static_cast<size_t>(f * kFilesPerFolder + i) % sources.size()];
                // The i- prefix keeps names apart when the same template lands twice in one
                // folder.
                const std::filesystem::path to = sub / (std::to_string(i) + "-" + from.filename().string());
                std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
                // Paths are kept as code page text, the form ReadTags and the song database are
                // given here.
                ansi_paths.push_back(orvo::cp::Utf8ToAnsi(to.string()));
                std::ifstream warm(to, std::ios::binary);  // into the page cache
                warm.seekg(0, std::ios::end);
            }
        }
        // top is the root that ScanFolder walks, so its 50 subfolders make up the whole scan.
        top = orvo::cp::Utf8ToAnsi(songs.string());
        std::filesystem::create_directories(folder / "Bin/List");
        // The program folder is set before ProgramFolder is read on the next line to find the
        // database library.
        orvo::path::SetProgramFolder(ORVO_BINARY_DIR "/bin");
        const std::string library = orvo::path::ProgramFolder() + "\\lib\\SQLibrary.dll";
        // A failed open is only printed. Ready later sees the null handle and skips.
        if (!SongDatabase.Open((folder / "Bin/List/data_music.db").string(), true, "plorvex", true, true, library))
            std::fprintf(stderr, "the song database does not open\n");
    }
    // Runs at program exit. The database is closed first because its file lives inside the folder
    // that is then removed, and removal errors are ignored.
    ~Corpus() {
        SongDatabase.Close();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// A function-local static, so the corpus is built by whichever benchmark runs first and reused by
// the rest.
const Corpus& TheCorpus() {
    static const Corpus corpus;
    return corpus;
}

// The group list as a hash of paths, and a fixed song length.
std::unordered_set<std::string> s_known;
void BindFastServices() {
    LibraryServices& s = GetLibraryServices();
    s.group_list.HasSongPath = [](const std::string& path) { return s_known.contains(path); };
    // Adding a reference records its path, so a later scan of the same files reports them through
    // HasSongPath.
    s.group_list.AddSongRef = [](std::int32_t, const GroupSongRef& ref) { s_known.insert(ref.path); };
    s.audio.Open = [](const std::string&) -> DWORD { return 1; };
    s.audio.GetLength = [](DWORD) -> QWORD { return 180 * 176400; };
    s.audio.BytesToSeconds = [](DWORD, QWORD bytes) { return static_cast<double>(bytes) / 176400.0; };
    s.audio.FreeChannel = [](DWORD) {};
}

void BindRealEngine() {
    // The static makes Init(0) run once even though two benchmarks call this.
    static const bool started = MainAudioEngine.Init(0);
    (void)started;
    LibraryServices& s = GetLibraryServices();
    // Only the audio services change. The group list stays whatever was bound before, which in
    // BM_FolderScanRealEngine is the fast set.
    s.audio.Open = [](const std::string& path) { return MainAudioEngine.Open(path); };
    s.audio.GetLength = [](DWORD channel) { return MainAudioEngine.GetLength(channel); };
    s.audio.BytesToSeconds = [](DWORD channel, QWORD bytes) { return MainAudioEngine.BytesToSeconds(channel, bytes); };
    s.audio.FreeChannel = [](DWORD channel) { MainAudioEngine.FreeChannel(channel); };
}

// A fresh empty group; the old ones are dropped.
std::string FreshGroup() {
    // The counter makes every group's name new, so a table never collides with one from an earlier
    // iteration.
    static int n = 0;
    std::vector<std::string> old;
    {
        // The table names are collected and the listing statement is closed before any table is
        // dropped.
        ScopedStatement list(SongDatabase, SongDatabase.ListTables());
        while (SongDatabase.Step(list.get())) old.push_back(SongDatabase.ColumnText(list.get(), 0));
    }
    for (const std::string& table : old) {
        if (orvo::library::IsGroupTableName(table)) (void)SongDatabase.DropTable(table);
    }
    // Clearing the path set keeps the fast HasSongPath in step with the now empty group.
    s_known.clear();
    const std::string table = GroupTableName("bench" + std::to_string(++n), kGroupNameKey);
    std::string error;
    (void)CreateGroupTable(table, error);
    return table;
}

// The whole scan: what the scan thread does, then the UI thread's write and references.
std::int32_t Scan(const Corpus& corpus, const std::string& table) {
    // The known paths are read from the database inside the timed part, as the real scan does at
    // its start.
    const ScanFolderResult found = ScanFolder(corpus.top, AllGroupSongPaths());
    const ImportWriteResult written = WriteImportRows(table, found.rows);
    // Feeding each added reference to the group list fills s_known. This is what makes a second
    // scan find every file a duplicate.
    for (const GroupSongRef& ref : written.added) GetLibraryServices().group_list.AddSongRef(1, ref);
    benchmark::DoNotOptimize(ScanSummaryText(static_cast<std::int32_t>(written.added.size()), found.duplicates, 0));
    // BM_FolderScan expects 5,000 here; BM_SecondScanAllDuplicates expects 0.
    return static_cast<std::int32_t>(written.added.size());
}

bool Ready(benchmark::State& state, const Corpus& corpus) {
    if (corpus.ansi_paths.empty() || !SongDatabase.Handle()) {
        state.SkipWithError("the corpus or the database could not be made");
        return false;
    }
    return true;
}

// The anchor reads each file's tags once per iteration, with the same final argument the import
// passes.
void BM_AnchorReadTags(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    if (!Ready(state, corpus)) return;
    for (auto _ : state) {
        for (const std::string& path : corpus.ansi_paths) {
            orvo::tags::TagInfo info;
            orvo::tags::TagBytes none;
            benchmark::DoNotOptimize(orvo::tags::ReadTags(path, info, none, false));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corpus.ansi_paths.size()));
}
BENCHMARK(BM_AnchorReadTags)->Unit(benchmark::kMillisecond);

void BM_FolderScan(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    if (!Ready(state, corpus)) return;
    BindFastServices();
    for (auto _ : state) {
        // Dropping and recreating tables is kept out of the measured time.
        state.PauseTiming();
        const std::string table = FreshGroup();
        state.ResumeTiming();
        if (Scan(corpus, table) != static_cast<std::int32_t>(corpus.ansi_paths.size())) {
            state.SkipWithError("not every file was added");
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corpus.ansi_paths.size()));
}
BENCHMARK(BM_FolderScan)->Unit(benchmark::kMillisecond);

void BM_FolderScanRealEngine(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    if (!Ready(state, corpus)) return;
    BindFastServices();
    BindRealEngine();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string table = FreshGroup();
        state.ResumeTiming();
        Scan(corpus, table);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corpus.ansi_paths.size()));
}
// The real engine is slow per file, so it is run for a single iteration.
BENCHMARK(BM_FolderScanRealEngine)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LengthProbeRealEngine(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    if (!Ready(state, corpus)) return;
    BindRealEngine();
    for (auto _ : state) {
        // Only the length probe through the real engine, with no tags, walk or database.
        for (const std::string& path : corpus.ansi_paths) benchmark::DoNotOptimize(SongDurationText(path));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corpus.ansi_paths.size()));
}
BENCHMARK(BM_LengthProbeRealEngine)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WriteStepOnly(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    if (!Ready(state, corpus)) return;
    BindFastServices();
    // The scan runs once, untimed, with no known paths, so every file yields a row. Each iteration
    // then times only the write into a fresh group.
    const ScanFolderResult found = ScanFolder(corpus.top, {});
    for (auto _ : state) {
        state.PauseTiming();
        const std::string table = FreshGroup();
        state.ResumeTiming();
        benchmark::DoNotOptimize(WriteImportRows(table, found.rows));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(found.rows.size()));
}
BENCHMARK(BM_WriteStepOnly)->Unit(benchmark::kMillisecond);

void BM_SecondScanAllDuplicates(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    if (!Ready(state, corpus)) return;
    BindFastServices();
    // The untimed first scan fills both the table and s_known. Every timed scan after it should
    // add nothing.
    const std::string table = FreshGroup();
    Scan(corpus, table);
    for (auto _ : state) {
        if (Scan(corpus, table) != 0) state.SkipWithError("a duplicate was added");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corpus.ansi_paths.size()));
}
BENCHMARK(BM_SecondScanAllDuplicates)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
