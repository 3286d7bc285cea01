/*
 * Builds and runs the equaliser window and turns slider positions into effects on ChannelHandle.
 * BuildControls reads each stored position into a slider, and every user change arrives at
 * OnEqualizerEvent, which sends it to ApplyEqSlider or ApplyEqBand. Those two store the position
 * in StoredEffectValues or StoredBandValues, show its gain, set it on the channel and write it
 * under [EQconfig] at once. ApplyEqualizer later re-applies the stored bands and ReverbParams to a
 * fresh channel without touching the sliders. Every control array is one-based, so indexes run
 * from 1, and element 0 is never made.
 */
#include "shell/EqualizerWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/Toolkit.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "shell/ShellGlobals.h"

SkinWindow EqWindow;
std::array<BarShape, 13> EqLines;
ToggleSwitch EqSwitch;
std::array<Slider, 11> EffectSliders;
std::array<Slider, 16> BandSliders;
std::array<TextLabel, 11> EffectNameLabels;
std::array<TextLabel, 11> EffectValueLabels;
std::array<TextLabel, 16> BandNameLabels;
std::array<TextLabel, 16> BandValueLabels;
std::array<TextLabel, 21> EqTexts;
std::array<Button, 11> EqButtons;
BASS_DX8_REVERB ReverbParams{};

