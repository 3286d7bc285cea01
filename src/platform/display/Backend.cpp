// Choosing the display backend. Threads: any; the choice is made once under s_mutex and the
// backend then lives until the process ends (never destroyed, so no exit-time ordering issues).

#include "platform/display/Backend.h"

#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <thread>

namespace orvo::display {
namespace {

std::mutex s_mutex;  // guards the choice; readers use the atomics
std::atomic<Backend*> s_backend{nullptr};
std::atomic<std::thread::id> s_thread{};

bool WantsHeadless() {
    const char* forced = std::getenv("ORVO_DISPLAY");
    if (forced && std::strcmp(forced, "headless") == 0) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(x11 && *x11) && !(wayland && *wayland);
}

}  // namespace

Backend& Current() {
    if (Backend* b = s_backend.load(std::memory_order_acquire)) return *b;
    std::lock_guard lock(s_mutex);
    if (!s_backend.load()) {
        std::unique_ptr<Backend> made;
        if (!WantsHeadless()) made = MakeSdl();
        if (!made) made = MakeHeadless();
        s_thread.store(std::this_thread::get_id());
        s_backend.store(made.release(), std::memory_order_release);
    }
    return *s_backend.load();
}

bool Choose(const char* name) {
    if (!name) return false;
    std::lock_guard lock(s_mutex);
    if (Backend* b = s_backend.load()) return std::strcmp(b->Name(), name) == 0;
    std::unique_ptr<Backend> made;
    if (std::strcmp(name, "headless") == 0) {
        made = MakeHeadless();
    } else if (std::strcmp(name, "sdl") == 0) {
        made = MakeSdl();
    }
    if (!made) return false;
    s_thread.store(std::this_thread::get_id());
    s_backend.store(made.release(), std::memory_order_release);
    return true;
}

Backend* Existing() {
    return s_backend.load(std::memory_order_acquire);
}

bool IsDisplayThread() {
    return s_backend.load(std::memory_order_acquire) && s_thread.load() == std::this_thread::get_id();
}

}  // namespace orvo::display
