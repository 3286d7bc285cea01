#pragma once
// Shared set-up of the control tests: the headless display, the manual clock and the toolkit started
// once (with no skin archive: the controls need none), a host window with a plain opaque background,
// small pictures made here, pixel helpers, and the fixture most control tests derive from.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "controls/Control.h"
#include "framework/Bytes.h"
#include "framework/Colour.h"
#include "framework/SkinWindow.h"
#include "platform/testing/PixelColours.h"
#include "platform/testing/Pixels.h"

namespace orvo::test {

inline constexpr ARGB kBackground = 0xFF204080;

// Starts the toolkit once per process on the headless display and the manual clock.
void StartToolkitForTests();

// A shown window at (0, 0) of the size, without caption buttons, veil or caption dragging, in
// kBackground.
void CreateHostWindow(SkinWindow& window, int width = 320, int height = 200, bool shown = true);

// An uncompressed 24-bit BMP of one colour (0xRRGGBB), which the layer decodes.
orvo::Bytes SolidBmp(int width, int height, std::uint32_t rgb);

// What the window composed (its compose buffer) and what it presented (its window pixels).
orvo::testing::Pixels Composed(const SkinWindow& window);
orvo::testing::Pixels Presented(const SkinWindow& window);

using orvo::testing::Over;
using orvo::testing::Straight;
// "About equal" with the channel distance the control tests allow unless they say otherwise.
inline bool Near(std::uint32_t pixel, ARGB expected, int tolerance = 2) {
    return orvo::testing::Near(pixel, expected, tolerance);
}

// Writes the pixels for a developer to look at when ORVO_LOOK_DIR is set.
void Look(const orvo::testing::Pixels& pixels, const std::string& name);

// The toolkit started once, a host window of the size given (CreateHostWindow) made before each test
// and the messages left over handled after it; and the control's own back buffer read back.
class HostWindowTest : public ::testing::Test {
  protected:
    explicit HostWindowTest(int width = 400, int height = 300) : m_width(width), m_height(height) {}
    static void SetUpTestSuite() { StartToolkitForTests(); }
    void SetUp() override { CreateHostWindow(window, m_width, m_height); }
    void TearDown() override;

    static orvo::testing::Pixels Buffer(const Control& control);
    // The buffer's pixel with its alpha taken out (Straight).
    static std::uint32_t At(const orvo::testing::Pixels& pixels, int x, int y) { return Straight(pixels.At(x, y)); }

    SkinWindow window;

  private:
    int m_width;
    int m_height;
};

}  // namespace orvo::test