namespace {

// Slider positions run 0 to kTop, and kMiddle is 0 dB: gain is always kMiddle minus the position,
// so position 0 is +15 and 30 is -15.
constexpr std::int32_t kMiddle = 15;
constexpr std::int32_t kTop = 30;

// Indexed by EffectNumber, so element 0 is the unused slot and never shown.
constexpr const char* kEffectNames[11] = {"", "LHi", "RHi", "混响", "回音", "延迟", "变速", "DSP", "20", "32", "64"};
constexpr const char* kBandNames[16] = {"",    "70",  "80",  "90", "100", "125", "250", "300",
                                        "400", "500", "800", "1K", "2K",  "4K",  "8K",  "16K"};
constexpr std::array<ARGB, 11> kEffectColours = {0,
                                                 MakeArgb(180, 255, 0, 0),
                                                 MakeArgb(180, 144, 0, 255),
                                                 MakeArgb(180, 0, 0, 255),
                                                 MakeArgb(180, 0, 128, 25),
                                                 MakeArgb(180, 0, 128, 25),
                                                 MakeArgb(180, 127, 14, 11),
                                                 MakeArgb(180, 120, 133, 95),
                                                 MakeArgb(180, 0, 96, 192),
                                                 MakeArgb(180, 0, 96, 192),
                                                 MakeArgb(180, 0, 96, 192)};
constexpr ARGB kBandColour = MakeArgb(180, 0, 96, 192);
constexpr ARGB kWhite = 0xFFFFFFFF;

WideText Ansi(std::string_view ansi) {
    WideText text;
    text.SetAnsi(ansi);
    return text;
}

// A control that was not made leaves its line; the window works without it.
void Made(bool created, const char* what) {
    // Failure only logs; the control object stays unmade, and later calls on it go ahead
    // regardless.
    if (!created) OrvoLog("shell", "the equaliser's %s was not made", what);
}

TextStyle WhiteText() {
    return MakeTextStyle(std::nullopt, std::nullopt, std::nullopt, kWhite);
}

void Label(TextLabel& label, RectRecord rect, std::string_view ansi) {
    Made(label.Create(EqWindow.Handle(), rect, Ansi(ansi), LabelBackground::None, WhiteText(), 0), "label");
}

void ShowNumber(TextLabel& label, std::int32_t value) {
    label.SetTextAnsi(std::to_string(value));
}

std::int32_t Position(Slider& slider) {
    // Clamped again here so a slider that reports outside its 0-30 range cannot store or write a
    // gain beyond ±15.
    return std::clamp(slider.VerticalValue(), 0, kTop);
}

void CreateSlider(Slider& slider, RectRecord rect, std::int32_t position, ARGB colour, bool disabled) {
    SliderOptions options;
    options.max = static_cast<float>(kTop);
    options.min = 0;
    options.value = static_cast<float>(position);
    options.style = SliderStyle::VerticalBar;
    options.fill_colour = colour;
    options.disabled = disabled;
    // The position is given both in the options and through VerticalValue after creation; every
    // slider reports to OnEqualizerEvent.
    Made(slider.Create(EqWindow.Handle(), rect, options), "slider");
    slider.VerticalValue(position);
    slider.SetEventCallback(&OnEqualizerEvent);
}

void BuildControls() {
    const ObjectHandle window = EqWindow.Handle();
    Made(EqLines[1].Create(window, RectRecord{0, 25, 1000, 10}, ArgbColor(0xFFFFFF, 180), BarKind::Line, 3.0f), "line");
    Made(EqLines[2].Create(window, RectRecord{0, 110, 1000, 5}, ArgbColor(0xFFFFFF, 80), BarKind::DashedLine, 3.0f, 2),
         "line");
    // Two groups of three guides, left under the effect sliders and right under the band sliders,
    // at heights matching the "+15", "0dB" and "-15" labels; the middle one at 266 has the wider
    // dash.
    const RectRecord lines[6] = {{0, 177, 385, 5},   {0, 355, 385, 5},   {0, 266, 385, 5},
                                 {500, 177, 480, 5}, {500, 355, 480, 5}, {500, 266, 480, 5}};
    const std::int32_t dashes[6] = {2, 2, 4, 2, 2, 4};
    for (int n = 0; n < 6; ++n) {
        Made(EqLines[static_cast<std::size_t>(n + 3)].Create(window, lines[n], ArgbColor(0xFFFFFF, 80),
                                                             BarKind::DashedLine, 3.0f, dashes[n]),
             "line");
    }
    // With the switch off every slider is created disabled, so none can move until the switch
    // turns on.
    const bool on = EqualizerSwitchedOn();
    Label(EqTexts[1], RectRecord{5, 40, 200, 30}, orvo::cp::Utf8ToAnsi("EQ-总开关"));
    Made(EqSwitch.Create(window, RectRecord{10, 70, 60, 40}, on ? 1 : 0, std::nullopt, kButtonAccentColour,
                         kButtonAccentColour),
         "switch");
    EqSwitch.SetEventCallback(&OnEqualizerEvent);
    ButtonOptions reset;
    reset.caption = Ansi(orvo::cp::Utf8ToAnsi("重置"));
    Made(EqResetButton().Create(window, RectRecord{90, 70, 60, 30}, reset), "reset button");
    EqResetButton().SetEventCallback(&OnEqualizerEvent);
    Label(EqTexts[2], RectRecord{5, 125, 200, 30}, orvo::cp::Utf8ToAnsi("EQ-18段均衡器+效果"));
    Label(EqTexts[3], RectRecord{5, 150, 80, 30}, orvo::cp::Utf8ToAnsi("Hz/k："));
    Label(EqTexts[4], RectRecord{5, 180, 40, 30}, "+15");
    Label(EqTexts[5], RectRecord{5, 260, 40, 30}, "0dB");
    Label(EqTexts[6], RectRecord{5, 340, 40, 30}, "-15");
    Label(EqTexts[7], RectRecord{5, 373, 80, 30}, orvo::cp::Utf8ToAnsi("位置："));
    for (std::int32_t k = 1; k <= 10; ++k) {
        const auto index = static_cast<std::size_t>(k);
        // Effect slider k sits at x = 32k + 40, so slider 1 is at 72 and slider 10 at 360, inside
        // the left guides (0-385).
        CreateSlider(EffectSliders[index], RectRecord{32 * k + 40, 170, 30, 200}, StoredEffectValues[index],
                     kEffectColours[index], !on);
        Label(EffectNameLabels[index], RectRecord{32 * k + 30, 145, 40, 30}, orvo::cp::Utf8ToAnsi(kEffectNames[k]));
        // The label shows the gain, not the position: a stored 10 shows 5.
        Label(EffectValueLabels[index], RectRecord{32 * k + 30, 370, 40, 30},
              std::to_string(kMiddle - StoredEffectValues[index]));
    }
    for (std::int32_t i = 1; i <= 15; ++i) {
        const auto index = static_cast<std::size_t>(i);
        CreateSlider(BandSliders[index], RectRecord{32 * i + 470, 170, 30, 200}, StoredBandValues[index], kBandColour,
                     !on);
        Label(BandNameLabels[index], RectRecord{32 * i + 460, 145, 40, 30}, kBandNames[i]);
        Label(BandValueLabels[index], RectRecord{32 * i + 460, 370, 40, 30},
              std::to_string(kMiddle - StoredBandValues[index]));
    }
}

void ApplyAll() {
    // Each call also writes its position to the settings, so a switch-on or reset rewrites all 25
    // keys.
    for (const EffectSliderNumber k : kEffectSliderNumbers) ApplyEqSlider(k);
    for (std::int32_t i = 1; i <= 15; ++i) ApplyEqBand(i);
}

void EnableSliders(bool enabled) {
    for (std::size_t k = 1; k <= 10; ++k) EffectSliders[k].Disabled(!enabled);
    for (std::size_t i = 1; i <= 15; ++i) BandSliders[i].Disabled(!enabled);
}

// The text starts with a number as the settings' integer rule reads one: an optional ASCII or
// full-width minus, then an ASCII or full-width digit.
bool StartsWithNumber(std::string_view text) {
    constexpr std::string_view kFullWidthMinus = "\xA3\xAD";
    if (text.starts_with('-')) {
        text.remove_prefix(1);
    } else if (text.starts_with(kFullWidthMinus)) {
        text.remove_prefix(kFullWidthMinus.size());
    }
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') return true;
    // Full-width digit check, as the comment above describes, after any minus has been removed.
    return text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xA3 &&
           static_cast<unsigned char>(text[1]) >= 0xB0 && static_cast<unsigned char>(text[1]) <= 0xB9;
}

}  // namespace

