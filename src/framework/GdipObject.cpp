/*
 * Holds each wrapper's GDI+ handle and the one status variable that all wrappers write.
 */
#include "framework/GdipObject.h"

GpStatus GdipLastStatus = Ok;

void* GdipObject::Handle() const {
    return m_handle;
}

void GdipObject::SetHandle(void* handle) {
    m_handle = handle;
    OnHandleChanged(handle);
}

void GdipObject::OnHandleChanged(void* /*handle*/) {}

void GdipObject::Free(void* pointer) {
    GdipFree(pointer);
}
