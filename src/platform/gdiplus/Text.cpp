// Drawing and measuring strings.

#include <algorithm>

#include "platform/gdiplus/GdiplusText.h"
#include "platform/gdiplus/GraphicsObject.h"
#include "platform/gdiplus/TextLayout.h"

using namespace orvo::gdiplus;

namespace {

// Only the two single-bit-per-pixel hints give Mono (aliased) glyphs; every other hint,
// grid-fitted or not, gives Gray, and that quality is part of the layout cache key.
TextQuality QualityOf(const Graphics& g) {
    const GpTextRenderingHint hint = g.state.text_hint;
    return hint == TextRenderingHintSingleBitPerPixelGridFit || hint == TextRenderingHintSingleBitPerPixel
               ? TextQuality::Mono
               : TextQuality::Gray;
}

// Validates the common arguments; length -1 becomes the zero-terminated length.
GpStatus Check(const WCHAR* text, INT* length, const GpFont* font_handle, const GpRectF* layout,
               const GpStringFormat* format_handle, Font** font, const StringFormat** format) {
    *font = Lookup<Font>(font_handle);
    if (!text || !layout || !*font || *length < -1) return InvalidParameter;
    if (*length == -1) *length = static_cast<INT>(std::char_traits<char16_t>::length(text));
    if (format_handle) {
        *format = Lookup<StringFormat>(format_handle);
        if (!*format) return InvalidParameter;
    }
    return Ok;
}

const StringFormat& DefaultFormat() {
    // Allocated once and never freed, so the reference outlives every caller, including during
    // static destruction; C++ makes its first initialisation thread-safe.
    static const StringFormat* format = new StringFormat();
    return *format;
}

}  // namespace

GpStatus GdipDrawString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font_handle,
                        const GpRectF* layout, const GpStringFormat* format_handle, const GpBrush* brush_handle) {
    Graphics* g = Lookup<Graphics>(graphics);
    Brush* brush = Lookup<Brush>(brush_handle);
    Font* font = nullptr;
    const StringFormat* format = &DefaultFormat();
    // The graphics and brush are checked first, so a bad handle fails even when the text is empty.
    if (!g || !brush) return InvalidParameter;
    const GpStatus status = Check(text, &length, font_handle, layout, format_handle, &font, &format);
    if (status != Ok) return status;
    if (length == 0) return Ok;
    DrawContext dc(g);
    if (!dc.Begin()) return Ok;
    const TextBlock block(std::u16string_view(text, static_cast<size_t>(length)), *font, *layout, *format,
                          QualityOf(*g));
    cairo_t* cr = dc.cr();
    // The device matrix is installed and then translated to the rectangle's top-left, so the
    // block's coordinates, which start at 0,0, land on the layout rectangle.
    const cairo_matrix_t device = g->Device();
    cairo_set_matrix(cr, &device);
    brush->SetSource(cr);
    cairo_translate(cr, layout->X, layout->Y);
    cairo_set_antialias(cr, QualityOf(*g) == TextQuality::Mono ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    // A 0x0 rectangle, unbounded on both sides, is never clipped.
    const bool clip = !(format->flags & StringFormatFlagsNoClip) && (layout->Width > 0 || layout->Height > 0);
    dc.Paint([&](cairo_t* c) {
        if (clip) {
            // Only the bounded sides clip.
            const double big = 1e7;
            // For example a width of 100 and a height of 0 clip x to 0..100 and leave y spanning
            // -1e7..1e7, so only the horizontal bounds cut glyphs.
            const double x = layout->Width > 0 ? 0 : -big, w = layout->Width > 0 ? layout->Width : 2 * big;
            const double y = layout->Height > 0 ? 0 : -big, h = layout->Height > 0 ? layout->Height : 2 * big;
            cairo_new_path(c);
            cairo_rectangle(c, x, y, w, h);
            cairo_clip(c);
        }
        block.Show(c);
    });
    return Ok;
}

GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font_handle,
                           const GpRectF* layout, const GpStringFormat* format_handle, GpRectF* box,
                           INT* codepoints_fitted, INT* lines_filled) {
    Graphics* g = Lookup<Graphics>(graphics);
    Font* font = nullptr;
    const StringFormat* format = &DefaultFormat();
    if (!g || !box) return InvalidParameter;
    const GpStatus status = Check(text, &length, font_handle, layout, format_handle, &font, &format);
    if (status != Ok) return status;
    const TextBlock block(std::u16string_view(text, static_cast<size_t>(length)), *font, *layout, *format,
                          QualityOf(*g));
    // The block's box is relative to the rectangle, so it is offset by the layout origin here.
    const GpRectF b = block.box();
    *box = GpRectF{layout->X + b.X, layout->Y + b.Y, b.Width, b.Height};
    // Empty text reports 0 fitted units and 0 lines, although Pango still lays out one line for
    // it.
    if (codepoints_fitted) *codepoints_fitted = length == 0 ? 0 : block.codepoints_fitted();
    if (lines_filled) *lines_filled = length == 0 ? 0 : block.lines_filled();
    return Ok;
}

