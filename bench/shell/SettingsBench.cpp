// ReadSetting of a key in the 40-key file next to GetPrivateProfileStringA of the same key (goal:
// within 1.1x), and the defaults made as one locked change next to the same 40 keys written one by
// one (goal: at most a tenth of the time).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "platform/kernel/Ini.h"
#include "platform/kernel/Paths.h"

namespace {

// A program folder with "Bin/config" for the run.
const std::string& BenchFolder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvo-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::filesystem::create_directories(pattern + "/Bin/config");
        orvo::path::SetProgramFolder(pattern);
        return pattern;
    }();
    return folder;
}

void BM_ReadSetting(benchmark::State& state) {
    BenchFolder();
    WriteDefaultSettings();
    for (auto _ : state) benchmark::DoNotOptimize(ReadSetting("EQconfig", "EQ15"));
}
BENCHMARK(BM_ReadSetting);

void BM_GetPrivateProfileString(benchmark::State& state) {
    BenchFolder();
    WriteDefaultSettings();
    const std::string path = SettingsFilePath();
    char buffer[10240];
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetPrivateProfileStringA("EQconfig", "EQ15", "", buffer, sizeof buffer, path.c_str()));
    }
}
BENCHMARK(BM_GetPrivateProfileString);

void BM_DefaultsAsOneChange(benchmark::State& state) {
    BenchFolder();
    const std::string path = SettingsFilePath();
    for (auto _ : state) {
        std::filesystem::remove(orvo::path::ToNativePath(path));
        WriteDefaultSettings();
    }
}
BENCHMARK(BM_DefaultsAsOneChange);

void BM_DefaultsOneByOne(benchmark::State& state) {
    BenchFolder();
    const std::string path = SettingsFilePath();
    for (auto _ : state) {
        std::filesystem::remove(orvo::path::ToNativePath(path));
        for (const auto& table : {orvo::settings::MainDefaultSettings(), orvo::settings::EqDefaultSettings()}) {
            for (const auto& row : table) {
                WritePrivateProfileStringA(row.section.c_str(), row.key.c_str(), row.value.c_str(), path.c_str());
            }
        }
    }
}
BENCHMARK(BM_DefaultsOneByOne);

}  // namespace
BENCHMARK_MAIN();
