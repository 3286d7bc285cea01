#pragma once
// Icons from the bytes of an .ico file (skin files, the tray icon). The bytes come from outside:
// the directory is bounded by what is there. Any thread (the icon is used on the UI thread).

#include <cstdint>
#include <span>

#include "platform/gdi/Gdi.h"

// The icon of the first directory entry that is 16 pixels wide, else of the first entry. 0 for empty
// bytes, a directory of no entries, an entry whose image lies outside the bytes, or an image the
// system cannot read.
HICON IconFromIcoBytes(std::span<const std::uint8_t> bytes);
