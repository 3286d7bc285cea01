#pragma once
// The one bounded wait of the tests: a condition tried again and again, in real time, until it holds
// or a deadline passes. Threads: any.

#include <chrono>
#include <functional>

namespace orvo::testing {

// Tries `condition` every `step` until it holds (true) or `limit` has passed (false).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10),
               std::chrono::milliseconds step = std::chrono::milliseconds(5));

}  // namespace orvo::testing
