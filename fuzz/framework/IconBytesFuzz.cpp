// IconFromIcoBytes on arbitrary bytes: the directory walk must stay inside the bytes whatever the
// count, offsets and sizes claim; an icon that comes back is destroyed again.
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/IconBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    HICON icon = IconFromIcoBytes(std::span<const std::uint8_t>(data, size));
    if (icon) DestroyIcon(icon);
    return 0;
}
