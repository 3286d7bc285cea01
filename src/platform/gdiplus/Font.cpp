// Font families (through the layer's alias table), fonts and string formats.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/FontAlias.h"
#include "platform/gdiplus/GdiplusText.h"
#include "platform/gdiplus/GraphicsObject.h"
#include "platform/gdiplus/TextLayout.h"
#include "platform/gdiplus/TextObjects.h"

namespace orvo::gdiplus {

double Font::EmPixels() const {
    if (unit == UnitWorld || unit == UnitPixel || unit == UnitDisplay) return size;
    return size * UnitToPixels(unit);
}

}  // namespace orvo::gdiplus

using namespace orvo::gdiplus;

namespace {

constexpr UINT16 kEmDesign = 2048;

FontFamily* Family(const void* h) {
    return Lookup<FontFamily>(h);
}
Font* F(const void* h) {
    return Lookup<Font>(h);
}
StringFormat* Format(const void* h) {
    return Lookup<StringFormat>(h);
}

GpStatus NewFamily(std::u16string name, GpFontFamily** family) {
    if (!family) return InvalidParameter;
    *family = nullptr;
    std::string resolved = orvo::gdi::ResolveFontFamily(name);
    if (resolved.empty()) return FontFamilyNotFound;
    *family = Publish<GpFontFamily>(std::make_unique<FontFamily>(std::move(name), std::move(resolved)));
    return Ok;
}

// Design metrics (ascent, descent, line spacing) of a family at an em of 2048 units.
struct DesignMetrics {
    UINT16 ascent, descent, spacing;
};

DesignMetrics Metrics(const FontFamily& family, INT style) {
    static std::mutex mutex;
    static std::unordered_map<std::string, DesignMetrics> known;
    const std::string key = family.family + "/" + std::to_string(style & 3);
    {
        std::lock_guard lock(mutex);
        auto it = known.find(key);
        if (it != known.end()) return it->second;
    }
    Font font;
    font.family = family.family;
    font.size = kEmDesign;
    font.style = style & 3;
    PangoFontDescription* desc = FontDescription(font);
    PangoContext* ctx = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoFontMetrics* m = pango_context_get_metrics(ctx, desc, nullptr);
    const int ascent = PANGO_PIXELS(pango_font_metrics_get_ascent(m));
    const int descent = PANGO_PIXELS(pango_font_metrics_get_descent(m));
    pango_font_metrics_unref(m);
    g_object_unref(ctx);
    pango_font_description_free(desc);
    const double line = FontLineHeight(font);
    const DesignMetrics metrics{static_cast<UINT16>(std::clamp(ascent, 0, 65535)),
                                static_cast<UINT16>(std::clamp(descent, 0, 65535)),
                                static_cast<UINT16>(std::clamp(static_cast<int>(std::lround(line)), 0, 65535))};
    std::lock_guard lock(mutex);
    known[key] = metrics;
    return metrics;
}

}  // namespace

GpStatus GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection, GpFontFamily** family) {
    if (!name || !family) return InvalidParameter;
    if (collection) return InvalidParameter;  // private collections are not offered
    return NewFamily(std::u16string(name), family);
}

GpStatus GdipCloneFontFamily(GpFontFamily* family, GpFontFamily** clone) {
    FontFamily* f = Family(family);
    if (!f || !clone) return InvalidParameter;
    *clone = Publish<GpFontFamily>(std::make_unique<FontFamily>(f->name, f->family));
    return Ok;
}

GpStatus GdipDeleteFontFamily(GpFontFamily* family) {
    return Destroy(family, Kind::FontFamily) ? Ok : InvalidParameter;
}

GpStatus GdipGetFamilyName(const GpFontFamily* family, WCHAR* name, LANGID) {
    FontFamily* f = Family(family);
    if (!f || !name) return InvalidParameter;
    const size_t n = std::min<size_t>(f->name.size(), LF_FACESIZE - 1);
    std::copy(f->name.begin(), f->name.begin() + static_cast<ptrdiff_t>(n), name);
    name[n] = 0;
    return Ok;
}

GpStatus GdipGetGenericFontFamilySansSerif(GpFontFamily** family) {
    return NewFamily(u"Microsoft Sans Serif", family);
}
GpStatus GdipGetGenericFontFamilySerif(GpFontFamily** family) {
    return NewFamily(u"Times New Roman", family);
}
GpStatus GdipGetGenericFontFamilyMonospace(GpFontFamily** family) {
    return NewFamily(u"Courier New", family);
}

GpStatus GdipIsStyleAvailable(const GpFontFamily* family, INT, BOOL* available) {
    if (!Family(family) || !available) return InvalidParameter;
    *available = TRUE;  // missing faces are synthesised
    return Ok;
}

GpStatus GdipGetEmHeight(const GpFontFamily* family, INT, UINT16* height) {
    if (!Family(family) || !height) return InvalidParameter;
    *height = kEmDesign;
    return Ok;
}

