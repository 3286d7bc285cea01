#pragma once
// The looks of a Slider, chosen by number: three linear ones with a thumb and three rings drawn as
// arcs. Any other number draws nothing.

#include <cstdint>

enum class SliderStyle : std::int32_t {
    None = 0,         // draws nothing (the default, and a destroyed slider's)
    Bar = 1,          // rounded horizontal bar, its knob shown on hover
    VerticalBar = 2,  // vertical bar with a round thumb, filled below it
    SeekBar = 3,      // thin horizontal seek bar
    RingDisc = 4,     // shaded disc with the value as an arc from the bottom; turned by the pointer
    RingPlain = 5,    // broad shaded ring with no value arc; turned by the pointer
    RingSweep = 6,    // broad shaded ring with the value swept from the top; no input moves it
};

// Slider::ThumbState.
enum class SliderThumbState : std::int32_t {
    None = 0,  // before Create and after OnDestroy
    Normal = 1,
    Hover = 2,    // the pointer over the thumb
    Pressed = 3,  // held by the left button
};
