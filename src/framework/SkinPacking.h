#pragma once
// Writing packed record data for the skin archive. The programs never pack (they only read); the skin
// tool and the tests make archives with this. Pure functions, any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "framework/Bytes.h"

namespace orvo::skin {

// uint32 0x033E0F0D, uint32 content length, then the zlib stream (best compression) of: the prefix,
// RecordDataDelimiter, the file's bytes. nullopt when the content would pass 1 GiB (the reader's 2C
// must stay a positive int32) or zlib fails.
std::optional<orvo::Bytes> PackRecordData(std::span<const std::uint8_t> file, std::string_view prefix = {});

}  // namespace orvo::skin
