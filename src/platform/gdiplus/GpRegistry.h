#pragma once
// The live GDI+ objects. A handle is a key (never reused) handed out as the GDI+ handle type; every
// call looks it up here first, so 0, deleted and foreign handles are refused (InvalidParameter)
// instead of being followed.
// Threads: the registry is guarded by one mutex (in GpRegistry.cpp). An object found through it is
// used by one thread at a time, as GDI+ objects are.

#include <memory>

#include "platform/gdiplus/GdiplusTypes.h"

namespace orvo::gdiplus {

enum class Kind : uint8_t {
    Graphics,
    Image,
    Brush,
    Pen,
    Path,
    Region,
    Font,
    FontFamily,
    StringFormat,
    ImageAttributes,
};

class Object {
  public:
    explicit Object(Kind kind) : m_kind(kind) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    Kind kind() const { return m_kind; }

  private:
    Kind m_kind;
};

// Takes the object and returns its new key.
const void* Register(std::unique_ptr<Object> object);
// Removes and deletes; false when the handle is not a live object of that kind.
bool Destroy(const void* handle, Kind kind);
Object* LookupObject(const void* handle, Kind kind);

// Registers the object and returns it as a handle of type H.
template <class H, class T>
H* Publish(std::unique_ptr<T> object) {
    return reinterpret_cast<H*>(const_cast<void*>(Register(std::move(object))));
}

// The object behind a handle, or nullptr for anything that is not a live T.
template <class T>
T* Lookup(const void* handle) {
    return static_cast<T*>(LookupObject(handle, T::kKind));
}

}  // namespace orvo::gdiplus
