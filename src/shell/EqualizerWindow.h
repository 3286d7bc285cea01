#pragma once
// The equaliser and effects window: a master switch, ten effect sliders (bands, reverb, echo, delay,
// speed) and fifteen equaliser band sliders from 70 Hz to 16 kHz, each position stored at once under
// [EQconfig] and applied to the playing channel through AudioEngine; ApplyEqualizer applies the stored
// bands and reverb to every song that starts while the switch is on. Positions run 0-30 and stand for
// the gain g = 15 - position (dB for the bands).
// Threads: the UI thread only (the window runs the thread's message loop inside ShowEqualizerWindow).

#include <array>
#include <cstdint>
#include <string_view>

#include "controls/BarShape.h"
#include "controls/Button.h"
#include "controls/Slider.h"
#include "controls/TextLabel.h"
#include "controls/ToggleSwitch.h"
#include "framework/SkinWindow.h"
#include "platform/audio/Bass.h"

// Centre frequencies (Hz) of bands 1-15 ([0] unused).
inline constexpr std::array<std::int32_t, 16> BandCentres = {0,   70,  80,  90,   100,  125,  250,  300,
                                                             400, 500, 800, 1000, 2000, 4000, 8000, 16000};
// Bandwidth (semitones) of every band.
inline constexpr std::int32_t kBandWidth = 30;

// The effect sliders, left to right; the number (EffectNumber) is the slider's index and its [EQconfig]
// "RQ" key.
enum class EffectSliderNumber : std::int32_t {
    LeftHigh = 1,
    RightHigh = 2,
    Reverb = 3,
    Echo = 4,
    Delay = 5,
    Speed = 6,
    Dsp = 7,
    Band20 = 8,
    Band32 = 9,
    Band64 = 10,
};
inline constexpr std::array<EffectSliderNumber, 10> kEffectSliderNumbers = {
    EffectSliderNumber::LeftHigh, EffectSliderNumber::RightHigh, EffectSliderNumber::Reverb, EffectSliderNumber::Echo,
    EffectSliderNumber::Delay,    EffectSliderNumber::Speed,     EffectSliderNumber::Dsp,    EffectSliderNumber::Band20,
    EffectSliderNumber::Band32,   EffectSliderNumber::Band64};
constexpr std::int32_t EffectNumber(EffectSliderNumber k) {
    return static_cast<std::int32_t>(k);
}

// One-based arrays: element 0 is unused; effect sliders and their labels are indexed by the
// EffectNumber, band sliders and their labels by the band (1-15, the "EQ" key).
extern SkinWindow EqWindow;
extern std::array<BarShape, 13> EqLines;  // [1]-[8] used
extern ToggleSwitch EqSwitch;
extern std::array<Slider, 11> EffectSliders;
extern std::array<Slider, 16> BandSliders;
extern std::array<TextLabel, 11> EffectNameLabels;
extern std::array<TextLabel, 11> EffectValueLabels;
extern std::array<TextLabel, 16> BandNameLabels;
extern std::array<TextLabel, 16> BandValueLabels;
extern std::array<TextLabel, 21> EqTexts;  // [1]-[7] used
extern std::array<Button, 11> EqButtons;
// The slider of effect k and the label under it that shows its gain.
Slider& EffectSliderOf(EffectSliderNumber k);
TextLabel& EffectValueLabelOf(EffectSliderNumber k);
// The "重置" button.
Button& EqResetButton();
// The reverb the reverb sliders set and every song start with the switch on applies. All zero until a
// reverb slider moves (the library refuses that record and keeps its silent default).
extern BASS_DX8_REVERB ReverbParams;

// Opens the window at (x, y) and runs the message loop; returns at once while the window exists.
void ShowEqualizerWindow(std::int32_t x, std::int32_t y);
// The event procedure of the switch, the reset button and the 25 sliders.
std::int32_t OnEqualizerEvent(HWND host, ObjectHandle sender, std::int32_t event, std::int32_t a, std::int32_t b,
                              std::int32_t c, std::int32_t d, std::int32_t e);
// Effect slider k and band slider i (1-15): store, show, apply and write the position.
void ApplyEqSlider(EffectSliderNumber k);
void ApplyEqBand(std::int32_t i);
// The stored bands and reverb on ChannelHandle at a song start (the speed is not re-applied).
void ApplyEqualizer();

// The slider position of [EQconfig] key (for example "EQ3" or "RQ10"): the settings' integer rule,
// clamped into 0-30; a missing, empty or non-numeric value reads as 15, the middle.
std::int32_t ReadEqualizerPosition(std::string_view key);
// True when [EQconfig] "OFF" holds "真" (anything else, missing included, is off).
bool EqualizerSwitchedOn();
// Fills StoredEffectValues and StoredBandValues from the settings file.
void LoadEqualizerPositions();

// The reverb record of slider k (Reverb, Echo or Delay) at position v, made
// acceptable to the library: time within 0.001-3000 ms, mix within -96..0 dB (-96 for the lower half
// of a slider); `echo_position` is the echo slider's position, the delay's time.
BASS_DX8_REVERB ReverbRecordFor(EffectSliderNumber k, std::int32_t v, std::int32_t echo_position);
// The frequency factor of the speed slider at position v: 1.5 at 0, 0 (the original rate) at 15,
// 1/1.5 at 30.
float SpeedFactorFor(std::int32_t v);
