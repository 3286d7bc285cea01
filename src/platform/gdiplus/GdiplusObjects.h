#pragma once
// GDI+ images and bitmaps, brushes, pens, paths, regions, matrices and image attributes.
// Images decode eagerly and own their pixels (premultiplied internally; 32bppARGB pixels are
// reported un-premultiplied). Outside bytes (streams, files) larger than 256 MiB are refused, and so
// are decoded pictures over the codec's picture bound (ValueOverflow; a JPEG is decoded scaled down
// instead) or over what their decode may cost (a JPEG of too many scans), and bitmaps made in memory
// beyond 16384 pixels a side or 2^25 pixels. Every call returns InvalidParameter
// for 0, deleted or foreign handles.

#include "platform/gdiplus/GdiplusTypes.h"

struct IStream;

// --- Images ---------------------------------------------------------------------------------------
// Decodes PNG, JPEG, BMP, GIF (first frame) and ICO by their content; no colour management or EXIF
// rotation on either path. The stream is read whole from its current position and not kept.
GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromStreamICM(IStream* stream, GpBitmap** bitmap);
GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image);
GpStatus GdipLoadImageFromStreamICM(IStream* stream, GpImage** image);
// Not part of GDI+: GdipCreateBitmapFromStream over a memory stream of the bytes (decoded where they
// lie, not copied), for a picture drawn at width x height pixels. A picture
// larger than that on both sides is decoded at no less than it on either side, to spare the memory
// and the time of pixels nobody sees: a JPEG through libjpeg's scaling at the fewest eighths of its
// size that are enough, any other picture reduced by the largest whole factor that is (a PNG as its
// rows are read, the others after their decode); a smaller picture comes at its own size. With width or height 0 it is
// GdipCreateBitmapFromStream. The picture's own size (before any scaling, the JPEG's over the bound
// too) goes to natural_width and natural_height when they are given. Statuses as that call's.
GpStatus OrvoGdipCreateBitmapFromBytesForSize(const BYTE* bytes, size_t size, UINT width, UINT height,
                                              GpBitmap** bitmap, UINT* natural_width, UINT* natural_height);
// File names are UTF-16 Windows paths, mapped like every other file name of the layer.
GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromFileICM(const WCHAR* filename, GpBitmap** bitmap);
GpStatus GdipLoadImageFromFile(const WCHAR* filename, GpImage** image);
GpStatus GdipLoadImageFromFileICM(const WCHAR* filename, GpImage** image);
// A zero-filled (transparent) bitmap. With scan0 given (32bppPARGB and 32bppRGB only), the bitmap
// draws into the caller's memory, whose stride must be width * 4. InvalidParameter for sizes <= 0.
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromGraphics(INT width, INT height, GpGraphics* graphics, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP hbm, HANDLE palette, GpBitmap** bitmap);
GpStatus GdipCreateHBITMAPFromBitmap(GpBitmap* bitmap, HBITMAP* hbm, ARGB background);
GpStatus GdipCreateBitmapFromHICON(HICON icon, GpBitmap** bitmap);
GpStatus GdipCreateHICONFromBitmap(GpBitmap* bitmap, HICON* icon);
GpStatus GdipCloneImage(GpImage* image, GpImage** clone);
GpStatus GdipCloneBitmapArea(REAL x, REAL y, REAL width, REAL height, PixelFormat format, GpBitmap* source,
                             GpBitmap** clone);
GpStatus GdipCloneBitmapAreaI(INT x, INT y, INT width, INT height, PixelFormat format, GpBitmap* source,
                              GpBitmap** clone);
