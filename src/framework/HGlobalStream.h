#pragma once
// A stream over a movable global memory block, from which GdipBitmap decodes. The object owns both
// the stream and the block and releases them together. One thread at a time; not copyable.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "framework/Bytes.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/kernel/Memory.h"

class HGlobalStream {
  public:
    HGlobalStream() = default;
    HGlobalStream(const HGlobalStream&) = delete;
    HGlobalStream& operator=(const HGlobalStream&) = delete;
    virtual ~HGlobalStream();

    // Releases what the object held, then makes a stream over a copy of the first `size` bytes (all
    // of them when absent; a larger size is cut to the bytes' length), read position 0. Null when the
    // block or the stream cannot be made.
    virtual IStream* FromBytes(std::span<const std::uint8_t> bytes, std::optional<std::size_t> size = std::nullopt);
    virtual void Release();
    // Bytes in the block; 0 without one.
    virtual std::size_t Size() const;
    virtual IStream* Stream() const;
    virtual HGLOBAL HGlobal() const;
    // Releases what the object held and takes over a stream made on a global block (and the block).
    // True when the stream has a block.
    virtual bool Attach(IStream* stream);
    // A copy of the whole block.
    virtual orvo::Bytes Bytes() const;

  private:
    HGLOBAL m_hglobal = nullptr;
    IStream* m_stream = nullptr;
};
