#pragma once
// The texts that every one-line place (labels, list and result rows, album tiles, the tray menu's
// title, status lines, the now-playing title) is tried with, and the check that such a text is drawn
// as one line inside its box. Shared by the tests of the libraries that own those places.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/testing/Pixels.h"

namespace orvo::test {

struct OneLineCase {
    const char* what;
    std::string utf8;
};

// Every case is far wider than any one-line box of the player.
inline const std::vector<OneLineCase>& OneLineCases() {
    static const std::vector<OneLineCase> cases = [] {
        std::string huge;
        while (huge.size() < 2 * 1024 * 1024) huge += "很长的标题 A long title ";
        return std::vector<OneLineCase>{
            {"long Latin", "A Very Long Song Title That Goes On And On Far Past The End Of Any Column"},
            {"long Chinese", "一首名字很长很长很长很长的示例歌曲标题一直写到任何一列的尽头之外"},
            {"line breaks and tabs", "First line\r\nSecond\tline\nthird\vfourth\u2028fifth\u2029sixth\x1f seventh"},
            {"right to left", "أغنية طويلة جدا عن الليل والقمر والصحراء والبحر البعيد في المساء"},
            {"combining marks",
             "Cafe\u0301 se\u0301ance Zoe\u0308 na\u0131\u0308ve Ange\u0301lique re\u0301sume\u0301"},
            {"emoji",
             "😀🎵🎶 Emoji title 🎸🥁🎹🎺🎻 with 👨‍👩‍👧 and flags 🇨🇳🇫🇷 going "
             "on"},
            {"2 MB", huge},
        };
    }();
    return cases;
}

// A rectangle of a picture, in its pixels.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a text's ink lies in a box: the pixels whose colour differs by more than 60 in a channel from
// the box's most frequent colour (its background).
struct Ink {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
    bool Any() const { return right >= 0; }
};

inline Ink InkIn(const orvo::testing::Pixels& pixels, const Box& box) {
    std::map<std::uint32_t, int> counts;
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) ++counts[pixels.At(x, y)];
    }
    const std::uint32_t background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const auto differs = [background](std::uint32_t p) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((p >> shift) & 0xFF), b = static_cast<int>((background >> shift) & 0xFF);
            if (std::abs(a - b) > 60) return true;
        }
        return false;
    };
    Ink ink;
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
            if (!differs(pixels.At(x, y))) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

enum class TextEnd { BeforeTheEdge, AnyWhere };

// The rows a one-line text's ink takes in its box, counted from the box's top: those of the sample
// drawn in a box of the same place.
struct Band {
    int top = 0;
    int bottom = -1;
};
inline Band BandIn(const orvo::testing::Pixels& pixels, const Box& sample_box) {
    const Ink ink = InkIn(pixels, sample_box);
    return ink.Any() ? Band{ink.top - sample_box.y, ink.bottom - sample_box.y} : Band{};
}

// One line of text inside the box that it is drawn (and clipped) in: ink there, none more than a pixel
// above or below the sample's band, no blank row between its top and bottom (the gap between two
// lines), and, unless the text may run on (a marquee), ending before the box's right edge (an
// ellipsis, not a cut glyph).
inline ::testing::AssertionResult OnOneLine(const orvo::testing::Pixels& pixels, const Box& box, const Band& band,
                                            TextEnd end = TextEnd::BeforeTheEdge) {
    const Ink ink = InkIn(pixels, box);
    const auto where = [&] {
        return " (ink " + std::to_string(ink.left) + "," + std::to_string(ink.top) + " - " + std::to_string(ink.right) +
               "," + std::to_string(ink.bottom) + "; band rows " + std::to_string(box.y + band.top) + " - " +
               std::to_string(box.y + band.bottom) + "; box " + std::to_string(box.x) + "," + std::to_string(box.y) +
               " " + std::to_string(box.width) + "x" + std::to_string(box.height) + ")";
    };
    if (!ink.Any()) return ::testing::AssertionFailure() << "nothing drawn" << where();
    if (ink.top < box.y + band.top - 1 || ink.bottom > box.y + band.bottom + 1) {
        return ::testing::AssertionFailure() << "ink outside the line's band" << where();
    }
    for (int y = ink.top; y <= ink.bottom; ++y) {
        if (!InkIn(pixels, Box{box.x, y, box.width, 1}).Any()) {
            return ::testing::AssertionFailure() << "a blank row at " << y << " between two lines" << where();
        }
    }
    if (end == TextEnd::BeforeTheEdge && ink.right >= box.x + box.width - 1) {
        return ::testing::AssertionFailure() << "ink up to the box's right edge" << where();
    }
    return ::testing::AssertionSuccess();
}

// The one-line sample the band is taken from: Latin, Chinese and an accent.
inline constexpr const char* kOneLineSample = "Ág 中文";

}  // namespace orvo::test
