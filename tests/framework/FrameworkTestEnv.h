#pragma once
// Shared set-up of the framework tests: the headless display, the manual clock and the toolkit
// started once with a skin archive of the test's own making.

#include <string>

#include "framework/Bytes.h"

namespace orvo::test {

// Colours of the synthetic caption pictures: each row and state its own (straight ARGB).
std::uint32_t CaptionColour(int row, int state);

// Starts the toolkit (once per process) on the headless display and the manual clock, with a
// program folder holding a skin archive of 30 x 25 caption pictures in CaptionColour.
void StartToolkitForTests();
const std::string& TestProgramFolder();

}  // namespace orvo::test
