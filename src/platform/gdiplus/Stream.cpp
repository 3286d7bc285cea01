// Memory streams: over a byte vector (SHCreateMemStream) and over a global memory block
// (CreateStreamOnHGlobal). Reference counts are atomic; the data is used by one thread at a time.

#include "platform/gdiplus/Stream.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Caps how large a write may grow a stream, at 2^30 bytes. A write whose end would pass the cap
// fails with STG_E_MEDIUMFULL and nothing is resized.
constexpr ULONGLONG kMaxStreamSize = ULONGLONG{1} << 30;

// The byte storage of a stream kind; the stream logic is shared.
class StreamBase : public IStream {
  public:
    // Answers only IUnknown and IStream. Both hand out the same pointer and add a reference, which
    // the caller must Release.
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IStream) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    // The count starts at 1 for the creator, so the creator's single Release deletes the object.
    // It must not be touched after the count reaches zero.
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    // Copies only the bytes between the position and the end, and a position past the end (Seek
    // allows it) reads nothing. Example: size 10, position 8, 5 asked gives 2 copied, position 10,
    // and S_FALSE because fewer bytes came than were asked.
    HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override {
        if (read) *read = 0;
        if (!buffer && bytes) return STG_E_INVALIDPOINTER;
        const ULONGLONG size = Size();
        const ULONGLONG n = m_position >= size ? 0 : std::min<ULONGLONG>(bytes, size - m_position);
        if (n) std::memcpy(buffer, Data() + m_position, static_cast<size_t>(n));
        m_position += n;
        if (read) *read = static_cast<ULONG>(n);
        return n < bytes ? S_FALSE : S_OK;
    }

    HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override {
        if (written) *written = 0;
        if (!buffer && bytes) return STG_E_INVALIDPOINTER;
        if (bytes == 0) return S_OK;
        // Compared by subtraction so position + bytes cannot overflow. With the position at 2^30 -
        // 3, a 4-byte write is refused.
        if (m_position > kMaxStreamSize - bytes) return STG_E_MEDIUMFULL;
        const ULONGLONG end = m_position + bytes;
        // Storage grows only when the write ends past the current size. A write that starts past
        // the end also covers the gap, holding whatever Resize leaves there.
        if (end > Size() && !Resize(end)) return STG_E_MEDIUMFULL;
        // Data() is fetched only after Resize, because resizing may move the storage.
        std::memcpy(Data() + m_position, buffer, bytes);
        m_position = end;
        if (written) *written = bytes;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
        LONGLONG base = 0;
        switch (origin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<LONGLONG>(m_position);
                break;
            case STREAM_SEEK_END:
                base = static_cast<LONGLONG>(Size());
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        const LONGLONG target = base + move.QuadPart;
        // A negative target, or a positive move that wrapped below the base, is refused and leaves
        // the position as it was. Targets past the end are accepted; the size changes only on a
        // later write.
        if (target < 0 || (move.QuadPart > 0 && target < base)) return STG_E_INVALIDFUNCTION;
        m_position = static_cast<ULONGLONG>(target);
        if (position) position->QuadPart = m_position;
        return S_OK;
    }

    // The bytes from the position to the end, the position moved past them.
    void TakeRest(const uint8_t** data, size_t* size) {
        // The position is clamped to the size so a position past the end yields an empty rest, not
        // a wrapped size. The position itself only moves forward.
        const ULONGLONG total = Size();
        const ULONGLONG start = std::min(m_position, total);
        *data = Data() + start;
        *size = static_cast<size_t>(total - start);
        m_position = std::max(m_position, total);
    }

    // Fills only the type and size; the name and every other field stay zero, and the flag
    // argument is ignored.
    HRESULT Stat(STATSTG* stat, DWORD) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        std::memset(stat, 0, sizeof(*stat));
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = Size();
        return S_OK;
    }

  protected:
    // Hooks each storage supplies. A pointer from Data() may change after Resize, and a failed
    // Resize leaves the old storage as it was.
    virtual ULONGLONG Size() = 0;
    virtual uint8_t* Data() = 0;
    virtual bool Resize(ULONGLONG size) = 0;

    std::atomic<ULONG> m_refs{1};
    ULONGLONG m_position = 0;
};

class MemStream final : public StreamBase {
  public:
    explicit MemStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

