// Choosing the display backend. Threads: any; the choice is made once under s_mutex and the
// backend then lives until the process ends (never destroyed, so no exit-time ordering issues).

#include "platform/display/Backend.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace orvo::display {
namespace {

std::mutex s_mutex;
Backend* s_backend = nullptr;
std::thread::id s_thread;

bool WantsHeadless() {
    const char* forced = std::getenv("ORVO_DISPLAY");
    if (forced && std::strcmp(forced, "headless") == 0) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(x11 && *x11) && !(wayland && *wayland);
}

}  // namespace

Backend& Current() {
    std::lock_guard lock(s_mutex);
    if (!s_backend) {
        std::unique_ptr<Backend> made;
        if (!WantsHeadless()) made = MakeSdl();
        if (!made) made = MakeHeadless();
        s_backend = made.release();
        s_thread = std::this_thread::get_id();
    }
    return *s_backend;
}

bool Choose(const char* name) {
    if (!name) return false;
    std::lock_guard lock(s_mutex);
    if (s_backend) return std::strcmp(s_backend->Name(), name) == 0;
    std::unique_ptr<Backend> made;
    if (std::strcmp(name, "headless") == 0) {
        made = MakeHeadless();
    } else if (std::strcmp(name, "sdl") == 0) {
        made = MakeSdl();
    }
    if (!made) return false;
    s_backend = made.release();
    s_thread = std::this_thread::get_id();
    return true;
}

Backend* Existing() {
    std::lock_guard lock(s_mutex);
    return s_backend;
}

bool IsDisplayThread() {
    std::lock_guard lock(s_mutex);
    return s_backend && s_thread == std::this_thread::get_id();
}

}  // namespace orvo::display
