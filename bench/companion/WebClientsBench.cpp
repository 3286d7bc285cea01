// A lyrics download (HttpRequest GET of a 20 KB lyrics file, then IsLyricsText) next to a bare
// libcurl GET of the same address with a fresh easy handle, as the clients open a new connection for
// every request. Also the silent fetch's three requests with parsing and the temporary-file write,
// next to the same three requests made with bare libcurl. Goal: the clients within 1.3x bare libcurl.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "StandinServer.h"
#include "companion/ContentChecks.h"
#include "companion/HttpClients.h"
#include "companion/LyricsServices.h"
#include "platform/kernel/Paths.h"

namespace {

orvo::test::StandinServer& Server() {
    static orvo::test::StandinServer* server = [] {
        auto* made = new orvo::test::StandinServer();
        if (!made->Start({}, 600)) std::abort();
        std::string lyrics;
        for (int i = 0; lyrics.size() < 20'000; ++i)
            lyrics += "[00:" + std::to_string(10 + i % 50) + ".00]line of lyrics\r\n";
        orvo::test::StandinAnswer answer;
        answer.body = lyrics;
        (void)made->Route("/lyrics.lrc", answer);
        (void)made->AddSiteEntry("4711", "Band", "Song", lyrics);
        // The program folder with "\Lrc" and the [Services] settings for the silent fetch.
        const auto folder = std::filesystem::temp_directory_path() / ("orvo-web-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "Lrc");
        std::filesystem::create_directories(folder / "Bin/config");
        std::ofstream(folder / "Bin/config/Setting.ini") << "[Services]\r\nLyricsSite=" << made->Base() << "\r\n";
        orvo::path::SetProgramFolder(folder.string());
        return made;
    }();
    return *server;
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

std::string BareCurl(const std::string& url, const char* post_body = nullptr, bool cookies = false) {
    CURL* h = curl_easy_init();
    std::string body;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    if (post_body) curl_easy_setopt(h, CURLOPT_POSTFIELDS, post_body);
    if (cookies) curl_easy_setopt(h, CURLOPT_COOKIE, "ORVOSESSION=s4711");
    curl_easy_perform(h);
    curl_easy_cleanup(h);
    return body;
}

void BM_LyricsDownloadWithTheClient(benchmark::State& state) {
    const std::string url = Server().Base() + "/lyrics.lrc";
    for (auto _ : state) {
        const std::string lyrics = HttpRequest(url);
        if (!IsLyricsText(lyrics)) state.SkipWithError("no lyrics");
        benchmark::DoNotOptimize(lyrics);
    }
}
BENCHMARK(BM_LyricsDownloadWithTheClient)->Unit(benchmark::kMicrosecond);

void BM_LyricsDownloadWithBareCurl(benchmark::State& state) {
    const std::string url = Server().Base() + "/lyrics.lrc";
    for (auto _ : state) benchmark::DoNotOptimize(BareCurl(url));
}
BENCHMARK(BM_LyricsDownloadWithBareCurl)->Unit(benchmark::kMicrosecond);

void BM_SilentFetchWithTheClients(benchmark::State& state) {
    Server();
    FlowInputs inputs;
    inputs.search_title = "Song";
    inputs.current_song_name = "bench";
    for (auto _ : state) {
        if (FetchLyricsSilently(inputs) != FetchOutcome::Saved) state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_SilentFetchWithTheClients)->Unit(benchmark::kMicrosecond);

void BM_SilentFetchRequestsWithBareCurl(benchmark::State& state) {
    const std::string base = Server().Base();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BareCurl(base + "/souge1.asp", "gm=Song"));
        benchmark::DoNotOptimize(BareCurl(base + "/lrc/geci.asp?id=4711", nullptr, true));
        benchmark::DoNotOptimize(BareCurl(base + "/downlrc.asp", "id_gc=4711"));
    }
}
BENCHMARK(BM_SilentFetchRequestsWithBareCurl)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
