#pragma once
// Playback: the audio start-up. Threads: the UI thread only.

// Starts the audio library on the "sound" device and loads the stored equaliser positions.
void InitAudio();
