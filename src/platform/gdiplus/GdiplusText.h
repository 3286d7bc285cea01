#pragma once
// GDI+ text: font families, fonts, string formats, drawing and measuring, laid out by Pango with
// fontconfig fonts. Family names are looked up through the layer's alias table (orvo::gdi::FontAlias),
// so "微软雅黑" and "宋体" find installed CJK families. Measuring and drawing share one set of font
// options whatever the graphics' text rendering hint, so what is measured is what is drawn. Every
// call returns InvalidParameter for 0, deleted or foreign handles.

#include "platform/gdi/GdiTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

// FontFamilyNotFound when neither the name nor an alias of it is installed. Private collections are
// not offered (collection must be 0).
GpStatus GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection, GpFontFamily** family);
GpStatus GdipDeleteFontFamily(GpFontFamily* family);

// emSize in the unit (UnitWorld and UnitPixel: pixels under the identity transform; UnitPoint: 1/72
// inch at 96 dots per inch). Style bits: bold 1, italic 2, underline 4, strikeout 8, synthesised
// when the face lacks them. InvalidParameter for family 0 or a size <= 0.
GpStatus GdipCreateFont(const GpFontFamily* family, REAL em_size, INT style, GpUnit unit, GpFont** font);
GpStatus GdipDeleteFont(GpFont* font);
// Line spacing in pixels (a graphics' page is in pixels); graphics may be 0 (96 dots per inch).
GpStatus GdipGetFontHeight(const GpFont* font, const GpGraphics* graphics, REAL* height);

// A new format. The generic default has character trimming and GDI+'s side padding (1/6 em each
// side); the generic typographic one has no padding and the flags NoFitBlackBox | LineLimit | NoClip.
// Unlike GDI+, whose generic formats are shared process-wide objects, each call here returns a format
// of the caller's own, to be freed with GdipDeleteStringFormat: changing one never changes another.
GpStatus GdipCreateStringFormat(INT flags, LANGID language, GpStringFormat** format);
GpStatus GdipStringFormatGetGenericTypographic(GpStringFormat** format);
GpStatus GdipDeleteStringFormat(GpStringFormat* format);
// Replaces all flags (the typographic nature of a format is kept apart from its flags).
GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags);
GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags);
GpStatus GdipSetStringFormatAlign(GpStringFormat* format, GpStringAlignment align);
GpStatus GdipSetStringFormatLineAlign(GpStringFormat* format, GpStringAlignment align);
GpStatus GdipSetStringFormatTrimming(GpStringFormat* format, GpStringTrimming trimming);
GpStatus GdipSetStringFormatMeasurableCharacterRanges(GpStringFormat* format, INT count, const CharacterRange* ranges);

// length in UTF-16 units, -1 for zero-terminated. A layout width or height of 0 is unbounded. Text
// wraps at words (characters within a long word) unless NoWrap; CR and LF break lines always; the
// text is clipped to the layout rectangle unless NoClip. A NULL format is the generic default.
GpStatus GdipDrawString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font, const GpRectF* layout,
                        const GpStringFormat* format, const GpBrush* brush);
// The box in layout coordinates (alignment offsets included): width with the default format's
// padding, trailing spaces only with MeasureTrailingSpaces; height = line spacing x lines. In a
// bounded rectangle only what fits is counted.
GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                           const GpRectF* layout, const GpStringFormat* format, GpRectF* box, INT* codepoints_fitted,
                           INT* lines_filled);
// One region per measurable character range of the format: the boxes of the range's units as laid out,
// one rectangle per line. InvalidParameter when a range lies beyond the text.
GpStatus GdipMeasureCharacterRanges(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                                    const GpRectF* layout, const GpStringFormat* format, INT count, GpRegion** regions);
