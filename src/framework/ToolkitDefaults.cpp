/*
 * Keeps each toolkit default in a file-level variable behind its getter-setter, and builds
 * complete TextStyles from them. MakeTextStyle reads the defaults at the moment it is called, so a
 * style made before start-up picks the family gets whatever s_font_family held then.
 */
#include "framework/ToolkitDefaults.h"

#include "framework/TextStyle.h"

namespace {

// Values before start-up are those start-up sets, except the family, which it has to look up.
WideText s_font_family;
std::int32_t s_text_rendering_hint = 3;
std::int32_t s_font_size = 12;
ARGB s_text_colour = 0xFFFFFFFF;
ARGB s_second_colour = 0xFFFFFFFF;
std::int32_t s_window_style = 43;
std::int32_t s_text_flags = 592;

// Shared by the scalar defaults: writes the slot only when a value is given and returns the slot
// either way, so a call with no argument is a plain read.
template <typename T>
T Update(T& slot, const std::optional<T>& value) {
    if (value) slot = *value;
    return slot;
}

}  // namespace

WideText DefaultFontFamily(const std::optional<WideText>& value) {
    if (value) s_font_family.Assign(*value);
    return s_font_family;
}

std::int32_t DefaultTextRenderingHint(std::optional<std::int32_t> value) {
    return Update(s_text_rendering_hint, value);
}
std::int32_t DefaultFontSize(std::optional<std::int32_t> value) {
    return Update(s_font_size, value);
}
ARGB DefaultTextColour(std::optional<ARGB> value) {
    return Update(s_text_colour, value);
}
ARGB DefaultSecondColour(std::optional<ARGB> value) {
    return Update(s_second_colour, value);
}
std::int32_t DefaultWindowStyle(std::optional<std::int32_t> value) {
    return Update(s_window_style, value);
}
std::int32_t DefaultTextFlags(std::optional<std::int32_t> value) {
    return Update(s_text_flags, value);
}

TextStyle MakeTextStyle(std::optional<std::int32_t> flags, const std::optional<WideText>& font_family,
                        std::optional<std::int32_t> size, std::optional<ARGB> text_colour,
                        std::optional<ARGB> second_colour) {
    TextStyle style;
    // Each absent argument takes the default current now; for example MakeTextStyle(std::nullopt,
    // std::nullopt, 16) gives flags 592, size 16 and the default family and colours once start-up
    // has run.
    style.flags = flags.value_or(DefaultTextFlags());
    if (font_family) {
        style.fontFamily.Assign(*font_family);
    } else {
        style.fontFamily = DefaultFontFamily();
    }
    style.size = size.value_or(DefaultFontSize());
    style.textColour = text_colour.value_or(DefaultTextColour());
    style.secondColour = second_colour.value_or(DefaultSecondColour());
    return style;
}
