// Font families (through the layer's alias table), fonts and string formats.

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gdi/FontAlias.h"
#include "platform/gdiplus/GdiplusText.h"
#include "platform/gdiplus/GraphicsObject.h"
#include "platform/gdiplus/TextLayout.h"
#include "platform/gdiplus/TextObjects.h"

namespace orvo::gdiplus {

// Units that are already pixels (world, pixel, display) return size unchanged, and every other
// unit is scaled by UnitToPixels. If that factor follows the 96 dots per inch of GdiplusText.h, a
// 12-point font gives 12 × 96 / 72 = 16 pixels.
double Font::EmPixels() const {
    if (unit == UnitWorld || unit == UnitPixel || unit == UnitDisplay) return size;
    return size * UnitToPixels(unit);
}

}  // namespace orvo::gdiplus

using namespace orvo::gdiplus;

namespace {

// Each of these three helpers returns null for a handle that Lookup does not accept as that type,
// so callers turn null into InvalidParameter.
FontFamily* Family(const void* h) {
    return Lookup<FontFamily>(h);
}
Font* F(const void* h) {
    return Lookup<Font>(h);
}
StringFormat* Format(const void* h) {
    return Lookup<StringFormat>(h);
}

// *family is cleared first, so any failure after the null check leaves the caller holding null
// rather than a stale handle.
GpStatus NewFamily(std::u16string name, GpFontFamily** family) {
    if (!family) return InvalidParameter;
    *family = nullptr;
    // The name must be resolved before it is moved into the FontFamily below, since a moved-from
    // string would be empty. Both the name as given and the installed name it resolved to are
    // kept.
    std::string resolved = orvo::gdi::ResolveFontFamily(name);
    if (resolved.empty()) return FontFamilyNotFound;
    *family = Publish<GpFontFamily>(std::make_unique<FontFamily>(std::move(name), std::move(resolved)));
    return Ok;
}

}  // namespace

GpStatus GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection, GpFontFamily** family) {
    if (!name || !family) return InvalidParameter;
    // Any non-null collection is refused, even a valid one.
    if (collection) return InvalidParameter;  // private collections are not offered
    return NewFamily(std::u16string(name), family);
}

GpStatus GdipDeleteFontFamily(GpFontFamily* family) {
    // Destroy is given the kind, so a live handle of another kind, such as a font passed as a
    // family, is refused rather than freed.
    return Destroy(family, Kind::FontFamily) ? Ok : InvalidParameter;
}

GpStatus GdipCreateFont(const GpFontFamily* family, REAL em_size, INT style, GpUnit unit, GpFont** font) {
    FontFamily* f = Family(family);
    if (!font) return InvalidParameter;
    *font = nullptr;
    // The negated comparison !(em_size > 0) also rejects NaN, and isfinite rejects infinity. Units
    // must lie in 0..6, and UnitDisplay is refused.
    if (!f || !(em_size > 0) || !std::isfinite(em_size) || unit == UnitDisplay || unit < UnitWorld ||
        unit > UnitMillimeter) {
        return InvalidParameter;
    }
    auto out = std::make_unique<Font>();
    out->family_name = f->name;
    out->family = f->family;
    out->size = em_size;
    out->unit = unit;
    // Only the four style bits survive, so 0x13 becomes 0x03, which is bold and italic.
    out->style = style & (FontStyleBold | FontStyleItalic | FontStyleUnderline | FontStyleStrikeout);
    *font = Publish<GpFont>(std::move(out));
    return Ok;
}

GpStatus GdipDeleteFont(GpFont* font) {
    return Destroy(font, Kind::Font) ? Ok : InvalidParameter;
}

GpStatus GdipGetFontHeight(const GpFont* font, const GpGraphics* graphics, REAL* height) {
    Font* f = F(font);
    Graphics* g = graphics ? Lookup<Graphics>(graphics) : nullptr;
    // The graphics is optional, but a non-null one must be a live graphics.
    if (!f || !height || (graphics && !g)) return InvalidParameter;
    // The graphics' page is in pixels: the height is the same with or without one.
    *height = static_cast<REAL>(FontLineHeight(*f));
    return Ok;
}

// --- String formats ---

namespace {

GpStatus NewFormat(INT flags, bool typographic, GpStringFormat** format) {
    if (!format) return InvalidParameter;
    auto f = std::make_unique<StringFormat>();
    f->flags = flags;
    f->typographic = typographic;
    // Only the typographic format drops trimming; the other fields keep StringFormat's defaults.
    if (typographic) f->trimming = StringTrimmingNone;
    *format = Publish<GpStringFormat>(std::move(f));
    return Ok;
}

}  // namespace

GpStatus GdipCreateStringFormat(INT flags, LANGID, GpStringFormat** format) {
    return NewFormat(flags, false, format);
}

GpStatus GdipStringFormatGetGenericTypographic(GpStringFormat** format) {
    // These flags combine to 0x6004.
    return NewFormat(StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip, true,
                     format);
}

GpStatus GdipDeleteStringFormat(GpStringFormat* format) {
    return Destroy(format, Kind::StringFormat) ? Ok : InvalidParameter;
}

GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags) {
    StringFormat* f = Format(format);
    if (!f) return InvalidParameter;
    // This replaces the whole flag word; the typographic setting is stored apart and stays.
    f->flags = flags;
    return Ok;
}

GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags) {
    StringFormat* f = Format(format);
    if (!f || !flags) return InvalidParameter;
    *flags = f->flags;
    return Ok;
}

GpStatus GdipSetStringFormatAlign(GpStringFormat* format, GpStringAlignment align) {
    StringFormat* f = Format(format);
    if (!f || align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    f->align = align;
    return Ok;
}

GpStatus GdipSetStringFormatLineAlign(GpStringFormat* format, GpStringAlignment align) {
    StringFormat* f = Format(format);
    if (!f || align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    f->line_align = align;
    return Ok;
}

GpStatus GdipSetStringFormatTrimming(GpStringFormat* format, GpStringTrimming trimming) {
    StringFormat* f = Format(format);
    if (!f || trimming < StringTrimmingNone || trimming > StringTrimmingEllipsisPath) return InvalidParameter;
    f->trimming = trimming;
    return Ok;
}

GpStatus GdipSetStringFormatMeasurableCharacterRanges(GpStringFormat* format, INT count, const CharacterRange* ranges) {
    StringFormat* f = Format(format);
    // The 32-range limit is checked first in the result, so a count of 40 gives ValueOverflow even
    // for a bad handle. A count of 0 with null ranges clears the list, and ranges are not checked
    // against any text here.
    if (!f || count < 0 || count > 32 || (count > 0 && !ranges)) return count > 32 ? ValueOverflow : InvalidParameter;
    f->ranges.assign(ranges, ranges + count);
    return Ok;
}
