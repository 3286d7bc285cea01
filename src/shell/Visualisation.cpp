/*
 * Runs a BASS_SFX visualisation plug-in in the main window. StartVisualPlugin picks the library
 * file, and CreateVisualPlugin frees the old VisualPlugin and puts the new one in its place.
 * OnVisualTimer renders a frame of ChannelHandle on each tick.
 */
#include "shell/Visualisation.h"

#include <string>

#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "engine/RuntimeLibrary.h"
#include "platform/kernel/Paths.h"
#include "platform/sfx/BassSfx.h"
#include "shell/MainWindow.h"
#include "shell/ShellGlobals.h"

void OnVisualTimer(HWND, UINT, UINT_PTR, DWORD) {
    // Renders into the panel's back-buffer DC; Present then shows it, and Invalidate(false) asks
    // for a repaint without erasing.
    ORVO_BASS_SFX(BASS_SFX_PluginRender)(VisualPlugin, ChannelHandle, VisualPanel().GetBufferDc());
    VisualPanel().Present();
    VisualPanel().Invalidate(false);
}

void StartVisualPlugin(std::int32_t n) {
    const char* name = nullptr;
    switch (n) {
        case 1:
            name = "\\lib\\RazorBlade.dll";
            break;
        case 2:
            name = "\\lib\\WaveOnBall.dll";
            break;
        case 3:
            name = "\\lib\\X3DAudio.dll";
            break;
        default:
            return;
    }
    CreateVisualPlugin(orvo::path::ProgramFolder() + name);
}

void CreateVisualPlugin(std::string_view path) {
    // The earlier plug-in is freed so the new one replaces it.
    if (VisualPlugin != 0) ORVO_BASS_SFX(BASS_SFX_PluginFree)(VisualPlugin);
    const std::string file(path);
    // The path is first copied into a std::string so a zero-ended C string can be passed.
    VisualPlugin = ORVO_BASS_SFX(BASS_SFX_PluginCreate)(file.c_str(), MainWindowHandle, 760, 517, 0);
    ORVO_BASS_SFX(BASS_SFX_PluginStart)(VisualPlugin);
}
