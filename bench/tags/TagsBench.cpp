// Reading the tags of 2,000 files (MP3, APE in WAV, Ogg, FLAC, WMA and M4A, about half of them with
// a picture) from the page cache: ReadTags as the import calls it, and TagLib reading the same
// files. The corpus is made once per run by the test's file writer (ffmpeg, mutagen, metaflac),
// each file copied under numbered names; items per second are files per second.
// Also ReadTags on one file per format whose title is 16 MB (over the text cap) between an artist and
// an album: the time of a read, and how far the peak memory rises during one (peak_MB).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TagFileBytes.h"
#include "library/tags/ReadTags.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/PeakMemory.h"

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

void BM_ReadLongTitle(benchmark::State& state) {
    struct Kind {
        const char* extension;
        std::string (*make)(const std::string& title);
    };
    using namespace orvo::tags::test;
    static const Kind kKinds[] = {{"mp3", Id3v2FileWithTitle},
                                  {"ape", ApeFileWithTitle},
                                  {"ogg", OggFileWithTitle},
                                  {"flac", FlacFileWithTitle},
                                  {"m4a", Mp4FileWithTitle}};
    const Kind& kind = kKinds[state.range(0)];
    ScratchFolder folder;
    const std::string path =
        folder.Write(std::string("long-title.") + kind.extension, kind.make(std::string(16'000'000, 't')));
    auto read = [&] {
        orvo::tags::TagInfo info;
        orvo::tags::ReadTags(path, info);
        if (info.artist != "A" || info.album != "B") state.SkipWithError("the other fields were not read");
        benchmark::DoNotOptimize(info);
    };
    read();
    const int64_t growth = orvo::testing::PeakMemoryGrowth(read);
    for (auto _ : state) read();
    state.counters["peak_MB"] = static_cast<double>(growth) / 1e6;
    state.SetLabel(kind.extension);
}
BENCHMARK(BM_ReadLongTitle)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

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
