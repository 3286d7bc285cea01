/*
 * Owns a global memory block and an IStream over it, made from a copy of bytes or taken over from
 * an existing stream. Release frees both together, and the destructor and each maker call it
 * first.
 */
#include "framework/HGlobalStream.h"

#include <algorithm>
#include <cstring>

HGlobalStream::~HGlobalStream() {
    HGlobalStream::Release();
}

IStream* HGlobalStream::FromBytes(std::span<const std::uint8_t> bytes, std::optional<std::size_t> size) {
    Release();
    // For example, 10 bytes with size 4 copy 4, and with size 50 copy 10.
    const std::size_t count = std::min(size.value_or(bytes.size()), bytes.size());
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, count);
    if (!memory) return nullptr;
    IStream* stream = nullptr;
    // FALSE leaves the block to this object, so it is freed here when the stream cannot be made.
    if (CreateStreamOnHGlobal(memory, FALSE, &stream) != S_OK || !stream) {
        GlobalFree(memory);
        return nullptr;
    }
    if (count > 0) {
        void* block = GlobalLock(memory);
        // The block is zero-filled at allocation, so a failed lock leaves zeros rather than stale
        // memory.
        if (block) std::memcpy(block, bytes.data(), count);
        GlobalUnlock(memory);
    }
    m_hglobal = memory;
    m_stream = stream;
    return m_stream;
}

void HGlobalStream::Release() {
    if (!m_stream) return;
    m_stream->Release();
    // The stream was made not to free its block, so the block is freed here.
    GlobalFree(m_hglobal);
    m_stream = nullptr;
    m_hglobal = nullptr;
}

std::size_t HGlobalStream::Size() const {
    return m_hglobal ? GlobalSize(m_hglobal) : 0;
}

IStream* HGlobalStream::Stream() const {
    return m_stream;
}

HGLOBAL HGlobalStream::HGlobal() const {
    return m_hglobal;
}

bool HGlobalStream::Attach(IStream* stream) {
    Release();
    HGLOBAL memory = nullptr;
    if (stream) GetHGlobalFromStream(stream, &memory);
    m_hglobal = memory;
    m_stream = stream;
    return m_hglobal != nullptr;
}

orvo::Bytes HGlobalStream::Bytes() const {
    const std::size_t size = Size();
    orvo::Bytes bytes(size);
    if (size == 0) return bytes;
    const void* block = GlobalLock(m_hglobal);
    if (block) std::memcpy(bytes.data(), block, size);
    GlobalUnlock(m_hglobal);
    return bytes;
}