GpStatus GdipMeasureCharacterRanges(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font_handle,
                                    const GpRectF* layout, const GpStringFormat* format_handle, INT count,
                                    GpRegion** regions) {
    Graphics* g = Lookup<Graphics>(graphics);
    Font* font = nullptr;
    const StringFormat* format = &DefaultFormat();
    if (!g || !regions) return InvalidParameter;
    const GpStatus status = Check(text, &length, font_handle, layout, format_handle, &font, &format);
    if (status != Ok) return status;
    // The regions array must match the format's measurable ranges one to one.
    if (count != static_cast<INT>(format->ranges.size())) return InvalidParameter;
    std::vector<Region*> targets;
    // Every range is checked and every region resolved before any layout, so an InvalidParameter
    // result leaves all regions untouched.
    for (INT i = 0; i < count; ++i) {
        Region* r = Lookup<Region>(regions[i]);
        if (!r) return InvalidParameter;
        const CharacterRange range = format->ranges[static_cast<size_t>(i)];
        // A negative Length counts backwards from First: First 5 with Length -3 covers units 2..5.
        const INT first = range.Length >= 0 ? range.First : range.First + range.Length;
        const INT last = range.Length >= 0 ? range.First + range.Length : range.First;
        // For a 4-unit text, First 2 with Length 3 gives last 5 and is rejected.
        if (first < 0 || last > length) return InvalidParameter;  // a range beyond the text
        targets.push_back(r);
    }
    const TextBlock block(std::u16string_view(text, static_cast<size_t>(length)), *font, *layout, *format,
                          QualityOf(*g));
    for (INT i = 0; i < count; ++i) {
        const CharacterRange range = format->ranges[static_cast<size_t>(i)];
        const INT first = range.Length >= 0 ? range.First : range.First + range.Length;
        const INT last = range.Length >= 0 ? range.First + range.Length : range.First;
        RegionData data = RegionData::Empty();
        // Pango lines are indexed in UTF-8 bytes, so the unit bounds are mapped first; both units
        // of a surrogate pair share one byte index.
        const int b0 = block.ByteOfUnit(first), b1 = block.ByteOfUnit(last);
        for (const TextLine& line : block.lines()) {
            // Only the lines the block kept are walked, so parts of a range in lines cut off by
            // the rectangle's height add nothing.
            const int s = std::max(b0, line.start_byte), e = std::min(b1, line.end_byte);
            if (s >= e) continue;
            int* ranges = nullptr;
            int n = 0;
            // One range can yield several x spans across mixed-direction runs; the spans are in
            // Pango units and are shifted by line.x, the same offset Show draws the line at.
            pango_layout_line_get_x_ranges(line.line, s, e, &ranges, &n);
            for (int k = 0; k < n; ++k) {
                const double x0 = line.x + ranges[2 * k] / double(PANGO_SCALE);
                const double x1 = line.x + ranges[2 * k + 1] / double(PANGO_SCALE);
                // The box in layout coordinates (rotated for vertical text).
                double ax = x0, ay = line.top, bx = x1, by = line.top + line.height;
                // Both corners go through the block's rotation, so min and abs below rebuild an
                // upright rectangle; for horizontal text the matrix is the identity.
                cairo_matrix_transform_point(&block.to_layout(), &ax, &ay);
                cairo_matrix_transform_point(&block.to_layout(), &bx, &by);
                const GpRectF rect{static_cast<REAL>(layout->X + std::min(ax, bx)),
                                   static_cast<REAL>(layout->Y + std::min(ay, by)),
                                   static_cast<REAL>(std::abs(bx - ax)), static_cast<REAL>(std::abs(by - ay))};
                // The spans are unioned into one region; a range with no visible span leaves the
                // region empty.
                data.Combine(RegionData::FromRect(rect), CombineModeUnion);
            }
            g_free(ranges);
        }
        targets[static_cast<size_t>(i)]->data = std::move(data);
    }
    return Ok;
}
