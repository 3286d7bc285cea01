// Pens, brushes, fonts and the stock objects.

#include <array>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/kernel/CodePage.h"

using namespace orvo::gdi;

namespace {

// Sizes the stock table to DC_PEN + 1 = 20 slots (indices 0 to 19); slots that MakeStockObjects
// never fills, 9 and 15, stay nullptr from the value-initialised array.
constexpr int kStockCount = DC_PEN + 1;

// Widens each char of an ASCII face name to a WCHAR. It copies at most LF_FACESIZE - 1 = 31
// characters, and the value-initialised record keeps the last one zero, so the name is always
// terminated.
LOGFONTW StockFont(int height, const char* face) {
    LOGFONTW f{};
    f.lfHeight = height;
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = DEFAULT_CHARSET;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) f.lfFaceName[i] = static_cast<WCHAR>(face[i]);
    return f;
}

// CreateFontW: the record its arguments make (face cut to LF_FACESIZE - 1 characters).
template <typename LogFont, typename Char>
LogFont MakeLogFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                    DWORD strikeout, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                    DWORD pitch_and_family, const Char* face) {
    // Value-initialising zeroes every field, so the face name stays terminated and unset fields
    // are 0.
    LogFont f{};
    f.lfHeight = height;
    f.lfWidth = width;
    f.lfEscapement = escapement;
    f.lfOrientation = orientation;
    f.lfWeight = weight;
    // Any nonzero flag becomes 1. A bare BYTE cast would turn 0x100 into 0, so italic = 0x100
    // would otherwise be lost.
    f.lfItalic = static_cast<BYTE>(italic ? 1 : 0);
    f.lfUnderline = static_cast<BYTE>(underline ? 1 : 0);
    f.lfStrikeOut = static_cast<BYTE>(strikeout ? 1 : 0);
    // These fields keep only the argument's low byte, so 0x186 stores 0x86.
    f.lfCharSet = static_cast<BYTE>(charset);
    f.lfOutPrecision = static_cast<BYTE>(out_precision);
    f.lfClipPrecision = static_cast<BYTE>(clip_precision);
    f.lfQuality = static_cast<BYTE>(quality);
    f.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
    // A null face leaves an empty name; a longer one is cut to 31 characters.
    for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) f.lfFaceName[i] = face[i];
    return f;
}

// Registers every object with stock = true, so TakeObject refuses them and the handles stay valid
// for the life of the process.
std::array<HGDIOBJ, kStockCount> MakeStockObjects() {
    std::array<HGDIOBJ, kStockCount> stock{};
    // Note the argument order: the brush lambda takes (colour, style), while the pen lambda below
    // takes (style, colour). The hatch field is 0.
    auto brush = [](COLORREF c, UINT style) { return AddObject(std::make_unique<Brush>(LOGBRUSH{style, c, 0}), true); };
    auto pen = [](UINT style, COLORREF c) {
        // Pen width is POINT{1, 0}, so only the x member carries the width of 1.
        return AddObject(std::make_unique<Pen>(LOGPEN{style, POINT{1, 0}, c}), true);
    };
    stock[WHITE_BRUSH] = brush(RGB(255, 255, 255), BS_SOLID);
    stock[LTGRAY_BRUSH] = brush(RGB(192, 192, 192), BS_SOLID);
    stock[GRAY_BRUSH] = brush(RGB(128, 128, 128), BS_SOLID);
    stock[DKGRAY_BRUSH] = brush(RGB(64, 64, 64), BS_SOLID);
    stock[BLACK_BRUSH] = brush(RGB(0, 0, 0), BS_SOLID);
    stock[NULL_BRUSH] = brush(0, BS_NULL);
    stock[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
    stock[BLACK_PEN] = pen(PS_SOLID, RGB(0, 0, 0));
    stock[NULL_PEN] = pen(PS_NULL, 0);
    // The system font is a 16-pixel cell; the dialog font the 8-point "MS Shell Dlg" (11 pixels em).
    stock[SYSTEM_FONT] = AddObject(std::make_unique<Font>(StockFont(16, "System")), true);
    stock[DEFAULT_GUI_FONT] = AddObject(std::make_unique<Font>(StockFont(-11, "MS Shell Dlg")), true);
    // The numeric indices have no macros in GdiTypes.h. A single Courier New font object backs
    // slots 10, 11 and 16.
    stock[10] = AddObject(std::make_unique<Font>(StockFont(12, "Courier New")), true);  // OEM_FIXED_FONT
    // The aliases copy the handle rather than make new objects, so they compare equal to the slot
    // they copy.
    stock[11] = stock[10];                                                              // ANSI_FIXED_FONT
    stock[12] = stock[DEFAULT_GUI_FONT];                                                // ANSI_VAR_FONT
    stock[14] = stock[SYSTEM_FONT];                                                     // DEVICE_DEFAULT_FONT
    stock[16] = stock[10];                                                              // SYSTEM_FIXED_FONT
    // DC_BRUSH and DC_PEN draw in the DC colours' defaults, white and black: nothing sets a DC colour.
    stock[DC_BRUSH] = brush(RGB(255, 255, 255), BS_SOLID);
    stock[DC_PEN] = pen(PS_SOLID, 0);
    return stock;
}

}  // namespace

HGDIOBJ GetStockObject(int index) {
    // A function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe. Every stock object is created at that moment.
    static const std::array<HGDIOBJ, kStockCount> stock = MakeStockObjects();
    // Out-of-range indices give nullptr, and so do the two unfilled slots.
    if (index < 0 || index >= kStockCount) return nullptr;
    return stock[static_cast<size_t>(index)];
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    // Masking drops the top byte, so 0x01FF0000 becomes the colour 0x00FF0000.
    const LOGBRUSH brush{BS_SOLID, colour & 0x00FFFFFFu, 0};
    return CreateBrushIndirect(&brush);
}

// The whole LOGBRUSH is copied, lbHatch included.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    // Solid and hollow brushes only; hatched and pattern brushes are not offered.
    if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL)) return nullptr;
    return static_cast<HBRUSH>(AddObject(std::make_unique<Brush>(*brush)));
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) return nullptr;
    LOGFONTW copy = *font;
    // Forces a terminator in the last WCHAR, so an unterminated caller name is cut to 31
    // characters instead of being read past its end.
    copy.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(AddObject(std::make_unique<Font>(copy)));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeout, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCWSTR face) {
    const LOGFONTW f =
        MakeLogFont<LOGFONTW>(height, width, escapement, orientation, weight, italic, underline, strikeout, charset,
                              out_precision, clip_precision, quality, pitch_and_family, face);
    // Going through CreateFontIndirectW gives this path the same terminator and the same
    // registration as the indirect call.
    return CreateFontIndirectW(&f);
}
