#pragma once
// The toolkit defaults that styles and windows fall back on. Each getter-setter takes an optional
// value: given, the default becomes it; the result is always the current default. Start-up fixes
// them (ToolkitStartup); nothing changes them afterwards. UI thread only, no locks.

#include <cstdint>
#include <optional>

#include "framework/Colour.h"
#include "framework/WideText.h"

// "微软雅黑" when GDI+ finds that family at start-up, else "宋体". The result is a copy.
WideText DefaultFontFamily(const std::optional<WideText>& value = std::nullopt);
// GDI+ text rendering hint for drawn text; 3 (AntiAliasGridFit).
std::int32_t DefaultTextRenderingHint(std::optional<std::int32_t> value = std::nullopt);
// Em size in pixels; 12.
std::int32_t DefaultFontSize(std::optional<std::int32_t> value = std::nullopt);
ARGB DefaultTextColour(std::optional<ARGB> value = std::nullopt);
ARGB DefaultSecondColour(std::optional<ARGB> value = std::nullopt);
// Style bits of a skinned window made without a style; 43 (centred, close and minimise buttons).
std::int32_t DefaultWindowStyle(std::optional<std::int32_t> value = std::nullopt);
// TextStyle flags; 592 (centred both ways, plus 16).
std::int32_t DefaultTextFlags(std::optional<std::int32_t> value = std::nullopt);