std::int32_t ReadEqualizerPosition(std::string_view key) {
    const std::string text = ReadSetting(orvo::settings::kEqConfig, key);
    // A missing or unreadable value is the middle (0 dB), never position 0 (+15 dB).
    if (!StartsWithNumber(text)) return kMiddle;
    // Clamped after parsing: "45" reads as 30 and "-3" as 0.
    return std::clamp(SettingToInt(text), 0, kTop);
}

bool EqualizerSwitchedOn() {
    // Only an exact match with TrueText counts; a missing key reads as off.
    return ReadSetting(orvo::settings::kEqConfig, orvo::settings::kEqOff) == orvo::settings::TrueText();
}

void LoadEqualizerPositions() {
    for (std::int32_t k = 1; k <= 10; ++k)
        StoredEffectValues[static_cast<std::size_t>(k)] = ReadEqualizerPosition(orvo::settings::EqEffectKey(k));
    for (std::int32_t i = 1; i <= 15; ++i)
        StoredBandValues[static_cast<std::size_t>(i)] = ReadEqualizerPosition(orvo::settings::EqBandKey(i));
}

BASS_DX8_REVERB ReverbRecordFor(EffectSliderNumber k, std::int32_t v, std::int32_t echo_position) {
    // Worked example for Reverb at v = 5: g = 10, mix = (10/30)^0.1 × 96 - 96 ≈ -10 dB, time = 5 ×
    // 500 = 2500 ms. Echo at v = 5 gives 15000 ms, clamped to 3000.
    const double g = kMiddle - v;
    double mix = -96.0;
    double time = 0;
    if (k == EffectSliderNumber::Delay) {
        // Delay at v = 0: g = 15, (1.5)^0.1 × 96 - 96 ≈ +3.9, clamped to 0 dB. Delay's time is the
        // echo slider's position, at least 0.001.
        if (g > 0) mix = std::pow(g / 10.0, 0.1) * 96.0 - 96.0;
        time = echo_position;
    } else {
        if (g > 0) mix = std::pow(g / 30.0, 0.1) * 96.0 - 96.0;
        time = static_cast<double>(v) * (k == EffectSliderNumber::Echo ? 3000.0 : 500.0);
    }
    // Record fields in BASS_DX8_REVERB order: input gain 0, reverb mix, reverb time,
    // high-frequency ratio. Positions 15-30 (g ≤ 0) keep mix at -96.
    return BASS_DX8_REVERB{0.0f, static_cast<float>(std::clamp(mix, -96.0, 0.0)),
                           static_cast<float>(std::clamp(time, 0.001, 3000.0)), 0.001f};
}

