// A generated 2,000-line lyrics file (Chinese text; two thirds of the lines with one time tag, a third
// with two; the usual [ti:], [ar:], [al:] and [offset:] head), once as GBK and once as UTF-8: the
// reading into sorted lines next to the whole-file read of the same file (page cache warm) and, for
// the UTF-8 file, next to its code-page conversion alone. Goals: GBK under 20 times the read; UTF-8
// under the conversion plus 20 times the read.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "views/LyricsReading.h"

namespace {

std::string Utf8Lyrics() {
    static const std::string text = [] {
        std::string out = "[ti:测试歌曲]\n[ar:歌手]\n[al:专辑]\n[offset:120]\n";
        const char* words[] = {"我们一起走过的路", "天空下着小雨", "你的笑容依旧温暖", "时间慢慢流走"};
        char tag[32];
        for (int i = 0; i < 2000; ++i) {
            const int ms = i * 1500;
            std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", ms / 60000, (ms / 1000) % 60, (ms / 10) % 100);
            out += tag;
            if (i % 3 == 2) {
                const int again = ms + 120000;
                std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", again / 60000, (again / 1000) % 60,
                              (again / 10) % 100);
                out += tag;
            }
            out += words[i % 4];
            out += "\r\n";
        }
        return out;
    }();
    return text;
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / (name + std::to_string(getpid()))).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

const std::string& GbkPath() {
    static const std::string path = WriteFile("orvo-lyrics-gbk-", orvo::cp::Utf8ToAnsi(Utf8Lyrics()));
    return path;
}
const std::string& Utf8Path() {
    static const std::string path = WriteFile("orvo-lyrics-utf8-", Utf8Lyrics());
    return path;
}

std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void ReadOnly(benchmark::State& state, const std::string& path) {
    for (auto _ : state) benchmark::DoNotOptimize(orvo::file::ReadWholeFile(path));
}

void ReadAndParse(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        const auto bytes = orvo::file::ReadWholeFile(path);
        benchmark::DoNotOptimize(ReadLyricsBytes(AsBytes(*bytes)));
    }
}

void BM_GbkFileRead(benchmark::State& state) {
    ReadOnly(state, GbkPath());
}
void BM_GbkLyricsReading(benchmark::State& state) {
    ReadAndParse(state, GbkPath());
}
void BM_Utf8FileRead(benchmark::State& state) {
    ReadOnly(state, Utf8Path());
}
void BM_Utf8LyricsReading(benchmark::State& state) {
    ReadAndParse(state, Utf8Path());
}

void BM_Utf8ConversionAlone(benchmark::State& state) {
    const std::string bytes = Utf8Lyrics();
    for (auto _ : state) {
        const int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        std::u16string wide(static_cast<std::size_t>(units), u'\0');
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), units);
        const int size = WideCharToMultiByte(CP_GBK, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
        std::string ansi(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_GBK, 0, wide.data(), units, ansi.data(), size, nullptr, nullptr);
        benchmark::DoNotOptimize(ansi);
    }
}

BENCHMARK(BM_GbkFileRead);
BENCHMARK(BM_GbkLyricsReading);
BENCHMARK(BM_Utf8FileRead);
BENCHMARK(BM_Utf8ConversionAlone);
BENCHMARK(BM_Utf8LyricsReading);

}  // namespace

BENCHMARK_MAIN();
