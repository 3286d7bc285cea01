// Skin archive reader on arbitrary bytes: the file parser, every record's unswap and unpack, and the
// packed-block reader on the raw input. A load that succeeds must save to bytes that load again to the
// same archive.
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/SkinArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    SkinArchive archive;
    (void)archive.Unpack(bytes);
    (void)archive.UnswapMarkedBytes(bytes);
    if (!archive.LoadBytes(bytes)) return 0;
    for (int i = 1; i <= archive.Count(); ++i) (void)archive.RecordData({.index = i});
    const orvo::Bytes saved = archive.SaveBytes();
    SkinArchive again;
    if (!again.LoadBytes(saved) || again.SaveBytes() != saved) __builtin_trap();
    return 0;
}
