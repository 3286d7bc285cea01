#include "platform/gdiplus/GpRegistry.h"

#include <mutex>
#include <unordered_map>

namespace orvo::gdiplus {
namespace {

std::mutex s_mutex;
uintptr_t s_next_key = 0x7a000000;  // steps of 16, so keys look like aligned pointers

std::unordered_map<uintptr_t, std::unique_ptr<Object>>& Live() {
    static auto* live = new std::unordered_map<uintptr_t, std::unique_ptr<Object>>();
    return *live;
}

}  // namespace

const void* Register(std::unique_ptr<Object> object) {
    std::lock_guard lock(s_mutex);
    const uintptr_t key = s_next_key;
    s_next_key += 16;
    Live().emplace(key, std::move(object));
    return reinterpret_cast<const void*>(key);
}

bool Destroy(const void* handle, Kind kind) {
    std::unique_ptr<Object> object;
    {
        std::lock_guard lock(s_mutex);
        auto it = Live().find(reinterpret_cast<uintptr_t>(handle));
        if (it == Live().end() || it->second->kind() != kind) return false;
        object = std::move(it->second);
        Live().erase(it);
    }
    return true;  // the object is deleted here, outside the lock
}

Object* LookupObject(const void* handle, Kind kind) {
    if (!handle) return nullptr;
    std::lock_guard lock(s_mutex);
    auto it = Live().find(reinterpret_cast<uintptr_t>(handle));
    return it != Live().end() && it->second->kind() == kind ? it->second.get() : nullptr;
}

}  // namespace orvo::gdiplus
