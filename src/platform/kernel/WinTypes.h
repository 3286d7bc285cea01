/*
 * Fixed-width aliases pin each Windows type to the size the system code expects, and the handle
 * macro gives every handle kind its own incomplete struct so a mismatched handle fails to compile.
 * Small inline helpers pack and unpack 16-bit words and colour bytes the way message parameters
 * and COLORREF values carry them. The error and wait codes are unsigned constants meant for
 * SetLastError, GetLastError and wait results.
 */
#pragma once
// The basic Windows types, handles and records that the system code is written against.
// Our own declarations: sizes follow the 64-bit Windows model (LONG and DWORD are 32 bits,
// handles, WPARAM, LPARAM and LRESULT are pointer-sized). UTF-16 units are char16_t.

#include <cstddef>
#include <cstdint>

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using QWORD = uint64_t;
using FLOAT = float;
using CHAR = char;
using WCHAR = char16_t;
using ATOM = WORD;
using COLORREF = DWORD;

using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;

#ifndef TRUE
// Defined only when absent, so a header that already provides them does not clash.
#define TRUE 1
#define FALSE 0
#endif

// Handles: distinct pointer types so that a window cannot be passed where a DC is expected.
#define ORVO_DECLARE_HANDLE(name) \
    struct name##__;              \
    using name = name##__*
using HANDLE = void*;
// Each handle gets its own pointer type; HANDLE, HGDIOBJ and the aliases below stay plain void* or
// share another handle's type.
ORVO_DECLARE_HANDLE(HWND);
ORVO_DECLARE_HANDLE(HDC);
ORVO_DECLARE_HANDLE(HGDIOBJ_);
ORVO_DECLARE_HANDLE(HBITMAP);
ORVO_DECLARE_HANDLE(HRGN);
ORVO_DECLARE_HANDLE(HBRUSH);
ORVO_DECLARE_HANDLE(HPEN);
ORVO_DECLARE_HANDLE(HFONT);
ORVO_DECLARE_HANDLE(HICON);
ORVO_DECLARE_HANDLE(HMENU);
ORVO_DECLARE_HANDLE(HINSTANCE);
ORVO_DECLARE_HANDLE(HIMC);
ORVO_DECLARE_HANDLE(HMONITOR);
using HGDIOBJ = void*;
using HCURSOR = HICON;
using HMODULE = HINSTANCE;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HKEY = HANDLE;

// An all-ones pointer, distinct from the null handle that creation functions return on failure.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu

inline WORD LOWORD(uintptr_t v) {
    return static_cast<WORD>(v & 0xFFFF);
}
inline WORD HIWORD(uintptr_t v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
// The low word goes in bits 0-15 and the high word in bits 16-31: lo 0x1234, hi 0xABCD gives
// 0xABCD1234.
inline DWORD MAKELONG(WORD lo, WORD hi) {
    return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
}
// Passing through int32_t sign-extends: lo 5, hi -1 packs to 0xFFFF0005, which becomes the
// negative LPARAM -65531.
inline LPARAM MAKELPARAM(int lo, int hi) {
    return static_cast<LPARAM>(static_cast<int32_t>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi))));
}
// Signed coordinates packed in an LPARAM (mouse messages).
inline int GET_X_LPARAM(LPARAM lp) {
    // The cast to SHORT restores the sign of a packed coordinate: a low word of 0xFFFE gives -2.
    return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lp)));
}
inline int GET_Y_LPARAM(LPARAM lp) {
    return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lp)));
}
// Red sits in the lowest byte: RGB(1, 2, 3) is 0x030201.
inline COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
// Each Get*Value undoes RGB by shifting its byte back down and masking it.
inline BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
inline BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
inline BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPPOINT = POINT*;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// 64-bit signed value with the 32-bit halves that file positions and sizes use.
union LARGE_INTEGER {
    // Assuming a little-endian target, LowPart overlays the low 32 bits of QuadPart and HighPart
    // the signed high 32 bits.
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Thread-local last error, as GetLastError/SetLastError keep it.
DWORD GetLastError();
// The error codes below are stored here per thread and read back with GetLastError.
void SetLastError(DWORD code);

// The u suffix keeps each code unsigned, so comparing it with a DWORD brings in no signed-unsigned
// conversion.
#define ERROR_SUCCESS 0u
#define ERROR_INVALID_FUNCTION 1u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_TOO_MANY_OPEN_FILES 4u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_NOT_SAME_DEVICE 17u
#define ERROR_NO_MORE_FILES 18u
#define ERROR_WRITE_PROTECT 19u
#define ERROR_SHARING_VIOLATION 32u
#define ERROR_LOCK_VIOLATION 33u
#define ERROR_HANDLE_EOF 38u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_FILE_EXISTS 80u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_DISK_FULL 112u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_INVALID_NAME 123u
#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_NEGATIVE_SEEK 131u
#define ERROR_DIR_NOT_EMPTY 145u
#define ERROR_BAD_PATHNAME 161u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_FILENAME_EXCED_RANGE 206u
#define ERROR_DIRECTORY 267u
#define ERROR_NOT_OWNER 288u
#define ERROR_TOO_MANY_POSTS 298u
#define ERROR_NO_UNICODE_TRANSLATION 1113u
#define ERROR_INVALID_WINDOW_HANDLE 1400u
#define ERROR_CLASS_ALREADY_EXISTS 1410u
#define ERROR_CANNOT_FIND_WND_CLASS 1407u
#define ERROR_TIMEOUT 1460u
#define ERROR_CANCELLED 1223u
// Wait results share the DWORD space with the error codes: WAIT_OBJECT_0 equals ERROR_SUCCESS, and
// WAIT_FAILED has the same value as INFINITE.
#define WAIT_OBJECT_0 0u
#define WAIT_ABANDONED 0x80u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
