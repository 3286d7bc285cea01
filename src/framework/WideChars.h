#pragma once
// Between WideText and the zero-terminated UTF-16 strings that the window and GDI+ calls take.
// Pure functions, any thread.

#include <string>
#include <string_view>

#include "framework/WideText.h"

namespace orvo::text {

// The text's units up to its first zero word (what Length() counts); .c_str() is the terminated form.
std::u16string WideChars(const WideText& text);
// UTF-16 units -> WideText, without a terminator.
WideText WideTextFromUnits(std::u16string_view units);
// UTF-8 source text (our own constants) -> WideText, without a terminator.
WideText WideTextFromUtf8(std::string_view utf8);

}  // namespace orvo::text
