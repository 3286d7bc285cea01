#pragma once
// Where the web services are: the base addresses in section [Services] of the settings file,
// read afresh each time a flow starts (orvo::settings::kServices and its keys name them). A base
// address is "http://host[:port]" or "https://host[:port]" with at most one "/" after it; an
// empty, missing or malformed value means the service is not asked (a malformed one leaves a log
// line naming the key). Threads: any.

#include <string>
#include <string_view>

// The base address without a trailing "/", or "" when the service has none.
std::string ServiceBaseAddress(std::string_view key);
// The same rule over a text (for the settings of the about window too).
std::string CheckedBaseAddress(std::string_view value);