// Ignores 0.
GpStatus GdipDisposeImage(GpImage* image);
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
GpStatus GdipGetImageDimension(GpImage* image, REAL* width, REAL* height);
GpStatus GdipGetImageBounds(GpImage* image, GpRectF* rect, GpUnit* unit);
GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);
GpStatus GdipGetImageRawFormat(GpImage* image, GUID* format);
GpStatus GdipGetImageType(GpImage* image, GpImageType* type);
GpStatus GdipGetImageFlags(GpImage* image, UINT* flags);
GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* dpi);
GpStatus GdipGetImageVerticalResolution(GpImage* image, REAL* dpi);
GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, REAL dpi_x, REAL dpi_y);
GpStatus GdipImageGetFrameCount(GpImage* image, const GUID* dimension, UINT* count);
GpStatus GdipImageSelectActiveFrame(GpImage* image, const GUID* dimension, UINT index);
GpStatus GdipImageRotateFlip(GpImage* image, GpRotateFlipType type);
// Colours are straight ARGB.
GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* colour);
GpStatus GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, ARGB colour);
// Formats 32bppARGB, 32bppPARGB, 32bppRGB and 24bppRGB; one lock at a time (WrongState otherwise).
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format, BitmapData* data);
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data);

// --- Encoders -------------------------------------------------------------------------------------
// Encoders for BMP, JPEG and PNG (GDI+'s CLSIDs); the table holds its strings after the records.
GpStatus GdipGetImageEncodersSize(UINT* count, UINT* size);
GpStatus GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);
GpStatus GdipGetImageDecodersSize(UINT* count, UINT* size);
GpStatus GdipGetImageDecoders(UINT count, UINT size, ImageCodecInfo* decoders);
// Writes the encoded image at the stream's position. The JPEG encoder takes EncoderQuality (a LONG
// 0-100, default 75); other parameters are ignored.
GpStatus GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder, const EncoderParameters* params);
GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* encoder,
                             const EncoderParameters* params);

// --- Brushes --------------------------------------------------------------------------------------
GpStatus GdipCreateSolidFill(ARGB colour, GpSolidFill** brush);
GpStatus GdipSetSolidFillColor(GpSolidFill* brush, ARGB colour);
GpStatus GdipGetSolidFillColor(GpSolidFill* brush, ARGB* colour);
// c1 at the start (left, top, or the first point), c2 at the end; the gradient repeats beyond.
GpStatus GdipCreateLineBrush(const GpPointF* p1, const GpPointF* p2, ARGB c1, ARGB c2, GpWrapMode wrap,
                             GpLineGradient** brush);
GpStatus GdipCreateLineBrushI(const GpPoint* p1, const GpPoint* p2, ARGB c1, ARGB c2, GpWrapMode wrap,
                              GpLineGradient** brush);
GpStatus GdipCreateLineBrushFromRect(const GpRectF* rect, ARGB c1, ARGB c2, GpLinearGradientMode mode, GpWrapMode wrap,
                                     GpLineGradient** brush);
GpStatus GdipCreateLineBrushFromRectI(const GpRect* rect, ARGB c1, ARGB c2, GpLinearGradientMode mode, GpWrapMode wrap,
                                      GpLineGradient** brush);
GpStatus GdipCreateLineBrushFromRectWithAngle(const GpRectF* rect, ARGB c1, ARGB c2, REAL angle, BOOL scalable,
                                              GpWrapMode wrap, GpLineGradient** brush);
GpStatus GdipCreateLineBrushFromRectWithAngleI(const GpRect* rect, ARGB c1, ARGB c2, REAL angle, BOOL scalable,
                                               GpWrapMode wrap, GpLineGradient** brush);
