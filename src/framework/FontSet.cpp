/*
 * Turns a TextStyle into a FontSet of GDI+ handles, then measures and draws texts with it.
 * CreateFontSet maps the style's flag bits through the helpers above to alignments, format flags
 * and a font style, and makes the font and brushes. DrawOnOneLineWithEllipsis can later narrow a
 * set to one line, and its oneLine flag is what ShownUnits reads. MeasureSkinText and DrawSkinText
 * both work on the shown units. A glow set also goes through HaloFor, which keeps up to kKeptHalos
 * blurred bitmaps in the set's mutable halos list and calls MakeHalo only on a miss. FreeFontSet
 * is the single release path, used by the destructor and by move assignment.
 */
#include "framework/FontSet.h"

#include <algorithm>
#include <string>
#include <utility>

#include "framework/Toolkit.h"
#include "framework/ToolkitDefaults.h"
#include "framework/WideChars.h"

namespace {

constexpr INT kMeasureTrailingSpaces = StringFormatFlagsMeasureTrailingSpaces;  // 2048
constexpr INT kNoFontFallback = StringFormatFlagsNoFontFallback;                // 1024
constexpr INT kNoWrap = StringFormatFlagsNoWrap;                                // 4096

// The bits are tested in a fixed order, so near wins over centre and centre over far: flags with
// both the near and far bits give StringAlignmentNear.
GpStringAlignment HorizontalAlignment(std::int32_t flags) {
    if (flags & kTextAlignNear) return StringAlignmentNear;
    if (flags & kTextAlignCentre) return StringAlignmentCenter;
    if (flags & kTextAlignFar) return StringAlignmentFar;
    // Vertical text without an alignment bit starts at the far side.
    return (flags & kTextVertical) ? StringAlignmentFar : StringAlignmentNear;
}

// With no line bit set, the line alignment copies the horizontal one, including its far default
// for vertical text.
GpStringAlignment LineAlignment(std::int32_t flags) {
    if (flags & kTextLineNear) return StringAlignmentNear;
    if (flags & kTextLineCentre) return StringAlignmentCenter;
    if (flags & kTextLineFar) return StringAlignmentFar;
    return HorizontalAlignment(flags);
}

// The GDI+ style values are distinct bits, so adding them equals OR-ing them: bold plus underline
// gives FontStyleBold | FontStyleUnderline.
INT FontStyleOf(std::int32_t flags) {
    INT style = 0;
    if (flags & kTextBold) style += FontStyleBold;
    if (flags & kTextItalic) style += FontStyleItalic;
    if (flags & kTextStrikeout) style += FontStyleStrikeout;
    if (flags & kTextUnderline) style += FontStyleUnderline;
    return style;
}

// Each set has a format of its own: the layer's generic typographic format (no padding) is a new
// object per call, so setting this set's flags and alignment changes no other set.
GpStringFormat* MakeStringFormat(bool typographic) {
    GpStringFormat* format = nullptr;
    if (typographic) {
        GdipStringFormatGetGenericTypographic(&format);
    } else {
        GdipCreateStringFormat(0, 0, &format);
    }
    return format;
}

// How many halos a set keeps: a view draws a handful of glowing texts per repaint.
constexpr std::size_t kKeptHalos = 8;

// The text drawn in the second colour into a box-sized bitmap, shrunk to a third: the halo. Null for
// a box under 3 pixels a side (no small bitmap) or when a bitmap cannot be made.
GpBitmap* MakeHalo(const FontSet& set, const std::u16string& units, INT w, INT h) {
    const INT length = static_cast<INT>(units.size());
    GpBitmap* text_bitmap = nullptr;
    GpGraphics* text_graphics = nullptr;
    // Either step can fail; the graphics is asked for only when the bitmap exists, and the text is
    // drawn only when both exist.
    GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &text_bitmap);
    if (text_bitmap) GdipGetImageGraphicsContext(text_bitmap, &text_graphics);
    if (text_graphics) {
        GdipSetTextRenderingHint(text_graphics, static_cast<GpTextRenderingHint>(DefaultTextRenderingHint()));
        const GpRectF inner{0, 0, static_cast<REAL>(w), static_cast<REAL>(h)};
        GdipDrawString(text_graphics, units.c_str(), length, set.font, &inner, set.stringFormat, set.secondBrush);
    }

    // Shrinking to a third and stretching back blurs the text into a halo; a box under 3 pixels
    // a side makes no small bitmap and so no halo.
    GpBitmap* small_bitmap = nullptr;
    GpGraphics* small_graphics = nullptr;
    // Integer thirds: a 100 x 40 box gives a 33 x 13 bitmap, and a box 2 pixels high gives a
    // height of 0.
    GdipCreateBitmapFromScan0(w / 3, h / 3, 0, PixelFormat32bppARGB, nullptr, &small_bitmap);
    if (small_bitmap) GdipGetImageGraphicsContext(small_bitmap, &small_graphics);
    if (small_graphics) {
        GdipSetInterpolationMode(small_graphics, InterpolationModeHighQualityBicubic);
        GdipSetCompositingQuality(small_graphics, CompositingQualityHighQuality);
        GdipSetSmoothingMode(small_graphics, SmoothingModeHighQuality);
        // Drawing the full-size text bitmap into the third-size rectangle is the downscale;
        // DrawSkinText later stretches the result back to w x h.
        GdipDrawImageRect(small_graphics, text_bitmap, 0, 0, static_cast<REAL>(w / 3), static_cast<REAL>(h / 3));
    }
    // The graphics objects are deleted before the text bitmap they draw on; only the small bitmap
    // survives, and HaloFor keeps it in an OwnedBitmap.
    if (text_graphics) GdipDeleteGraphics(text_graphics);
    if (small_graphics) GdipDeleteGraphics(small_graphics);
    if (text_bitmap) GdipDisposeImage(text_bitmap);
    return small_bitmap;
}

