#pragma once
// The system's byte buffer: a counted run of bytes (file contents, images, packed records), passed and
// returned by value.

#include <cstdint>
#include <vector>

namespace orvo {

using Bytes = std::vector<std::uint8_t>;

}  // namespace orvo
