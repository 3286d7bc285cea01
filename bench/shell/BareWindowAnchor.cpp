// The floor the main window's start is measured against: a bare SDL program that shows a borderless
// 1000 x 600 window at (x, y) and presents one filled picture through the window surface, as the
// display backend presents (no GL framebuffer), then writes the backend's present-trace line
// ("<ns> 0 0 1000 600 bare.window", CLOCK_MONOTONIC) to the trace file and ends; with a hold, it
// keeps the window shown for that many milliseconds first (its memory is measured meanwhile).
// Usage: bare_window_anchor <x> <y> <trace file> [<hold ms>]. Exit code 0, or 1 when SDL or the file
// fails.

#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: bare_window_anchor <x> <y> <trace file> [<hold ms>]\n");
        return 1;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const Uint32 hold_ms = argc == 5 ? static_cast<Uint32>(std::strtoul(argv[4], nullptr, 10)) : 0;
    constexpr int kWidth = 1000;
    constexpr int kHeight = 600;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare window", x, y, kWidth, kHeight, SDL_WINDOW_BORDERLESS);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x33, 0x66, 0x99));
    SDL_UpdateWindowSurface(window);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    std::FILE* trace = std::fopen(argv[3], "a");
    if (!trace) return 1;
    std::fprintf(trace, "%lld 0 0 %d %d bare.window\n", ns, kWidth, kHeight);
    std::fclose(trace);
    const Uint32 held_since = SDL_GetTicks();
    for (SDL_Event event; !SDL_TICKS_PASSED(SDL_GetTicks(), held_since + hold_ms);) {
        if (SDL_WaitEventTimeout(&event, 100) && event.type == SDL_QUIT) break;
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
