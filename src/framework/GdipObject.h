#pragma once
// Small object wrappers over the GDI+ flat calls (GdipGraphics, GdipBitmap), for code that prefers
// objects. Every wrapper call that makes a GDI+ call with a status stores it in GdipLastStatus and,
// unless it returns a value, answers true when the status is Ok.
// Threads: an object is used by one thread at a time; GdipLastStatus holds the latest status of any
// thread (it is the one piece of shared state and is not guarded).

#include <cstddef>

#include "platform/gdiplus/Gdiplus.h"

extern GpStatus GdipLastStatus;

// The wrapped GDI+ handle (null when none). Never made on its own; owners are not copyable.
class GdipObject {
  public:
    GdipObject(const GdipObject&) = delete;
    GdipObject& operator=(const GdipObject&) = delete;
    virtual ~GdipObject() = default;

    virtual void* Handle() const;
    // Stores the handle, then tells OnHandleChanged.
    virtual void SetHandle(void* handle);
    virtual void OnHandleChanged(void* handle);
    virtual void Free(void* pointer);

  protected:
    GdipObject() = default;

  private:
    void* m_handle = nullptr;
};
