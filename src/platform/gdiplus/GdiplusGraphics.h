#pragma once
// GDI+ start-up, graphics objects and their state, transforms, clipping and the drawing calls.
// A graphics draws into a DC's pixels (premultiplied ARGB, alpha kept), a bitmap, a window, or
// nothing at all (measuring only). State set on a graphics persists until changed. Coordinates are
// GDI+'s: pixel centres on integer coordinates (unless PixelOffsetModeHalf/HighQuality), outlines
// centred on the path. Every call returns InvalidParameter for 0, deleted or foreign handles.
// Threads: one graphics is used by one thread at a time; objects may be made on any thread.

#include "platform/gdiplus/GdiplusTypes.h"

// Start-up is accepted in any order and never needed; the token is not checked.
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void* GdipAlloc(size_t size);
void GdipFree(void* ptr);

// --- Graphics -------------------------------------------------------------------------------------
GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
// NULL: a graphics with the screen's text metrics that draws nothing (for measuring). A window: a
// graphics on the window's pixels.
GpStatus GdipCreateFromHWND(HWND hwnd, GpGraphics** graphics);
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
// The DC of a graphics made from one; for a bitmap graphics a DC with the bitmap's pixels, valid until
// GdipReleaseDC. Drawing is never deferred, so nothing needs flushing.
GpStatus GdipGetDC(GpGraphics* graphics, HDC* hdc);
GpStatus GdipReleaseDC(GpGraphics* graphics, HDC hdc);

GpStatus GdipSetSmoothingMode(GpGraphics* graphics, GpSmoothingMode mode);
GpStatus GdipSetInterpolationMode(GpGraphics* graphics, GpInterpolationMode mode);
GpStatus GdipSetCompositingMode(GpGraphics* graphics, GpCompositingMode mode);
GpStatus GdipGetCompositingMode(GpGraphics* graphics, GpCompositingMode* mode);
GpStatus GdipSetCompositingQuality(GpGraphics* graphics, GpCompositingQuality quality);
GpStatus GdipSetPixelOffsetMode(GpGraphics* graphics, GpPixelOffsetMode mode);
GpStatus GdipSetTextRenderingHint(GpGraphics* graphics, GpTextRenderingHint hint);
GpStatus GdipGetTextRenderingHint(GpGraphics* graphics, GpTextRenderingHint* hint);

GpStatus GdipResetWorldTransform(GpGraphics* graphics);
GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, GpMatrixOrder order);
GpStatus GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, GpMatrixOrder order);

// The clip is kept in device space: setting it converts through the current transforms.
GpStatus GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, GpCombineMode mode);
GpStatus GdipSetClipRectI(GpGraphics* graphics, INT x, INT y, INT width, INT height, GpCombineMode mode);
GpStatus GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, GpCombineMode mode);
GpStatus GdipResetClip(GpGraphics* graphics);

// Sets every pixel inside the clip to the colour, without blending.
GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB colour);

// --- Shapes ---------------------------------------------------------------------------------------
// Outlines span x..x+width and y..y+height with the pen centred on the edge. Rectangles, ellipses and
// pies with a width or height of 0 or less draw nothing (and report Ok).
GpStatus GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
GpStatus GdipDrawArc(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep);
GpStatus GdipDrawArcI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height, REAL start, REAL sweep);
GpStatus GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height);
GpStatus GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipDrawPolygon(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count);
GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);

GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
GpStatus GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
GpStatus GdipFillPie(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height, REAL start,
                     REAL sweep);
GpStatus GdipFillPolygon(GpGraphics* graphics, GpBrush* brush, const GpPointF* points, INT count, GpFillMode mode);
GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);

// --- Images ---------------------------------------------------------------------------------------
// At natural size (96 dots per inch: the pixel size), stretched into a rectangle, or a source
// rectangle (in srcUnit, UnitPixel) into a destination rectangle; negative destination sizes mirror;
// zero sizes draw nothing. The image attributes' colour matrix applies to straight colours; an alpha
// scale of 0 draws nothing. The abort callback is not called.
GpStatus GdipDrawImage(GpGraphics* graphics, GpImage* image, REAL x, REAL y);
GpStatus GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y);
GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height);
GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dx, REAL dy, REAL dw, REAL dh, REAL sx,
                               REAL sy, REAL sw, REAL sh, GpUnit unit, const GpImageAttributes* attributes,
                               DrawImageAbort callback, void* callback_data);
GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dx, INT dy, INT dw, INT dh, INT sx, INT sy,
                                INT sw, INT sh, GpUnit unit, const GpImageAttributes* attributes,
                                DrawImageAbort callback, void* callback_data);