float SpeedFactorFor(std::int32_t v) {
    const double g = kMiddle - v;
    // Sign of g times |g|/30 + 1: v = 10 gives 1.1667; v = 20 gives -1.1667, which becomes
    // 1/1.1667 ≈ 0.857 below. v = 15 gives exactly 0.
    const double f = (g > 0 ? 1.0 : (g < 0 ? -1.0 : 0.0)) * (std::fabs(g) / 30.0 + 1.0);
    if (f > 1e-7) return static_cast<float>(f);
    if (f < -1e-7) return static_cast<float>(-1.0 / f);
    return 0.0f;
}

Slider& EffectSliderOf(EffectSliderNumber k) {
    return EffectSliders[static_cast<std::size_t>(EffectNumber(k))];
}

TextLabel& EffectValueLabelOf(EffectSliderNumber k) {
    return EffectValueLabels[static_cast<std::size_t>(EffectNumber(k))];
}

Button& EqResetButton() {
    return EqButtons[1];
}

void ApplyEqBand(std::int32_t i) {
    // Out-of-range bands do nothing, so a bad index never reaches the band arrays.
    if (i < 1 || i > 15) return;
    const auto index = static_cast<std::size_t>(i);
    const std::int32_t v = Position(BandSliders[index]);
    const std::int32_t g = kMiddle - v;
    StoredBandValues[index] = v;
    ShowNumber(BandValueLabels[index], g);
    MainAudioEngine.SetEqBand(ChannelHandle, i, BandCentres[index], kBandWidth, g);
    WriteSetting(orvo::settings::kEqConfig, orvo::settings::EqBandKey(i), std::to_string(v));
}

void ApplyEqSlider(EffectSliderNumber k) {
    const std::int32_t number = EffectNumber(k);
    const auto index = static_cast<std::size_t>(number);
    const std::int32_t v = Position(EffectSliderOf(k));
    const std::int32_t g = kMiddle - v;
    StoredEffectValues[index] = v;
    switch (k) {
        case EffectSliderNumber::Reverb:
        case EffectSliderNumber::Echo:
        case EffectSliderNumber::Delay:
            // Reverb, Echo and Delay share one ReverbParams, so the record always comes from
            // whichever of the three moved last; the echo position is read live from its slider
            // for Delay's time.
            ReverbParams = ReverbRecordFor(k, v, Position(EffectSliderOf(EffectSliderNumber::Echo)));
            MainAudioEngine.SetReverb(ChannelHandle, ReverbParams);
            break;
        case EffectSliderNumber::Speed:
            MainAudioEngine.SlideFrequency(ChannelHandle, SpeedFactorFor(v));
            break;
        case EffectSliderNumber::RightHigh:
        case EffectSliderNumber::Dsp:
        case EffectSliderNumber::Band20:
        case EffectSliderNumber::Band32:
        case EffectSliderNumber::Band64:
            // These act on the band of their own number, as the band slider of that number does.
            MainAudioEngine.SetEqBand(ChannelHandle, number, BandCentres[index], kBandWidth, g);
            break;
        case EffectSliderNumber::LeftHigh:
            // LeftHigh changes no sound and keeps its label; its position is still stored and
            // written below.
            break;
    }
    if (k != EffectSliderNumber::LeftHigh) ShowNumber(EffectValueLabelOf(k), g);
    WriteSetting(orvo::settings::kEqConfig, orvo::settings::EqEffectKey(number), std::to_string(v));
}

