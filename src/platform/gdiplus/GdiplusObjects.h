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
// A zero-filled (transparent) bitmap. With scan0 given (32bppPARGB and 32bppRGB only), the bitmap
// draws into the caller's memory, whose stride must be width * 4. InvalidParameter for sizes <= 0.
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromHICON(HICON icon, GpBitmap** bitmap);
GpStatus GdipCloneImage(GpImage* image, GpImage** clone);
// Ignores 0.
GpStatus GdipDisposeImage(GpImage* image);
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* dpi);
GpStatus GdipGetImageVerticalResolution(GpImage* image, REAL* dpi);
GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, REAL dpi_x, REAL dpi_y);

// --- Encoders -------------------------------------------------------------------------------------
// Encoders for BMP, JPEG and PNG (GDI+'s CLSIDs); the table holds its strings after the records.
GpStatus GdipGetImageEncodersSize(UINT* count, UINT* size);
GpStatus GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);
// Writes the encoded image at the stream's position. The JPEG encoder takes EncoderQuality (a LONG
// 0-100, default 75); other parameters are ignored.
GpStatus GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder, const EncoderParameters* params);

// --- Brushes --------------------------------------------------------------------------------------
GpStatus GdipCreateSolidFill(ARGB colour, GpSolidFill** brush);
// c1 at the start (left or top), c2 at the end; the gradient repeats beyond.
GpStatus GdipCreateLineBrushFromRect(const GpRectF* rect, ARGB c1, ARGB c2, GpLinearGradientMode mode, GpWrapMode wrap,
                                     GpLineGradient** brush);
GpStatus GdipCreateLineBrushFromRectI(const GpRect* rect, ARGB c1, ARGB c2, GpLinearGradientMode mode, GpWrapMode wrap,
                                      GpLineGradient** brush);
// Positions must run from 0 to 1 (InvalidParameter otherwise, leaving the brush unchanged).
GpStatus GdipSetLineBlend(GpLineGradient* brush, const REAL* factors, const REAL* positions, INT count);
GpStatus GdipSetLineGammaCorrection(GpLineGradient* brush, BOOL gamma);
// The image tiles from the world origin (wrap mode Tile by default).
GpStatus GdipCreateTexture(GpImage* image, GpWrapMode wrap, GpTexture** brush);
GpStatus GdipCreateTexture2(GpImage* image, GpWrapMode wrap, REAL x, REAL y, REAL width, REAL height,
                            GpTexture** brush);
GpStatus GdipDeleteBrush(GpBrush* brush);

// --- Pens -----------------------------------------------------------------------------------------
// Width 0 draws one pixel wide. UnitWorld widths follow the world transform; UnitPixel widths are
// device pixels. Dash lengths are multiples of the width (dash 3 gap 1, dot 1 gap 1).
GpStatus GdipCreatePen1(ARGB colour, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipDeletePen(GpPen* pen);
GpStatus GdipSetPenColor(GpPen* pen, ARGB colour);
GpStatus GdipSetPenDashStyle(GpPen* pen, GpDashStyle style);

// --- Paths ----------------------------------------------------------------------------------------
// Arcs take degrees clockwise from +x (y pointing down) on the ellipse in the rectangle; successive
// shapes in one figure are joined by straight lines; closed shapes start their own figure.
GpStatus GdipCreatePath(GpFillMode mode, GpPath** path);
GpStatus GdipDeletePath(GpPath* path);
GpStatus GdipClosePathFigure(GpPath* path);
GpStatus GdipAddPathArc(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep);
GpStatus GdipAddPathArcI(GpPath* path, INT x, INT y, INT width, INT height, REAL start, REAL sweep);

// --- Regions --------------------------------------------------------------------------------------
GpStatus GdipCreateRegion(GpRegion** region);  // infinite
GpStatus GdipCreateRegionRect(const GpRectF* rect, GpRegion** region);
GpStatus GdipDeleteRegion(GpRegion* region);
GpStatus GdipCombineRegionRect(GpRegion* region, const GpRectF* rect, GpCombineMode mode);
// Exact for rectangles joined by union and intersection; otherwise the box of the region rasterised
// at one pixel. The graphics may be 0.
GpStatus GdipGetRegionBounds(GpRegion* region, GpGraphics* graphics, GpRectF* rect);

// --- Image attributes -----------------------------------------------------------------------------
// Only the default adjust type is used when drawing (the others are kept and ignored).
GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes);
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, GpColorAdjustType type, BOOL enable,
                                           const ColorMatrix* matrix, const ColorMatrix* grey,
                                           GpColorMatrixFlags flags);
