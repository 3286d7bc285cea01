#pragma once
// The outside libraries of the main program ("\lib\bass.dll", "\lib\bass_sfx.dll"), bound by name:
// each is looked for in the program folder, then on the system's search path, when its first function
// is first called; each function is resolved on its first call and kept. A missing library or
// function shows a message box naming both and ends the program.
// Threads: any; the first load of a library is serialised, resolved functions are kept per call site.

#include <string>

#include "platform/kernel/Module.h"

namespace orvo::engine {

// The function, or (never returning) the message box and the end of the program.
FARPROC LibraryFunction(const char* library_file, const char* function);

template <typename Fn>
Fn BindFunction(const char* library_file, const char* function) {
    return reinterpret_cast<Fn>(LibraryFunction(library_file, function));
}

// The box's text names the library file and the function (ANSI code page).
std::string MissingFunctionText(const char* library_file, const char* function);

}  // namespace orvo::engine

// A function of the audio library or of its visualisation add-on, resolved once per call site:
// ORVO_BASS(BASS_ChannelPlay)(channel, TRUE). The declarations come from platform/audio/Bass.h and
// platform/sfx/BassSfx.h (the types only: nothing links those libraries).
#define ORVO_BASS(name)                                                                                      \
    ([]() {                                                                                                  \
        static const auto bound = ::orvo::engine::BindFunction<decltype(&::name)>("\\lib\\bass.dll", #name); \
        return bound;                                                                                        \
    }())
#define ORVO_BASS_SFX(name)                                                                                      \
    ([]() {                                                                                                      \
        static const auto bound = ::orvo::engine::BindFunction<decltype(&::name)>("\\lib\\bass_sfx.dll", #name); \
        return bound;                                                                                            \
    }())
