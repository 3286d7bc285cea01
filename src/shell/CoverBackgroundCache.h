#pragma once
// The blurred backgrounds of the last few covers, so that a cover's background (a blur and a JPEG
// encoding of the whole picture, the heaviest step of showing it) is made once per picture and not
// at every play. Keyed by the picture's bytes (their length and a 64-bit hash, the bytes compared
// on a hit).
// Threads: any; s_mutex (in the .cpp) guards the entries, and a background is made with no lock held.

#include <span>

#include "framework/Bytes.h"

// How many covers' backgrounds are kept.
inline constexpr int kKeptCoverBackgrounds = 4;

// MakeBlurredBackground(picture), from the kept ones when the same picture was seen lately.
orvo::Bytes BlurredBackgroundFor(std::span<const std::uint8_t> picture);
