// What one JPEG decode costs in CPU time at the sizes a picture is drawn at: the picture check's 1 x 1,
// an album tile's 300 x 300 and the main window's 1000 x 600. The cases are progressions of many scans
// over large pictures (a flat one at the block bound and a detailed one), their standard progressive
// twins and a progressive picture cut short that claims a large size. A refused picture should cost
// under a second, and none much more than its standard progressive twin at the block bound.
// The large pictures take minutes to make: they are kept in <temp>/orvo-jpeg-work-bench/ and made again
// only when missing. Run build/bin/jpeg_work_bench [case name part | file.jpg ...]: files given are
// decoded instead of the cases. Prints one table; nothing here fails a build.

#include <ctime>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdiplus/codec/ImageCodec.h"
#include "platform/testing/CraftedPictures.h"

namespace {

using orvo::testing::PictureBytes;

struct Case {
    std::string name;
    std::string file;  // in the cache folder; empty: made for every run (small)
    std::function<PictureBytes()> make;
};

double CpuMillis() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

PictureBytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return PictureBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

PictureBytes Cached(const Case& c) {
    if (c.file.empty()) return c.make();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvo-jpeg-work-bench";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / c.file;
    if (std::filesystem::exists(path)) return ReadFile(path);
    std::fprintf(stderr, "making %s ...\n", c.name.c_str());
    const PictureBytes bytes = c.make();
    const std::filesystem::path part = path.string() + ".part";
    std::ofstream(part, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::filesystem::rename(part, path);
    return bytes;
}

const char* StatusText(orvo::codec::DecodeStatus status) {
    switch (status) {
        case orvo::codec::DecodeStatus::Decoded:
            return "decoded";
        case orvo::codec::DecodeStatus::OverBound:
            return "refused";
        case orvo::codec::DecodeStatus::Unreadable:
            return "unreadable";
    }
    return "?";
}

void Run(const std::string& name, const PictureBytes& bytes) {
    std::printf("%-44s %10zu", name.c_str(), bytes.size());
    const char* status = "";
    for (const orvo::codec::DrawnSize drawn : {orvo::codec::DrawnSize{1, 1}, {300, 300}, {1000, 600}}) {
        orvo::codec::Image image;
        const double start = CpuMillis();
        const orvo::codec::DecodeResult result = orvo::codec::DecodeImage(bytes.data(), bytes.size(), &image, drawn);
        std::printf(" %9.0f", CpuMillis() - start);
        std::fflush(stdout);
        status = StatusText(result.status);
    }
    std::printf("  %s\n", status);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvo::testing;
    // cjpeg's longest progressions: eight AC bands, each and the DC from bit 10 down, 99 scans.
    const std::vector<JpegScan> scans_99 =
        GreyProgression({{1, 1}, {2, 3}, {4, 6}, {7, 10}, {11, 15}, {16, 24}, {25, 40}, {41, 63}}, 10);
    const std::vector<Case> cases = {
        {"grey 32760x32760 flat, 99 scans", "flat-32760-99.jpg",
         [&] { return LargeJpeg(32760, 32760, {.grey = true, .scans = scans_99}); }},
        {"grey 32760x32760 flat, standard progressive", "flat-32760-progressive.jpg",
         [] { return LargeJpeg(32760, 32760, {.progressive = true, .grey = true}); }},
        {"grey 16384x16384 photo, 99 scans", "photo-16384-99.jpg",
         [&] { return PhotoJpeg(16384, 16384, {.grey = true, .scans = scans_99}); }},
        {"grey 16384x16384 photo, standard progressive", "photo-16384-progressive.jpg",
         [] { return PhotoJpeg(16384, 16384, {.progressive = true, .grey = true}); }},
        {"grey 6000x4000 photo, 99 scans", "photo-6000-99.jpg",
         [&] { return PhotoJpeg(6000, 4000, {.grey = true, .scans = scans_99}); }},
        {"grey 6000x4000 photo, standard progressive", "photo-6000-progressive.jpg",
         [] { return PhotoJpeg(6000, 4000, {.progressive = true, .grey = true}); }},
        {"progressive cut short, claiming 27152x12048", "", [] { return JpegCutShort(27152, 12048); }},
    };
    std::printf("CPU per decode (ms) drawn at:\n%-44s %10s %9s %9s %9s\n", "case", "bytes", "1x1", "300x300",
                "1000x600");
    std::vector<std::string> files;
    std::string part;
    for (int i = 1; i < argc; ++i) {
        if (std::filesystem::is_regular_file(argv[i]))
            files.push_back(argv[i]);
        else
            part = argv[i];
    }
    for (const std::string& file : files) Run(std::filesystem::path(file).filename().string(), ReadFile(file));
    if (!files.empty()) return 0;
    for (const Case& c : cases) {
        if (!part.empty() && c.name.find(part) == std::string::npos) continue;
        Run(c.name, Cached(c));
    }
    return 0;
}
