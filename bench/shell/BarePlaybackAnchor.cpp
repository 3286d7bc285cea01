// The floor the player's CPU time while playing is measured against: the program folder's audio
// library alone, bound at run time as the player binds it (dlopen of <folder>/lib/bass.so), on the
// default output device, playing one file. It writes "playing" on standard output once the channel
// plays, then keeps playing until it is killed or `seconds` have passed.
// Usage: bare_playback_anchor <program folder> <song file> <seconds>. Exit code 0, or 1 on failure.

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/audio/Bass.h"

namespace {

template <typename Fn>
Fn Bind(void* library, const char* name) {
    void* function = dlsym(library, name);
    if (!function) std::fprintf(stderr, "bass.so has no %s\n", name);
    return reinterpret_cast<Fn>(function);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bare_playback_anchor <program folder> <song file> <seconds>\n");
        return 1;
    }
    const std::string library_path = std::string(argv[1]) + "/lib/bass.so";
    void* library = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    const auto init = Bind<decltype(&BASS_Init)>(library, "BASS_Init");
    const auto create = Bind<decltype(&BASS_StreamCreateFile)>(library, "BASS_StreamCreateFile");
    const auto play = Bind<decltype(&BASS_ChannelPlay)>(library, "BASS_ChannelPlay");
    const auto error = Bind<decltype(&BASS_ErrorGetCode)>(library, "BASS_ErrorGetCode");
    if (!init || !create || !play || !error) return 1;
    if (!init(-1, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "BASS_Init failed: %d\n", error());
        return 1;
    }
    const HSTREAM stream = create(FALSE, argv[2], 0, 0, 0);
    if (!stream || !play(stream, FALSE)) {
        std::fprintf(stderr, "cannot play %s: %d\n", argv[2], error());
        return 1;
    }
    std::printf("playing\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[3])));
    return 0;
}
