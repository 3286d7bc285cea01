// The player over a library of 500 albums of 500 artists in 4 groups, each artist with a stored picture
// of 3000 x 3000 (JPEG and PNG in turn, each file's bytes its own), next to the same library without
// pictures, on an Xvfb of the benchmark's own. Reported for each:
// - groups: the time from the start until the group list and the album header show their final state;
// - tiles: the time from the start until every tile on screen shows a picture (the library without
//   pictures has none to show);
// - switched: after five clicks 300 ms apart (three groups, "全部专辑", a fourth group), the time from the
//   last click until the fourth group's header and the pictures of its tiles on screen show;
// - the player's peak resident set (VmHWM) after the start and at the end.
// Goals: groups within 2x the library without pictures; peak at most +300 MB over it; tiles within
// 10 s on an idle machine, also after the switches.
// With the argument start-cpu it reports instead, for libraries of 200 and 1,000 albums with and without
// pictures, the player's CPU seconds in the 45 s after its main window shows (no input meanwhile) and
// its peak resident set then: what a start costs once the tiles on screen show.
// Run build/bin/album_pictures_bench [start-cpu [albums]] (needs Xvfb; about 1.6 GB in /tmp while it runs, 3.2 GB
// for start-cpu; several minutes);
// ORVO_BENCH_PROGRAMS=<folder> measures the OrvoPlayer, Player and lib/ of another build. Nothing here
// fails a build.

#include <sys/prctl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "E2eSupport.h"
#include "framework/CacheFiles.h"
#include "framework/SwapMarker.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/SongDatabase.h"
#include "platform/gdiplus/codec/ImageCodec.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"

