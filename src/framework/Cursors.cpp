#include "framework/Cursors.h"

CursorCacheRecord CursorCache;

void SetWindowCursor(HWND window, LPCSTR name) {
    // An IDC_* name carries the cursor's number in its pointer value.
    const auto cursor_id = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(name));
    HCURSOR cursor = nullptr;
    for (size_t i = 0; i < kCachedCursorIds.size(); ++i) {
        if (kCachedCursorIds[i] == cursor_id) cursor = CursorCache.cursors[i];
    }
    if (!cursor) cursor = LoadCursorA(nullptr, name);
    SetClassLongPtrA(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
}