// Positions must run from 0 to 1 (InvalidParameter otherwise, leaving the brush unchanged).
GpStatus GdipSetLineBlend(GpLineGradient* brush, const REAL* factors, const REAL* positions, INT count);
GpStatus GdipSetLinePresetBlend(GpLineGradient* brush, const ARGB* colours, const REAL* positions, INT count);
GpStatus GdipSetLineGammaCorrection(GpLineGradient* brush, BOOL gamma);
GpStatus GdipGetLineGammaCorrection(GpLineGradient* brush, BOOL* gamma);
GpStatus GdipSetLineWrapMode(GpLineGradient* brush, GpWrapMode wrap);
GpStatus GdipSetLineColors(GpLineGradient* brush, ARGB c1, ARGB c2);
GpStatus GdipGetLineColors(GpLineGradient* brush, ARGB* colours);
GpStatus GdipGetLineRect(GpLineGradient* brush, GpRectF* rect);
GpStatus GdipSetLineTransform(GpLineGradient* brush, const GpMatrix* matrix);
GpStatus GdipResetLineTransform(GpLineGradient* brush);
// The image tiles from the world origin (wrap mode Tile by default).
GpStatus GdipCreateTexture(GpImage* image, GpWrapMode wrap, GpTexture** brush);
GpStatus GdipCreateTexture2(GpImage* image, GpWrapMode wrap, REAL x, REAL y, REAL width, REAL height,
                            GpTexture** brush);
GpStatus GdipCreateTexture2I(GpImage* image, GpWrapMode wrap, INT x, INT y, INT width, INT height, GpTexture** brush);
GpStatus GdipCreateTextureIA(GpImage* image, const GpImageAttributes* attributes, REAL x, REAL y, REAL width,
                             REAL height, GpTexture** brush);
GpStatus GdipSetTextureTransform(GpTexture* brush, const GpMatrix* matrix);
GpStatus GdipResetTextureTransform(GpTexture* brush);
GpStatus GdipTranslateTextureTransform(GpTexture* brush, REAL dx, REAL dy, GpMatrixOrder order);
GpStatus GdipScaleTextureTransform(GpTexture* brush, REAL sx, REAL sy, GpMatrixOrder order);
GpStatus GdipRotateTextureTransform(GpTexture* brush, REAL angle, GpMatrixOrder order);
GpStatus GdipSetTextureWrapMode(GpTexture* brush, GpWrapMode wrap);
GpStatus GdipCloneBrush(GpBrush* brush, GpBrush** clone);
GpStatus GdipDeleteBrush(GpBrush* brush);

