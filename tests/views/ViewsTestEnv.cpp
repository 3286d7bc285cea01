/*
 * Sets up the views tests once per process and gives them helpers. StartViewsForTests uses a
 * headless display and a manual clock, copies the built skin into a per-process temporary program
 * folder, and starts the toolkit there. Song databases and stored pictures go into that same
 * folder. TakeBalloons binds a recorder in place of the views' balloon function. The remaining
 * helpers create a host window, read back its presented pixels, build a solid BMP and convert
 * between UTF-8 and code page 936.
 */
#include "ViewsTestEnv.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "framework/CacheFiles.h"
#include "framework/SwapMarker.h"
#include "framework/Toolkit.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"
#include "views/ViewServices.h"

namespace orvo::test {

namespace {

// A function-local static, so the captureless recorder lambda bound in TakeBalloons can reach it
// without captures.
std::vector<Balloon>& Balloons() {
    static std::vector<Balloon> balloons;
    return balloons;
}

}  // namespace

const std::string& ViewsProgramFolder() {
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("orvo-views-" + std::to_string(getpid()))).string();
    return folder;
}

void StartViewsForTests() {
    // The lambda runs on the first call only. The skin is copied and the program folder is set
    // before ToolkitStartup, and the folder is removed again at process exit.
    static const bool started = [] {
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseManual();
        const std::filesystem::path folder = ViewsProgramFolder();
        std::filesystem::create_directories(folder / "Bin" / "res");
        std::filesystem::create_directories(folder / "Bin" / "List");
        std::filesystem::copy_file(ORVO_BINARY_DIR "/bin/Bin/res/index.skn", folder / "Bin" / "res" / "index.skn",
                                   std::filesystem::copy_options::overwrite_existing);
        orvo::path::SetProgramFolder(folder.string());
        ToolkitStartup();
        orvo::testing::SetDesktop(RECT{0, 0, 1280, 800}, RECT{0, 760, 1280, 800});
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ViewsProgramFolder(), ignored);
        });
        return true;
    }();
    (void)started;
}

bool OpenFreshSongDatabase() {
    static int serial = 0;
    SongDatabase.Close();
    // The counter gives every call a new file, so no table or row from an earlier test survives
    // into the next.
    const std::string path = ViewsProgramFolder() + "/Bin/List/songs-" + std::to_string(++serial) + ".db";
    return SongDatabase.Open(path, true, "test-key", true, true, ORVO_BINARY_DIR "/bin/lib/SQLibrary.dll");
}

std::string MakeGroup(const std::string& display_name) {
    const std::string table = GroupTableName(display_name, kGroupNameKey);
    std::string error;
    // On failure the error text is dropped and an empty table name is returned.
    if (!CreateGroupTable(table, error)) return {};
    return table;
}

std::vector<Balloon> TakeBalloons() {
    ViewServices& services = GetViewServices();
    // The recorder is bound only when no balloon function is set yet, so balloons shown before the
    // first call are not recorded.
    if (!services.ShowBalloon) {
        services.ShowBalloon = [](const std::string& title, const std::string& text, BalloonKind kind) {
            Balloons().push_back(Balloon{Utf8(title), Utf8(text), static_cast<std::int32_t>(kind)});
        };
    }
    // Hands back everything recorded since the last call and leaves the list empty.
    return std::exchange(Balloons(), {});
}

void CreateHostWindow(SkinWindow& window, int width, int height) {
    SkinWindowOptions options;
    options.rect = RectRecord{0, 0, width, height};
    options.style = 0;
    options.background_colour = kBackground;
    options.veil_off = true;
    options.caption_drag = false;
    window.Create(options);
    window.Visible(true);
    // Pumping lets the window handle its creation and show messages before a test reads its
    // pixels.
    orvo::testing::PumpMessages();
}

orvo::testing::Pixels Presented(const SkinWindow& window) {
    return orvo::testing::PresentedPixels(window.Hwnd());
}

void Look(const orvo::testing::Pixels& pixels, const std::string& name) {
    orvo::testing::SaveForLooking(pixels, "views-" + name);
}

std::vector<std::uint8_t> SolidBmp(int width, int height, std::uint32_t rgb) {
    // Each row is padded to a multiple of 4 bytes, e.g. width 5 gives 15 bytes of pixels and a row
    // of (15 + 3) / 4 * 4 = 18.
    const int row = (width * 3 + 3) / 4 * 4;
    const auto image_size = static_cast<std::uint32_t>(row * height);
    std::vector<std::uint8_t> out;
    const auto put = [&out](std::uint32_t value, int bytes) {
        // Writes the lowest byte first, so every header field is little-endian.
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    for (const std::uint32_t v :
         {54 + image_size, 0u, 54u, 40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) {
        put(v, 4);
    }
    put(1, 2);
    put(24, 2);
    for (const std::uint32_t v : {0u, image_size, 2835u, 2835u, 0u, 0u}) put(v, 4);
    for (int y = 0; y < height; ++y) {
        // With the low byte first, 0xRRGGBB is written as blue, green, red.
        for (int x = 0; x < width; ++x) put(rgb & 0xFFFFFF, 3);
        for (int pad = width * 3; pad < row; ++pad) out.push_back(0);
    }
    return out;
}

std::optional<StoredPicture> StorePicture(const std::string& name, const std::vector<std::uint8_t>& picture) {
    std::filesystem::create_directories(std::filesystem::path(ViewsProgramFolder()) / "Album");
    const std::string path = CacheFilePath(ViewsProgramFolder(), CacheKind::Picture, name);
    // The bytes are written as SwapMarkedBytes changes them, not as given.
    const orvo::Bytes stored = orvo::skin::SwapMarkedBytes(picture);
    if (!orvo::file::WriteWholeFile(path, std::string(stored.begin(), stored.end()))) return std::nullopt;
    // Nullopt when the write fails; otherwise whatever FindStoredPicture reports for the written
    // path.
    return FindStoredPicture(path);
}

std::string Gbk(const char* utf8) {
    return orvo::cp::Utf8ToAnsi(utf8);
}

std::string Utf8(const std::string& ansi) {
    return orvo::cp::AnsiToUtf8(ansi);
}

}  // namespace orvo::test