// The set's halo of the text in a w x h box, made once and kept (the newest first).
GpBitmap* HaloFor(const FontSet& set, const std::u16string& units, INT w, INT h) {
    // The hint is part of the key because the halo was drawn at that hint; a changed default hint
    // makes a new halo instead of reusing an old one.
    const std::int32_t hint = DefaultTextRenderingHint();
    auto& halos = set.halos;
    for (auto it = halos.begin(); it != halos.end(); ++it) {
        if (it->width == w && it->height == h && it->hint == hint && it->units == units) {
            // Moves the hit to the front and keeps the others in order: with [A, B, C], a hit on C
            // gives [C, A, B], so the back stays the least recently used.
            std::rotate(halos.begin(), it, it + 1);
            return halos.front().bitmap.get();
        }
    }
    // Drops the least recently used entry, so the list never grows past kKeptHalos.
    if (halos.size() >= kKeptHalos) halos.pop_back();
    GlowHalo halo;
    halo.units = units;
    halo.width = w;
    halo.height = h;
    halo.hint = hint;
    // A null halo is kept too, so a box too small for a halo is not tried again while it stays in
    // the list.
    halo.bitmap.reset(MakeHalo(set, units, w, h));
    halos.insert(halos.begin(), std::move(halo));
    return halos.front().bitmap.get();
}

}  // namespace

// Each handle is taken and zeroed in the source, so the source's destructor, through FreeFontSet,
// releases nothing.
FontSet::FontSet(FontSet&& other) noexcept
    : stringFormat(std::exchange(other.stringFormat, nullptr)),
      font(std::exchange(other.font, nullptr)),
      textBrush(std::exchange(other.textBrush, nullptr)),
      secondBrush(std::exchange(other.secondBrush, nullptr)),
      hasSecondBrush(std::exchange(other.hasSecondBrush, 0)),
      oneLine(std::exchange(other.oneLine, false)),
      style(std::move(other.style)),
      halos(std::move(other.halos)) {}

FontSet& FontSet::operator=(FontSet&& other) noexcept {
    // A self-move must not free the handles it is about to keep.
    if (this != &other) {
        // The handles this set holds are released before they are overwritten.
        FreeFontSet(*this);
        stringFormat = std::exchange(other.stringFormat, nullptr);
        font = std::exchange(other.font, nullptr);
        textBrush = std::exchange(other.textBrush, nullptr);
        secondBrush = std::exchange(other.secondBrush, nullptr);
        hasSecondBrush = std::exchange(other.hasSecondBrush, 0);
        oneLine = std::exchange(other.oneLine, false);
        style = std::move(other.style);
        halos = std::move(other.halos);
    }
    return *this;
}

FontSet::~FontSet() {
    FreeFontSet(*this);
}

TextStyle DefaultTextStyle() {
    return MakeTextStyle(DefaultTextFlags(), DefaultFontFamily(), DefaultFontSize(), DefaultTextColour(),
                         DefaultSecondColour());
}

FontSet CreateFontSet(TextStyle& style, std::optional<bool> no_wrap, std::optional<bool> typographic) {
    if (style.size == 0) style = DefaultTextStyle();

    FontSet set;
    set.stringFormat = MakeStringFormat(typographic.value_or(false));
    // These are all the flags the new format gets: the vertical direction and, with no_wrap, the
    // three no-wrap flags replace whatever it held.
    INT format_flags = (style.flags & kTextVertical) ? StringFormatFlagsDirectionVertical : 0;
    if (no_wrap.value_or(false)) format_flags |= kMeasureTrailingSpaces | kNoFontFallback | kNoWrap;
    GdipSetStringFormatFlags(set.stringFormat, format_flags);
    GdipSetStringFormatAlign(set.stringFormat, HorizontalAlignment(style.flags));
    GdipSetStringFormatLineAlign(set.stringFormat, LineAlignment(style.flags));

    // A null family leaves set.font null, so the set measures and draws nothing. The family is
    // needed only to make the font and is deleted right after.
    GpFontFamily* family = CreateFontFamily(style.fontFamily);
    if (family) {
        GdipCreateFont(family, static_cast<REAL>(style.size), FontStyleOf(style.flags), UnitWorld, &set.font);
        GdipDeleteFontFamily(family);
    }

    if (style.flags & kTextGlow) {
        // DrawSkinText tests this field to choose the glow path; a style without the glow bit gets
        // neither the flag nor a second brush.
        set.hasSecondBrush = 1;
        GdipCreateSolidFill(style.secondColour, &set.secondBrush);
    }
    GdipCreateSolidFill(style.textColour, &set.textBrush);
    set.style = style;
    return set;
}

