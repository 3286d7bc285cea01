#include "framework/HandleOps.h"

#include "framework/ControlEntry.h"
#include "framework/SkinWindow.h"

ControlEntry* ControlFromHandle(ObjectHandle handle) {
    // Only ControlEntry builds objects with positive numbers.
    return handle > 0 ? static_cast<ControlEntry*>(ObjectFromHandle(handle)) : nullptr;
}

std::int32_t SendControlCode(ObjectHandle handle, std::int32_t code, LPARAM a, LPARAM b) {
    ControlEntry* control = ControlFromHandle(handle);
    return control ? control->Dispatch(code, a, b) : 0;
}

HWND HostWindowOf(ObjectHandle handle) {
    if (const ControlEntry* control = ControlFromHandle(handle)) return control->m_host_window;
    if (const SkinWindow* window = WindowFromHandle(handle)) return window->Hwnd();
    return nullptr;
}
