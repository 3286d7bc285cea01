// The views at scale, on the headless display:
// - a song list (520 x 310, 40-pixel rows) of 50,000 rows: one wheel notch from the notch to the new
//   picture in the window's compose buffer, at positions spread over the list, and a pointer move;
//   next to the texts of the rows that show (title, singer, duration) laid out and drawn with Pango
//   into an ARGB32 surface of the list's size;
// - loading a 50,000-song group table of a keyed database file: rows read on a worker thread and
//   handed to the song list through a feed until the list holds them all, laid out, with the UI
//   thread's longest single step as a counter; next to the bare query over the same table;
// - the album grid (562 x 467, 4 columns) of 2,000 albums with 105 x 97 covers: one scroll frame
//   near the top and at the end, next to the visible tiles drawn with Cairo and Pango directly.
// Goals: list notch < 1.5 x its anchor; load < 2 x the query, longest step < 20 ms; grid frame
// < 1.5 x its anchor, end < 1.2 x top.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "framework/CacheFiles.h"
#include "framework/SkinWindow.h"
#include "framework/StoredPicture.h"
#include "framework/SwapMarker.h"
#include "framework/Toolkit.h"
#include "framework/UiTaskQueue.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"
#include "views/AlbumGridView.h"
#include "views/MusicListFeed.h"
#include "views/MusicListView.h"

