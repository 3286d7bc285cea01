#pragma once
// Font families by their Windows names. The system asks for "微软雅黑", "宋体", "Tahoma" and the like;
// each name is looked up among the installed fontconfig families (every localised name counts) and,
// when it is not installed, through one alias table to the installed families that stand in for it.
// Threads: any (the installed list is read once, under a once-flag).

#include <string>
#include <string_view>

namespace orvo::gdi {

// The UTF-8 family to hand to Pango: the name itself when installed, else the first installed
// family of its aliases; empty when neither exists. Names compare without regard to ASCII case.
std::string ResolveFontFamily(std::u16string_view windows_name);
std::string ResolveFontFamilyUtf8(std::string_view name);
// Whether fontconfig lists a family of exactly this name (any of its localised names).
bool FontFamilyIsInstalled(std::string_view utf8_name);

}  // namespace orvo::gdi
