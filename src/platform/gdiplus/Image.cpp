// Images and bitmaps: decoding, creation, cloning and the GDI interop.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageSurface.h"
#include "platform/gdiplus/GdiplusObjects.h"
#include "platform/gdiplus/GraphicsObject.h"
#include "platform/gdiplus/ImageBytes.h"
#include "platform/gdiplus/Stream.h"

namespace orvo::gdiplus {

// True when either the straight-alpha or the premultiplied-alpha flag bit is set: 32bppARGB and
// 32bppPARGB qualify, while 24bppRGB, 32bppRGB and 8bppIndexed do not.
bool PixelFormatHasAlpha(PixelFormat format) {
    return (format & (PixelFormatAlpha | PixelFormatPAlpha)) != 0;
}

// Formats with alpha get the default image surface, and so does a failed first attempt (null
// passes straight through). A format without alpha gets an RGB24 surface instead, so its unused
// fourth byte is ignored. Null is returned when that surface's status is not success.
gdi::SurfacePtr NewSurfaceFor(PixelFormat format, int width, int height) {
    gdi::SurfacePtr s = gdi::NewImageSurface(width, height);
    if (!s || PixelFormatHasAlpha(format)) return s;
    gdi::SurfacePtr opaque(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    return cairo_surface_status(opaque.get()) == CAIRO_STATUS_SUCCESS ? std::move(opaque) : nullptr;
}

GpStatus ImageFromBytes(const uint8_t* data, size_t size, GpBitmap** bitmap, codec::DrawnSize drawn,
                        NaturalSize* natural) {
    // Cleared before any early return, so every failure below leaves *bitmap null rather than
    // holding a stale handle.
    if (!bitmap) return InvalidParameter;
    *bitmap = nullptr;
    codec::Image decoded;
    // The format is detected a second time only on failure, so that recognised but damaged bytes
    // can be told apart from unknown ones; a successful decode never pays for that second
    // detection.
    if (const codec::DecodeResult result = codec::DecodeImage(data, size, &decoded, drawn); !result) {
        if (result.status == codec::DecodeStatus::OverBound) return ValueOverflow;
        return codec::DetectFormat(data, size) == codec::ImageFormat::Unknown ? UnknownImageFormat : OutOfMemory;
    }
    // The default comes from the decoded alpha. GIF is then forced to 8bppIndexed and icons to
    // 32bppARGB whatever their alpha, and an unknown format keeps the MemoryBMP raw format.
    PixelFormat format = decoded.has_alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    GUID raw = ImageFormatMemoryBMP;
    switch (decoded.format) {
        case codec::ImageFormat::Png:
            raw = ImageFormatPNG;
            break;
        case codec::ImageFormat::Jpeg:
            raw = ImageFormatJPEG;
            break;
        case codec::ImageFormat::Bmp:
            raw = ImageFormatBMP;
            break;
        case codec::ImageFormat::Gif:
            raw = ImageFormatGIF;
            format = PixelFormat8bppIndexed;
            break;
        case codec::ImageFormat::Ico:
            raw = ImageFormatIcon;
            format = PixelFormat32bppARGB;
            break;
        case codec::ImageFormat::Unknown:
            break;
    }
    // 8bppIndexed has no alpha flag but is excluded here, so a GIF's surface keeps an alpha
    // channel.
    const bool opaque = !PixelFormatHasAlpha(format) && format != PixelFormat8bppIndexed;
    // Written before `decoded` is moved on the next line, which means *natural is set even when
    // making the surface then fails with OutOfMemory.
    if (natural) *natural = NaturalSize{decoded.natural_width, decoded.natural_height};
    gdi::SurfacePtr surface = gdi::SurfaceFromImage(std::move(decoded), opaque);
    if (!surface) return OutOfMemory;
    *bitmap = Publish<GpBitmap>(std::make_unique<Image>(std::move(surface), format, raw));
    return Ok;
}

}  // namespace orvo::gdiplus

using namespace orvo::gdiplus;
namespace gdi = orvo::gdi;
namespace codec = orvo::codec;

namespace {

// 256 MiB (268,435,456 bytes). The same cap applies to streamed bytes, in-place stream memory and
// byte arrays passed directly.
constexpr size_t kMaxStreamBytes = size_t{256} << 20;

// Callers treat a null result as an invalid handle and answer InvalidParameter.
Image* I(const void* handle) {
    return Lookup<Image>(handle);
}

// Reads 64 KiB chunks until a short read. For a 100,000-byte stream that is 65,536 bytes and then
// 34,464, and a length that is an exact multiple of 64 KiB ends on a read of 0. The cap is checked
// before each append, so the vector never grows past it.
bool ReadStream(IStream* stream, std::vector<uint8_t>* bytes) {
    if (!stream) return false;
    uint8_t chunk[65536];
    for (;;) {
        ULONG read = 0;
        const HRESULT hr = stream->Read(chunk, sizeof(chunk), &read);
        if (FAILED(hr)) return false;
        if (bytes->size() + read > kMaxStreamBytes) return false;
        bytes->insert(bytes->end(), chunk, chunk + read);
        if (read < sizeof(chunk)) return true;
    }
}

GpStatus FromStream(IStream* stream, GpBitmap** bitmap, codec::DrawnSize drawn = {}, NaturalSize* natural = nullptr) {
    if (!stream || !bitmap) return InvalidParameter;
    // The layer's own memory streams are decoded where their bytes lie: a photo is not copied again.
    const uint8_t* in_place = nullptr;
    size_t in_place_size = 0;
    // Both paths are held to kMaxStreamBytes, so a stream is rejected at the same size whether or
    // not it is read in place.
    if (ReadStreamInPlace(stream, &in_place, &in_place_size)) {
        if (in_place_size > kMaxStreamBytes) return OutOfMemory;
        return ImageFromBytes(in_place, in_place_size, bitmap, drawn, natural);
    }
    std::vector<uint8_t> bytes;
    // Any read failure, including going over the cap, is reported as OutOfMemory.
    if (!ReadStream(stream, &bytes)) return OutOfMemory;
    return ImageFromBytes(bytes.data(), bytes.size(), bitmap, drawn, natural);
}

// Bitmaps made from pixels rather than bytes report MemoryBMP as their raw format.
GpBitmap* NewBitmap(gdi::SurfacePtr surface, PixelFormat format) {
    return Publish<GpBitmap>(std::make_unique<Image>(std::move(surface), format, ImageFormatMemoryBMP));
}

// A deep copy of a part of a surface into a surface for `format`.
gdi::SurfacePtr CopyArea(cairo_surface_t* source, int x, int y, int w, int h, PixelFormat format) {
    gdi::SurfacePtr copy = NewSurfaceFor(format, w, h);
    if (!copy) return nullptr;
    gdi::CairoPtr cr(cairo_create(copy.get()));
    // SOURCE replaces the copy's pixels, alpha included, instead of blending over them. The -x,-y
    // offset puts source pixel (x, y) at the copy's origin.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), source, -x, -y);
    cairo_paint(cr.get());
    return copy;
}

// The formats a bitmap with pixels of its own is made in.
bool OwnPixelsFormat(PixelFormat f) {
    return f == PixelFormat32bppARGB || f == PixelFormat32bppPARGB || f == PixelFormat32bppRGB ||
           f == PixelFormat24bppRGB;
}

}  // namespace

// The ICM variant takes exactly the same path, and no colour profile is applied here.
GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) {
    return FromStream(stream, bitmap);
}
GpStatus GdipCreateBitmapFromStreamICM(IStream* stream, GpBitmap** bitmap) {
    return FromStream(stream, bitmap);
}

