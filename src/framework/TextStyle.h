#pragma once
// How a text is drawn: the description from which a FontSet is made. A plain value.

#include <cstdint>
#include <optional>

#include "framework/Colour.h"
#include "framework/WideText.h"

// Bits of TextStyle::flags.
enum TextStyleFlag : std::int32_t {
    kTextBold = 1,
    kTextItalic = 2,
    kTextStrikeout = 4,
    kTextUnderline = 8,
    kTextPlain = 16,  // no effect on drawing; part of the default 592 and of some styles
    kTextAlignNear = 32,
    kTextAlignCentre = 64,
    kTextAlignFar = 128,
    kTextLineNear = 256,
    kTextLineCentre = 512,
    kTextLineFar = 1024,
    kTextVertical = 2048,
    kTextGlow = 4096,  // the text is first drawn softened in secondColour behind itself
};

struct TextStyle {
    std::int32_t flags = 0;
    WideText fontFamily;
    // Em size in GDI+ world units (pixels under the identity transform); 0 means not set, and the
    // FontSet maker then takes the whole default style.
    std::int32_t size = 0;
    ARGB textColour = 0;
    ARGB secondColour = 0;  // the glow's colour
};

// A complete style: every absent field comes from the matching toolkit default (DefaultTextFlags,
// DefaultFontFamily, DefaultFontSize, DefaultTextColour, DefaultSecondColour).
TextStyle MakeTextStyle(std::optional<std::int32_t> flags = std::nullopt,
                        const std::optional<WideText>& font_family = std::nullopt,
                        std::optional<std::int32_t> size = std::nullopt, std::optional<ARGB> text_colour = std::nullopt,
                        std::optional<ARGB> second_colour = std::nullopt);