GpStatus GdipGetCellAscent(const GpFontFamily* family, INT style, UINT16* ascent) {
    FontFamily* f = Family(family);
    if (!f || !ascent) return InvalidParameter;
    *ascent = Metrics(*f, style).ascent;
    return Ok;
}

GpStatus GdipGetCellDescent(const GpFontFamily* family, INT style, UINT16* descent) {
    FontFamily* f = Family(family);
    if (!f || !descent) return InvalidParameter;
    *descent = Metrics(*f, style).descent;
    return Ok;
}

GpStatus GdipGetLineSpacing(const GpFontFamily* family, INT style, UINT16* spacing) {
    FontFamily* f = Family(family);
    if (!f || !spacing) return InvalidParameter;
    *spacing = Metrics(*f, style).spacing;
    return Ok;
}

GpStatus GdipCreateFont(const GpFontFamily* family, REAL em_size, INT style, GpUnit unit, GpFont** font) {
    FontFamily* f = Family(family);
    if (!font) return InvalidParameter;
    *font = nullptr;
    if (!f || !(em_size > 0) || !std::isfinite(em_size) || unit == UnitDisplay || unit < UnitWorld ||
        unit > UnitMillimeter) {
        return InvalidParameter;
    }
    auto out = std::make_unique<Font>();
    out->family_name = f->name;
    out->family = f->family;
    out->size = em_size;
    out->unit = unit;
    out->style = style & (FontStyleBold | FontStyleItalic | FontStyleUnderline | FontStyleStrikeout);
    *font = Publish<GpFont>(std::move(out));
    return Ok;
}

GpStatus GdipCreateFontFromLogfontW(HDC, const LOGFONTW* logfont, GpFont** font) {
    if (!logfont || !font) return InvalidParameter;
    std::u16string face;
    for (int i = 0; i < LF_FACESIZE && logfont->lfFaceName[i]; ++i) face.push_back(logfont->lfFaceName[i]);
    GpFontFamily* family = nullptr;
    GpStatus status = NewFamily(face, &family);
    if (status != Ok) status = NewFamily(u"Microsoft Sans Serif", &family);
    if (status != Ok) return status;
    // A negative height is the em height; a positive one the cell, of which the em is about 80%.
    const REAL em = logfont->lfHeight < 0   ? static_cast<REAL>(-logfont->lfHeight)
                    : logfont->lfHeight > 0 ? logfont->lfHeight * 0.8f
                                            : 12.0f;
    INT style = 0;
    if (logfont->lfWeight >= 600) style |= FontStyleBold;
    if (logfont->lfItalic) style |= FontStyleItalic;
    if (logfont->lfUnderline) style |= FontStyleUnderline;
    if (logfont->lfStrikeOut) style |= FontStyleStrikeout;
    status = GdipCreateFont(family, em, style, UnitPixel, font);
    GdipDeleteFontFamily(family);
    return status;
}

GpStatus GdipCloneFont(GpFont* font, GpFont** clone) {
    Font* f = F(font);
    if (!f || !clone) return InvalidParameter;
    auto copy = std::make_unique<Font>();
    copy->family_name = f->family_name;
    copy->family = f->family;
    copy->size = f->size;
    copy->unit = f->unit;
    copy->style = f->style;
    *clone = Publish<GpFont>(std::move(copy));
    return Ok;
}

GpStatus GdipDeleteFont(GpFont* font) {
    return Destroy(font, Kind::Font) ? Ok : InvalidParameter;
}

GpStatus GdipGetFamily(GpFont* font, GpFontFamily** family) {
    Font* f = F(font);
    if (!f || !family) return InvalidParameter;
    *family = Publish<GpFontFamily>(std::make_unique<FontFamily>(f->family_name, f->family));
    return Ok;
}

GpStatus GdipGetFontStyle(GpFont* font, INT* style) {
    Font* f = F(font);
    if (!f || !style) return InvalidParameter;
    *style = f->style;
    return Ok;
}

GpStatus GdipGetFontSize(GpFont* font, REAL* size) {
    Font* f = F(font);
    if (!f || !size) return InvalidParameter;
    *size = f->size;
    return Ok;
}

GpStatus GdipGetFontUnit(GpFont* font, GpUnit* unit) {
    Font* f = F(font);
    if (!f || !unit) return InvalidParameter;
    *unit = f->unit;
    return Ok;
}

GpStatus GdipGetFontHeight(const GpFont* font, const GpGraphics* graphics, REAL* height) {
    Font* f = F(font);
    Graphics* g = graphics ? Lookup<Graphics>(graphics) : nullptr;
    if (!f || !height || (graphics && !g)) return InvalidParameter;
    double pixels = FontLineHeight(*f);
    if (g) pixels /= UnitToPixels(g->state.page_unit) * g->state.page_scale;
    *height = static_cast<REAL>(pixels);
    return Ok;
}

