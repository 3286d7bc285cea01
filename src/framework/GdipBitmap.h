#pragma once
// A GDI+ bitmap as an object: decoded from bytes (kept with its stream, which GDI+ may read lazily
// for the bitmap's life) or made empty. Disposed with the object. See GdipObject.h for statuses.

#include <cstdint>
#include <optional>
#include <span>

#include "framework/GdipObject.h"
#include "framework/HGlobalStream.h"

class GdipBitmap : public GdipObject {
  public:
    GdipBitmap() = default;
    ~GdipBitmap() override;

    // Keeps the image handle equal to the wrapped handle.
    void OnHandleChanged(void* handle) override;
    virtual void OnImageChanged();
    // Disposes the bitmap and releases its stream; false when there is no bitmap.
    virtual bool Dispose();
    // 0 when there is no image or the call fails.
    virtual UINT Width();
    virtual UINT Height();
    // Disposes what the object held, then decodes the bytes (with colour management when asked).
    virtual bool FromStream(std::span<const std::uint8_t> bytes, bool use_colour_management = false);
    // Disposes what the object held, then makes an empty bitmap (default format 32bppARGB).
    virtual bool FromScan0(INT width, INT height, std::optional<PixelFormat> format = std::nullopt);

    GpBitmap* Bitmap() const { return m_bitmap; }

  private:
    GpImage* m_image = nullptr;
    GpBitmap* m_bitmap = nullptr;
    HGlobalStream m_stream;
};