namespace {

using namespace orvo::e2e;
using orvo::cp::Utf8ToAnsi;
using orvo::testing::Pixels;
using Clock = std::chrono::steady_clock;

constexpr int kGroups = 4;
constexpr int kAlbums = 500;  // of the switching run; a multiple of kGroups
constexpr int kSongsPerAlbum = 2;
constexpr int kPictureSide = 3000;
constexpr int kBasePictures = 8;  // of each format; every artist's file differs from the others in a text field

// Window points: the group list's rows (30 pixels each from y 395), the "全部专辑" tab, the album
// header line, the grid (its tiles 130 x 130 every 135 pixels from (204, 75), the cover at (+10, +8),
// 105 x 97) and how many rows of it are on screen at least in part.
constexpr int kGroupRowX = 100, kFirstGroupRowY = 410, kGroupRowStep = 30;
constexpr int kAllAlbumsTabX = 100, kAllAlbumsTabY = 110;
constexpr int kHeaderLeft = 210, kHeaderTop = 50, kHeaderWidth = 300, kHeaderHeight = 17;
constexpr int kGroupListLeft = 0, kGroupListTop = 395, kGroupListWidth = 199, kGroupListHeight = 145;
constexpr int kGridLeft = 199, kGridTop = 75, kGridHeight = 467;
constexpr int kTileStep = 135, kColumns = 4, kRowsOnScreen = 4;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// VmHWM of the process (MB).
double PeakMb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

std::string Singer(int album) {
    return Utf8ToAnsi("歌手 ") + std::to_string(album);
}

// --- The pictures -----------------------------------------------------------------------------------------

// A photo-like picture: a gradient of its own colour with a little noise, so the files are about as
// large as photos of that size.
std::vector<std::uint8_t> BasePicture(int seed, bool png) {
    orvo::codec::Image image;
    if (!image.Allocate(kPictureSide, kPictureSide)) return {};
    const std::uint32_t base_r = 40 + (seed * 97) % 200, base_g = 40 + (seed * 57) % 200,
                        base_b = 40 + (seed * 31) % 200;
    std::uint32_t noise = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
    for (int y = 0; y < kPictureSide; ++y) {
        std::uint32_t* row = image.Row(y);
        for (int x = 0; x < kPictureSide; ++x) {
            noise = noise * 1103515245u + 12345u;
            const std::uint32_t n = (noise >> 16) & (png ? 1 : 15);
            const std::uint32_t r = (base_r + x / 40 + n) & 255, g = (base_g + y / 40 + n) & 255,
                                b = (base_b + (x + y) / 80 + n) & 255;
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    std::vector<std::uint8_t> bytes;
    const bool encoded = png ? orvo::codec::EncodePng(image, &bytes) : orvo::codec::EncodeJpeg(image, 90, &bytes);
    return encoded ? bytes : std::vector<std::uint8_t>{};
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The base picture with the text in a comment: a JPEG COM segment after SOI, a PNG tEXt chunk after IHDR.
std::vector<std::uint8_t> WithText(const std::vector<std::uint8_t>& base, bool png, const std::string& text) {
    std::vector<std::uint8_t> out;
    if (png) {
        constexpr std::size_t kAfterIhdr = 8 + 25;
        out.assign(base.begin(), base.begin() + kAfterIhdr);
        std::vector<std::uint8_t> chunk = {'t', 'E', 'X', 't', 'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
        chunk.insert(chunk.end(), text.begin(), text.end());
        PutBigEndian(out, static_cast<std::uint32_t>(chunk.size() - 4), 4);
        out.insert(out.end(), chunk.begin(), chunk.end());
        PutBigEndian(out, Crc32(chunk.data(), chunk.size()), 4);
        out.insert(out.end(), base.begin() + kAfterIhdr, base.end());
    } else {
        out.assign(base.begin(), base.begin() + 2);
        out.push_back(0xFF);
        out.push_back(0xFE);
        PutBigEndian(out, static_cast<std::uint32_t>(text.size() + 2), 2);
        out.insert(out.end(), text.begin(), text.end());
        out.insert(out.end(), base.begin() + 2, base.end());
    }
    return out;
}

// Every artist's picture in the folder's "Album" cache, stored as the companion stores it.
bool WritePictures(const ProgramFolder& folder, int albums) {
    std::array<std::vector<std::uint8_t>, 2 * kBasePictures> bases;
    for (int i = 0; i < 2 * kBasePictures; ++i) {
        bases[static_cast<std::size_t>(i)] = BasePicture(i, i % 2 == 1);
        if (bases[static_cast<std::size_t>(i)].empty()) return false;
    }
    const std::string ansi_folder = Utf8ToAnsi(folder.folder().string());
    std::size_t total = 0;
    for (int album = 0; album < albums; ++album) {
        const int base = album % (2 * kBasePictures);
        const bool png = base % 2 == 1;
        const std::vector<std::uint8_t> picture =
            WithText(bases[static_cast<std::size_t>(base)], png, "artist " + std::to_string(album));
        const orvo::Bytes stored = orvo::skin::SwapMarkedBytes(picture);
        const std::string path = CacheFilePath(ansi_folder, CacheKind::Picture, Singer(album));
        std::ofstream out(orvo::path::ToNativePath(path), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
        if (!out) return false;
        total += stored.size();
    }
    std::printf("artist pictures: %d of %dx%d, %.0f MB on disk\n", albums, kPictureSide, kPictureSide,
                static_cast<double>(total) / 1e6);
    return true;
}

// --- The library --------------------------------------------------------------------------------------------

// The albums (a multiple of kGroups) spread evenly over the groups.
bool WriteLibrary(const ProgramFolder& folder, int albums) {
    const int albums_per_group = albums / kGroups;
    if (!folder.Write("Bin/config/Setting.ini", "[Setting]\r\nsound=0\r\n")) return false;
    std::error_code failed;
    fs::create_directories(folder.Path("Bin/List"), failed);
    fs::create_directories(folder.Path("Album"), failed);
    orvo::path::SetProgramFolder(Utf8ToAnsi(folder.folder().string()));
    if (!orvo::library::OpenSongDatabase()) return false;
    bool made = SongDatabase.Begin();
    int song = 0;
    for (int group = 0; group < kGroups && made; ++group) {
        const std::string table = GroupTableName(Utf8ToAnsi("分组 ") + std::to_string(group + 1), kGroupNameKey);
        std::string error;
        made = CreateGroupTable(table, error);
        const std::string insert =
            "insert into " + orvo::library::QuoteIdentifier(table) +
            " values (null, ?1, '03:21', ?2, ?1, '0', '0', ?3, '0', '0', ?4, '0', '', '2020', 'pop')";
        for (int i = 0; i < albums_per_group && made; ++i) {
            const int album = group * albums_per_group + i;
            for (int s = 0; s < kSongsPerAlbum && made; ++s, ++song) {
                const std::string n = std::to_string(song);
                made =
                    SongDatabase.ExecWithParams(insert, {Utf8ToAnsi("歌曲 ") + n, "/music/" + n + ".mp3", Singer(album),
                                                         Utf8ToAnsi("专辑 ") + std::to_string(album)});
            }
        }
    }
    made = made && SongDatabase.Commit();
    SongDatabase.Close();
    return made;
}

// --- What the screen shows ----------------------------------------------------------------------------------

std::uint64_t Hash(const Pixels& shot, int left, int top, int width, int height) {
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) hash = (hash ^ (shot.At(x, y) & 0xFFFFFF)) * 1099511628211ull;
    }
    return hash;
}

// The part of tile `slot` (0-based, on screen) that its cover covers, inset by 10 pixels and cut at the
// grid's bottom; height 0 when none of it is on screen.
struct Area {
    int left, top, width, height;
};
Area CoverArea(int slot) {
    const int column = slot % kColumns, row = slot / kColumns;
    const int left = kGridLeft + 5 + column * kTileStep + 10 + 10;
    const int top = kGridTop + row * kTileStep + 8 + 10;
    const int bottom = std::min(top + 97 - 20, kGridTop + kGridHeight);
    return Area{left, top, 105 - 20, std::max(0, bottom - top)};
}

// True when every tile on screen shows something else than the library without pictures shows there
// (its case without a cover): at least half of each cover area differs.
bool TilesShowPictures(const Pixels& shot, const Pixels& without, const ScreenWindow& w) {
    for (int slot = 0; slot < kColumns * kRowsOnScreen; ++slot) {
        const Area a = CoverArea(slot);
        int differ = 0;
        for (int y = a.top; y < a.top + a.height; ++y) {
            for (int x = a.left; x < a.left + a.width; ++x) {
                differ += (shot.At(w.left + x, w.top + y) & 0xFFFFFF) != (without.At(w.left + x, w.top + y) & 0xFFFFFF);
            }
        }
        if (differ * 2 < a.width * a.height) return false;
    }
    return true;
}

std::uint64_t GroupsAndCounts(const Pixels& shot, const ScreenWindow& w) {
    return Hash(shot, w.left + kHeaderLeft, w.top + kHeaderTop, kHeaderWidth, kHeaderHeight) ^
           (Hash(shot, w.left + kGroupListLeft, w.top + kGroupListTop, kGroupListWidth, kGroupListHeight) * 31);
}

std::uint64_t Header(const Pixels& shot, const ScreenWindow& w) {
    return Hash(shot, w.left + kHeaderLeft, w.top + kHeaderTop, kHeaderWidth, kHeaderHeight);
}

// What one run saw; the run without pictures gives the other its references: what the group list, the
// header and the tiles without covers look like once the start and the switches are done.
struct Run {
    double groups_s = -1;
    double tiles_s = -1;
    double switched_s = -1;
    double peak_after_start_mb = 0;
    double peak_at_end_mb = 0;
    Pixels settled;
    std::uint64_t settled_groups = 0;
    Pixels switched;
    std::uint64_t switched_header = 0;
};

// Takes screenshots until `done` says so or `limit` passes.
void Watch(const XScreen& screen, Millis limit, const std::function<bool(const Pixels&)>& done) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (done(screen.Screenshot())) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::optional<Run> Measure(const char* name, XScreen& screen, const ProgramFolder& folder, const Run* without) {
    RunningProgram player;
    Environment env = Environment::OnScreen(folder, screen.Display());
    env.Set("SDL_AUDIODRIVER", "dummy");
    screen.MoveTo(1020, 765);  // off the window: no tile or button is hovered
    const auto start = Clock::now();
    if (!player.Start(folder.Path("OrvoPlayer"), {}, env, folder.folder(), folder.root() / name)) return std::nullopt;
    const auto window = screen.WaitForWindow("Orvo player", Millis(60000));
    if (!window) return std::nullopt;
    Run run;

    // Groups and counts: without pictures, the first moment they showed what they showed once they held
    // still for 5 s; with pictures, the first moment they show the same. Then the tiles' pictures.
    std::uint64_t last = 0;
    double last_change = 0;
    Watch(screen, Millis(400000), [&](const Pixels& shot) {
        const std::uint64_t now = GroupsAndCounts(shot, *window);
        const double t = Since(start);
        if (now != last) {
            last = now;
            last_change = t;
        }
        if (without) {
            if (run.groups_s < 0 && now == without->settled_groups) run.groups_s = t;
            if (run.groups_s < 0 || !TilesShowPictures(shot, without->settled, *window)) return false;
            run.tiles_s = t;
            return true;
        }
        if (t - last_change < 5.0) return false;
        run.settled = shot;
        run.settled_groups = now;
        run.groups_s = last_change;
        return true;
    });
    run.peak_after_start_mb = PeakMb(player.pid());
    std::printf("%-18s groups and counts %6.1f s | tiles on screen %6.1f s | peak %6.0f MB\n", name, run.groups_s,
                run.tiles_s, run.peak_after_start_mb);
    std::fflush(stdout);
    screen.SaveScreenshot(std::string("album-pictures-") + name);

    // Five quick switches; the grid ends on the fourth group.
    const int clicks[][2] = {{kGroupRowX, kFirstGroupRowY},
                             {kGroupRowX, kFirstGroupRowY + kGroupRowStep},
                             {kAllAlbumsTabX, kAllAlbumsTabY},
                             {kGroupRowX, kFirstGroupRowY + 2 * kGroupRowStep},
                             {kGroupRowX, kFirstGroupRowY + 3 * kGroupRowStep}};
    for (const auto& click : clicks) {
        screen.Click(window->left + click[0], window->top + click[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // Away from the tiles, so that none is hovered.
    screen.MoveTo(window->left + 600, window->top + 15);
    const auto switched = Clock::now();
    std::uint64_t header = 0;
    double header_change = 0;
    Watch(screen, Millis(400000), [&](const Pixels& shot) {
        const std::uint64_t now = Header(shot, *window);
        const double t = Since(switched);
        if (now != header) {
            header = now;
            header_change = t;
        }
        if (without) {
            if (now != without->switched_header || !TilesShowPictures(shot, without->switched, *window)) return false;
            run.switched_s = t;
            return true;
        }
        if (t - header_change < 5.0) return false;
        run.switched = shot;
        run.switched_header = now;
        run.switched_s = header_change;
        return true;
    });
    run.peak_at_end_mb = PeakMb(player.pid());
    std::printf("%-18s after 5 switches: group and its tiles %6.1f s | peak %6.0f MB\n", name, run.switched_s,
                run.peak_at_end_mb);
    std::fflush(stdout);
    screen.SaveScreenshot(std::string("album-pictures-switched-") + name);
    screen.Click(window->left + 985, window->top + 12);
    player.WaitExit(Millis(30000));
    return run;
}

// The player's CPU seconds in the kStartWindow after its main window shows, and its peak then.
struct StartCost {
    double cpu_s = 0;
    double peak_mb = 0;
};
constexpr auto kStartWindow = std::chrono::seconds(45);

std::optional<StartCost> MeasureStartCost(const std::string& name, XScreen& screen, const ProgramFolder& folder) {
    RunningProgram player;
    Environment env = Environment::OnScreen(folder, screen.Display());
    env.Set("SDL_AUDIODRIVER", "dummy");
    screen.MoveTo(1020, 765);  // off the window: no tile or button is hovered
    if (!player.Start(folder.Path("OrvoPlayer"), {}, env, folder.folder(), folder.root() / name)) return std::nullopt;
    const auto window = screen.WaitForWindow("Orvo player", Millis(60000));
    if (!window) return std::nullopt;
    const auto shown = Clock::now();
    const double cpu_at_window = orvo::e2e::ProcessCpuSeconds(player.pid());
    std::this_thread::sleep_until(shown + kStartWindow);
    StartCost cost{orvo::e2e::ProcessCpuSeconds(player.pid()) - cpu_at_window, PeakMb(player.pid())};
    screen.SaveScreenshot("album-start-" + name);
    screen.Click(window->left + 985, window->top + 12);
    player.WaitExit(Millis(30000));
    return cost;
}

// The start's cost for libraries of the numbers of albums, without and with pictures.
int MeasureStartCosts(XScreen& screen, const char* programs, const std::vector<int>& sizes) {
    for (const int albums : sizes) {
        for (const bool pictures : {false, true}) {
            ProgramFolder folder;
            if (!folder.Ok() || (programs && !folder.UseProgramsOf(programs)) || !WriteLibrary(folder, albums) ||
                (pictures && !WritePictures(folder, albums))) {
                std::fprintf(stderr, "the library of %d albums was not made\n", albums);
                return 1;
            }
            const std::string name = std::to_string(albums) + (pictures ? "-with-pictures" : "-without-pictures");
            const std::optional<StartCost> cost = MeasureStartCost(name, screen, folder);
            if (!cost) {
                std::fprintf(stderr, "%s: the player did not run\n", name.c_str());
                return 1;
            }
            std::printf("%-24s cpu in the %lld s after the window %6.2f s | peak %5.0f MB\n", name.c_str(),
                        static_cast<long long>(kStartWindow.count()), cost->cpu_s, cost->peak_mb);
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (orvo::testing::FindXvfb().empty()) return 0;
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const char* programs = std::getenv("ORVO_BENCH_PROGRAMS");
    if (argc > 1 && std::string(argv[1]) == "start-cpu") {
        XScreen screen;
        if (!screen.Start(1024, 768)) {
            std::fprintf(stderr, "no Xvfb\n");
            return 1;
        }
        // A number after it measures that many albums (a multiple of kGroups) alone.
        const int albums = argc > 2 ? std::atoi(argv[2]) / kGroups * kGroups : 0;
        return MeasureStartCosts(screen, programs, albums > 0 ? std::vector<int>{albums} : std::vector<int>{200, 1000});
    }
    ProgramFolder plain;
    ProgramFolder pictured;
    if (!plain.Ok() || !pictured.Ok()) {
        std::fprintf(stderr, "no program folder: %s%s\n", plain.Error().c_str(), pictured.Error().c_str());
        return 1;
    }
    if (programs) {
        if (!plain.UseProgramsOf(programs) || !pictured.UseProgramsOf(programs)) {
            std::fprintf(stderr, "the programs of %s were not copied\n", programs);
            return 1;
        }
    }
    if (!WriteLibrary(plain, kAlbums) || !WriteLibrary(pictured, kAlbums) || !WritePictures(pictured, kAlbums)) {
        std::fprintf(stderr, "the library was not made\n");
        return 1;
    }
    std::printf("%d albums in %d groups, %d songs each\n", kAlbums, kGroups, kSongsPerAlbum);
    XScreen screen;
    if (!screen.Start(1024, 768)) {
        std::fprintf(stderr, "no Xvfb\n");
        return 1;
    }
    const std::optional<Run> without = Measure("without-pictures", screen, plain, nullptr);
    if (!without) {
        std::fprintf(stderr, "the player without pictures did not run\n");
        return 1;
    }
    const std::optional<Run> with = Measure("with-pictures", screen, pictured, &*without);
    if (!with) {
        std::fprintf(stderr, "the player with pictures did not run\n");
        return 1;
    }
    std::printf("groups and counts: %.1fx the library without pictures (goal 2x); peak +%.0f MB (goal 300)\n",
                with->groups_s / without->groups_s, with->peak_at_end_mb - without->peak_at_end_mb);
    return 0;
}