void DrawOnOneLineWithEllipsis(FontSet& set) {
    // A set without a format is left as it is, oneLine included, so its texts keep their control
    // characters.
    if (!set.stringFormat) return;
    INT flags = 0;
    // Reads the current flags first so the direction and any no-wrap flags from CreateFontSet
    // survive; only the no-wrap bit is added.
    GdipGetStringFormatFlags(set.stringFormat, &flags);
    GdipSetStringFormatFlags(set.stringFormat, flags | kNoWrap);
    GdipSetStringFormatTrimming(set.stringFormat, StringTrimmingEllipsisCharacter);
    // From here on, ShownUnits passes every text through OneLineUnits.
    set.oneLine = true;
}

std::u16string OneLineUnits(std::u16string units) {
    // Each unit is replaced in place, never removed, so the length and every index stay the same:
    // "a\tb\r\nc" becomes "a b  c".
    for (char16_t& unit : units) {
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029) unit = u' ';
    }
    return units;
}

std::u16string ShownUnits(const WideText& text, const FontSet& set) {
    std::u16string units = orvo::text::WideChars(text);
    return set.oneLine ? OneLineUnits(std::move(units)) : units;
}

// Each handle is deleted only when non-null and is then nulled, so a second call, such as the
// destructor's after an explicit one, does nothing.
void FreeFontSet(FontSet& set) {
    if (set.textBrush) GdipDeleteBrush(set.textBrush);
    if (set.secondBrush) GdipDeleteBrush(set.secondBrush);
    if (set.font) GdipDeleteFont(set.font);
    if (set.stringFormat) GdipDeleteStringFormat(set.stringFormat);
    set.textBrush = nullptr;
    set.secondBrush = nullptr;
    set.font = nullptr;
    set.stringFormat = nullptr;
    set.hasSecondBrush = 0;
    set.oneLine = false;
    set.halos.clear();
    set.style.fontFamily.Clear();
    set.style.flags = 0;
    set.style.size = 0;
    set.style.textColour = 0;
    set.style.secondColour = 0;
}

PointRecord MeasureSkinText(const WideText& text, const FontSet& set, GpGraphics* graphics) {
    GpGraphics* measuring = graphics;
    // A temporary graphics is made only when the caller gives none, and only that one is deleted
    // afterwards; the caller's graphics is left alone.
    if (!measuring) GdipCreateFromHWND(nullptr, &measuring);
    const std::u16string units = ShownUnits(text, set);
    const GpRectF layout{0, 0, 0, 0};
    GpRectF box{0, 0, 0, 0};
    GdipMeasureString(measuring, units.c_str(), static_cast<INT>(units.size()), set.font, &layout, set.stringFormat,
                      &box, nullptr, nullptr);
    if (!graphics && measuring) GdipDeleteGraphics(measuring);
    // The float box is truncated: a 57.8 x 14.3 box gives 57 x 14.
    return PointRecord{static_cast<std::int32_t>(box.Width), static_cast<std::int32_t>(box.Height)};
}

void DrawSkinText(GpGraphics* graphics, const FontSet& set, const WideText& text, const RectF& rect, bool exact) {
    const std::u16string units = ShownUnits(text, set);
    const INT length = static_cast<INT>(units.size());
    const GpRectF layout{rect.x, rect.y, rect.width, rect.height};

    // The halo is drawn before the text, so the text lands on top of it.
    if (set.hasSecondBrush) {
        GpRectF box = layout;
        // Non-exact drawing measures the text inside the rectangle, so the halo fits the text
        // rather than the whole rectangle; exact drawing uses the rectangle as given.
        if (!exact) {
            box = GpRectF{0, 0, 0, 0};
            GdipMeasureString(graphics, units.c_str(), length, set.font, &layout, set.stringFormat, &box, nullptr,
                              nullptr);
        }
        // Truncated like MeasureSkinText; these integers are both the halo's cache key and its
        // drawn size.
        const auto w = static_cast<INT>(box.Width);
        const auto h = static_cast<INT>(box.Height);

        if (GpBitmap* halo = HaloFor(set, units, w, h)) {
            GdipDrawImageRect(graphics, halo, rect.x, rect.y, static_cast<REAL>(w), static_cast<REAL>(h));
        }
    }

    // The hint is set on the caller's graphics and stays set after the call.
    GdipSetTextRenderingHint(graphics, static_cast<GpTextRenderingHint>(DefaultTextRenderingHint()));
    GdipDrawString(graphics, units.c_str(), length, set.font, &layout, set.stringFormat, set.textBrush);
}

// Field by field: left to x and top to y; width and height stay sizes, not right and bottom edges.
RectF RectRecordToRectF(const RectRecord& rect) {
    return RectF{static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.width),
                 static_cast<float>(rect.height)};
}