GpStatus OrvoGdipCreateBitmapFromBytesForSize(const BYTE* bytes, size_t size, UINT width, UINT height,
                                              GpBitmap** bitmap, UINT* natural_width, UINT* natural_height) {
    if (!bytes || !bitmap) return InvalidParameter;
    // The size is checked before decoding, matching the stream cap.
    if (size > kMaxStreamBytes) return OutOfMemory;
    // Requested sides above INT32_MAX are clamped rather than wrapped negative: 3,000,000,000
    // becomes 2,147,483,647.
    const auto side = [](UINT value) { return static_cast<int>(std::min<UINT>(value, INT32_MAX)); };
    NaturalSize natural;
    const GpStatus status = ImageFromBytes(bytes, size, bitmap, codec::DrawnSize{side(width), side(height)}, &natural);
    // Each natural-size output is optional and is written only on success.
    if (status == Ok) {
        if (natural_width) *natural_width = static_cast<UINT>(natural.width);
        if (natural_height) *natural_height = static_cast<UINT>(natural.height);
    }
    return status;
}

GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap) {
    if (!bitmap) return InvalidParameter;
    *bitmap = nullptr;
    if (width <= 0 || height <= 0 || !codec::SizeAllowed(width, height)) return InvalidParameter;
    if (!scan0) {
        // Format 0 is InvalidParameter. Any other format outside the four own-pixel ones is
        // NotImplemented.
        if (!OwnPixelsFormat(format)) return format ? NotImplemented : InvalidParameter;
        gdi::SurfacePtr surface = NewSurfaceFor(format, width, height);
        if (!surface) return OutOfMemory;
        *bitmap = NewBitmap(std::move(surface), format);
        return Ok;
    }
    // Caller memory is drawn into directly, which only the layouts of Cairo allow.
    if (format != PixelFormat32bppPARGB && format != PixelFormat32bppRGB) return NotImplemented;
    // The stride must be exactly width × 4 (width 10 needs 40), so padded rows and negative,
    // bottom-up strides are refused.
    if (stride != width * 4) return InvalidParameter;
    // Cairo draws into scan0 without copying it, so the caller's buffer must stay valid for as
    // long as the bitmap lives.
    gdi::SurfacePtr surface(cairo_image_surface_create_for_data(
        scan0, format == PixelFormat32bppRGB ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height, stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return OutOfMemory;
    *bitmap = NewBitmap(std::move(surface), format);
    return Ok;
}

GpStatus GdipCreateBitmapFromHICON(HICON icon, GpBitmap** bitmap) {
    gdi::IconPixels pixels;
    if (!bitmap || !gdi::GetIconPixels(icon, &pixels)) return InvalidParameter;
    codec::Image image;
    if (!image.Allocate(pixels.width, pixels.height)) return OutOfMemory;
    // The icon's pixels are copied as 4 bytes each into the codec image, then converted to a
    // surface that is reported as 32bppARGB.
    std::memcpy(image.pixels.get(), pixels.pixels.data(), pixels.pixels.size() * 4);
    gdi::SurfacePtr surface = gdi::SurfaceFromImage(std::move(image));
    if (!surface) return OutOfMemory;
    *bitmap = NewBitmap(std::move(surface), PixelFormat32bppARGB);
    return Ok;
}

GpStatus GdipCloneImage(GpImage* image, GpImage** clone) {
    Image* i = I(image);
    if (!i || !clone) return InvalidParameter;
    // A deep copy of the whole surface. The format, raw format and both resolutions are carried
    // over to the clone.
    gdi::SurfacePtr copy = CopyArea(i->surface.get(), 0, 0, i->width(), i->height(), i->format);
    if (!copy) return OutOfMemory;
    auto c = std::make_unique<Image>(std::move(copy), i->format, i->raw_format);
    c->dpi_x = i->dpi_x;
    c->dpi_y = i->dpi_y;
    *clone = Publish<GpImage>(std::move(c));
    return Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
    // A null image is a no-op that succeeds, while a handle that is not a live image is
    // InvalidParameter.
    if (!image) return Ok;
    return Destroy(image, Kind::Image) ? Ok : InvalidParameter;
}

GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
    Image* i = I(image);
    if (!i || !width) return InvalidParameter;
    *width = static_cast<UINT>(i->width());
    return Ok;
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
    Image* i = I(image);
    if (!i || !height) return InvalidParameter;
    *height = static_cast<UINT>(i->height());
    return Ok;
}

GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* dpi) {
    Image* i = I(image);
    if (!i || !dpi) return InvalidParameter;
    *dpi = i->dpi_x;
    return Ok;
}

