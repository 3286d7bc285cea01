// Icon and cursor images as CreateIconFromResourceEx gets them, at their own size and scaled.

#include <cstddef>
#include <cstdint>

#include "platform/gdi/Gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bytes = static_cast<DWORD>(size);
    for (BOOL icon : {TRUE, FALSE}) {
        HICON h = CreateIconFromResourceEx(data, bytes, icon, 0x00030000, 0, 0, 0);
        if (h) {
            orvo::gdi::IconPixels pixels;
            if (!orvo::gdi::GetIconPixels(h, &pixels)) __builtin_trap();
            DestroyIcon(h);
        }
    }
    HICON scaled = CreateIconFromResourceEx(data, bytes, TRUE, 0x00030000, 16, 16, 0);
    if (scaled) DestroyIcon(scaled);
    return 0;
}
