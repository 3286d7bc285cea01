#pragma once
// IStream and the memory streams of shlwapi and ole32: SHCreateMemStream (exported by shlwapi as
// ordinal 12) over a copy of bytes, and streams over global memory blocks (CreateStreamOnHGlobal,
// GetHGlobalFromStream). Streams are reference-counted; a stream is used by one thread at a time.

#include "platform/gdiplus/Unknwn.h"
#include "platform/kernel/Memory.h"

#ifndef ORVO_ULARGE_INTEGER_DEFINED
#define ORVO_ULARGE_INTEGER_DEFINED
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
#endif

#define STREAM_SEEK_SET 0u
#define STREAM_SEEK_CUR 1u
#define STREAM_SEEK_END 2u
#define STATFLAG_DEFAULT 0u
#define STATFLAG_NONAME 1u
#define STGTY_STREAM 2u

struct STATSTG {
    WCHAR* pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

// {0000000C-0000-0000-C000-000000000046}
inline constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IStream : IUnknown {
    // Reads up to `bytes`; S_FALSE when fewer were read (the end), *read may be NULL.
    virtual HRESULT Read(void* buffer, ULONG bytes, ULONG* read) = 0;
    // Writes at the position, growing the stream; STG_E_MEDIUMFULL beyond 1 GiB.
    virtual HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) = 0;
    // STG_E_INVALIDFUNCTION for a position before the start.
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
    // The name is never filled in (pwcsName NULL).
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

// A stream over a copy of the bytes, position 0; NULL bytes give an empty stream. NULL only when
// the copy cannot be made.
IStream* SHCreateMemStream(const BYTE* init, UINT size);
// A stream over the block (a new, empty movable block when hglobal is NULL), starting at position 0
// with the block's size. The block is freed with the stream's last Release when delete_on_release.
HRESULT CreateStreamOnHGlobal(HGLOBAL hglobal, BOOL delete_on_release, IStream** stream);
// E_INVALIDARG for a stream not made by CreateStreamOnHGlobal.
HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* hglobal);

namespace orvo::gdiplus {
// For the layer's image decoders: the bytes of a stream made above, from its position to its end, in
// place (no copy), and the position moved to the end as reading them would; false for any other
// stream. The bytes stay valid while the stream is held and not written to.
bool ReadStreamInPlace(IStream* stream, const uint8_t** data, size_t* size);
}  // namespace orvo::gdiplus

// The GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hexadecimal) with a terminator:
// 39 units written, or 0 (nothing written) when the buffer holds fewer than 39 units.
int StringFromGUID2(const GUID& guid, LPWSTR buffer, int buffer_units);