// --- Pens -----------------------------------------------------------------------------------------
// Width 0 draws one pixel wide. UnitWorld widths follow the world transform; UnitPixel widths are
// device pixels. Dash lengths are multiples of the width (dash 3 gap 1, dot 1 gap 1).
GpStatus GdipCreatePen1(ARGB colour, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipCreatePen2(GpBrush* brush, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipClonePen(GpPen* pen, GpPen** clone);
GpStatus GdipDeletePen(GpPen* pen);
GpStatus GdipSetPenWidth(GpPen* pen, REAL width);
GpStatus GdipGetPenWidth(GpPen* pen, REAL* width);
GpStatus GdipSetPenColor(GpPen* pen, ARGB colour);
GpStatus GdipGetPenColor(GpPen* pen, ARGB* colour);
GpStatus GdipSetPenBrushFill(GpPen* pen, GpBrush* brush);
GpStatus GdipSetPenDashStyle(GpPen* pen, GpDashStyle style);
GpStatus GdipGetPenDashStyle(GpPen* pen, GpDashStyle* style);
GpStatus GdipSetPenDashArray(GpPen* pen, const REAL* dashes, INT count);
GpStatus GdipSetPenDashOffset(GpPen* pen, REAL offset);
GpStatus GdipSetPenDashCap197819(GpPen* pen, GpDashCap cap);
GpStatus GdipSetPenLineCap197819(GpPen* pen, GpLineCap start, GpLineCap end, GpDashCap dash);
GpStatus GdipSetPenStartCap(GpPen* pen, GpLineCap cap);
GpStatus GdipSetPenEndCap(GpPen* pen, GpLineCap cap);
GpStatus GdipSetPenLineJoin(GpPen* pen, GpLineJoin join);
GpStatus GdipSetPenMiterLimit(GpPen* pen, REAL limit);
GpStatus GdipSetPenMode(GpPen* pen, GpPenAlignment alignment);

// --- Paths ----------------------------------------------------------------------------------------
// Arcs take degrees clockwise from +x (y pointing down) on the ellipse in the rectangle; successive
// shapes in one figure are joined by straight lines; closed shapes start their own figure.
GpStatus GdipCreatePath(GpFillMode mode, GpPath** path);
GpStatus GdipCreatePath2(const GpPointF* points, const BYTE* types, INT count, GpFillMode mode, GpPath** path);
GpStatus GdipClonePath(GpPath* path, GpPath** clone);
GpStatus GdipDeletePath(GpPath* path);
GpStatus GdipResetPath(GpPath* path);
GpStatus GdipGetPointCount(GpPath* path, INT* count);
GpStatus GdipGetPathPoints(GpPath* path, GpPointF* points, INT count);
GpStatus GdipGetPathTypes(GpPath* path, BYTE* types, INT count);
GpStatus GdipGetPathFillMode(GpPath* path, GpFillMode* mode);
GpStatus GdipSetPathFillMode(GpPath* path, GpFillMode mode);
GpStatus GdipStartPathFigure(GpPath* path);
GpStatus GdipClosePathFigure(GpPath* path);
GpStatus GdipClosePathFigures(GpPath* path);
GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2);
GpStatus GdipAddPathLineI(GpPath* path, INT x1, INT y1, INT x2, INT y2);
GpStatus GdipAddPathLine2(GpPath* path, const GpPointF* points, INT count);
GpStatus GdipAddPathLine2I(GpPath* path, const GpPoint* points, INT count);
GpStatus GdipAddPathArc(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep);
GpStatus GdipAddPathArcI(GpPath* path, INT x, INT y, INT width, INT height, REAL start, REAL sweep);
GpStatus GdipAddPathBezier(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
GpStatus GdipAddPathBeziers(GpPath* path, const GpPointF* points, INT count);
GpStatus GdipAddPathRectangle(GpPath* path, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipAddPathRectangleI(GpPath* path, INT x, INT y, INT width, INT height);
GpStatus GdipAddPathRectangles(GpPath* path, const GpRectF* rects, INT count);
GpStatus GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipAddPathEllipseI(GpPath* path, INT x, INT y, INT width, INT height);
GpStatus GdipAddPathPie(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep);
GpStatus GdipAddPathPieI(GpPath* path, INT x, INT y, INT width, INT height, REAL start, REAL sweep);
GpStatus GdipAddPathPolygon(GpPath* path, const GpPointF* points, INT count);
GpStatus GdipAddPathPolygonI(GpPath* path, const GpPoint* points, INT count);
GpStatus GdipAddPathPath(GpPath* path, const GpPath* added, BOOL connect);
GpStatus GdipTransformPath(GpPath* path, GpMatrix* matrix);
GpStatus GdipGetPathWorldBounds(GpPath* path, GpRectF* bounds, const GpMatrix* matrix, const GpPen* pen);
GpStatus GdipIsVisiblePathPoint(GpPath* path, REAL x, REAL y, GpGraphics* graphics, BOOL* result);

// --- Regions --------------------------------------------------------------------------------------
GpStatus GdipCreateRegion(GpRegion** region);  // infinite
GpStatus GdipCreateRegionRect(const GpRectF* rect, GpRegion** region);
GpStatus GdipCreateRegionRectI(const GpRect* rect, GpRegion** region);
GpStatus GdipCreateRegionPath(GpPath* path, GpRegion** region);
GpStatus GdipCreateRegionHrgn(HRGN hrgn, GpRegion** region);
GpStatus GdipCloneRegion(GpRegion* region, GpRegion** clone);
GpStatus GdipDeleteRegion(GpRegion* region);
GpStatus GdipSetInfinite(GpRegion* region);
GpStatus GdipSetEmpty(GpRegion* region);
GpStatus GdipCombineRegionRect(GpRegion* region, const GpRectF* rect, GpCombineMode mode);
GpStatus GdipCombineRegionRectI(GpRegion* region, const GpRect* rect, GpCombineMode mode);
GpStatus GdipCombineRegionPath(GpRegion* region, GpPath* path, GpCombineMode mode);
GpStatus GdipCombineRegionRegion(GpRegion* region, GpRegion* other, GpCombineMode mode);
GpStatus GdipTranslateRegion(GpRegion* region, REAL dx, REAL dy);
GpStatus GdipTranslateRegionI(GpRegion* region, INT dx, INT dy);
GpStatus GdipTransformRegion(GpRegion* region, GpMatrix* matrix);
// Exact for rectangles joined by union and intersection; otherwise the box of the region rasterised
// at one pixel. The graphics may be 0.
GpStatus GdipGetRegionBounds(GpRegion* region, GpGraphics* graphics, GpRectF* rect);
GpStatus GdipGetRegionBoundsI(GpRegion* region, GpGraphics* graphics, GpRect* rect);
GpStatus GdipIsEmptyRegion(GpRegion* region, GpGraphics* graphics, BOOL* result);
GpStatus GdipIsInfiniteRegion(GpRegion* region, GpGraphics* graphics, BOOL* result);
GpStatus GdipIsVisibleRegionPoint(GpRegion* region, REAL x, REAL y, GpGraphics* graphics, BOOL* result);
GpStatus GdipIsVisibleRegionPointI(GpRegion* region, INT x, INT y, GpGraphics* graphics, BOOL* result);
GpStatus GdipGetRegionHRgn(GpRegion* region, GpGraphics* graphics, HRGN* hrgn);

// --- Matrices -------------------------------------------------------------------------------------
// Row-vector matrices as GDI+ has them: x' = x*m11 + y*m21 + dx, y' = x*m12 + y*m22 + dy.
GpStatus GdipCreateMatrix(GpMatrix** matrix);
GpStatus GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix);
GpStatus GdipCreateMatrix3(const GpRectF* rect, const GpPointF* points, GpMatrix** matrix);
GpStatus GdipCloneMatrix(GpMatrix* matrix, GpMatrix** clone);
GpStatus GdipDeleteMatrix(GpMatrix* matrix);
GpStatus GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
GpStatus GdipGetMatrixElements(const GpMatrix* matrix, REAL* elements);
GpStatus GdipMultiplyMatrix(GpMatrix* matrix, GpMatrix* other, GpMatrixOrder order);
GpStatus GdipTranslateMatrix(GpMatrix* matrix, REAL dx, REAL dy, GpMatrixOrder order);
GpStatus GdipScaleMatrix(GpMatrix* matrix, REAL sx, REAL sy, GpMatrixOrder order);
GpStatus GdipRotateMatrix(GpMatrix* matrix, REAL angle, GpMatrixOrder order);
GpStatus GdipInvertMatrix(GpMatrix* matrix);
GpStatus GdipTransformMatrixPoints(GpMatrix* matrix, GpPointF* points, INT count);
GpStatus GdipIsMatrixIdentity(const GpMatrix* matrix, BOOL* result);
GpStatus GdipIsMatrixInvertible(const GpMatrix* matrix, BOOL* result);

// --- Image attributes -----------------------------------------------------------------------------
// Only the default adjust type is used when drawing (the others are kept and ignored).
GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes);
GpStatus GdipCloneImageAttributes(const GpImageAttributes* attributes, GpImageAttributes** clone);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes);
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, GpColorAdjustType type, BOOL enable,
                                           const ColorMatrix* matrix, const ColorMatrix* grey,
                                           GpColorMatrixFlags flags);
GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* attributes, GpColorAdjustType type, BOOL enable, ARGB low,
                                         ARGB high);
GpStatus GdipSetImageAttributesWrapMode(GpImageAttributes* attributes, GpWrapMode wrap, ARGB colour, BOOL clamp);
GpStatus GdipSetImageAttributesToIdentity(GpImageAttributes* attributes, GpColorAdjustType type);
GpStatus GdipResetImageAttributes(GpImageAttributes* attributes, GpColorAdjustType type);