namespace {

// Builds one shared scene on first use and times three kinds of view work against anchors that do
// similar work with bare Cairo, Pango or a plain query. TheScene creates the window, both song
// lists, the album grid and the database table once; every benchmark then reuses them, so scroll
// positions, hover state and list contents carry over from one benchmark to the next. Where a
// benchmark must reset a view's position, it pauses the clock first, so only the notch, wheel
// frame or message dispatch is timed. The group load runs its query on a worker thread while the
// calling thread dispatches messages until the list reports every row.
constexpr int kRows = 50000;
constexpr int kAlbums = 2000;

// The scene's views: `songs` is filled directly with kRows entries; `loaded` starts empty and is
// refilled through a feed in each load iteration; `table` holds the group table's name, which both
// database benchmarks query.
struct Scene {
    SkinWindow window;
    MusicListView songs;
    MusicListView loaded;
    AlbumGridView grid;
    std::string table;
};

// Builds an uncompressed 24-bit BMP in memory: a 14-byte file header, a 40-byte info header (so
// pixels start at offset 54), then rows padded to a multiple of four bytes, all values
// little-endian.
std::vector<std::uint8_t> Bmp(int width, int height, std::uint32_t rgb) {
    // Padded row length, e.g. width 105: 315 bytes of pixels, (315 + 3) / 4 * 4 = 316, so one pad
    // byte per row.
    const int row = (width * 3 + 3) / 4 * 4;
    const auto size = static_cast<std::uint32_t>(row * height);
    std::vector<std::uint8_t> out;
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    // File size, two reserved zero fields, pixel offset, info header size, width and height.
    for (const std::uint32_t v :
         {54 + size, 0u, 54u, 40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) {
        put(v, 4);
    }
    // One plane, 24 bits per pixel.
    put(1, 2);
    put(24, 2);
    // No compression, the pixel data size, 2835 pixels per metre both ways, and no palette
    // entries.
    for (const std::uint32_t v : {0u, size, 2835u, 2835u, 0u, 0u}) put(v, 4);
    for (int y = 0; y < height; ++y) {
        // Each pixel is the base colour plus x * 3 + y, cut to 24 bits and written low byte first.
        for (int x = 0; x < width; ++x) put((rgb + static_cast<std::uint32_t>(x * 3 + y)) & 0xFFFFFF, 3);
        for (int pad = width * 3; pad < row; ++pad) out.push_back(0);
    }
    return out;
}

// The picture as the picture cache stores it, as folder + "\Album\<n>.orvo".
std::optional<StoredPicture> StoredBmp(const std::string& folder, int n, const std::vector<std::uint8_t>& bmp) {
    // The bytes pass through SwapMarkedBytes before they are written; if the write fails the album
    // gets nullopt instead of a picture.
    const std::string path = CacheFilePath(folder, CacheKind::Picture, std::to_string(n));
    const orvo::Bytes stored = orvo::skin::SwapMarkedBytes(bmp);
    if (!orvo::file::WriteWholeFile(path, std::string(stored.begin(), stored.end()))) return std::nullopt;
    return FindStoredPicture(path);
}

Scene& TheScene() {
    // The scene is made once by this lambda and is never deleted, so it stays alive for the whole
    // run.
    static Scene* scene = [] {
        const std::string folder =
            (std::filesystem::temp_directory_path() / ("orvo-views-bench-" + std::to_string(getpid()))).string();
        // The skin file is copied under a per-process temp folder, and that folder is set as the
        // program folder before ToolkitStartup runs.
        std::filesystem::create_directories(folder + "/Bin/res");
        std::filesystem::create_directories(folder + "/Album");
        std::filesystem::copy_file(ORVO_BINARY_DIR "/bin/Bin/res/index.skn", folder + "/Bin/res/index.skn",
                                   std::filesystem::copy_options::overwrite_existing);
        orvo::path::SetProgramFolder(folder);
        orvo::testing::UseHeadlessDisplay();
        ToolkitStartup();
        (void)UiTaskQueue::Attach();
        auto* made = new Scene;
        SkinWindowOptions options;
        options.rect = RectRecord{0, 0, 1200, 600};
        options.style = 0;
        options.background_colour = 0xFF204080;
        if (!made->window.Create(options)) std::fprintf(stderr, "the window was not made\n");
        made->window.Visible(true);
        // The song list at the window's corner, 520 x 310, 40-pixel rows.
        made->songs.Create(made->window.Handle(), 0, 0, 520, 310, true, false, 40, MusicListMode::Songs);
        // Every seventh row (0, 7, 14, ...) gets pj 5 and the rest 0; titles carry a Chinese
        // prefix converted with Utf8ToAnsi.
        for (int i = 0; i < kRows; ++i) {
            const std::string n = std::to_string(i);
            made->songs.AddItem(SongEntry{.id = i,
                                          .table = "T",
                                          .title = orvo::cp::Utf8ToAnsi("歌曲 ") + n,
                                          .gs = "singer " + n,
                                          .time = "03:21",
                                          .path = "/m/" + n + ".mp3",
                                          .pj = i % 7 == 0 ? 5 : 0});
        }
        // Update is called once, after all 50,000 rows are in.
        made->songs.Update();
        // The list that the load benchmark refills; it starts empty.
        made->loaded.Create(made->window.Handle(), 530, 0, 100, 100, true, false, 40, MusicListMode::Songs);
        made->grid.Create(made->window.Handle(), RectRecord{630, 0, 562, 467});
        for (int i = 0; i < kAlbums; ++i) {
            // The product wraps in unsigned 32-bit arithmetic, so each album gets a different base
            // colour; Bmp keeps only the low 24 bits.
            const std::int32_t tile =
                made->grid.AddAlbum(std::nullopt, "T", "album " + std::to_string(i), "singer",
                                    StoredBmp(folder, i, Bmp(105, 97, static_cast<std::uint32_t>(i * 2654435761u))));
            // Each album gets one song, added to the tile that AddAlbum returned.
            made->grid.AddSong(
                tile,
                SongEntry{
                    .id = i, .table = "T", .title = "t", .gs = "s", .time = "03:00", .path = "/p", .zj = "album"});
        }
        made->grid.Update();
        // The pointer rests over the grid's third tile, which the Cairo anchor draws as its
        // hovered tile (index 2).
        made->grid.OnMouseMove(PointRecord{300, 20});  // over tile 3

        // The group table of 50,000 songs in a keyed file.
        if (!SongDatabase.Open(folder + "/songs.db", true, "bench-key", true, true,
                               ORVO_BINARY_DIR "/bin/lib/SQLibrary.dll"))
            std::fprintf(stderr, "the song database does not open\n");
        // Fills the group table in one transaction: Begin, 50,000 parameterised inserts with ids 1
        // to kRows, then Commit; a failed insert is not reported.
        made->table = GroupTableName("bench", kGroupNameKey);
        std::string error;
        if (!CreateGroupTable(made->table, error))
            std::fprintf(stderr, "the group table is not made: %s\n", error.c_str());
        SongDatabase.Begin();
        const std::string insert = "insert into " + orvo::library::QuoteIdentifier(made->table) +
                                   " values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)";
        for (int i = 1; i <= kRows; ++i) {
            const std::string n = std::to_string(i);
            (void)SongDatabase.ExecWithParams(insert, {n, "title " + n, "03:21", "/music/folder/" + n + ".mp3", "vid",
                                                       "0", "3", "singer", "0", "0", "album", "0", "", "2020", "pop"});
        }
        SongDatabase.Commit();
        // Handles the messages queued while the scene was built, so the first benchmark does not
        // do that work.
        orvo::testing::PumpMessages();
        return made;
    }();
    return *scene;
}

// --- The song list -----------------------------------------------------------------------------------

void BM_SongListWheelNotch(benchmark::State& state) {
    Scene& scene = TheScene();
    // The value SetMax() returns is taken as the top of the scroll range that positions wrap
    // within.
    const std::int32_t maximum = scene.songs.GetScrollBar().SetMax();
    std::int32_t position = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration jumps 997 rows (39,880 pixels) further and wraps at the maximum, so
        // notches land all over the list rather than in one region.
        position = (position + 997 * 40) % maximum;
        scene.songs.SetScrollOffset(-position);
        state.ResumeTiming();
        // Only this single notch, from the reset position, is timed.
        scene.songs.OnWheel(-1);
    }
}
BENCHMARK(BM_SongListWheelNotch)->Unit(benchmark::kMicrosecond);

void BM_SongListPointerMove(benchmark::State& state) {
    Scene& scene = TheScene();
    int y = 0;
    for (auto _ : state) {
        // y goes 0, 37, 74, ... modulo 300, and the +5 keeps every point between 5 and 304, inside
        // the list's 310-pixel height.
        y = (y + 37) % 300;
        scene.songs.OnMouseMove(PointRecord{100, y + 5});
    }
}
BENCHMARK(BM_SongListPointerMove)->Unit(benchmark::kMicrosecond);

void BM_AnchorPangoListTexts(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 520, 310);
    PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei Bold 12px");
    int first = 0;
    for (auto _ : state) {
        // The first row jumps 997 rows each time and stays below kRows - 10, so the nine row
        // numbers drawn never pass the last row.
        first = (first + 997) % (kRows - 10);
        cairo_t* cr = cairo_create(surface);
        // Clears the surface to transparent, then draws the texts over it.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        // Nine rows at 40-pixel steps span 360 pixels, more than the 310-pixel surface, so the
        // last row starts below its bottom edge.
        for (int row = 0; row < 9; ++row) {
            const std::string n = std::to_string(first + row);
            const std::string texts[3] = {"歌曲 " + n, "singer " + n, "03:21"};
            const double xs[3] = {20, 280, 420};
            const int widths[3] = {200, 100, 80};
            for (int k = 0; k < 3; ++k) {
                // A new layout for each cell, so each text's shaping is paid every frame.
                PangoLayout* layout = pango_cairo_create_layout(cr);
                pango_layout_set_font_description(layout, font);
                pango_layout_set_text(layout, texts[k].c_str(), -1);
                // Pango takes widths in its own units, so pixels are multiplied by PANGO_SCALE.
                pango_layout_set_width(layout, widths[k] * PANGO_SCALE);
                cairo_move_to(cr, xs[k], row * 40 + 10);
                cairo_set_source_rgba(cr, 1, 1, 1, 180 / 255.0);
                pango_cairo_show_layout(cr, layout);
                g_object_unref(layout);
            }
        }
        cairo_destroy(cr);
    }
    pango_font_description_free(font);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_AnchorPangoListTexts)->Unit(benchmark::kMicrosecond);

