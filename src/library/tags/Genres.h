#pragma once
// The ID3v1 genre numbers 0-147 (the standard list with its common extension). A constant table,
// so any thread may read it at any time.

#include <string>

namespace orvo::tags {

constexpr int kGenreCount = 148;

// The name of genre number 0-147; empty for any other number.
std::string GenreName(int number);

}  // namespace orvo::tags
