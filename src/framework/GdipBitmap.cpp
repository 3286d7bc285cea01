/*
 * Wraps one GDI+ bitmap, either decoded from bytes through an owned HGlobalStream or made empty
 * from a size and format. Each maker disposes the old bitmap first. SetHandle then passes the new
 * pointer to OnHandleChanged, which mirrors it into m_image for Width and Height.
 */
#include "framework/GdipBitmap.h"

namespace {

// Failed statuses are stored too.
bool Stored(GpStatus status) {
    GdipLastStatus = status;
    return status == Ok;
}

}  // namespace

GdipBitmap::~GdipBitmap() {
    GdipBitmap::Dispose();
}

void GdipBitmap::OnHandleChanged(void* handle) {
    m_image = static_cast<GpImage*>(handle);
    OnImageChanged();
}

void GdipBitmap::OnImageChanged() {}

bool GdipBitmap::Dispose() {
    if (!m_bitmap) return false;
    const bool ok = Stored(GdipDisposeImage(m_bitmap));
    m_bitmap = nullptr;
    SetHandle(nullptr);
    // Released only after the image is disposed, since the bitmap may read the stream until then.
    m_stream.Release();
    return ok;
}

UINT GdipBitmap::Width() {
    UINT width = 0;
    if (!Stored(GdipGetImageWidth(m_image, &width))) return 0;
    return width;
}

UINT GdipBitmap::Height() {
    UINT height = 0;
    if (!Stored(GdipGetImageHeight(m_image, &height))) return 0;
    return height;
}

bool GdipBitmap::FromStream(std::span<const std::uint8_t> bytes, bool use_colour_management) {
    // A bitmap held before would otherwise be lost and left reading a released stream.
    Dispose();
    IStream* stream = m_stream.FromBytes(bytes);
    GpBitmap* bitmap = nullptr;
    const GpStatus status = use_colour_management ? GdipCreateBitmapFromStreamICM(stream, &bitmap)
                                                  : GdipCreateBitmapFromStream(stream, &bitmap);
    m_bitmap = status == Ok ? bitmap : nullptr;
    SetHandle(m_bitmap);
    return Stored(status);
}

bool GdipBitmap::FromScan0(INT width, INT height, std::optional<PixelFormat> format) {
    Dispose();
    // Dispose returns early when no bitmap is held, so a stream left by a failed decode is freed
    // here.
    m_stream.Release();
    GpBitmap* bitmap = nullptr;
    const GpStatus status =
        GdipCreateBitmapFromScan0(width, height, 0, format.value_or(PixelFormat32bppARGB), nullptr, &bitmap);
    m_bitmap = status == Ok ? bitmap : nullptr;
    SetHandle(m_bitmap);
    return Stored(status);
}
