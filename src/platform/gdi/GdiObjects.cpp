/*
 * Owns every GDI object behind its handle in one process-wide map guarded by s_mutex, with a
 * per-thread HandleCache in front of lookups. AddObject hands out the next handle, takes ownership
 * and primes the cache. FindObject tries the calling thread's cache first and falls back to the
 * locked map. TakeObject refuses stock objects and bumps the slot's removal count before erasing,
 * so cached entries on every thread go stale. Bitmaps track a version and a clipped union of the
 * areas drawn into them, and new image surfaces are bounded in size.
 */
#include "platform/gdi/GdiObjects.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/HandleCache.h"

namespace orvo::gdi {
namespace {

std::mutex s_mutex;
// An incomplete tag type. It exists only to give this table its own HandleCache instantiation,
// with its own counts and per-thread entries.
struct GdiTable;
// The same step spaces handles and feeds the cache's slot arithmetic, so consecutive handles land
// in consecutive slots.
constexpr uintptr_t kHandleStep = 8;
using Cache = HandleCache<GdiTable, kHandleStep>;
// Handles count up from a base far from small integers, in steps of 8 so they look like pointers;
// a freed handle is never handed out again, so a stale one finds nothing.
uintptr_t s_next_handle = 0x00470000;

std::unordered_map<uintptr_t, std::unique_ptr<GdiObject>>& Table() {
    // The map is allocated once and never destroyed, so no destructor runs for it at exit and late
    // calls during static teardown still see a live map.
    static auto* table = new std::unordered_map<uintptr_t, std::unique_ptr<GdiObject>>();
    return *table;
}

}  // namespace

// Pre-increment makes the first serial 1, so 0 is never a serial.
uint64_t Bitmap::NextSerial() {
    static std::atomic<uint64_t> s_serial{0};
    return ++s_serial;
}

void Bitmap::NoteChanged(const cairo_rectangle_int_t& rect) {
    // The version counts every call, including one whose rectangle lies wholly outside the bitmap.
    ++version;
    // Clips to the bitmap. On 100x100, {-5, 10, 20, 5} becomes left 0, top 10, right 15, bottom
    // 15, that is {0, 10, 15, 5}.
    const int left = std::max(rect.x, 0);
    const int top = std::max(rect.y, 0);
    const int right = std::min(rect.x + rect.width, width);
    const int bottom = std::min(rect.y + rect.height, height);
    if (left >= right || top >= bottom) return;
    // An empty changed rectangle means nothing has been recorded yet, so the clipped rectangle is
    // taken as is.
    if (changed.width <= 0 || changed.height <= 0) {
        changed = cairo_rectangle_int_t{left, top, right - left, bottom - top};
        return;
    }
    // Keeps the bounding box. {0, 0, 10, 10} united with {20, 5, 5, 5} gives {0, 0, 25, 10}.
    const int union_left = std::min(changed.x, left);
    const int union_top = std::min(changed.y, top);
    const int union_right = std::max(changed.x + changed.width, right);
    const int union_bottom = std::max(changed.y + changed.height, bottom);
    changed = cairo_rectangle_int_t{union_left, union_top, union_right - union_left, union_bottom - union_top};
}

SurfacePtr NewImageSurface(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
    // The pixel cap is 2^27. For example, 16384x8192 passes, but 16384x16384 (2^28) is refused.
    if (int64_t{width} * height > kMaxBitmapPixels) return nullptr;
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // On failure Cairo returns an error-state surface, not null; the SurfacePtr destroys it when
    // returning nullptr.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return surface;  // Cairo zero-fills new image surfaces
}

void* AddObject(std::unique_ptr<GdiObject> object, bool stock) {
    if (!object) return nullptr;
    std::lock_guard lock(s_mutex);
    // Taken and advanced under the lock, so two threads never get the same handle. The first
    // handle is 0x00470000, the next 0x00470008.
    const uintptr_t key = s_next_handle;
    s_next_handle += kHandleStep;
    object->m_handle = reinterpret_cast<void*>(key);
    object->m_stock = stock;
    void* handle = object->m_handle;
    GdiObject* added = object.get();
    Table().emplace(key, std::move(object));
    // The removal count is read under the same lock as the insert, so the entry stays valid until
    // something in its slot leaves.
    Cache::Keep(key, added, Cache::Removals(key));  // the maker uses it next
    return handle;
}

GdiObject* FindObject(const void* handle) {
    if (!handle) return nullptr;
    const auto key = reinterpret_cast<uintptr_t>(handle);
    // A cache hit skips the lock entirely.
    if (void* kept = Cache::Find(key)) return static_cast<GdiObject*>(kept);
    std::lock_guard lock(s_mutex);
    auto it = Table().find(key);
    if (it == Table().end()) return nullptr;
    Cache::Keep(key, it->second.get(), Cache::Removals(key));
    return it->second.get();
}

std::unique_ptr<GdiObject> TakeObject(const void* handle) {
    if (!handle) return nullptr;
    std::lock_guard lock(s_mutex);
    auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
    // Stock objects report absence, so no caller can free them.
    if (it == Table().end() || it->second->stock()) return nullptr;
    // The count is raised while the lock is held and before the erase, so no thread's cached entry
    // for this slot can match once the caller destroys the object.
    Cache::NoteRemoval(it->first);
    // Ownership moves to the caller; dropping the result destroys the object.
    std::unique_ptr<GdiObject> object = std::move(it->second);
    Table().erase(it);
    return object;
}

Bitmap* StockMonoBitmap() {
    // Built once on first use. The raw pointer stays valid because stock objects never leave the
    // table.
    static Bitmap* bitmap = [] {
        // The bitmap has no surface, a 1x1 size, 1 bit per pixel and is not a DIB.
        auto owned = std::make_unique<Bitmap>(nullptr, 1, 1, 1, false);
        Bitmap* raw = owned.get();
        AddObject(std::move(owned), true);
        return raw;
    }();
    return bitmap;
}

}  // namespace orvo::gdi
