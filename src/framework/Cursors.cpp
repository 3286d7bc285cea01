#include "framework/Cursors.h"

CursorCacheRecord CursorCache;

void SetWindowCursor(HWND window, std::int32_t cursor_id) {
    HCURSOR cursor = nullptr;
    for (size_t i = 0; i < kCachedCursorIds.size(); ++i) {
        if (kCachedCursorIds[i] == cursor_id) cursor = CursorCache.cursors[i];
    }
    if (!cursor) cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(cursor_id));
    SetClassLongPtrA(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
}
