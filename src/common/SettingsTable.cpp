/*
 * Builds the two default tables once, as function-local statics, together with the keys and switch
 * texts they use. Callers get spans over the vectors, which live for the whole run.
 */
#include "common/SettingsTable.h"

#include <vector>

#include "platform/kernel/CodePage.h"

namespace orvo::settings {

// No range check: k = 3 gives "RQ3", and any other int gives its own key.
std::string EqEffectKey(std::int32_t k) {
    return "RQ" + std::to_string(k);
}

std::string EqBandKey(std::int32_t i) {
    return "EQ" + std::to_string(i);
}

const std::string& TrueText() {
    // Converted from UTF-8 on the first call only; later calls return the same string.
    static const std::string text = cp::Utf8ToAnsi("真");
    return text;
}

const std::string& FalseText() {
    static const std::string text = cp::Utf8ToAnsi("假");
    return text;
}

std::span<const DefaultSetting> MainDefaultSettings() {
    static const std::vector<DefaultSetting> table = {
        {kPlayer, kVoice, "50"},
        {kPlayer, kPlayMode, "3"},
        {kPlayer, kVersion, ""},
        {kPlayer, kPath, ""},
        {kPlayer, kBkgColor, ""},
        {kSetting, kStartWithWindows, "1"},
        {kSetting, kAlbumMin, "1"},
        {kSetting, kMui, ""},
        {kSetting, kSpeSet, "1"},
        {kSetting, kSound, "-1"},
        {kLrcWindow, "Rectangular", "10,10,600,200"},
        {kLrcWindow, "Color", "567862,189549,255,65535"},
        {kLrcWindow, "BkgAlpha", "80"},
        {kLrcWindow, "TextAlpha", "254"},
    };
    return table;
}

std::span<const DefaultSetting> EqDefaultSettings() {
    static const std::vector<DefaultSetting> table = [] {
        // The OFF row first, then RQ1..RQ10 and EQ1..EQ15: 1 + 10 + 15 = 26 rows, in the order
        // they are written.
        std::vector<DefaultSetting> rows{{kEqConfig, kEqOff, FalseText()}};
        for (int i = 1; i <= 10; ++i) rows.push_back({kEqConfig, EqEffectKey(i), "15"});
        for (int i = 1; i <= 15; ++i) rows.push_back({kEqConfig, EqBandKey(i), "15"});
        return rows;
    }();
    return table;
}

}  // namespace orvo::settings
