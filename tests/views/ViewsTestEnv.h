#pragma once
// Shared set-up of the view tests: the headless display, the manual clock and the toolkit started
// once with a temporary program folder holding the built default skin; a keyed song database in that
// folder; a recorder bound as the views' balloon function; a host window and pixel helpers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/Colour.h"
#include "framework/SkinWindow.h"
#include "framework/StoredPicture.h"
#include "platform/testing/PixelColours.h"
#include "platform/testing/Pixels.h"

namespace orvo::test {

inline constexpr ARGB kBackground = 0xFF204080;

// Starts the toolkit once per process (headless display, manual clock, the default skin).
void StartViewsForTests();
const std::string& ViewsProgramFolder();

// Opens SongDatabase on a fresh keyed file in the program folder (closing what was open).
bool OpenFreshSongDatabase();
// Creates the group table of the display name (code page 936) and returns its table name.
std::string MakeGroup(const std::string& display_name);

// One balloon the views showed, texts converted to UTF-8.
struct Balloon {
    std::string title;
    std::string text;
    std::int32_t kind = 0;
    bool operator==(const Balloon&) const = default;
};
// Binds the recorder (once) and returns the balloons since the last call.
std::vector<Balloon> TakeBalloons();

// A shown window at (0, 0) of the size without caption buttons, veil or caption dragging.
void CreateHostWindow(SkinWindow& window, int width, int height);
orvo::testing::Pixels Presented(const SkinWindow& window);
using orvo::testing::Over;
using orvo::testing::Straight;
// "About equal" with the channel distance the view tests allow unless they say otherwise.
inline bool Near(std::uint32_t pixel, ARGB expected, int tolerance = 3) {
    return orvo::testing::Near(pixel, expected, tolerance);
}
// Writes the pixels for a developer to look at when ORVO_LOOK_DIR is set.
void Look(const orvo::testing::Pixels& pixels, const std::string& name);

// An uncompressed 24-bit BMP of one colour (0xRRGGBB), which the layer decodes.
std::vector<std::uint8_t> SolidBmp(int width, int height, std::uint32_t rgb);
// The picture stored as the picture cache stores it, as the program folder's "\Album\<name>.orvo"
// (replacing the file of that name), and where it is now.
std::optional<StoredPicture> StorePicture(const std::string& name, const std::vector<std::uint8_t>& picture);

// UTF-8 -> code page 936 and back.
std::string Gbk(const char* utf8);
std::string Utf8(const std::string& ansi);

}  // namespace orvo::test