  private:
    ULONGLONG Size() override { return m_bytes.size(); }
    uint8_t* Data() override { return m_bytes.data(); }
    bool Resize(ULONGLONG size) override {
        try {
            m_bytes.resize(static_cast<size_t>(size));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    std::vector<uint8_t> m_bytes;
};

// Kept inside this file: the framework has a class of the same name (a wrapper over these streams).
class HGlobalStream final : public StreamBase {
  public:
    // With delete_on_release set, the stream frees whichever block it holds when destroyed.
    // Otherwise the block stays with the caller.
    HGlobalStream(HGLOBAL block, bool delete_on_release) : m_block(block), m_delete(delete_on_release) {}
    ~HGlobalStream() override {
        if (m_delete) GlobalFree(m_block);
    }
    HGLOBAL block() const { return m_block; }

  private:
    ULONGLONG Size() override { return GlobalSize(m_block); }
    uint8_t* Data() override {
        // The block is movable: lock and unlock at once, as the pointer stays valid until resized.
        auto* p = static_cast<uint8_t*>(GlobalLock(m_block));
        GlobalUnlock(m_block);
        return p;
    }
    bool Resize(ULONGLONG size) override {
        // GlobalReAlloc returns null on failure and the old block stays valid, so m_block is
        // replaced only on success.
        HGLOBAL grown = GlobalReAlloc(m_block, static_cast<SIZE_T>(size), GMEM_MOVEABLE);
        if (!grown) return false;
        m_block = grown;
        return true;
    }
    HGLOBAL m_block;
    bool m_delete;
};

}  // namespace

namespace orvo::gdiplus {

// Hands out the unread bytes of this file's streams without copying and moves the stream to its
// end. Any other IStream returns false, so the caller must read it another way.
bool ReadStreamInPlace(IStream* stream, const uint8_t** data, size_t* size) {
    auto* own = dynamic_cast<StreamBase*>(stream);
    if (!own) return false;
    own->TakeRest(data, size);
    return true;
}

}  // namespace orvo::gdiplus

// A null init or zero size gives an empty stream. Returns null if allocation fails; otherwise the
// caller holds the one reference.
IStream* SHCreateMemStream(const BYTE* init, UINT size) {
    std::vector<uint8_t> bytes;
    if (init && size) bytes.assign(init, init + size);
    return new (std::nothrow) MemStream(std::move(bytes));
}

HRESULT CreateStreamOnHGlobal(HGLOBAL hglobal, BOOL delete_on_release, IStream** stream) {
    if (!stream) return E_INVALIDARG;
    *stream = nullptr;
    // Without a block, a zero-size movable one is made and still follows the delete flag. A given
    // block that fails to lock is rejected unless it reports size zero.
    if (!hglobal) {
        hglobal = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!hglobal) return E_OUTOFMEMORY;
    } else if (!GlobalLock(hglobal) && GlobalSize(hglobal) != 0) {
        return E_INVALIDARG;
    } else {
        GlobalUnlock(hglobal);
    }
    auto* s = new (std::nothrow) HGlobalStream(hglobal, delete_on_release != FALSE);
    if (!s) return E_OUTOFMEMORY;
    *stream = s;
    return S_OK;
}

HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* hglobal) {
    if (!stream || !hglobal) return E_INVALIDARG;
    // Only streams from CreateStreamOnHGlobal pass. The handle returned is the current block,
    // which a growing write may have replaced.
    auto* s = dynamic_cast<HGlobalStream*>(stream);
    if (!s) return E_INVALIDARG;
    *hglobal = s->block();
    return S_OK;
}

int StringFromGUID2(const GUID& guid, LPWSTR buffer, int buffer_units) {
    // 38 characters, {8-4-4-4-12 hex digits}, plus the terminator. The return value counts the
    // terminator (39), or is 0 when the buffer is null or too short.
    constexpr int kUnits = 39;
    if (!buffer || buffer_units < kUnits) return 0;
    static constexpr char kHex[] = "0123456789ABCDEF";
    int at = 0;
    const auto put = [&](char c) { buffer[at++] = static_cast<WCHAR>(c); };
    // Puts the low `digits` hex digits, most significant first: 0x1A with 2 digits puts '1' then
    // 'A'.
    const auto hex = [&](std::uint64_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) put(kHex[(value >> shift) & 0xF]);
    };
    put('{');
    hex(guid.Data1, 8);
    put('-');
    hex(guid.Data2, 4);
    put('-');
    hex(guid.Data3, 4);
    put('-');
    hex(guid.Data4[0], 2);
    hex(guid.Data4[1], 2);
    put('-');
    for (int i = 2; i < 8; ++i) hex(guid.Data4[i], 2);
    put('}');
    buffer[at++] = 0;
    return at;
}