GpStatus GdipGetFontHeightGivenDPI(const GpFont* font, REAL dpi, REAL* height) {
    Font* f = F(font);
    if (!f || !height) return InvalidParameter;
    *height = static_cast<REAL>(FontLineHeight(*f) * dpi / 96.0);
    return Ok;
}

// --- String formats ---

namespace {

GpStatus NewFormat(INT flags, bool typographic, GpStringFormat** format) {
    if (!format) return InvalidParameter;
    auto f = std::make_unique<StringFormat>();
    f->flags = flags;
    f->typographic = typographic;
    if (typographic) f->trimming = StringTrimmingNone;
    *format = Publish<GpStringFormat>(std::move(f));
    return Ok;
}

}  // namespace

GpStatus GdipCreateStringFormat(INT flags, LANGID, GpStringFormat** format) {
    return NewFormat(flags, false, format);
}

GpStatus GdipStringFormatGetGenericDefault(GpStringFormat** format) {
    return NewFormat(0, false, format);
}

GpStatus GdipStringFormatGetGenericTypographic(GpStringFormat** format) {
    return NewFormat(StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip, true,
                     format);
}

GpStatus GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone) {
    StringFormat* f = Format(format);
    if (!f || !clone) return InvalidParameter;
    auto copy = std::make_unique<StringFormat>();
    copy->flags = f->flags;
    copy->typographic = f->typographic;
    copy->align = f->align;
    copy->line_align = f->line_align;
    copy->trimming = f->trimming;
    copy->hotkey = f->hotkey;
    copy->ranges = f->ranges;
    copy->tab_first = f->tab_first;
    copy->tabs = f->tabs;
    *clone = Publish<GpStringFormat>(std::move(copy));
    return Ok;
}

GpStatus GdipDeleteStringFormat(GpStringFormat* format) {
    return Destroy(format, Kind::StringFormat) ? Ok : InvalidParameter;
}

GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags) {
    StringFormat* f = Format(format);
    if (!f) return InvalidParameter;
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

GpStatus GdipGetStringFormatAlign(const GpStringFormat* format, GpStringAlignment* align) {
    StringFormat* f = Format(format);
    if (!f || !align) return InvalidParameter;
    *align = f->align;
    return Ok;
}

GpStatus GdipSetStringFormatLineAlign(GpStringFormat* format, GpStringAlignment align) {
    StringFormat* f = Format(format);
    if (!f || align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    f->line_align = align;
    return Ok;
}

GpStatus GdipGetStringFormatLineAlign(const GpStringFormat* format, GpStringAlignment* align) {
    StringFormat* f = Format(format);
    if (!f || !align) return InvalidParameter;
    *align = f->line_align;
    return Ok;
}

GpStatus GdipSetStringFormatTrimming(GpStringFormat* format, GpStringTrimming trimming) {
    StringFormat* f = Format(format);
    if (!f || trimming < StringTrimmingNone || trimming > StringTrimmingEllipsisPath) return InvalidParameter;
    f->trimming = trimming;
    return Ok;
}

GpStatus GdipGetStringFormatTrimming(const GpStringFormat* format, GpStringTrimming* trimming) {
    StringFormat* f = Format(format);
    if (!f || !trimming) return InvalidParameter;
    *trimming = f->trimming;
    return Ok;
}

GpStatus GdipSetStringFormatHotkeyPrefix(GpStringFormat* format, INT prefix) {
    StringFormat* f = Format(format);
    if (!f || prefix < HotkeyPrefixNone || prefix > HotkeyPrefixHide) return InvalidParameter;
    f->hotkey = prefix;  // kept; '&' is drawn as written
    return Ok;
}

GpStatus GdipSetStringFormatTabStops(GpStringFormat* format, REAL first_offset, INT count, const REAL* stops) {
    StringFormat* f = Format(format);
    if (!f || count < 0 || (count > 0 && !stops)) return InvalidParameter;
    f->tab_first = first_offset;
    f->tabs.assign(stops, stops + count);
    return Ok;
}

GpStatus GdipSetStringFormatDigitSubstitution(GpStringFormat* format, LANGID, GpStringDigitSubstitute) {
    return Format(format) ? Ok : InvalidParameter;
}

GpStatus GdipSetStringFormatMeasurableCharacterRanges(GpStringFormat* format, INT count, const CharacterRange* ranges) {
    StringFormat* f = Format(format);
    if (!f || count < 0 || count > 32 || (count > 0 && !ranges)) return count > 32 ? ValueOverflow : InvalidParameter;
    f->ranges.assign(ranges, ranges + count);
    return Ok;
}

GpStatus GdipGetStringFormatMeasurableCharacterRangeCount(const GpStringFormat* format, INT* count) {
    StringFormat* f = Format(format);
    if (!f || !count) return InvalidParameter;
    *count = static_cast<INT>(f->ranges.size());
    return Ok;
}