void ApplyEqualizer() {
    // The channel is prepared before any effect is set; then the reverb and the 15 stored bands
    // follow, each clamped to 0-30 in case the stored array holds a value outside it.
    MainAudioEngine.PrepareChannel(ChannelHandle);
    MainAudioEngine.SetReverb(ChannelHandle, ReverbParams);
    for (std::int32_t i = 1; i <= 15; ++i) {
        const std::int32_t v = std::clamp(StoredBandValues[static_cast<std::size_t>(i)], 0, kTop);
        MainAudioEngine.SetEqBand(ChannelHandle, i, BandCentres[static_cast<std::size_t>(i)], kBandWidth, kMiddle - v);
    }
}

std::int32_t OnEqualizerEvent(HWND, ObjectHandle sender, std::int32_t event, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t, std::int32_t) {
    if (AsViewEvent(event) == ViewEvent::Click && sender == EqSwitch.GetHandle()) {
        // SetState() is read as the switch's state after the click; 1 means on.
        const bool on = EqSwitch.SetState() == 1;
        if (on) {
            MainAudioEngine.PrepareChannel(ChannelHandle);
            EnableSliders(true);
            // Sliders are enabled before ApplyAll re-reads their positions and re-applies every
            // effect and band to the channel.
            ApplyAll();
        } else {
            EnableSliders(false);
            MainAudioEngine.RemoveEffects(ChannelHandle);
            // Turning off removes every effect from the channel and then calls SetSpeedAndReverb;
            // the stored positions and settings are kept for the next switch-on.
            MainAudioEngine.SetSpeedAndReverb(ChannelHandle);
        }
        WriteSetting(orvo::settings::kEqConfig, orvo::settings::kEqOff,
                     on ? orvo::settings::TrueText() : orvo::settings::FalseText());
        return 0;
    }
    if (AsViewEvent(event) == ViewEvent::Click && sender == EqResetButton().GetHandle()) {
        // Reset does nothing while the switch is off, so disabled sliders never change.
        if (EqSwitch.SetState() != 1) return 0;
        for (std::size_t k = 1; k <= 10; ++k) EffectSliders[k].VerticalValue(kMiddle);
        for (std::size_t i = 1; i <= 15; ++i) BandSliders[i].VerticalValue(kMiddle);
        // Moving all sliders to the middle first means ApplyAll stores, shows and writes 15 (0 dB)
        // for each.
        ApplyAll();
        return 0;
    }
    if (AsViewEvent(event) == ViewEvent::ValueChanged) {
        // Effect sliders are searched before band sliders; the first handle that matches takes the
        // event.
        for (const EffectSliderNumber k : kEffectSliderNumbers) {
            if (sender == EffectSliderOf(k).GetHandle()) {
                ApplyEqSlider(k);
                return 0;
            }
        }
        for (std::int32_t i = 1; i <= 15; ++i) {
            if (sender == BandSliders[static_cast<std::size_t>(i)].GetHandle()) {
                ApplyEqBand(i);
                return 0;
            }
        }
    }
    // Events from other senders, and clicks the two checks above do not take, are ignored; the
    // result is always 0.
    return 0;
}

void ShowEqualizerWindow(std::int32_t x, std::int32_t y) {
    if (const HWND open = EqWindow.Hwnd()) {
        // Asked for again while it exists (perhaps minimised or covered): brought to the front.
        ShowWindow(open, IsIconic(open) ? SW_RESTORE : SW_SHOW);
        BringWindowToTop(open);
        SetForegroundWindow(open);
        return;
    }
    SkinWindowOptions options;
    options.owner = MainWindowHandle;
    options.title_text = Ansi(orvo::cp::Utf8ToAnsi("音效、调音台 Orvo player"));
    options.rect = RectRecord{x, y, 1000, 400};
    options.style = kWindowCloseButton | kWindowMinimiseButton | kWindowNoEffect;
    options.background_colour = ArgbColor(0xFFFFFF, 100);
    options.drag_margin_right = 100;
    // If the window cannot be made nothing is built and no message loop runs.
    if (!EqWindow.Create(options)) {
        OrvoLog("shell", "the equaliser window was not made");
        return;
    }
    BuildControls();
    EqWindow.Visible(true);
    // Blocks here running the message loop, so this call returns only once RunMessageLoop does.
    RunMessageLoop();
}
