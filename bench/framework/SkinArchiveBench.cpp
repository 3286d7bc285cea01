// The default skin from the bytes of its file: LoadBytes and RecordData of every entry (parse,
// unswap, inflate, copy out the file's bytes), next to plain zlib inflate of the same streams into a
// buffer made once. The difference is the archive's own overhead. Bytes per second count the packed
// bytes read.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <iterator>
#include <vector>

#include "framework/SkinArchive.h"

namespace {

struct Skin {
    orvo::Bytes file;
    std::vector<orvo::Bytes> streams;  // each record's zlib stream, unswapped, without the 8-byte header
    size_t largest_content = 0;
    size_t packed_bytes = 0;

    Skin() {
        std::ifstream in(DEFAULT_SKIN_ARCHIVE, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        SkinArchive archive;
        if (!archive.LoadBytes(file)) return;
        // Walk the file's records (the archive hands out only unpacked data) and unswap each stored
        // block the archive's way, once, outside the timing.
        const auto u32 = [&](size_t at) {
            return static_cast<size_t>(file[at]) | (static_cast<size_t>(file[at + 1]) << 8) |
                   (static_cast<size_t>(file[at + 2]) << 16) | (static_cast<size_t>(file[at + 3]) << 24);
        };
        size_t at = 17 + 4;
        at += 4 + u32(at);
        for (int i = 1; i <= archive.Count(); ++i) {
            const size_t block_end = at + 4 + u32(at);
            const size_t name_end = at + 4 + archive.RecordName({.index = i}).size() + 1;
            const size_t n = u32(name_end + 8);
            const std::span<const std::uint8_t> stored(file.data() + name_end + 12, n);
            const orvo::Bytes block = archive.UnswapMarkedBytes(stored);
            at = block_end;
            if (block.size() < 8) continue;
            largest_content = std::max(largest_content, size_t{2} * u32Of(block, 4));
            streams.emplace_back(block.begin() + 8, block.end());
            packed_bytes += block.size();
        }
    }

    static size_t u32Of(const orvo::Bytes& b, size_t at) {
        return static_cast<size_t>(b[at]) | (static_cast<size_t>(b[at + 1]) << 8) |
               (static_cast<size_t>(b[at + 2]) << 16) | (static_cast<size_t>(b[at + 3]) << 24);
    }
};

const Skin& TheSkin() {
    static const Skin skin;
    return skin;
}

void BM_SkinArchiveLoadAndDecodeAll(benchmark::State& state) {
    const Skin& skin = TheSkin();
    if (skin.streams.empty()) {
        state.SkipWithError("the default skin archive is missing; build target default_skin");
        return;
    }
    for (auto _ : state) {
        SkinArchive archive;
        archive.LoadBytes(skin.file);
        size_t total = 0;
        for (int i = 1; i <= archive.Count(); ++i) total += archive.RecordData({.index = i}).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(skin.packed_bytes));
    state.counters["entries"] = static_cast<double>(skin.streams.size());
}
BENCHMARK(BM_SkinArchiveLoadAndDecodeAll)->Unit(benchmark::kMicrosecond);

void BM_PlainInflateOfTheSameStreams(benchmark::State& state) {
    const Skin& skin = TheSkin();
    if (skin.streams.empty()) {
        state.SkipWithError("the default skin archive is missing; build target default_skin");
        return;
    }
    std::vector<Bytef> out(skin.largest_content);
    for (auto _ : state) {
        size_t total = 0;
        for (const orvo::Bytes& stream : skin.streams) {
            uLongf size = static_cast<uLongf>(out.size());
            uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size()));
            total += size;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(skin.packed_bytes));
}
BENCHMARK(BM_PlainInflateOfTheSameStreams)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