GpStatus GdipGetImageVerticalResolution(GpImage* image, REAL* dpi) {
    Image* i = I(image);
    if (!i || !dpi) return InvalidParameter;
    *dpi = i->dpi_y;
    return Ok;
}

GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, REAL dpi_x, REAL dpi_y) {
    Image* i = I(bitmap);
    // Written as !(dpi > 0), so NaN is rejected along with zero and negative values.
    if (!i || !(dpi_x > 0) || !(dpi_y > 0)) return InvalidParameter;
    i->dpi_x = dpi_x;
    i->dpi_y = dpi_y;
    return Ok;
}

// --- Image attributes ---

GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes) {
    if (!attributes) return InvalidParameter;
    *attributes = Publish<GpImageAttributes>(std::make_unique<Attributes>());
    return Ok;
}

GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes) {
    return Destroy(attributes, Kind::ImageAttributes) ? Ok : InvalidParameter;
}

GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, GpColorAdjustType type, BOOL enable,
                                           const ColorMatrix* matrix, const ColorMatrix*, GpColorMatrixFlags flags) {
    Attributes* a = Lookup<Attributes>(attributes);
    // Every argument is validated first, even for adjust types that are then ignored. The gray
    // matrix is never read, and the flags are checked but not stored.
    if (!a || type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount || (enable && !matrix) ||
        flags < ColorMatrixFlagsDefault || flags > ColorMatrixFlagsAltGray) {
        return InvalidParameter;
    }
    // Only Default and Bitmap adjustments are kept; any other valid type succeeds without changing
    // anything.
    if (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap) return Ok;  // not used when drawing images
    // Disabling clears only the flag, and the stored matrix stays until the next enable overwrites
    // it.
    a->has_matrix = enable != FALSE;
    if (enable) a->matrix = *matrix;
    return Ok;
}
