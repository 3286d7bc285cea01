#pragma once
// The companion's settings window: six tabs on the left and the page of the chosen tab on the
// right. Three option groups on pages 1, 3 and 4 pick the main window's level-meter style, the play
// mode and the visualisation; a choice is written to the shared settings file and the main program
// is told on the click itself. "取消" and "确定" only close the window. Opening reads the three keys
// and writes nothing.
// Threads: the UI thread only.

#include <cstdint>

#include "controls/BarShape.h"
#include "controls/Button.h"
#include "controls/RadioButton.h"
#include "controls/ShapeControl.h"
#include "controls/TextLabel.h"
#include "framework/SkinWindow.h"

// The window and its controls (built empty; created by OpenSettingsWindow, destroyed with the window).
extern SkinWindow SettingsWindow;
extern BarShape SettingsSeparators[2];
extern Button SettingsTabs[6];
extern ShapeControl SettingsPages[7];
extern TextLabel SettingsLabels[4];
extern RadioButton TopDisplayOptions[3];
extern RadioButton PlayModeOptions[8];
extern RadioButton SpectrumOptions[12];
extern Button SettingsCancelButton;  // "取消"
extern Button SettingsOkButton;      // "确定"

// Builds and shows the window with the stored choices marked, and returns (the companion's one
// message loop serves it). Returns at once while the window exists.
void OpenSettingsWindow();
// Shows page n (1-7), hides the others and marks tab n.
void ShowSettingsPage(std::int32_t n);
// Checks play-mode option n alone (a number outside 1-8 checks none); with write, stores "PlayMode"
// and then tells the main program (200205).
void SelectPlayMode(std::int32_t n, bool write = false);
// The same for spectrum option n (1-12), "speSet" and 200206.
void SelectSpectrumStyle(std::int32_t n, bool write = false);
// The options' and the two buttons' event procedure; 0 in every case.
std::int32_t OnSettingsWindowEvent(HWND host, ObjectHandle source, std::int32_t event, std::int32_t a, std::int32_t b,
                                   std::int32_t c, std::int32_t d, std::int32_t e);
// The tab buttons' event procedure: a click on tab k shows page k; 0 in every case.
std::int32_t OnSettingsTabEvent(HWND host, ObjectHandle source, std::int32_t event, std::int32_t a, std::int32_t b,
                                std::int32_t c, std::int32_t d, std::int32_t e);
