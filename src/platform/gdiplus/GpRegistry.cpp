/*
 * Keeps every live GDI+ object in one map from handle key to owned object, and hands out keys that
 * start at a fixed base and rise by kKeyStep, so a key is not handed out twice while the counter
 * runs. Register, Destroy and a lookup that misses the cache all work under s_mutex. A lookup
 * first asks the HandleCache, which lets repeat lookups skip the mutex. Register and a locked
 * lookup put the object into that cache, and Destroy reports the removal to the cache before
 * erasing the entry.
 */
#include "platform/gdiplus/GpRegistry.h"

#include <mutex>
#include <unordered_map>

#include "platform/gdi/HandleCache.h"

namespace orvo::gdiplus {
namespace {

std::mutex s_mutex;
struct GdiplusTable;
constexpr uintptr_t kKeyStep = 16;  // so keys look like aligned pointers
using Cache = gdi::HandleCache<GdiplusTable, kKeyStep>;
uintptr_t s_next_key = 0x7a000000;

std::unordered_map<uintptr_t, std::unique_ptr<Object>>& Live() {
    // Allocated once and never deleted, so the map stays usable during static destruction.
    static auto* live = new std::unordered_map<uintptr_t, std::unique_ptr<Object>>();
    return *live;
}

}  // namespace

const void* Register(std::unique_ptr<Object> object) {
    std::lock_guard lock(s_mutex);
    const uintptr_t key = s_next_key;
    s_next_key += kKeyStep;
    Object* added = object.get();
    Live().emplace(key, std::move(object));
    Cache::Keep(key, added, Cache::Removals(key));  // the maker uses it next
    return reinterpret_cast<const void*>(key);
}

bool Destroy(const void* handle, Kind kind) {
    std::unique_ptr<Object> object;
    {
        std::lock_guard lock(s_mutex);
        auto it = Live().find(reinterpret_cast<uintptr_t>(handle));
        if (it == Live().end() || it->second->kind() != kind) return false;
        Cache::NoteRemoval(it->first);
        object = std::move(it->second);
        Live().erase(it);
    }
    // The unique_ptr is destroyed here, after the lock is released, so an object's destructor can
    // call back into the registry without deadlocking.
    return true;  // the object is deleted here, outside the lock
}

Object* LookupObject(const void* handle, Kind kind) {
    if (!handle) return nullptr;
    const auto key = reinterpret_cast<uintptr_t>(handle);
    // A cache hit still checks the kind: a live handle of another kind yields nullptr, without
    // taking the lock.
    if (auto* kept = static_cast<Object*>(Cache::Find(key))) return kept->kind() == kind ? kept : nullptr;
    std::lock_guard lock(s_mutex);
    auto it = Live().find(key);
    if (it == Live().end()) return nullptr;
    Cache::Keep(key, it->second.get(), Cache::Removals(key));
    return it->second->kind() == kind ? it->second.get() : nullptr;
}

}  // namespace orvo::gdiplus
