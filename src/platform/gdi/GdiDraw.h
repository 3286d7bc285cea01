#pragma once
// Classic GDI drawing: pens, brushes, fonts, pixels, lines, shapes, text and region painting.
// As GDI does on a 32-bpp DIB section, these calls write the colour bytes and set the alpha byte to 0;
// shapes are aliased. Text is laid out by Pango with the font looked up through the layer's family
// aliases. All calls fail (FALSE, 0 or CLR_INVALID) for a bad DC or a DC with nothing selected.

#include "platform/gdi/GdiTypes.h"

HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// Height < 0: the em height in pixels; > 0: the cell height; 0: the default (16 pixels cell).
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeout, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCWSTR face);
HFONT CreateFontIndirectW(const LOGFONTW* font);

// Pixels: colours are 0x00BBGGRR. GetPixel returns the stored colour bytes, CLR_INVALID outside.
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour);
COLORREF GetNearestColor(HDC hdc, COLORREF colour);

// Lines use the selected pen and the current position; shapes are outlined with the pen and filled
// with the brush; right and bottom are exclusive as in GDI.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);

// user32 rectangle painting.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rect);
// The desktop has no wallpaper here: the clip is filled with the desktop colour (black).
BOOL PaintDesktop(HDC hdc);

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC hdc, HRGN region);

// Text with the selected font, text colour, background mode and alignment.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size);
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size);

// DC state: each setter returns the previous value (CLR_INVALID, 0 or GDI_ERROR on failure).
COLORREF SetTextColor(HDC hdc, COLORREF colour);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetTextCharacterExtra(HDC hdc, int extra);
int GetTextCharacterExtra(HDC hdc);
int SetGraphicsMode(HDC hdc, int mode);
int GetGraphicsMode(HDC hdc);
