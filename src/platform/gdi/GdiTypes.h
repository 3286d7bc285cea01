/*
 * Declares gdi32 and msimg32 records and constants under their Windows names and numeric values:
 * bitmap and DIB headers, blend and gradient records, and pen, brush and font descriptions.
 * Numeric macros cover object types, raster operations, compressions, region results, stock
 * indices, styles, text alignment and icon flags. Code in the layer fills and reads these records
 * field by field, so field order and the constants' values must match the Windows ones.
 */
#pragma once
// GDI records and constants with their Windows names and values (gdi32, msimg32), declared by us.
// A 32-bpp DIB section is premultiplied BGRA with rows stored top-down (the Cairo ARGB32 layout),
// whatever the sign of biHeight.

#include "platform/kernel/WinTypes.h"

using COLOR16 = USHORT;

// Byte order blue, green, red, reserved matches the in-memory B, G, R, A order of the 32-bpp
// pixels.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// The fields add up to 40 bytes (eight 4-byte fields and two 2-byte ones) with no padding.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
// The build fails if any field change alters the 40-byte layout.
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// sizeof covers only one colour entry. By the Windows convention a longer colour table follows in
// the same buffer.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// bmWidthBytes is the row length in bytes, and bmBits points at the pixels when a bitmap exposes
// them.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};

// Each colour channel is a 16-bit COLOR16, not a byte.
struct TRIVERTEX {
    LONG x;
    LONG y;
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
};

// Both members are indices into the TRIVERTEX array passed alongside.
struct GRADIENT_RECT {
    ULONG UpperLeft;
    ULONG LowerRight;
};

struct GRADIENT_TRIANGLE {
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
};

// The width is a POINT. The stock pens set x = 1 and y = 0.
struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};

// Only BS_SOLID and BS_NULL styles are accepted by CreateBrushIndirect, so lbHatch is stored but
// unused there.
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};

// The count includes the terminator, so names hold at most 31 characters.
#define LF_FACESIZE 32

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};

struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

// Object types (GetCurrentObject; the testing hooks' object kinds).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

// Raster operations (BitBlt, StretchBlt).
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define NOTSRCCOPY 0x00330008u
#define DSTINVERT 0x00550009u
#define PATCOPY 0x00F00021u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

#define BI_RGB 0u
#define BI_RLE8 1u
#define BI_RLE4 2u
#define BI_BITFIELDS 3u
#define BI_JPEG 4u
#define BI_PNG 5u
#define DIB_RGB_COLORS 0u
#define DIB_PAL_COLORS 1u

// Region combination modes and results.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define RGN_ERROR 0
#ifndef ERROR
// Guarded so that an earlier definition is left alone; the value matches RGN_ERROR.
#define ERROR 0
#endif
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// Pen and brush styles.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

// Background modes, text alignment, graphics modes.
#define TRANSPARENT 1
#define OPAQUE 2
// The alignment values share bits. TA_CENTER (6) contains TA_RIGHT's bit (2), and TA_BASELINE (24)
// contains TA_BOTTOM's (8), so a test like align & TA_RIGHT is also true for TA_CENTER.
#define TA_NOUPDATECP 0u
#define TA_UPDATECP 1u
#define TA_LEFT 0u
#define TA_RIGHT 2u
#define TA_CENTER 6u
#define TA_TOP 0u
#define TA_BOTTOM 8u
#define TA_BASELINE 24u
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2

#define GRADIENT_FILL_RECT_H 0x00u
#define GRADIENT_FILL_RECT_V 0x01u
#define GRADIENT_FILL_TRIANGLE 0x02u

// CLR_INVALID and GDI_ERROR share the value 0xFFFFFFFF.
#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
// The handle form of -1, for calls that return a handle.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1)))

// Font weights and character sets used with CreateFont.
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define GB2312_CHARSET 134

// CreateIconFromResourceEx flags.
#define LR_DEFAULTCOLOR 0x00000000u
// Flags are bits; Icon.cpp acts only on LR_DEFAULTSIZE.
#define LR_MONOCHROME 0x00000001u
#define LR_DEFAULTSIZE 0x00000040u
#define LR_SHARED 0x00008000u