// --- Loading a group ------------------------------------------------------------------------------

void BM_LoadGroupThroughFeed(benchmark::State& state) {
    Scene& scene = TheScene();
    double longest_ms = 0;
    for (auto _ : state) {
        // Emptying the list first lets the loop below wait until Count reaches kRows again.
        scene.loaded.Clear();
        MusicListFeed feed = scene.loaded.BeginLoad();
        // The feed is moved into the worker, which reads the same columns the song list shows,
        // adds one item per row and calls Flush after the last one.
        std::thread worker([&scene, feed = std::move(feed)]() mutable {
            ScopedStatement statement(
                SongDatabase, SongDatabase.Prepare("select * from " + orvo::library::QuoteIdentifier(scene.table)));
            while (SongDatabase.Step(statement.get())) {
                MusicListItem item;
                SongEntry& song = item.song;
                song.id = SongDatabase.ColumnInt(statement.get(), kGroupSongId);
                song.title = SongDatabase.ColumnText(statement.get(), kGroupSongTitle);
                song.time = SongDatabase.ColumnText(statement.get(), kGroupSongTime);
                song.path = SongDatabase.ColumnText(statement.get(), kGroupSongPath);
                song.pj = SongDatabase.ColumnInt(statement.get(), kGroupSongRating);
                song.cs = SongDatabase.ColumnInt(statement.get(), kGroupSongPlayCount);
                song.gs = SongDatabase.ColumnText(statement.get(), kGroupSongSinger);
                song.zj = SongDatabase.ColumnText(statement.get(), kGroupSongAlbum);
                song.table = scene.table;
                feed.AddRow(std::move(item));
            }
            feed.Flush();
        });
        MSG msg{};
        // Polls the queue, yielding when it is empty; only the time spent in DispatchMessageW is
        // counted, and the longest single dispatch is kept over every iteration.
        while (scene.loaded.Count() < kRows) {
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                std::this_thread::yield();
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            DispatchMessageW(&msg);
            longest_ms =
                std::max(longest_ms,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        // The count can reach kRows before the worker returns from Flush, so the thread is joined
        // here before the next Clear.
        worker.join();
    }
    // The counter reports the longest dispatch over the whole run, not an average.
    state.counters["longest_ui_step_ms"] = longest_ms;
}
BENCHMARK(BM_LoadGroupThroughFeed)->Unit(benchmark::kMillisecond);

void BM_AnchorBareQuery(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        // The ids, text lengths, rating and play count are summed so the column reads cannot be
        // optimised away; the columns are the same ones the worker reads.
        std::size_t bytes = 0;
        ScopedStatement statement(SongDatabase,
                                  SongDatabase.Prepare("select * from " + orvo::library::QuoteIdentifier(scene.table)));
        while (SongDatabase.Step(statement.get())) {
            bytes += static_cast<std::size_t>(SongDatabase.ColumnInt(statement.get(), kGroupSongId));
            for (const int column :
                 {kGroupSongTitle, kGroupSongTime, kGroupSongPath, kGroupSongSinger, kGroupSongAlbum}) {
                bytes += SongDatabase.ColumnText(statement.get(), column).size();
            }
            bytes += static_cast<std::size_t>(SongDatabase.ColumnInt(statement.get(), kGroupSongRating) +
                                              SongDatabase.ColumnInt(statement.get(), kGroupSongPlayCount));
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_AnchorBareQuery)->Unit(benchmark::kMillisecond);

// --- The album grid ------------------------------------------------------------------------------

void GridFrame(benchmark::State& state, bool at_end) {
    Scene& scene = TheScene();
    const std::int32_t maximum = scene.grid.GetScrollBar().SetMax();
    bool down = true;
    for (auto _ : state) {
        state.PauseTiming();
        // The position is reset untimed to 40 pixels from the top or 40 from the end, so each
        // timed notch starts at the same spot.
        scene.grid.GetScrollBar().SetValue(at_end ? maximum - 40 : 40);
        state.ResumeTiming();
        // The direction alternates, so notches down and notches up are both measured.
        scene.grid.OnWheel(down ? -1 : 1);
        down = !down;
    }
}
void BM_GridScrollFrameTop(benchmark::State& state) {
    GridFrame(state, false);
}
void BM_GridScrollFrameEnd(benchmark::State& state) {
    GridFrame(state, true);
}
BENCHMARK(BM_GridScrollFrameTop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridScrollFrameEnd)->Unit(benchmark::kMicrosecond);

// Makes a surface of one solid colour given as 0xRRGGBB, e.g. 0x303840 gives red 48 / 255, green
// 56 / 255, blue 64 / 255.
cairo_surface_t* CairoImage(int width, int height, std::uint32_t rgb) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return surface;
}

// Paints a sw x sh image scaled into the w x h rectangle at (x, y); e.g. the 126 x 120 frame drawn
// at 110 x 100 is scaled by about 0.873 by 0.833. The clip and transform are undone by
// cairo_restore.
void DrawScaled(cairo_t* cr, cairo_surface_t* image, double x, double y, double w, double h, double sw, double sh) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / sw, h / sh);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

void BM_AnchorCairoGridTiles(benchmark::State& state) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 562, 467);
    cairo_surface_t* frame = CairoImage(126, 120, 0x303840);
    cairo_surface_t* dish = CairoImage(120, 120, 0x101010);
    std::vector<cairo_surface_t*> covers;
    for (int i = 0; i < 16; ++i) covers.push_back(CairoImage(105, 97, static_cast<std::uint32_t>(i * 2654435761u)));
    PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei Bold 15px");
    PangoFontDescription* small_font = pango_font_description_from_string("WenQuanYi Micro Hei 12px");
    for (auto _ : state) {
        cairo_t* cr = cairo_create(target);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        // SOURCE replaces every pixel with white at alpha 1 / 255 instead of blending over the
        // last frame.
        cairo_set_source_rgba(cr, 1, 1, 1, 1 / 255.0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        for (int i = 0; i < 16; ++i) {  // 4 rows of 4 meet the 467-pixel view (y -40, 95, 230, 365), as in the grid
            // The four columns start at x = 5, 140, 275 and 410.
            const double x = 5 + (i % 4) * 135;
            const double y = (i / 4) * 135 - 40;
            // Tile 2 stands for the hovered tile: a dish behind the cover, then a dark veil with
            // the song count and singer over it.
            if (i == 2) {
                DrawScaled(cr, dish, x + 25, y + 8, 110, 100, 120, 120);
            }
            DrawScaled(cr, frame, x + 10, y + 8, 110, 100, 126, 120);
            DrawScaled(cr, covers[static_cast<std::size_t>(i)], x + 10, y + 8, 105, 97, 105, 97);
            PangoLayout* layout = pango_cairo_create_layout(cr);
            pango_layout_set_font_description(layout, font);
            if (i == 2) {
                cairo_set_source_rgba(cr, 0, 0, 0, 200 / 255.0);
                cairo_rectangle(cr, x + 10, y + 8, 105, 97);
                cairo_fill(cr);
                pango_layout_set_text(layout, "1首", -1);
                cairo_move_to(cr, x + 10, y + 50);
                cairo_set_source_rgb(cr, 1, 1, 1);
                pango_cairo_show_layout(cr, layout);
                // The hovered tile's singer under the count.
                PangoLayout* singer = pango_cairo_create_layout(cr);
                pango_layout_set_font_description(singer, small_font);
                pango_layout_set_text(singer, "singer", -1);
                pango_layout_set_width(singer, 105 * PANGO_SCALE);
                cairo_move_to(cr, x + 10, y + 85);
                cairo_set_source_rgb(cr, 0xD8 / 255.0, 0xD8 / 255.0, 0);
                pango_cairo_show_layout(cr, singer);
                g_object_unref(singer);
            }
            const std::string name = "album " + std::to_string(i);
            pango_layout_set_text(layout, name.c_str(), -1);
            // The album name is centred in a 130-pixel width below the cover, at y + 110.
            pango_layout_set_width(layout, 130 * PANGO_SCALE);
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
            cairo_move_to(cr, x, y + 110);
            cairo_set_source_rgb(cr, 1, 1, 1);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
        }
        cairo_destroy(cr);
    }
    pango_font_description_free(small_font);
    pango_font_description_free(font);
    for (cairo_surface_t* s : covers) cairo_surface_destroy(s);
    cairo_surface_destroy(dish);
    cairo_surface_destroy(frame);
    cairo_surface_destroy(target);
}
BENCHMARK(BM_AnchorCairoGridTiles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
