// Reading the tags of 2,000 files (MP3, APE in WAV, Ogg, FLAC, WMA and M4A, about half of them with
// a picture) from the page cache: ReadTags as the import calls it, and TagLib reading the same
// files. The corpus is made once per run by the test's file writer (ffmpeg, mutagen, metaflac),
// each file copied under numbered names; items per second are files per second.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "library/tags/ReadTags.h"
#include "platform/kernel/CodePage.h"

#ifdef ORVO_HAVE_TAGLIB
#include <taglib/fileref.h>
#include <taglib/tag.h>
#endif

namespace {

constexpr int kFiles = 2000;

struct Corpus {
    std::filesystem::path folder;
    std::vector<std::string> native_paths;  // UTF-8, for TagLib
    std::vector<std::string> ansi_paths;    // code page, for ReadTags

    Corpus() {
        folder = std::filesystem::temp_directory_path() / ("orvo-tags-bench-" + std::to_string(::getpid()));
        const std::filesystem::path templates = folder / "templates";
        const std::string command =
            "/usr/bin/python3 '" ORVO_SOURCE_DIR "/tests/library/tags/make_tag_files.py' '" + templates.string() + "'";
        if (std::system(command.c_str()) != 0) return;
        std::vector<std::filesystem::path> sources;
        for (const auto& entry : std::filesystem::directory_iterator(templates)) sources.push_back(entry.path());
        if (sources.empty()) return;
        for (int i = 0; i < kFiles; ++i) {
            const std::filesystem::path& from = sources[static_cast<size_t>(i) % sources.size()];
            const std::filesystem::path to = folder / (std::to_string(i) + "-" + from.filename().string());
            std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
            native_paths.push_back(to.string());
            ansi_paths.push_back(orvo::cp::Utf8ToAnsi(to.string()));
        }
    }
    ~Corpus() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

const Corpus& TheCorpus() {
    static const Corpus corpus;
    return corpus;
}

void BM_ReadTags(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    if (corpus.ansi_paths.empty()) {
        state.SkipWithError("the corpus could not be made");
        return;
    }
    for (auto _ : state) {
        for (const std::string& path : corpus.ansi_paths) {
            orvo::tags::TagInfo info;
            orvo::tags::ReadTags(path, info);
            benchmark::DoNotOptimize(info);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corpus.ansi_paths.size()));
}
BENCHMARK(BM_ReadTags)->Unit(benchmark::kMillisecond);

#ifdef ORVO_HAVE_TAGLIB
void BM_TagLib(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    if (corpus.native_paths.empty()) {
        state.SkipWithError("the corpus could not be made");
        return;
    }
    for (auto _ : state) {
        for (const std::string& path : corpus.native_paths) {
            TagLib::FileRef file(path.c_str(), false);
            if (file.isNull() || !file.tag()) continue;
            const TagLib::Tag* tag = file.tag();
            std::string texts = tag->title().to8Bit(true) + tag->artist().to8Bit(true) + tag->album().to8Bit(true) +
                                tag->genre().to8Bit(true) + tag->comment().to8Bit(true);
            unsigned numbers = tag->year() + tag->track();
            benchmark::DoNotOptimize(texts);
            benchmark::DoNotOptimize(numbers);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corpus.native_paths.size()));
}
BENCHMARK(BM_TagLib)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
