#include "shell/Equalizer.h"

#include <algorithm>
#include <string>

#include "shell/common/Settings.h"

void ApplyEqualizer() {}

namespace {

// True when the text starts like a number under the integer rule: an optional minus sign (ASCII or
// full-width) and then a digit (ASCII or full-width; GB18030 0xA3 0xB0-0xB9).
bool StartsLikeNumber(std::string_view text) {
    auto full_width = [&](size_t at, unsigned char low_first, unsigned char low_last) {
        return text.size() > at + 1 && static_cast<unsigned char>(text[at]) == 0xA3 &&
               static_cast<unsigned char>(text[at + 1]) >= low_first &&
               static_cast<unsigned char>(text[at + 1]) <= low_last;
    };
    size_t at = 0;
    if (!text.empty() && text[0] == '-') at = 1;
    else if (full_width(0, 0xAD, 0xAD)) at = 2;
    if (text.size() > at && text[at] >= '0' && text[at] <= '9') return true;
    return full_width(at, 0xB0, 0xB9);
}

}  // namespace

std::int32_t ReadEqualizerPosition(std::string_view key) {
    const std::string text = ReadSetting("EQconfig", key);
    if (!StartsLikeNumber(text)) return 15;
    return std::clamp(SettingToInt(text), 0, 30);
}
