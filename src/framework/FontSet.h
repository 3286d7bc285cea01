#pragma once
// Text drawing: the bundle of GDI+ objects made from a TextStyle (FontSet), text measuring, and text
// drawing with an optional soft glow. A FontSet owns its handles; it is movable, not copyable, and
// freed (once) by FreeFontSet or its destructor. Every call tolerates null handles: a set without a
// font draws and measures nothing. UI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/OwnedBitmap.h"
#include "framework/RectRecord.h"
#include "framework/TextStyle.h"
#include "framework/WideText.h"
#include "platform/gdiplus/Gdiplus.h"

// A float rectangle, the layout GDI+ takes: x, y, width, height.
struct RectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool operator==(const RectF&) const = default;
};

// A glow's halo as made for one text in one box: the shrunk bitmap that DrawSkinText stretches back
// over the text. It depends on nothing but the set, the text, the box and the text rendering hint, so
// a set keeps the last few and a text drawn again (every repaint of a view) is not blurred again.
struct GlowHalo {
    std::u16string units;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t hint = 0;
    OwnedBitmap bitmap;  // null when the box is under 3 pixels a side
};

struct FontSet {
    GpStringFormat* stringFormat = nullptr;
    GpFont* font = nullptr;  // null when the family could not be made
    GpSolidFill* textBrush = nullptr;
    GpSolidFill* secondBrush = nullptr;  // made only for a style with the glow bit
    std::int32_t hasSecondBrush = 0;     // 1 when the text is drawn with a glow
    bool oneLine = false;                // set by DrawOnOneLineWithEllipsis
    TextStyle style;                     // a deep copy of the style the set was made from
    // The halos last drawn with this set, the newest first (a glow set only). Drawing fills it, so it
    // changes under a const set; UI thread only like the rest.
    mutable std::vector<GlowHalo> halos;

    FontSet() = default;
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;
    FontSet(FontSet&& other) noexcept;
    FontSet& operator=(FontSet&& other) noexcept;
    ~FontSet();
};

// The style made by MakeTextStyle from the toolkit defaults.
TextStyle DefaultTextStyle();

// A style of size 0 is first replaced, in the caller's variable, by DefaultTextStyle. Each set has a
// string format of its own (typographic: GDI+'s typographic layout, without padding), with the
// style's direction, alignments and, when no_wrap, no wrapping, no font fallback and measured
// trailing spaces. The font is in world units (size 12 is a 12-pixel em).
FontSet CreateFontSet(TextStyle& style, std::optional<bool> no_wrap = std::nullopt,
                      std::optional<bool> typographic = std::nullopt);
// Makes the set draw every text on one line, cut with an ellipsis where it meets the rectangle's end:
// the one way of every one-line place (labels, rows, tiles, menu titles, status lines). Its texts are
// drawn and measured as OneLineUnits gives them, unwrapped whatever their direction, and the ellipsis
// falls between whole characters (never inside a surrogate pair, nor between a character and its
// combining marks). Font fallback is kept, so no script loses its glyphs.
void DrawOnOneLineWithEllipsis(FontSet& set);
// The units as a one-line place shows them: C0 and C1 control characters, DEL and the Unicode line and
// paragraph separators (line breaks and tabs that tags and services carry) become blanks, so nothing
// starts a second line or jumps to a tab stop.
std::u16string OneLineUnits(std::u16string units);
// The units of the text as the set draws them: OneLineUnits for a one-line set, else as they are.
std::u16string ShownUnits(const WideText& text, const FontSet& set);
// Releases and zeroes the handles and empties the style copy; freeing twice releases nothing.
void FreeFontSet(FontSet& set);

// Width (x) and height (y) of the text's bounding box, truncated toward zero; a temporary measuring
// graphics is made when none is given. 0 x 0 for a set without a font.
PointRecord MeasureSkinText(const WideText& text, const FontSet& set, GpGraphics* graphics = nullptr);

// Draws the text in the rectangle with the set's font, format and text brush, at the default text
// rendering hint. With a glow, the text is first drawn in the second colour into a box-sized bitmap
// (the rectangle when exact, else the measured bounding box), shrunk to a third and stretched back
// over (rectangle x, y, box size): a soft halo at the rectangle's origin. A box under 3 pixels a side
// gets no halo.
void DrawSkinText(GpGraphics* graphics, const FontSet& set, const WideText& text, const RectF& rect, bool exact);

// The same four values as floats.
RectF RectRecordToRectF(const RectRecord& rect);
